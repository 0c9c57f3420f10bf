#include "fbx/FbxAsciiReader.h"

#include "fbx/FbxAsciiText.h"
#include "fbx/FbxBinaryFormat.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

namespace fbx {

namespace {

struct Token {
    enum Kind { End, Name, Colon, Comma, Open, Close, Star, Number, String, Word } kind = End;
    std::string_view text;
    int line = 0;
};

class Lexer
{
public:
    Lexer(const char *data, std::size_t size) : text_(data, size) {}

    Token next()
    {
        skipBlanks();
        Token token;
        token.line = line_;
        if (at_ >= text_.size())
            return token;
        const char c = text_[at_];
        const std::size_t start = at_;
        switch (c) {
        case ':': ++at_; token.kind = Token::Colon; return token;
        case ',': ++at_; token.kind = Token::Comma; return token;
        case '{': ++at_; token.kind = Token::Open; return token;
        case '}': ++at_; token.kind = Token::Close; return token;
        case '*': ++at_; token.kind = Token::Star; return token;
        case '"': {
            const std::size_t close = text_.find('"', at_ + 1);
            if (close == std::string_view::npos) {
                at_ = text_.size();
                token.kind = Token::End;
                token.text = "unterminated string";
                return token;
            }
            for (std::size_t i = at_; i < close; ++i)
                line_ += text_[i] == '\n';
            token.kind = Token::String;
            token.text = text_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
            return token;
        }
        default: break;
        }
        if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
            while (at_ < text_.size() && text_[at_] != '\0' && std::strchr("+-.0123456789eE", text_[at_]))
                ++at_;
            if (at_ == start + 1 && (c == '-' || c == '+') && notFiniteAt(at_))
                at_ += 3;
            token.kind = Token::Number;
            token.text = text_.substr(start, at_ - start);
            return token;
        }
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_' ||
                                      text_[at_] == '|' || text_[at_] == '-'))
            ++at_;
        if (at_ == start) {
            token.kind = Token::End;
            token.text = "unexpected character";
            ++at_;
            return token;
        }
        token.text = text_.substr(start, at_ - start);
        const bool notFinite = token.text == "nan" || token.text == "inf";
        skipBlanks();
        token.kind = at_ < text_.size() && text_[at_] == ':' ? Token::Name : notFinite ? Token::Number : Token::Word;
        return token;
    }

private:
    // "nan" or "inf" after a sign, as std::to_chars writes the values that are not finite.
    bool notFiniteAt(std::size_t at) const
    {
        const std::string_view word = text_.substr(at, 3);
        const bool alone = at + 3 >= text_.size() || !std::isalnum(static_cast<unsigned char>(text_[at + 3]));
        return alone && (word == "nan" || word == "inf");
    }

    void skipBlanks()
    {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ';') {
                while (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                line_ += c == '\n';
                ++at_;
            } else {
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

std::string unescape(std::string_view text)
{
    std::string out(text);
    for (std::size_t at = out.find("&quot;"); at != std::string::npos; at = out.find("&quot;", at + 1))
        out.replace(at, 6, "\"");
    return out;
}

bool isReal(std::string_view text)
{
    return text.find_first_of(".eEn") != std::string_view::npos; // 'n' of "nan" and "inf"
}

class Parser
{
public:
    explicit Parser(Lexer &lexer) : lexer_(lexer) { advance(); }

    bool parseList(std::vector<FbxRecord> &records, bool nested, const std::string &parentName, int depth)
    {
        if (depth > binary::maxDepth)
            return fail("records nested too deeply");
        for (;;) {
            if (token_.kind == Token::End) {
                if (!token_.text.empty())
                    return fail(std::string(token_.text));
                return nested ? fail("missing \"}\"") : true;
            }
            if (token_.kind == Token::Close) {
                if (!nested)
                    return fail("unexpected \"}\"");
                advance();
                return true;
            }
            if (token_.kind != Token::Name)
                return fail("expected a record name");
            FbxRecord record(std::string(token_.text));
            advance(); // name
            advance(); // colon
            if (!parseValues(record, parentName == "Objects"))
                return false;
            if (token_.kind == Token::Open) {
                advance();
                record.nestedBlock = true;
                if (!parseList(record.children, true, record.name, depth + 1))
                    return false;
            }
            records.push_back(std::move(record));
        }
    }

    const std::string &error() const { return error_; }

private:
    void advance() { token_ = lexer_.next(); }

    bool fail(const std::string &reason)
    {
        if (error_.empty())
            error_ = reason + " on line " + std::to_string(token_.line);
        return false;
    }

    bool parseValues(FbxRecord &record, bool isObject)
    {
        if (token_.kind == Token::Comma) // "Content: , ..." leaves the first value empty
            advance();
        bool expectValue = false;
        for (;;) {
            FbxProperty property;
            switch (token_.kind) {
            case Token::Number:
                if (!number(property))
                    return false;
                break;
            case Token::String: {
                std::string text = unescape(token_.text);
                if (isObject && record.properties.size() == 1)
                    text = ascii::objectNameFromAscii(text);
                property = FbxProperty(std::move(text));
                advance();
                break;
            }
            case Token::Word:
                property = FbxProperty(token_.text == "T" || token_.text == "Y");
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
            if (token_.kind != Token::Comma)
                return true;
            advance();
            expectValue = true;
        }
    }

    bool number(FbxProperty &property)
    {
        const std::string_view text = token_.text;
        if (isReal(text)) {
            double value = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            if (result.ec != std::errc() || result.ptr != text.data() + text.size())
                return fail("bad number \"" + std::string(text) + "\"");
            property = FbxProperty(value);
        } else {
            std::int64_t value = 0;
            const char *begin = text.data() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
            const auto result = std::from_chars(begin, text.data() + text.size(), value);
            if (result.ec != std::errc() || result.ptr != text.data() + text.size())
                return fail("bad number \"" + std::string(text) + "\"");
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
        if (token_.kind != Token::Number)
            return fail("expected an array count");
        advance();
        if (token_.kind != Token::Open)
            return fail("expected \"{\" after an array count");
        advance();
        std::vector<std::string_view> items;
        if (token_.kind == Token::Name && token_.text == "a") {
            advance();
            advance();
            while (token_.kind == Token::Number) {
                items.push_back(token_.text);
                advance();
                if (token_.kind != Token::Comma)
                    break;
                advance();
            }
        }
        if (token_.kind != Token::Close)
            return fail("bad array contents");
        advance();
        char type = ascii::arrayTypeHint(recordName);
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
        case 'i': return fill<std::int32_t>(items, property);
        case 'l': return fill<std::int64_t>(items, property);
        case 'f': return fill<float>(items, property);
        default: return fill<double>(items, property);
        }
    }

    template <typename T>
    bool fill(const std::vector<std::string_view> &items, FbxProperty &property)
    {
        std::vector<T> values;
        values.reserve(items.size());
        for (std::string_view item : items) {
            T value{};
            const char *begin = item.data() + (item.size() > 1 && item[0] == '+' ? 1 : 0);
            const auto result = std::from_chars(begin, item.data() + item.size(), value);
            if (result.ec != std::errc() || result.ptr != item.data() + item.size())
                return fail("bad array element \"" + std::string(item) + "\"");
            values.push_back(value);
        }
        property = FbxProperty(std::move(values));
        return true;
    }

    Lexer &lexer_;
    Token token_;
    std::string error_;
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
    if (result.records.empty()) {
        error = "no FBX records";
        return false;
    }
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
