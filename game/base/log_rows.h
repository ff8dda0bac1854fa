#pragma once
// Log rows kept as data: a reader whose result is kept for later (a file parsed once and reused
// while its bytes stay the same) keeps the rows its parse wrote, and writes them again whenever
// the result is reused, so the log reads as if the file had been parsed again.

#include "game/base/log.h"

#include <span>
#include <string>
#include <vector>

struct LogRow {
    LogKind kind = LogKind::Info;
    std::string text; // formatted
};

// Writes rows as LogError ... LogWarning do. With `kept`, every row is also formatted and added
// there, whatever the logging level lets through now (the level of the time they are written
// again decides then).
class LogRowWriter {
public:
    explicit LogRowWriter(std::vector<LogRow>* kept = nullptr) : kept_(kept) {}

    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Detail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void Write(LogKind kind, const char* format, va_list args);

    std::vector<LogRow>* kept_;
};

// Writes kept rows again, in their order.
void WriteLogRows(std::span<const LogRow> rows);
