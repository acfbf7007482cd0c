// The bytes a hex memo holds: a block that grows as a growing array does (by half again when full), so
// that appends do not copy the whole buffer each time, and that is replaced whole by a load.
#pragma once

#include <memory>

namespace memo {

class ByteBuffer {
public:
    ByteBuffer() = default;
    // A block of sizeBytes, its whole size.
    ByteBuffer(std::unique_ptr<unsigned char[]> block, unsigned long sizeBytes)
        : m_block(std::move(block)), m_size(sizeBytes), m_capacity(sizeBytes) {}
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&&) noexcept = default;
    ByteBuffer& operator=(ByteBuffer&&) noexcept = default;

    // Null when nothing was ever held.
    const unsigned char* Data() const { return m_block.get(); }
    unsigned char* Data() { return m_block.get(); }
    unsigned long Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }

    // Room for sizeBytes in the block (the bytes kept); false, changing nothing, when memory runs out.
    bool Reserve(unsigned long sizeBytes);
    // The size, within the room reserved.
    void SetSize(unsigned long sizeBytes) { m_size = sizeBytes; }
    // Removes the bytes [first, end).
    void Erase(unsigned long first, unsigned long end);
    // No bytes and no block.
    void Release();

private:
    std::unique_ptr<unsigned char[]> m_block;
    unsigned long m_size = 0;
    unsigned long m_capacity = 0;
};

}  // namespace memo
