// The combo box that reports presses and popups, and the dialog for a custom rate or speed.

#include "app/CustomComboBox.h"
#include "app/customFrame.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The lookup goes by the object name that the form gives its child, so renaming the child there
// breaks these tests at run time, not when they are compiled.
QLineEdit *field(customFrame &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
}

QPushButton *button(customFrame &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

// Keys go in one at a time, so the field judges each character as it would for a user. For "05"
// the leading 0 is refused and the 5 then starts the number; "1.5" loses only its point, and the
// tenth digit of "1234567890" is dropped. A lone "5" stays in the field too.
TEST(CustomFrame, AcceptsTwoToNineDigitsWithoutALeadingZero)
{
    const struct
    {
        const char *typed;
        const char *kept;
    } cases[] = {
        {"0", ""}, {"05", "5"}, {"5", "5"}, {"123456789", "123456789"}, {"1234567890", "123456789"}, {"1.5", "15"},
    };
    for (const auto &c : cases) {
        customFrame dialog;
        QTest::keyClicks(field(dialog), QString::fromLatin1(c.typed));
        EXPECT_EQ(field(dialog)->text(), QString::fromLatin1(c.kept)) << c.typed;
    }
}

TEST(CustomFrame, ConfirmTakesTheFieldAndEveryCancelLeavesZero)
{
    const struct
    {
        const char *typed;
        const char *how; // the button pressed, or "escape"
        float value;
    } cases[] = {
        {"25", "_confirmBtn", 25.0f}, {"", "_confirmBtn", 0.0f}, {"5", "_confirmBtn", 5.0f},
        {"25", "_cancleBtn", 0.0f},   {"25", "escape", 0.0f},
    };
    for (const auto &c : cases) {
        QWidget owner;
        customFrame dialog(&owner); // the parent is ignored
        EXPECT_EQ(dialog.parentWidget(), nullptr);
        // 99 differs from each expected value, so a 0 after a cancel was written by the dialog and
        // is not a leftover.
        dialog.value = 99.0f;
        // show() returns at once, where exec() would block here until the dialog was closed.
        dialog.show();
        QTest::keyClicks(field(dialog), QString::fromLatin1(c.typed));
        if (QByteArray(c.how) == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            button(dialog, c.how)->click();
        EXPECT_EQ(dialog.value, c.value) << c.typed << " " << c.how;
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(CustomFrame, FormAsTheOwnersShowIt)
{
    customFrame dialog;
    EXPECT_EQ(dialog.minimumSize(), QSize(320, 160));
    EXPECT_EQ(dialog.maximumSize(), QSize(320, 160));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("设置帧频率"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(button(dialog, "_confirmBtn")->text(), QStringLiteral("确  定"));
    EXPECT_EQ(button(dialog, "_cancleBtn")->text(), QStringLiteral("取  消"));
}

// The two signals are counted apart: a press reports at once, while the close is reported only
// when the popup goes away.
TEST(CustomComboBox, ReportsEachPressAndEachClosedPopup)
{
    CustomComboBox combo;
    combo.addItems({QStringLiteral("50fps"), QStringLiteral("Custom")});
    combo.show();
    EXPECT_EQ(combo.customValue, 0.0f);
    EXPECT_EQ(combo.lastIndex, 0);
    QSignalSpy pressed(&combo, &CustomComboBox::Comclicked);
    QSignalSpy closed(&combo, &CustomComboBox::WidgetHide);
    QTest::mouseClick(&combo, Qt::LeftButton);
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_EQ(closed.size(), 0) << "the popup is open";
    combo.hidePopup(); // an item chosen
    EXPECT_EQ(closed.size(), 1);
    QTest::mouseClick(&combo, Qt::LeftButton);
    EXPECT_EQ(pressed.size(), 2);
    // Closes the popup of the second press before the combo box is destroyed.
    combo.hidePopup();
}

} // namespace
