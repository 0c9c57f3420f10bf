/*
 * Parses the text form of an FBX file into a document tree. The lexer cuts the bytes into tokens
 * on demand, and the parser, which looks one token ahead, builds records from them, calling itself
 * for nested blocks. Line breaks don't end a record: its values go on as long as commas follow.
 * Token texts are views into the input, which has to outlive lexer and parser. The first failure
 * stops the parse, and the caller's document is replaced only after the version range has passed
 * as well.
 */
#include "fbx/FbxAsciiReader.h"

#include "fbx/FbxAsciiText.h"
#include "fbx/FbxBinaryFormat.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

namespace fbx {

namespace {

// End also stands for a lexing error: an empty text means the real end of the input, anything else
// is the reason.
struct Token
{
    enum Kind { End, Name, Colon, Comma, Open, Close, Star, Number, String, Word } kind = End;
    std::string_view text;
    int line = 0;
};

class Lexer
{
public:
    Lexer(const char *data, std::size_t size) : m_text(data, size) {}

    // Returns the next token with the line where it starts. A word becomes a name only when a
    // colon follows, so a record without values ends where the next record's name begins.
    Token next()
    {
        skipBlanks();
        Token token;
        token.line = m_line;
        if (m_at >= m_text.size())
            return token;
        const char c = m_text[m_at];
        const std::size_t start = m_at;
        switch (c) {
        case ':':
            ++m_at;
            token.kind = Token::Colon;
            return token;
        case ',':
            ++m_at;
            token.kind = Token::Comma;
            return token;
        case '{':
            ++m_at;
            token.kind = Token::Open;
            return token;
        case '}':
            ++m_at;
            token.kind = Token::Close;
            return token;
        case '*':
            ++m_at;
            token.kind = Token::Star;
            return token;
        case '"': {
            const std::size_t close = m_text.find('"', m_at + 1);
            if (close == std::string_view::npos) {
                m_at = m_text.size();
                token.kind = Token::End;
                token.text = "unterminated string";
                return token;
            }
            // Strings may span lines, so their breaks are counted to keep later error lines right.
            for (std::size_t i = m_at; i < close; ++i)
                m_line += m_text[i] == '\n';
            token.kind = Token::String;
            token.text = m_text.substr(m_at + 1, close - m_at - 1);
            m_at = close + 1;
            return token;
        }
        default:
            break;
        }
        if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
            // strchr also matches the terminating zero of its list, so a zero byte in the input
            // has to be ruled out first. The scan takes any mix of these characters and leaves it
            // to the conversion to refuse the likes of "1-2".
            while (m_at < m_text.size() && m_text[m_at] != '\0' && std::strchr("+-.0123456789eE", m_text[m_at]))
                ++m_at;
            // In "-inf" the scan stops after the sign, as i is not in its list; the three letters
            // are added here.
            if (m_at == start + 1 && (c == '-' || c == '+') && notFiniteAt(m_at))
                m_at += 3;
            token.kind = Token::Number;
            token.text = m_text.substr(start, m_at - start);
            return token;
        }
        while (m_at < m_text.size()
               && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_' || m_text[m_at] == '|'
                   || m_text[m_at] == '-'))
            ++m_at;
        if (m_at == start) {
            token.kind = Token::End;
            token.text = "unexpected character";
            ++m_at;
            return token;
        }
        token.text = m_text.substr(start, m_at - start);
        const bool notFinite = token.text == "nan" || token.text == "inf";
        // Looking past blanks for the colon may move the line counter, which is why the token took
        // its line at the start.
        skipBlanks();
        token.kind = m_at < m_text.size() && m_text[m_at] == ':' ? Token::Name
                     : notFinite                                 ? Token::Number
                                                                 : Token::Word;
        return token;
    }

private:
    // "nan" or "inf" after a sign, as std::to_chars writes the values that are not finite.
    bool notFiniteAt(std::size_t at) const
    {
        const std::string_view word = m_text.substr(at, 3);
        // Keeps a longer word such as "-info" from being cut into a number and a tail.
        const bool alone = at + 3 >= m_text.size() || !std::isalnum(static_cast<unsigned char>(m_text[at + 3]));
        return alone && (word == "nan" || word == "inf");
    }

    void skipBlanks()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == ';') {
                while (m_at < m_text.size() && m_text[m_at] != '\n')
                    ++m_at;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                m_line += c == '\n';
                ++m_at;
            } else {
                return;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    int m_line = 1;
};

