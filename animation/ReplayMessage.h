#pragma once

#include "platform/Prompter.h"

#include <QString>

// The notice boxes of the replay and the foot-contact editor: a "提示" box with small buttons
// on a transparent background.
inline void tellReplayUser(const QString &text)
{
    Prompter::instance().information(nullptr, QStringLiteral("提示"), text,
                                     QStringLiteral("QPushButton { width:50px; height:20px; }\n"
                                                    "QMessageBox QWidget { background-color: transparent; }"));
}
