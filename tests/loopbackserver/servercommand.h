// Command text as the loopback server reads and writes it.
//
// The server keeps its own small reader and writer on purpose: it is the
// client's independent peer, so a fault in the client's escaping or parsing
// shows up as a mismatch instead of cancelling itself out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vmx::loopback {

std::string escapeText(std::string_view text);
std::string unescapeText(std::string_view text);

// One received command: the name and its records of key/value pairs in wire
// order. Values are held unescaped; a key without "=" has no value.
struct ServerCommand {
    struct Param {
        std::string key;
        std::optional<std::string> value;
    };
    using Record = std::vector<Param>;

    std::string name;
    std::vector<Record> records; // at least one (possibly empty) record
    std::string raw;             // the text as received

    static ServerCommand parse(std::string_view text);

    // First value of key in record r, or none.
    std::optional<std::string> get(std::string_view key, size_t r = 0) const;
    // Every value of key in record r, in order (for repeated keys).
    std::vector<std::string> getAll(std::string_view key, size_t r = 0) const;
    bool has(std::string_view key, size_t r = 0) const;
    // The value of key in record r as an unsigned number: none when absent,
    // empty, not all digits or beyond 64 bits.
    std::optional<uint64_t> getUnsigned(std::string_view key, size_t r = 0) const;
    // Keys of record r in wire order.
    std::vector<std::string> keys(size_t r = 0) const;
};

// Writer: name, then key=value pairs; values are escaped, "|" starts a record.
class CommandText {
public:
    explicit CommandText(std::string_view name);
    CommandText &add(std::string_view key, std::string_view value);
    CommandText &add(std::string_view key, long long value);
    CommandText &addKey(std::string_view key); // a bare key
    CommandText &addRawToken(std::string_view token);
    CommandText &nextRecord();
    const std::string &str() const { return m_text; }

private:
    void separate();
    std::string m_text;
};

} // namespace vmx::loopback
