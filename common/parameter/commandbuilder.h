#pragma once
// Writer of command text. Storage is a list of fixed blocks that are never
// moved, so every append costs only its own length however long the command
// grows (list commands carry one record per channel or client).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CommandBuilder {
public:
    static constexpr size_t kBlockSize = 2048;

    CommandBuilder();
    // Starts the text with the command name (nothing when it is empty).
    explicit CommandBuilder(std::string_view commandName);
    ~CommandBuilder();
    CommandBuilder(const CommandBuilder&) = delete;
    CommandBuilder& operator=(const CommandBuilder&) = delete;

    // " key=value" (no blank at the start or after "|"); the value escaped
    // when `escape` is true. An empty value writes the bare key.
    void add(std::string_view key, const std::string& value, bool escape = true);
    // " token" unchanged; nothing for an empty token.
    void addRaw(std::string_view token);
    // "|": ends the current record.
    void addSeparator();
    void addUShort(std::string_view key, uint16_t value);
    void addInt(std::string_view key, int32_t value);
    void addUInt64(std::string_view key, uint64_t value);
    // Fixed notation, six digits after the point (1.5 -> 1.500000).
    void addFloat(std::string_view key, float value);

    // The finished text without trailing "|".
    std::string toString() const;
    // True when the text written so far holds neither a blank nor "|".
    bool isSingleToken() const;
    void clear();
    uint64_t size() const { return m_size; }

private:
    void reserveFor(size_t n);
    void append(const char* data, size_t n);
    void appendBlankIfNeeded();
    char lastByte() const;

    uint64_t m_size = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks;
};

// True when a command text holds neither a blank nor "|" (a bare command name).
bool isSingleToken(std::string_view commandText);
