#pragma once
// The HTML log gamelog.html (in the data folder or the player's state folder, see
// common/game_folders.h) and the engine clock that stamps its rows.
// The file grows across runs; every row is written, flushed and closed before its writer returns.
// Text arguments that come from files or typed input are passed through Html() first.

#include "common/game_folders.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

// Starts the log in `file` (its folder is made when missing); until then no row is written.
void LogBegin(const std::string& file = PlayerPaths{}.logFile);
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The four kinds of row, for the writers that pick one (game/base/log_rows.h).
enum class LogKind : uint8_t { Error, Info, Detail, Warning };
// A row of `kind`, written (or not, by the logging level) as LogError ... LogWarning write theirs.
void LogRowV(LogKind kind, const char* format, va_list args);
// The text of a row: `format` with its arguments.
std::string FormatLogText(const char* format, va_list args);

// Error rows written since LogBegin, and the file they went to (told to the player on exit).
int LoggedErrorCount();
const std::string& LogFilePath();

// Milliseconds of the engine clock: the high-resolution counter, or the millisecond tick in safe
// mode (the setting is read on every call).
uint64_t EngineTimeMs();

// Text escaped for an HTML cell (&, <, >, ").
std::string Html(std::string_view text);

// Test hooks: forget that the log was started and take a new time reference, as at program start.
void ResetLogForTests();
// Rows go to the end of `sink` instead of gamelog.html (the fuzz targets log millions of rows);
// nullptr writes the file again.
void LogToMemory(std::string* sink);
