#pragma once
// Bounds-checked little-endian reading of a file image. Every read past the end fails and leaves
// the reader failed; nothing is ever read outside the buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
    std::size_t size() const { return bytes_.size(); }

    bool Skip(std::size_t n)
    {
        if (!Has(n))
            return Fail();
        pos_ += n;
        return true;
    }

    bool Bytes(void* out, std::size_t n)
    {
        if (!Has(n))
            return Fail();
        if (n > 0)
            std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return true;
    }

    template <typename T>
    bool Read(T& out)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return Bytes(&out, sizeof(T));
    }

    // Reads a value or returns `fallback` (and fails) at the end of the data.
    template <typename T>
    T Get(T fallback = T{})
    {
        T v{};
        return Read(v) ? v : fallback;
    }

    // True when `count` elements of `elementSize` bytes still fit in the data (no overflow).
    bool CanHold(uint64_t count, std::size_t elementSize) const
    {
        return ok_ && elementSize > 0 && count <= (bytes_.size() - pos_) / elementSize;
    }

private:
    bool Has(std::size_t n) const { return ok_ && n <= bytes_.size() - pos_; }
    bool Fail()
    {
        ok_ = false;
        return false;
    }

    std::span<const uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};
