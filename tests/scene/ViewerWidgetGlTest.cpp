#include "scene/ViewerWidget.h"
#include "scene/MCViewManage.h"

#include <QGridLayout>
#include <QOpenGLWidget>
#include <QTest>
#include <QImage>
#include <gtest/gtest.h>

TEST(ViewerWidgetGl, Smoke)
{
    ViewerWidget w;
    w.resize(400, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(100);
    w.frame();
    auto *gl = qobject_cast<QOpenGLWidget *>(w.getGridLayout()->itemAt(0)->widget());
    ASSERT_NE(gl, nullptr);
    QImage img = gl->grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    QColor c = img.pixelColor(5, 5);
    printf("size %dx%d corner %d %d %d\n", img.width(), img.height(), c.red(), c.green(), c.blue());
}
