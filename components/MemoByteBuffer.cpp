/*
 * Keeps a byte block with a size and a capacity; Reserve makes room without changing the size, and
 * the caller then fills the bytes and calls SetSize.
 */
#include "components/MemoByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace memo {

ByteBuffer::ByteBuffer(const ByteBuffer& other) : m_size(other.m_size), m_capacity(other.m_size) {
    if (m_size) {
        m_block.reset(new unsigned char[m_size]);
        std::memcpy(m_block.get(), other.m_block.get(), m_size);
    }
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    // The copy is made first and then moved in, so a failed allocation leaves this buffer as it
    // was.
    if (this != &other) *this = ByteBuffer(other);
    return *this;
}

// Growth replaces the block, so pointers taken from Data before are no longer valid. A full block
// of 100 asked for 101 becomes 150, asked for 400 becomes 400.
bool ByteBuffer::Reserve(unsigned long sizeBytes) {
    if (sizeBytes <= m_capacity) return true;
    const unsigned long grown = m_capacity + m_capacity / 2;
    const unsigned long capacity = std::max({sizeBytes, grown, 64ul});
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[capacity]);
    if (!block) return false;
    if (m_size) std::memcpy(block.get(), m_block.get(), m_size);
    m_block = std::move(block);
    m_capacity = capacity;
    return true;
}

void ByteBuffer::Erase(unsigned long first, unsigned long end) {
    // An end past the size is cut back: erasing [8, 20) of 10 bytes leaves 8. The capacity stays.
    end = std::min(end, m_size);
    if (first >= end) return;
    std::memmove(m_block.get() + first, m_block.get() + end, m_size - end);
    m_size -= end - first;
}

void ByteBuffer::Release() {
    m_block.reset();
    m_size = 0;
    m_capacity = 0;
}

}  // namespace memo
