/*
 * Input passes three gates in order: the byte count, a streaming scan of the nesting depth, and
 * QDomDocument's own parser. The error and the document are reset first, so nothing from an
 * earlier call survives in them. The device overload only reads the bytes and joins the same path.
 */
#include "platform/BoundedXml.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace BoundedXml {

namespace {

// Finds where the elements first nest deeper than allowed, without building a tree. Input the
// scanner finds malformed passes: the tree builder refuses it with its own message.
template <typename Input>
bool withinDepth(const Input &input, const Limits &limits, Error &error)
{
    QXmlStreamReader reader(input);
    int depth = 0;
    // This also turns true after a parse error, so malformed input ends the loop.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // With maxDepth 2, a root and its children pass and a grandchild is refused. Siblings do
        // not add up, because each end element takes its level back.
        if (token == QXmlStreamReader::StartElement && ++depth > limits.maxDepth) {
            error.kind = Error::TooDeep;
            error.line = reader.lineNumber();
            error.column = reader.columnNumber();
            error.message = QStringLiteral("nests deeper than %1 levels").arg(limits.maxDepth);
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return true;
}

template <typename Input>
bool build(const Input &input, const Limits &limits, QDomDocument &document, Error &error)
{
    if (!withinDepth(input, limits, error))
        return false;
    QString message;
    int line = 0;
    int column = 0;
    // Namespace processing is off, so a prefixed name stays whole as the tag name.
    if (!document.setContent(input, false, &message, &line, &column)) {
        document = QDomDocument(); // not the part read before the fault
        error.kind = Error::Malformed;
        error.line = line;
        error.column = column;
        error.message = message;
        return false;
    }
    return true;
}

} // namespace

bool parse(const QByteArray &bytes, const Limits &limits, QDomDocument &document, Error &error, Decoding decoding)
{
    error = Error();
    document = QDomDocument();
    if (bytes.size() > limits.maxBytes) {
        error.kind = Error::TooLarge;
        error.message = QStringLiteral("larger than %1 bytes").arg(limits.maxBytes);
        return false;
    }
    // Text that is already decoded makes the parser ignore the declared encoding.
    if (decoding == Decoding::Utf8)
        return build(QString::fromUtf8(bytes), limits, document, error);
    return build(bytes, limits, document, error);
}

bool parse(QIODevice &device, const Limits &limits, QDomDocument &document, Error &error)
{
    // The extra byte reveals oversized input: with a limit of 100, 101 bytes arrive and are
    // refused as TooLarge instead of being parsed cut short.
    return parse(device.read(limits.maxBytes + 1), limits, document, error);
}

} // namespace BoundedXml
