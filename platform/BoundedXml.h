#pragma once

#include <QDomDocument>
#include <QString>

class QIODevice;

// Reads XML that comes from outside the program (a file the user picked, a reply of the update
// service) into a DOM tree within bounds. Qt's tree builder recurses once per level of nesting,
// so a file of 40,000 nested elements overflows the stack: the input is first scanned without
// building anything, and input larger or deeper than its kind of file can be is refused before
// a tree is built. Every XML reader of the program goes through here.
namespace BoundedXml {

struct Limits
{
    qint64 maxBytes = 0;
    int maxDepth = 16; // levels of elements, the root being 1
};

// How the bytes become text: as the XML declaration says (UTF-8 without one), or as UTF-8
// whatever it says.
enum class Decoding { AsDeclared, Utf8 };

struct Error
{
    enum Kind { None, TooLarge, TooDeep, Malformed };
    Kind kind = None;
    qint64 line = 0; // where reading stopped; 0 for input refused whole
    qint64 column = 0;
    QString message; // English, for the log: what was wrong (the parser's words when malformed)
};

// Fills `document` from `bytes`; false, with `error` saying why and `document` null, for input
// above the limits or not well-formed.
[[nodiscard]] bool parse(const QByteArray &bytes, const Limits &limits, QDomDocument &document, Error &error,
                         Decoding decoding = Decoding::AsDeclared);
// The same from an open device, of which no more than one byte above the limit is read.
[[nodiscard]] bool parse(QIODevice &device, const Limits &limits, QDomDocument &document, Error &error);

} // namespace BoundedXml
