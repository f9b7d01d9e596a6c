#pragma once
// Growable byte buffer with one cursor for building and parsing server-list
// messages. Multi-byte values are little-endian whatever the host order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vocamesh3Accounting {

class IOBuffer {
    struct Token {};

public:
    using Ptr = std::shared_ptr<IOBuffer>;

    // Empty buffer with room for an ordinary request reserved up front.
    static Ptr create();
    // Buffer of n zero bytes, the target of a blocking read of n bytes.
    static Ptr create(size_t n);

    IOBuffer(Token, size_t n, bool reserveOnly);

    uint8_t* data() { return m_data.empty() ? nullptr : m_data.data(); }
    const uint8_t* data() const { return m_data.empty() ? nullptr : m_data.data(); }
    size_t size() const { return m_data.size(); }
    int32_t position() const { return m_position; }
    void setPosition(int32_t p) { m_position = p; }
    // Bytes between the cursor and the end (0 when the cursor is past it).
    size_t remaining() const;

    int8_t readInt8();
    uint32_t readUInt32();
    uint32_t readVarUInt32();
    void readBytes(void* dst, size_t n);
    std::string readString();

    void writeUInt8(uint8_t v);
    void writeUInt32(uint32_t v);
    void writeVarUInt32(uint32_t v);
    void writeBytes(const void* src, uint32_t n);
    void writeString(const std::string& s);

private:
    void checkRead(uint64_t count) const;
    uint8_t* prepareWrite(uint64_t n);

    std::vector<uint8_t> m_data;
    int32_t m_position = 0;
};

}  // namespace Vocamesh3Accounting