std::string unescape(std::string_view text)
{
    std::string out(text);
    // The search resumes after the quote just put in, so replaced text isn't scanned again.
    for (std::size_t at = out.find("&quot;"); at != std::string::npos; at = out.find("&quot;", at + 1))
        out.replace(at, 6, "\"");
    return out;
}

// Separates floating point from integers: "1e5" is real, "15" isn't.
bool isReal(std::string_view text)
{
    return text.find_first_of(".eEn") != std::string_view::npos; // 'n' of "nan" and "inf"
}

class Parser
{
public:
    explicit Parser(Lexer &lexer) : m_lexer(lexer) { advance(); }

    // Reads records up to the closing brace of a nested block, which it consumes, or up to the end
    // of the input at the top level. `parentName` tells whether the records are objects, and
    // `depth` bounds the recursion, since a nested block costs stack.
    bool parseList(std::vector<FbxRecord> &records, bool nested, const std::string &parentName, int depth)
    {
        if (depth > binary::maxDepth)
            return fail("records nested too deeply");
        for (;;) {
            if (m_token.kind == Token::End) {
                if (!m_token.text.empty())
                    return fail(std::string(m_token.text));
                return nested ? fail("missing \"}\"") : true;
            }
            if (m_token.kind == Token::Close) {
                if (!nested)
                    return fail("unexpected \"}\"");
                advance();
                return true;
            }
            if (m_token.kind != Token::Name)
                return fail("expected a record name");
            FbxRecord record(std::string(m_token.text));
            advance(); // name
            // Sure to be a colon, as the lexer calls a word a name only before one.
            advance(); // colon
            if (!parseValues(record, parentName == "Objects"))
                return false;
            // The braces of an array were consumed with the values, so a brace here opens a block
            // of child records.
            if (m_token.kind == Token::Open) {
                advance();
                // Set for an empty block as well, which has no children to show that it was there.
                record.nestedBlock = true;
                if (!parseList(record.children, true, record.name, depth + 1))
                    return false;
            }
            records.push_back(std::move(record));
        }
    }

    const std::string &error() const { return m_error; }

private:
    void advance() { m_token = m_lexer.next(); }

    bool fail(const std::string &reason)
    {
        if (m_error.empty())
            m_error = reason + " on line " + std::to_string(m_token.line);
        return false;
    }

    // Reads values separated by commas and stops without an error at a token that can't start one,
    // unless a comma promised another.
    bool parseValues(FbxRecord &record, bool isObject)
    {
        if (m_token.kind == Token::Comma) // "Content: , ..." leaves the first value empty
            advance();
        bool expectValue = false;
        for (;;) {
            FbxProperty property;
            switch (m_token.kind) {
            case Token::Number:
                if (!number(property))
                    return false;
                break;
            case Token::String: {
                std::string text = unescape(m_token.text);
                // Only the second value of a record directly under Objects goes through the name
                // conversion.
                if (isObject && record.properties.size() == 1)
                    text = ascii::objectNameFromAscii(text);
                property = FbxProperty(std::move(text));
                advance();
                break;
            }
            case Token::Word:
                // T and Y become true; any other bare word becomes false rather than an error.
                property = FbxProperty(m_token.text == "T" || m_token.text == "Y");
                advance();
                break;
            case Token::Star:
                if (!array(record.name, property))
                    return false;
                break;
            default:
                if (expectValue)
                    return fail("expected a value after \",\"");
                return true;
            }
            record.properties.push_back(std::move(property));
            if (m_token.kind != Token::Comma)
                return true;
            advance();
            expectValue = true;
        }
    }

    bool number(FbxProperty &property)
    {
        const std::string_view text = m_token.text;
        if (isReal(text)) {
            double value = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            // The conversion has to use up the whole token: "1.5-2" stops at the minus and is
            // refused.
            if (result.ec != std::errc() || result.ptr != text.data() + text.size())
                return fail("bad number \"" + std::string(text) + "\"");
            property = FbxProperty(value);
        } else {
            std::int64_t value = 0;
            const char *begin = text.data() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
            const auto result = std::from_chars(begin, text.data() + text.size(), value);
            if (result.ec != std::errc() || result.ptr != text.data() + text.size())
                return fail("bad number \"" + std::string(text) + "\"");
            // The narrower type is chosen when the value fits: 2147483647 is stored in 32 bits,
            // 2147483648 in 64.
            if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
                property = FbxProperty(static_cast<std::int32_t>(value));
            else
                property = FbxProperty(value);
        }
        advance();
        return true;
    }

