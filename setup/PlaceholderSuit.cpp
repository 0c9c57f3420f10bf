/*
 * Tells the user why suit number 0 is refused; a true result from refuse means the message has
 * been shown.
 */
#include "setup/PlaceholderSuit.h"

#include "platform/Prompter.h"

namespace placeholdersuit {

QString reason()
{
    return QStringLiteral("编号0是等待套装接入时的占位人物，不是套装的编号。");
}

bool refuse(QWidget *parent, uint32_t suitNumber, const QString &what)
{
    if (!is(suitNumber))
        return false;
    Prompter::instance().information(parent, QStringLiteral("提示"), what + reason());
    return true;
}

} // namespace placeholdersuit
