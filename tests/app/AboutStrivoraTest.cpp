/*
 * Checks the version texts under several C locales, then drives the about dialog through its child
 * widgets, found by object name. The dialog case runs in order: a readme is written, a dialog is
 * built and closed by its button, then the readme is removed and a second dialog is built without
 * it.
 */
#include "WorkingDirectory.h"

#include "app/AboutStrivora.h"
#include "app/VersionTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(VersionTexts, AreBuiltWhateverTheLocale)
{
    const char *previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the returned string.
    const std::string saved = previous ? previous : "C";
    for (const char *locale : {"C", "C.UTF-8", "de_DE.UTF-8"}) {
        // A locale the system lacks makes this call fail and leaves the previous one in force, so
        // the checks still run.
        std::setlocale(LC_ALL, locale);
        EXPECT_EQ(versionNumberString(), "1.2.8") << locale;
        EXPECT_EQ(productTitleString(), "DARVETH Strivora  1.2.8") << locale;
        EXPECT_EQ(releaseDateString(), L"2017年7月22日") << locale;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// Trimming drops the line break that ends the readme.
QString textOf(const AboutStrivora &dialog)
{
    return dialog.findChild<QTextEdit *>("showTextEdit")->toPlainText().trimmed();
}

TEST(AboutStrivora, ShowsVersionDateAndTheReadme)
{
    WorkingDirectory work;
    QFile::remove(work.filePath("readme.txt"));
    QFile readme(work.filePath("readme.txt"));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("Strivora 说明\n");
    readme.close();

    // On the heap because closing deletes it; the QPointer turns null when that happens.
    QPointer<AboutStrivora> dialog = new AboutStrivora;
    EXPECT_EQ(dialog->findChild<QLabel *>("LBL_Version")->text(), "1.2.8");
    EXPECT_EQ(dialog->findChild<QLabel *>("LBL_releaseDate")->text(), QStringLiteral("2017年7月22日"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("关于 DARVETH Strivora "));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(dialog->findChild<QTextEdit *>("showTextEdit")->isReadOnly());
    EXPECT_EQ(textOf(*dialog), QStringLiteral("Strivora 说明"));

    dialog->show();
    dialog->findChild<QPushButton *>("about_closeBtn")->click();
    // No event loop runs here, so the pending deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "\"确  定\" closes and deletes the dialog";

    QFile::remove(work.filePath("readme.txt"));
    AboutStrivora bare;
    EXPECT_EQ(textOf(bare), QString()) << "without the readme the text area stays empty";
}

} // namespace
