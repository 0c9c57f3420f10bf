// The settings file as every component opens it: UTF-8 in and out.

#include "actor/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test runs on its own fixture object and so in its own temporary directory, which goes when
// the fixture does. The file does not exist until a test writes it.
class SettingsFileText : public testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("config.ini")); }
    void write(const QByteArray &bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray bytes() const
    {
        QFile file(path());
        // A file that cannot be opened reads as empty, so a contains() check on it fails.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(SettingsFileText, HandTypedTextReadsAsTypedAndIsWrittenBackUnchanged)
{
    write("[Notes]\nOwner=张工\nPlace=\"实验室 2\"\n");
    {
        // This object ends with the block, so the file is read back only after its owner is gone.
        SettingsFile settings(path());
        EXPECT_EQ(settings.value("Notes/Owner").toString(), QStringLiteral("张工"));
        EXPECT_EQ(settings.value("Notes/Place").toString(), QStringLiteral("实验室 2"));
        settings.setValue("ActorConfig/WaitTime", 4); // makes the file be written anew
    }
    const QByteArray written = bytes();
    // The line breaks on both sides pin the whole line: added quotes or escapes would fail here.
    EXPECT_TRUE(written.contains("\nOwner=张工\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("\nWaitTime=4\n")) << written.toStdString();
}

TEST_F(SettingsFileText, TextSetByTheProgramIsStoredAsUtf8)
{
    SettingsFile(path()).setValue("Notes/Owner", QStringLiteral("李工"));
    EXPECT_TRUE(bytes().contains("Owner=李工")) << bytes().toStdString();
    EXPECT_EQ(SettingsFile(path()).value("Notes/Owner").toString(), QStringLiteral("李工"));
}

} // namespace
