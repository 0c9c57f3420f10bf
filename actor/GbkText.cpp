/*
 * Turns GBK bytes into a QString with a codec looked up once, at the first call; null text gives a
 * null QString.
 */
#include "actor/GbkText.h"

#include <QTextCodec>

QString gbkToQString(const char *text)
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    if (!text)
        return QString();
    return codec ? codec->toUnicode(text) : QString::fromLatin1(text);
}
