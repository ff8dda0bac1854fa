/*
 * Every row runs through LogRowV, which drops it by level or because the log is not started, picks
 * the look of its kind and passes it to WriteRow. That adds the elapsed time and appends to the
 * file or, when one is set, to the memory sink. LogBegin has to run first: it writes the page head
 * or a separator and then opens the gate, logReady. The clock is here too, since the rows are
 * stamped with it and its source depends on the settings.
 */
#include "game/base/log.h"

#include "common/game_folders.h"
#include "game/base/settings.h"
#include "platform/clock.h"

#include <cstdarg>
#include <cstdio>
#include <sys/stat.h>

namespace {

// The log is one per process, like the clock it stamps its rows with.
std::string logFile = PlayerPaths{}.logFile;
bool logReady = false;
int errorRows = 0;
std::string* memoryLog = nullptr; // LogToMemory's sink, in place of the file

// The low 32 bits are enough, as they are used for differences only. Setup() keeps its record in a
// function-local static, so this call is valid even during static initialisation.
uint32_t StartReference() { return static_cast<uint32_t>(EngineTimeMs()); }

// Taken during static initialisation, before the settings are read.
uint32_t logStartMs = StartReference();

// Each piece is used as a printf format, so a percent sign must be doubled. The tables opened here
// are not closed by any later piece, which lets rows of this and later runs simply be appended.
constexpr const char* kHead[] = {
    "<HTML><HEAD>",
    "\n<META HTTP-Equiv=\"Content-Type\" CONTENT=\"text/html; charset=windows-1250\">",
    "\n<meta http-equiv=\"Cache-control\" content=\"no-cache\">",
    "\n<TITLE>3D Engine - Log file</TITLE>",
    "\n</HEAD>",
    ("\n<BODY bgcolor=\"#000000\" text=\"#CDCDCD\" link=\"#FFFFFF\" Vlink=\"#FFFFFF\" Alink=\"#FFFFFF\" TOPMARGIN=0 "
     "LEFTMARGIN=0 marginwidth=0 marginheight=0>"),
    "\n<style><!--",
    "\na:link {color: #EEEEEE}",
    "\na:visited {color: #FFFFFF}",
    "\na:active {color: #FFFFFF}",
    "\na {text-decoration: none}",
    "\na:hover {color: #FFFFFF; text-decoration: underline},",
    "\n.n1 { FONT-FAMILY: Arial;  font-size: 17px; font-weight: bold; color: #FFFFFF}",
    "\nP { FONT-FAMILY: Verdana;  font-size: 11px}",
    "\ntd { font-family: Verdana; font-size: 11px} ",
    "\n--></style>",
    "\n<script language=\"JavaScript\">",
    "\n</script>",
    "\n<CENTER>",
    "\n<TABLE WIDTH=700 BORDER=0 CELLPADDING=0 CELLSPACING=0 BGCOLOR=\"#141921\"><TD WIDTH=\"100%%\">",
    "\n<TABLE WIDTH=\"100%%\" BORDER=0 CELLPADDING=0 CELLSPACING=0>",
};

constexpr const char* kSeparator = "<TD COLSPAN=2 BGCOLOR=\"#000000\"><BR><BR><BR><BR></TD><TR>";

constexpr const char* kTitleRows =
    "\n<TD BGCOLOR=\"#000000\"></TD><TD align=\"center\" BGCOLOR=\"#1E2532\"><SPAN CLASS=\"n1\"><BR>..:: 3D Engine - "
    "zaznam o prubehu programu ::..<BR><BR></SPAN></TD><TR><TD BGCOLOR=\"#000000\"></TD><TD><BR><BR></TD><TR>";

// The prefix must hold exactly one %d, for the elapsed milliseconds, and the suffix no conversion.
// The number is drawn black on black in all three looks.
struct RowLook {
    const char* prefix;
    const char* suffix;
};

constexpr RowLook kErrorRow = {
    "\n<TD BGCOLOR=\"#000000\"><FONT COLOR=\"#000000\">%d&nbsp;&nbsp;</FONT></TD><TD WIDTH=\"100%%\" "
    "BGCOLOR=\"#AA0000\">&nbsp;&nbsp;<B>Error: ",
    "</B></TD><TR>"};
constexpr RowLook kInfoRow = {
    "\n<TD BGCOLOR=\"#000000\"><FONT COLOR=\"#000000\">%d&nbsp;&nbsp;</FONT></TD><TD WIDTH=\"100%%\">&nbsp;&nbsp;",
    "</TD><TR>"};
constexpr RowLook kWarningRow = {
    "\n<TD BGCOLOR=\"#000000\"><FONT COLOR=\"#000000\">%d&nbsp;&nbsp;</FONT></TD><TD WIDTH=\"100%%\" "
    "BGCOLOR=\"#008000\">&nbsp;&nbsp;<B>Warning: ",
    "</B></TD><TR>"};

void AppendFormatted(std::string& out, const char* format, va_list args)
{
    char text[1024];
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and `args` stays fresh for
    // a second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    // A text of 1023 characters still fits beside its terminator. One of 1024 is formatted again
    // into 1025 bytes, and the terminator is left out of the append.
    if (std::size_t(n) < sizeof text) {
        out.append(text, std::size_t(n));
        return;
    }
    std::string longer(std::size_t(n) + 1, '\0');
    std::vsnprintf(longer.data(), longer.size(), format, args);
    out.append(longer.data(), std::size_t(n));
}

void Append(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatted(out, format, args);
    va_end(args);
}

// Fixed texts go through the formatter too, so "%%" lands as one percent sign.
void WritePiece(std::FILE* f, const char* piece) { std::fprintf(f, piece, 0); }

void WriteRow(const RowLook& look, const char* format, va_list args)
{
    // Unsigned subtraction stays right when the 32-bit clock wraps: a start of 4294967290 and a
    // time of 10 give 16.
    int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(EngineTimeMs()) - logStartMs);
    // Both branches consume `args`, so a row goes to one place, not to both.
    if (memoryLog) {
        Append(*memoryLog, look.prefix, elapsed);
        AppendFormatted(*memoryLog, format, args);
        Append(*memoryLog, look.suffix, 0);
        return;
    }
    std::FILE* f = std::fopen(logFile.c_str(), "a+");
    if (!f)
        return;
    std::fprintf(f, look.prefix, elapsed);
    std::vfprintf(f, format, args);
    WritePiece(f, look.suffix);
    std::fclose(f);
}

