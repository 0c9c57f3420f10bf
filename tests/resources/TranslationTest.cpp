// "Torvane_zh.qm", built from "Torvane_zh.ts" when the run tree is staged, gives Qt's own
// dialog texts in Chinese.
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Context, source and comment together form the key a translator looks up; the same source text
// may be translated differently in another context.
struct Message
{
    QString context, source, comment, translation;
};

std::vector<Message> sourceMessages()
{
    QFile file(testpaths::sourceDir() + "/resources/Torvane_zh.ts");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<Message> messages;
    QXmlStreamReader xml(&file);
    // Kept across messages: a .ts file names a context once, ahead of all its messages.
    QString context;
    Message message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            message = Message{context, {}, {}, {}};
        else if (xml.name() == QLatin1String("source"))
            message.source = xml.readElementText();
        else if (xml.name() == QLatin1String("comment"))
            message.comment = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // The translation comes after the source and comment in a message, so the entry is
            // complete here and can be stored.
            message.translation = xml.readElementText();
            messages.push_back(message);
        }
    }
    // A syntax error also ends the loop, so without this check a broken file would only look like
    // a shorter one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

class StagedTranslation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If loading fails, GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(translator.load(testpaths::runDir() + "/Torvane_zh.qm"));
        QCoreApplication::installTranslator(&translator);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&translator); }

    // Installing does not hand over ownership, so the translator lives in the fixture and is
    // removed before it is destroyed.
    QTranslator translator;
};

TEST_F(StagedTranslation, CarriesEveryMessageOfTheSource)
{
    const std::vector<Message> messages = sourceMessages();
    // An empty or cut-off list would otherwise let the loop pass without comparing much.
    ASSERT_GT(messages.size(), 50u);
    for (const Message &m : messages) {
        // A message without a comment is looked up with a null pointer. The temporary UTF-8 arrays
        // live until the end of this statement, long enough for the call.
        const QString found = translator.translate(m.context.toUtf8(), m.source.toUtf8(),
                                                   m.comment.isEmpty() ? nullptr : m.comment.toUtf8().constData());
        EXPECT_EQ(found, m.translation) << m.context.toStdString() << ": " << m.source.toStdString();
    }
}

TEST_F(StagedTranslation, QtDialogButtonsSpeakChinese)
{
    // Created after SetUp has installed the translator, because the buttons fetch their texts when
    // they are made.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No
                         | QDialogButtonBox::Apply);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
    // The ampersand marks the keyboard shortcut and is part of the text, so it has to survive
    // translation.
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QString::fromUtf8("是(&Y)"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), QString::fromUtf8("否(&N)"));
    EXPECT_EQ(box.button(QDialogButtonBox::Apply)->text(), QString::fromUtf8("应用"));
}

} // namespace
