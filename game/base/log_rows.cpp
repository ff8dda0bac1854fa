/*
 * A row goes straight to LogRowV when nothing is kept. Otherwise it is formatted first, stored,
 * and written from the stored text, the same way WriteLogRows later repeats it, so both outputs
 * have the same wording.
 */
#include "game/base/log_rows.h"

namespace {

void WriteKind(LogKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteKind(LogKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogRowV(kind, format, args);
    va_end(args);
}

// The text is passed as an argument, not as the format: a finished text such as "50% done" would
// otherwise be read as a conversion.
void WriteRow(const LogRow& row) { WriteKind(row.kind, "%s", row.text.c_str()); }

} // namespace

void LogRowWriter::Write(LogKind kind, const char* format, va_list args)
{
    if (!kept_) {
        LogRowV(kind, format, args);
        return;
    }
    kept_->push_back({kind, FormatLogText(format, args)});
    // Written from the stored row because formatting has already used up `args`.
    WriteRow(kept_->back());
}

#define BREZAL_LOG_ROW(kind)                                                                                           \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    Write(kind, format, args);                                                                                         \
    va_end(args)

void LogRowWriter::Error(const char* format, ...) { BREZAL_LOG_ROW(LogKind::Error); }
void LogRowWriter::Info(const char* format, ...) { BREZAL_LOG_ROW(LogKind::Info); }
void LogRowWriter::Detail(const char* format, ...) { BREZAL_LOG_ROW(LogKind::Detail); }
void LogRowWriter::Warning(const char* format, ...) { BREZAL_LOG_ROW(LogKind::Warning); }

#undef BREZAL_LOG_ROW

void WriteLogRows(std::span<const LogRow> rows)
{
    for (const LogRow& row : rows)
        WriteRow(row);
}