// Logging 0 lets nothing through, 1 lets errors, warnings and information through, and 2 adds the
// details.
bool LevelAllows(int minimum) { return logReady && Setup().logging >= minimum; }

} // namespace

// The path and the error count are set before anything can fail. logReady is set last, so when a
// first start cannot open its file, later rows are dropped.
void LogBegin(const std::string& file)
{
    logFile = file;
    errorRows = 0;
    if (memoryLog) {
        for (const char* piece : kHead)
            Append(*memoryLog, piece, 0);
        Append(*memoryLog, kTitleRows, 0);
        logReady = true;
        return;
    }
    CreateParentFolder(logFile);
    // Something else than a file in the log's place (a FIFO would block the open) is not written.
    struct stat st {};
    if (::stat(logFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return;
    // Opening for reading tells whether the file exists: an old log gets a separator and is
    // continued, a new one gets the page head.
    std::FILE* f = std::fopen(logFile.c_str(), "r");
    if (f) {
        std::fclose(f);
        f = std::fopen(logFile.c_str(), "a+");
        if (!f)
            return;
        WritePiece(f, kSeparator);
    } else {
        f = std::fopen(logFile.c_str(), "w");
        if (!f)
            return;
        for (const char* piece : kHead)
            WritePiece(f, piece);
    }
    WritePiece(f, kTitleRows);
    std::fclose(f);
    logReady = true;
}

void LogRowV(LogKind kind, const char* format, va_list args)
{
    if (!LevelAllows(kind == LogKind::Detail ? 2 : 1))
        return;
    switch (kind) {
    case LogKind::Error:
        // Counted after the level test, so errors that logging 0 suppresses are not in the number.
        ++errorRows;
        WriteRow(kErrorRow, format, args);
        break;
    case LogKind::Info:
    case LogKind::Detail: WriteRow(kInfoRow, format, args); break;
    case LogKind::Warning: WriteRow(kWarningRow, format, args); break;
    }
}

// Each variadic function needs its own va_start on its last named parameter, which must be called
// `format` for this to compile.
#define BREZAL_LOG_ROW(kind)                                                                                           \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    LogRowV(kind, format, args);                                                                                       \
    va_end(args)

void LogError(const char* format, ...) { BREZAL_LOG_ROW(LogKind::Error); }
void LogInfo(const char* format, ...) { BREZAL_LOG_ROW(LogKind::Info); }
void LogDetail(const char* format, ...) { BREZAL_LOG_ROW(LogKind::Detail); }
void LogWarning(const char* format, ...) { BREZAL_LOG_ROW(LogKind::Warning); }

#undef BREZAL_LOG_ROW

std::string FormatLogText(const char* format, va_list args)
{
    std::string text;
    AppendFormatted(text, format, args);
    return text;
}

int LoggedErrorCount() { return errorRows; }

const std::string& LogFilePath() { return logFile; }

// A counter of 5000000 at 2000000 ticks per second gives 2500. Without a counter, or in safe mode,
// the millisecond tick is used.
uint64_t EngineTimeMs()
{
    int64_t counter = 0;
    if (!platform::QueryCounter(counter) || Setup().safeMode != 0)
        return platform::TickMs();
    int64_t frequency = platform::CounterFrequency();
    // counter * 1000 in 128 bits, so a very fast counter cannot overflow the product.
    return static_cast<uint64_t>(static_cast<__int128>(counter) * 1000 / frequency);
}

std::string Html(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the '&' of an entity just added is not escaped again: "a<b"
    // becomes "a&lt;b".
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// The pointer is kept, so the string must live until another sink or nullptr is set.
void LogToMemory(std::string* sink) { memoryLog = sink; }

// The log path and the memory sink stay as they are.
void ResetLogForTests()
{
    logReady = false;
    errorRows = 0;
    logStartMs = StartReference();
}
