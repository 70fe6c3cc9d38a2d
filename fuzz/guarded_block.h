// A heap block of exactly the size a request promises, filled with a known
// pattern. AddressSanitizer's redzones catch any access past its end; the
// snapshot of the pattern tells which bytes inside it a request wrote.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mellix::fuzz {

class GuardedBlock {
  public:
    // size 0 gives a block with no usable byte at all: any access is reported.
    GuardedBlock(std::size_t size, const std::vector<unsigned char>& fill) : bytes(size) {
        block = static_cast<unsigned char*>(std::malloc(size));
        if (block == nullptr)
            std::abort();
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = fill.empty() ? static_cast<unsigned char>(0xA5 ^ i) : fill[i % fill.size()];
        if (size != 0)
            std::memcpy(block, bytes.data(), size);
    }
    ~GuardedBlock() { std::free(block); }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    unsigned char* data() const { return block; }
    std::size_t size() const { return bytes.size(); }

    // Index of the first byte that differs from the fill, or size() if none.
    std::size_t firstChanged(std::size_t from = 0) const {
        for (std::size_t i = from; i < bytes.size(); ++i)
            if (block[i] != bytes[i])
                return i;
        return bytes.size();
    }
    bool unchanged() const { return firstChanged() == bytes.size(); }
    // Takes what the block holds now as its fill (after the caller filled it).
    void snapshot() {
        if (!bytes.empty())
            std::memcpy(bytes.data(), block, bytes.size());
    }

  private:
    unsigned char* block = nullptr;
    std::vector<unsigned char> bytes; // the fill, as the block held it before the request
};

} // namespace mellix::fuzz
