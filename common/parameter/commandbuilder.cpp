/*
 * Builds command text in a chain of byte blocks where m_size alone marks the write position: block
 * m_size / 2048, offset m_size % 2048. The typed adders turn their number into text and go through
 * add, which, like addRaw, puts a blank before the token where one is needed. toString copies the
 * blocks into one string and leaves the builder unchanged, so writing can go on afterwards.
 */
#include "common/parameter/commandbuilder.h"

#include <charconv>
#include <cstring>

#include "common/modelsupport.h"

CommandBuilder::CommandBuilder() = default;

CommandBuilder::CommandBuilder(std::string_view commandName) {
    if (!commandName.empty()) append(commandName.data(), commandName.size());
}

CommandBuilder::~CommandBuilder() = default;

void CommandBuilder::reserveFor(size_t n) {
    while (m_blocks.size() * kBlockSize < m_size + n) {
        m_blocks.push_back(std::make_unique<char[]>(kBlockSize));
    }
}

// A run that crosses a block end is split: at size 2040, ten bytes put 8 into block 0 and 2 at the
// start of block 1.
void CommandBuilder::append(const char* data, size_t n) {
    reserveFor(n);
    while (n > 0) {
        size_t block = static_cast<size_t>(m_size / kBlockSize);
        size_t offset = static_cast<size_t>(m_size % kBlockSize);
        size_t room = kBlockSize - offset;
        size_t take = n < room ? n : room;
        std::memcpy(m_blocks[block].get() + offset, data, take);
        data += take;
        n -= take;
        m_size += take;
    }
}

// Needs m_size > 0; at zero the subtraction would wrap and index far outside the blocks.
char CommandBuilder::lastByte() const {
    uint64_t i = m_size - 1;
    return m_blocks[static_cast<size_t>(i / kBlockSize)][static_cast<size_t>(i % kBlockSize)];
}

void CommandBuilder::appendBlankIfNeeded() {
    if (m_size != 0 && lastByte() != '|') append(" ", 1);
}

void CommandBuilder::add(std::string_view key, const std::string& value, bool escape) {
    if (value.empty()) {
        addRaw(key);
        return;
    }
    // Declared out here because text may refer to it until the last append.
    std::string scratch;
    const std::string& text = escape ? escapeCommandTextInto(value, scratch) : value;
    // Counts the blank and the "=" as well. If no blank is written, the spare room does no harm,
    // since readers go by m_size and not by the number of blocks.
    reserveFor(1 + key.size() + 1 + text.size());
    appendBlankIfNeeded();
    append(key.data(), key.size());
    append("=", 1);
    append(text.data(), text.size());
}

void CommandBuilder::addRaw(std::string_view token) {
    if (token.empty()) return;
    reserveFor(1 + token.size());
    appendBlankIfNeeded();
    append(token.data(), token.size());
}

void CommandBuilder::addSeparator() { append("|", 1); }

void CommandBuilder::addUShort(std::string_view key, uint16_t value) { add(key, uintToString(value), false); }

void CommandBuilder::addInt(std::string_view key, int32_t value) { add(key, intToString(value), false); }

void CommandBuilder::addUInt64(std::string_view key, uint64_t value) { add(key, uint64ToString(value), false); }

void CommandBuilder::addFloat(std::string_view key, float value) {
    // The text goes to a peer, so it must not follow the process's locale:
    // printf's "%f" writes the decimal separator of LC_NUMERIC, which the
    // interface's application object takes from the desktop (0,250000 under
    // de_DE). to_chars always writes the point.
    // Every float fits: 39 integer digits, the point and six decimals.
    char buffer[64];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                   std::chars_format::fixed, 6);
    if (res.ec != std::errc()) {
        add(key, std::string("0.000000"), false);
        return;
    }
    // to_chars writes no terminating zero, so res.ptr marks the end of the text.
    add(key, std::string(buffer, res.ptr), false);
}

std::string CommandBuilder::toString() const {
    // Trimming works on a local count: "a|b||" yields "a|b", while m_size still covers all five
    // bytes.
    uint64_t n = m_size;
    auto byteAt = [&](uint64_t i) {
        return m_blocks[static_cast<size_t>(i / kBlockSize)][static_cast<size_t>(i % kBlockSize)];
    };
    while (n > 0 && byteAt(n - 1) == '|') --n;
    std::string out;
    out.resize(static_cast<size_t>(n));
    uint64_t copied = 0;
    for (size_t b = 0; copied < n; ++b) {
        uint64_t take = n - copied < kBlockSize ? n - copied : kBlockSize;
        std::memcpy(out.data() + copied, m_blocks[b].get(), static_cast<size_t>(take));
        copied += take;
    }
    return out;
}

// Empty text counts as a single token.
bool CommandBuilder::isSingleToken() const {
    for (uint64_t i = 0; i < m_size; ++i) {
        char c = m_blocks[static_cast<size_t>(i / kBlockSize)][static_cast<size_t>(i % kBlockSize)];
        if (c == ' ' || c == '|') return false;
    }
    return true;
}

void CommandBuilder::clear() {
    // Blocks and size must be reset together, as a leftover size would make lastByte read a block
    // that is gone.
    m_blocks.clear();
    m_size = 0;
}

bool isSingleToken(std::string_view commandText) {
    return commandText.find_first_of(" |") == std::string_view::npos;
}