    // "*N { a: v,v,... }": the count is only a claim; the values found decide.
    bool array(const std::string &recordName, FbxProperty &property)
    {
        advance();
        if (m_token.kind != Token::Number)
            return fail("expected an array count");
        advance();
        if (m_token.kind != Token::Open)
            return fail("expected \"{\" after an array count");
        advance();
        // Kept as text until the element type is known, which may depend on the last item.
        std::vector<std::string_view> items;
        if (m_token.kind == Token::Name && m_token.text == "a") {
            advance();
            advance();
            while (m_token.kind == Token::Number) {
                items.push_back(m_token.text);
                advance();
                if (m_token.kind != Token::Comma)
                    break;
                advance();
            }
        }
        if (m_token.kind != Token::Close)
            return fail("bad array contents");
        advance();
        char type = ascii::arrayTypeHint(recordName);
        // Without a hint, one real item makes the whole array double. Otherwise items of up to
        // nine characters fit 32 bits, since 999999999 is below 2147483647, and a longer one
        // widens the array to 64 bits, even if its value would fit.
        if (type == 0) {
            type = 'i';
            for (std::string_view item : items) {
                if (isReal(item)) {
                    type = 'd';
                    break;
                }
                if (item.size() > 9)
                    type = 'l';
            }
        }
        switch (type) {
        case 'i':
            return fill<std::int32_t>(items, property);
        case 'l':
            return fill<std::int64_t>(items, property);
        case 'f':
            return fill<float>(items, property);
        default:
            return fill<double>(items, property);
        }
    }

    template <typename T>
    bool fill(const std::vector<std::string_view> &items, FbxProperty &property)
    {
        std::vector<T> values;
        values.reserve(items.size());
        for (std::string_view item : items) {
            T value{};
            // from_chars doesn't accept a leading plus, so it is stepped over.
            const char *begin = item.data() + (item.size() > 1 && item[0] == '+' ? 1 : 0);
            const auto result = std::from_chars(begin, item.data() + item.size(), value);
            if (result.ec != std::errc() || result.ptr != item.data() + item.size())
                return fail("bad array element \"" + std::string(item) + "\"");
            values.push_back(value);
        }
        property = FbxProperty(std::move(values));
        return true;
    }

    Lexer &m_lexer;
    Token m_token;
    std::string m_error;
};

} // namespace

bool FbxAsciiReader::read(const std::vector<std::uint8_t> &bytes, FbxDocument &document, std::string &error)
{
    const char *text = reinterpret_cast<const char *>(bytes.data());
    FbxDocument result;
    result.encoding = FbxEncoding::Ascii;
    // The version is in the first comment line ("; FBX 7.4.0 project file") or in FBXHeaderExtension.
    const std::string_view head(text, std::min<std::size_t>(bytes.size(), 64));
    bool versionInComment = false;
    const std::size_t at = head.find("FBX ");
    // "FBX 7.4.0" takes nine characters with its digits at 4 and 6, and gives 7 * 1000 + 4 * 100 =
    // 7400. The raw bytes are searched because the lexer skips comments.
    if (at != std::string_view::npos && at + 9 <= head.size() && head[at + 5] == '.' && head[at + 7] == '.') {
        const int major = head[at + 4] - '0', minor = head[at + 6] - '0';
        versionInComment = major >= 0 && major <= 9 && minor >= 0 && minor <= 9;
        if (versionInComment)
            result.version = static_cast<std::uint32_t>(major * 1000 + minor * 100);
    }
    Lexer lexer(text, bytes.size());
    Parser parser(lexer);
    if (!parser.parseList(result.records, false, std::string(), 0)) {
        error = parser.error();
        return false;
    }
    // Input that is empty or holds only comments parses without an error, so it is refused here.
    if (result.records.empty()) {
        error = "no FBX records";
        return false;
    }
    // A version in the comment wins; the header is asked only without one, and a missing entry
    // keeps the document's default for the range test below.
    if (const FbxRecord *header = versionInComment ? nullptr : result.record("FBXHeaderExtension"))
        if (const FbxRecord *version = header->child("FBXVersion"))
            if (const FbxProperty *value = version->property(0))
                result.version = static_cast<std::uint32_t>(value->toInt64(result.version));
    if (result.version < 7000 || result.version >= 8000) {
        error = "unsupported FBX version " + std::to_string(result.version);
        return false;
    }
    document = std::move(result);
    return true;
}

} // namespace fbx
