/*
 * Turns command text into names, records and parameters, and builds such text in the other
 * direction. Reading splits on raw spaces and "|" first and unescapes each value afterwards, which
 * works because escaping replaces those two characters inside values. CommandText appends to a
 * single string, and its separate() decides from the last character whether a space is due. Calls
 * therefore take effect in the order they are made, and nextRecord() must come between the
 * parameters of two records.
 */
#include "servercommand.h"

namespace vmx::loopback {

namespace {
// Returns null for a character that needs no escape, which escapeText then copies unchanged.
const char *escapeOf(char c)
{
    switch (c) {
    case '\\': return "\\\\";
    case '/': return "\\/";
    case ' ': return "\\s";
    case '|': return "\\p";
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\v': return "\\v";
    default: return nullptr;
    }
}
} // namespace

std::string escapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (const char *e = escapeOf(c))
            out += e;
        else
            out += c;
    }
    return out;
}

std::string unescapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= text.size())
            break; // a lone trailing backslash is dropped
        // The index moves past the escaped character here, so in "\\\\s" the second backslash is
        // used up by the first and the "s" stays a plain letter.
        unsigned char n = static_cast<unsigned char>(text[++i]);
        // A byte outside ASCII after a backslash is dropped together with the backslash.
        if (n >= 0x80)
            continue;
        switch (n) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'p': out += '|'; break;
        case 'r': out += '\r'; break;
        case 's': out += ' '; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        // Covers the escaped backslash and slash, and any unknown escape, by keeping the character
        // without its backslash.
        default: out += static_cast<char>(n); break;
        }
    }
    return out;
}

ServerCommand ServerCommand::parse(std::string_view text)
{
    ServerCommand cmd;
    cmd.raw = std::string(text);
    // Gives the parameters a record to go into from the start and keeps the list from ever being
    // empty, even for empty text.
    cmd.records.emplace_back();
    size_t i = 0;
    bool first = true;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '|') {
            // A new record is opened only when the current one has content, so "x a=1||a=2" gives
            // two records and not three.
            if (!cmd.records.back().empty())
                cmd.records.emplace_back();
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '|')
            ++end;
        std::string_view token = text.substr(i, end - i);
        i = end;
        // Only the first "=" splits, so "k=ab==" gives key "k" and value "ab==".
        size_t eq = token.find('=');
        // Only a first token without "=" is the name. For "a=1 b" the name stays empty and both
        // tokens become parameters.
        if (first && eq == std::string_view::npos) {
            cmd.name = std::string(token);
            first = false;
            continue;
        }
        first = false;
        Param p;
        if (eq == std::string_view::npos) {
            p.key = std::string(token);
        } else {
            p.key = std::string(token.substr(0, eq));
            p.value = unescapeText(token.substr(eq + 1));
        }
        cmd.records.back().push_back(std::move(p));
    }
    // Drops the empty record that a closing "|" opened, but keeps the last remaining one.
    if (cmd.records.size() > 1 && cmd.records.back().empty())
        cmd.records.pop_back();
    return cmd;
}

std::optional<std::string> ServerCommand::get(std::string_view key, size_t r) const
{
    if (r >= records.size())
        return std::nullopt;
    // A key without a value comes back as empty text, so none means that the key or the record is
    // absent.
    for (const Param &p : records[r])
        if (p.key == key)
            return p.value ? *p.value : std::string();
    return std::nullopt;
}

std::optional<uint64_t> ServerCommand::getUnsigned(std::string_view key, size_t r) const
{
    const std::optional<std::string> text = get(key, r);
    // The largest 64-bit value has 20 digits, so longer text is turned away unread, even if it
    // only has leading zeros.
    if (!text || text->empty() || text->size() > 20 || text->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : *text) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so the value cannot wrap. From 1844674407370955161 the digit 5
        // still fits and gives the maximum, while for 6 the bound drops to 1844674407370955160 and
        // the result is none.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::vector<std::string> ServerCommand::getAll(std::string_view key, size_t r) const
{
    std::vector<std::string> out;
    if (r < records.size())
        for (const Param &p : records[r])
            if (p.key == key)
                out.push_back(p.value ? *p.value : std::string());
    return out;
}

bool ServerCommand::has(std::string_view key, size_t r) const
{
    return get(key, r).has_value();
}

std::vector<std::string> ServerCommand::keys(size_t r) const
{
    std::vector<std::string> out;
    if (r < records.size())
        for (const Param &p : records[r])
            out.push_back(p.key);
    return out;
}

CommandText::CommandText(std::string_view name) : m_text(name) {}

// Adds no space at the very start or right after "|", so records join as "a=1|a=2".
void CommandText::separate()
{
    if (!m_text.empty() && m_text.back() != '|')
        m_text += ' ';
}

// An empty value is written as the bare key, which ServerCommand::get reads back as empty text.
// Only the value is escaped, so the key must already be fit for the wire.
CommandText &CommandText::add(std::string_view key, std::string_view value)
{
    separate();
    m_text += key;
    if (!value.empty()) {
        m_text += '=';
        m_text += escapeText(value);
    }
    return *this;
}

// Always writes the "=", so 0 goes out as "key=0".
CommandText &CommandText::add(std::string_view key, long long value)
{
    separate();
    m_text += key;
    m_text += '=';
    m_text += std::to_string(value);
    return *this;
}

CommandText &CommandText::addKey(std::string_view key)
{
    separate();
    m_text += key;
    return *this;
}

// Written without escaping, so a space or "|" in the token takes effect as a separator.
CommandText &CommandText::addRawToken(std::string_view token)
{
    separate();
    m_text += token;
    return *this;
}

CommandText &CommandText::nextRecord()
{
    m_text += '|';
    return *this;
}

} // namespace vmx::loopback
