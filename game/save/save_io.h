#pragma once
// Field-by-field access to a saved game's records: each record lists its fields once, in one
// Visit function, and the same list writes the record (SaveWriter) and reads it back
// (SaveReader). Values are little-endian memory images, so floating-point state returns bit for
// bit. The reader fails on a read past the end and on a float that is not finite (no position or
// speed of the game is ever infinite or NaN, and NaN would poison every formula it meets).

#include "common/byte_reader.h"
#include "common/byte_writer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

class SaveWriter {
public:
    template <typename T>
    void operator()(const T& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        out.Put(value);
    }
    template <typename T, std::size_t N>
    void operator()(const std::array<T, N>& values)
    {
        if constexpr (std::is_same_v<T, uint8_t>) {
            out.bytes.insert(out.bytes.end(), values.begin(), values.end()); // one copy, as read
        } else {
            for (const T& v : values)
                (*this)(v);
        }
    }
    template <typename T, std::size_t N>
    void operator()(const T (&values)[N])
    {
        for (const T& v : values)
            (*this)(v);
    }

    ByteWriter out;
};

class SaveReader {
public:
    explicit SaveReader(std::span<const uint8_t> bytes) : in(bytes) {}

    template <typename T>
    void operator()(T& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        if (!in.Read(value))
            return;
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(value))
                notFinite = true;
        }
    }
    template <typename T, std::size_t N>
    void operator()(std::array<T, N>& values)
    {
        if constexpr (std::is_same_v<T, uint8_t>) {
            in.Bytes(values.data(), N); // pictures and tables: one copy, not one read a byte
        } else {
            for (T& v : values)
                (*this)(v);
        }
    }
    template <typename T, std::size_t N>
    void operator()(T (&values)[N])
    {
        for (T& v : values)
            (*this)(v);
    }

    bool ok() const { return in.ok() && !notFinite; }

    ByteReader in;
    bool notFinite = false;
};
