#pragma once
#include <cstdint>

// Fixed-size byte ring with zero-copy access (at most two pieces per access).
// After freeze() reads cycle endlessly over the held data. No lock.
class GenericRingBuffer {
public:
    explicit GenericRingBuffer(int32_t capacity);
    ~GenericRingBuffer();
    GenericRingBuffer(const GenericRingBuffer&) = delete;
    GenericRingBuffer& operator=(const GenericRingBuffer&) = delete;

    void beginWrite(uint8_t*& first, int32_t& firstLength, uint8_t*& second, int32_t& secondLength);
    void endWrite(int32_t count);
    void write(const void* source, int32_t count);
    void read(int32_t count, uint8_t*& first, int32_t& firstLength, uint8_t*& second, int32_t& secondLength);
    void freeze();
    void reset() { freeze(); }

    int32_t capacity() const { return m_BufferSize; }
    int32_t dataSize() const { return m_DataSize; }
    int32_t readPosition() const { return m_ReadPos; }
    bool isWritable() const { return m_Writable; }
    const uint8_t* storage() const { return m_Buffer; }

private:
    uint8_t* m_Buffer;
    int32_t m_BufferSize;
    int32_t m_DataSize = 0;
    int32_t m_ReadPos = 0;
    bool m_Writable = true;
};
