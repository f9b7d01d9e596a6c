/*
 * Keeps bytes in a ring described by a read position and a held count; the write position is
 * derived from the two. Writers fill the pieces from beginWrite and commit them with endWrite,
 * while read hands out pointers into the ring and moves on at once. Freezing shrinks the ring to
 * the held bytes, after which reads no longer consume them.
 */
#include "common/genericringbuffer.h"

#include <algorithm>
#include <cstring>

#include "common/log/log.h"

namespace {
const char* const kChannel = "GenericRingBuffer";
}

// A negative capacity counts as 0, and the extra byte keeps the allocation non-empty even then.
GenericRingBuffer::GenericRingBuffer(int32_t capacity)
    : m_Buffer(new uint8_t[static_cast<size_t>(std::max<int32_t>(capacity, 0)) + 1]()),
      m_BufferSize(std::max<int32_t>(capacity, 0)) {}

GenericRingBuffer::~GenericRingBuffer() { delete[] m_Buffer; }

void GenericRingBuffer::beginWrite(uint8_t*& first, int32_t& firstLength, uint8_t*& second, int32_t& secondLength) {
    VMX_ASSERT(m_Writable, kChannel);
    if (m_BufferSize == 0) {
        first = second = m_Buffer;
        firstLength = secondLength = 0;
        return;
    }
    // With capacity 10, read position 7 and 2 bytes held, writing starts at 9: one byte fits there
    // and the other 7 free bytes start at offset 0.
    const int32_t w = (m_ReadPos + m_DataSize) % m_BufferSize;
    const int32_t freeBytes = m_BufferSize - m_DataSize;
    first = m_Buffer + w;
    firstLength = std::min(freeBytes, m_BufferSize - w);
    second = m_Buffer;
    secondLength = freeBytes - firstLength;
}

void GenericRingBuffer::endWrite(int32_t count) {
    m_DataSize += count;
    if (m_DataSize > m_BufferSize) {
        VMX_ASSERT(m_DataSize <= m_BufferSize, kChannel);
        m_DataSize = m_BufferSize;
    }
}

void GenericRingBuffer::write(const void* source, int32_t count) {
    uint8_t *first, *second;
    int32_t firstLength, secondLength;
    beginWrite(first, firstLength, second, secondLength);
    // Committing before copying is fine because the pieces were worked out beforehand and there is
    // no concurrent reader.
    endWrite(count);
    // Never copy beyond the free area, even when the caller asked for more.
    const int32_t n = std::min(count, firstLength + secondLength);
    const int32_t a = std::min(n, firstLength);
    const auto* src = static_cast<const uint8_t*>(source);
    if (a > 0) std::memcpy(first, src, static_cast<size_t>(a));
    if (n - a > 0) std::memcpy(second, src + a, static_cast<size_t>(n - a));
}

void GenericRingBuffer::read(int32_t readSize, uint8_t*& first, int32_t& firstLength, uint8_t*& second,
                             int32_t& secondLength) {
    if (readSize > m_DataSize) {
        VMX_ASSERT(readSize <= m_DataSize, kChannel);
        readSize = m_DataSize;
    }
    if (readSize < 0) readSize = 0;
    first = m_Buffer + m_ReadPos;
    firstLength = std::min(m_BufferSize - m_ReadPos, readSize);
    second = m_Buffer;
    secondLength = readSize - firstLength;
    if (m_BufferSize == 0) return;
    // The space read is free again from here on, so the caller must use the pieces before the next
    // write.
    if (m_Writable) {
        m_DataSize -= readSize;
        m_ReadPos = (m_ReadPos + readSize) % m_BufferSize;
    } else {
        m_ReadPos += readSize;
        // One subtraction is enough, as a read never exceeds the held size: with 10 bytes, reading
        // 5 from position 8 ends at 13, which becomes 3.
        if (m_ReadPos >= m_DataSize) m_ReadPos -= m_DataSize;
    }
}

void GenericRingBuffer::freeze() {
    // The cycle over the held data assumes it starts at offset 0; data that
    // was partly read before freezing is moved there first.
    if (m_ReadPos != 0 && m_DataSize > 0 && m_Writable) {
        // Rotating the full ring also joins data that wrapped around its end, so cutting the size
        // to the held count loses nothing.
        std::rotate(m_Buffer, m_Buffer + m_ReadPos, m_Buffer + m_BufferSize);
    }
    m_ReadPos = 0;
    m_BufferSize = m_DataSize;
    m_Writable = false;
}
