#include "accounting/iobuffer.h"

#include <cstring>

#include "accounting/vmxaexception.h"

namespace Vocamesh3Accounting {

namespace {
constexpr size_t kReservedBytes = 1024;
}

IOBuffer::Ptr IOBuffer::create() { return std::make_shared<IOBuffer>(Token{}, kReservedBytes, true); }

IOBuffer::Ptr IOBuffer::create(size_t n) { return std::make_shared<IOBuffer>(Token{}, n, false); }

IOBuffer::IOBuffer(Token, size_t n, bool reserveOnly) {
    if (reserveOnly)
        m_data.reserve(n);
    else
        m_data.resize(n, 0);
}

size_t IOBuffer::remaining() const {
    if (m_position < 0 || static_cast<size_t>(m_position) >= m_data.size()) return 0;
    return m_data.size() - static_cast<size_t>(m_position);
}

// Compared without forming cursor + count, so that no count passes by
// wrapping; a cursor before the start is refused as well.
void IOBuffer::checkRead(uint64_t count) const {
    uint64_t size = m_data.size();
    if (m_position < 0 || count > size || static_cast<uint64_t>(m_position) > size - count)
        throw VMXAIOBufferException("Read beyond eof");
}

int8_t IOBuffer::readInt8() {
    checkRead(1);
    return static_cast<int8_t>(m_data[static_cast<size_t>(m_position++)]);
}

uint32_t IOBuffer::readUInt32() {
    checkRead(4);
    const uint8_t* p = m_data.data() + m_position;
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    m_position += 4;
    return v;
}

// Groups past the fifth byte have no room in 32 bits and are ignored; the
// reader still consumes them up to the byte with bit 7 clear.
uint32_t IOBuffer::readVarUInt32() {
    uint32_t result = 0;
    unsigned shift = 0;
    uint8_t b = 0;
    do {
        checkRead(1);
        b = m_data[static_cast<size_t>(m_position++)];
        if (shift < 32) result |= static_cast<uint32_t>(b & 0x7F) << shift;
        shift += 7;
    } while (b & 0x80);
    return result;
}

void IOBuffer::readBytes(void* dst, size_t n) {
    checkRead(n);
    if (n) std::memcpy(dst, m_data.data() + m_position, n);
    m_position += static_cast<int32_t>(n);
}

std::string IOBuffer::readString() {
    uint32_t count = readVarUInt32();
    checkRead(count);  // before any allocation: a count never outgrows the data
    if (count == 0) return {};
    std::string s(reinterpret_cast<const char*>(m_data.data() + m_position), count);
    m_position += static_cast<int32_t>(count);
    return s;
}

uint8_t* IOBuffer::prepareWrite(uint64_t n) {
    // setPosition takes any value: a cursor before the start would have the
    // write land in memory before the array.
    if (m_position < 0) throw VMXAIOBufferException("Write before start");
    uint64_t end = static_cast<uint64_t>(m_position) + n;
    if (m_data.size() < end) m_data.resize(static_cast<size_t>(end), 0);
    return m_data.data() + m_position;
}

void IOBuffer::writeUInt8(uint8_t v) {
    *prepareWrite(1) = v;
    m_position += 1;
}

void IOBuffer::writeUInt32(uint32_t v) {
    uint8_t* p = prepareWrite(4);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
    m_position += 4;
}

void IOBuffer::writeVarUInt32(uint32_t v) {
    while (v > 127) {
        writeUInt8(static_cast<uint8_t>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    writeUInt8(static_cast<uint8_t>(v));
}

void IOBuffer::writeBytes(const void* src, uint32_t n) {
    if (n == 0) {
        prepareWrite(0);
        return;
    }
    std::memcpy(prepareWrite(n), src, n);
    m_position += static_cast<int32_t>(n);
}

void IOBuffer::writeString(const std::string& s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    writeVarUInt32(n);
    if (n) writeBytes(s.data(), n);
}

}  // namespace Vocamesh3Accounting
