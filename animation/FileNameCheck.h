#pragma once

#include <QString>

// The last word on a file name the user typed for a file in a folder the program chose (a take's
// new name, an export's name). The name fields' character filters stop checking once their text
// breaks their rule, as a take's own name with its brackets already does, so their text may hold
// anything by the time it is confirmed.
namespace FileNameCheck {

// Why `name` cannot name a file of the folder, for the user; empty when it can. A name without a
// path separator and without ".." is one entry of the folder: it cannot reach another one.
QString refusal(const QString &name);

} // namespace FileNameCheck
