#pragma once
// One list of a file record's fields for both directions. A record's fields function names its
// fields in file order with io.Values(fields...) and each reserved run with io.Gap(bytes); called
// with a FieldReader it reads the record, with a FieldWriter it writes it, so the two never
// disagree.

#include "common/byte_reader.h"
#include "common/byte_writer.h"

#include <cstddef>

// Reads each field (a failed read leaves the reader failed); reserved runs are skipped.
struct FieldReader {
    ByteReader& reader;

    template <typename... T>
    void Values(T&... values)
    {
        (reader.Read(values), ...);
    }
    void Gap(std::size_t bytes) { reader.Skip(bytes); }
};

// Writes each field; reserved runs are written as zeros.
struct FieldWriter {
    ByteWriter& writer;

    template <typename... T>
    void Values(const T&... values)
    {
        (writer.Put(values), ...);
    }
    void Gap(std::size_t bytes) { writer.Zeros(bytes); }
};
