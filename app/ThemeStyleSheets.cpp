/*
 * Gathers a theme's style sheet files into one text and keeps such texts by name. The map is
 * created on first use, and a non-empty text stays under its name until the store is cleared.
 */
#include "ThemeStyleSheets.h"

#include <QDirIterator>
#include <QFile>

#include <map>
#include <memory>

namespace {

// Returns the pointer itself by reference, so that clearThemeStyleSheets can drop the map and the
// next call builds a new one.
std::unique_ptr<std::map<std::string, std::string>> &store()
{
    static std::unique_ptr<std::map<std::string, std::string>> sheets;
    if (!sheets)
        sheets = std::make_unique<std::map<std::string, std::string>>();
    return sheets;
}

} // namespace

std::string loadThemeStyleSheet(const std::string &directory)
{
    const QString root = QString::fromLocal8Bit(directory.c_str());
    if (!QDir(root).exists())
        return std::string();

    QStringList paths;
    QDirIterator it(root, QStringList{"*.qss"}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        paths << it.fileInfo().absoluteFilePath();
    }

    std::string result;
    for (const QString &path : paths) {
        QFile file(path);
        // A file that cannot be opened is left out; the others still count.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QByteArray bytes = file.readAll();
        // A file contributes its bytes up to the first zero byte, or all of them when it has none.
        const int zero = bytes.indexOf('\0');
        result.append(bytes.constData(), size_t(zero < 0 ? bytes.size() : zero));
    }
    return result;
}

bool registerThemeStyleSheet(const std::string &text, const std::string &name)
{
    // The lookup creates an empty entry for a new name, which the test below treats as free.
    std::string &slot = (*store())[name];
    if (!slot.empty())
        return false;
    slot = text;
    return true;
}

std::string themeStyleSheet(const std::string &name)
{
    const auto &sheets = *store();
    const auto found = sheets.find(name);
    return found == sheets.end() ? std::string() : found->second;
}

void clearThemeStyleSheets()
{
    store().reset();
}
