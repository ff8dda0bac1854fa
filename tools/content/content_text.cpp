/*
 * Turns UTF-8 content files into windows-1250 text and checks that their comments cannot disturb
 * the game's word-by-word reader. ReadCheckedContentText chains the two steps: the conversion runs
 * first, and the comment check sees only text that converted in full. Both report the first
 * problem they meet with its file and line. WriteGameText then stores a result, and
 * WithoutCommentLines serves formats that allow no comments at all.
 */
#include "tools/content/content_text.h"

#include "common/atomic_file.h"
#include "common/game_folders.h"
#include "common/regular_file.h"
#include "common/windows1250.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

constexpr std::size_t kMaxContentFile = 4u << 20;

std::string Where(const std::string& fileName, int line) { return fileName + ":" + std::to_string(line) + ": "; }

// Blanks before the '#' are allowed. An empty or blank line is not a comment, so
// WithoutCommentLines keeps it.
bool IsCommentLine(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r");
    return first != std::string::npos && line[first] == '#';
}

} // namespace

std::string DefaultContentDir()
{
    const std::string source = BREZAL_SOURCE_DIR "/content";
    std::error_code ec;
    if (std::filesystem::is_directory(source, ec))
        return source;
    return (std::filesystem::path(ProgramFolder()) / ".." / "share" / "brezal" / "content").lexically_normal().string();
}

bool ReadContentText(const std::string& path, std::string& text, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, kMaxContentFile)) {
        error = "cannot read " + path;
        return false;
    }
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    text.clear();
    int line = 1;
    for (std::size_t begin = 0; begin < all.size(); ++line) {
        // Takes one line with its '\n'. If the last line has none, find returns npos and the
        // minimum picks the last byte: in "ab\ncd" the second line begins at 3, and end becomes 4
        // + 1 = 5, the size of the text.
        const std::size_t end = std::min(all.find('\n', begin), all.size() - 1) + 1;
        const std::string_view utf8 = all.substr(begin, end - begin);
        if (!IsUtf8(utf8)) {
            error = Where(path, line) + "the text is not UTF-8";
            return false;
        }
        // Counted afresh for each line, so the error names the line that holds the character. On
        // failure `text` keeps what was converted up to and including that line.
        std::size_t unmapped = 0;
        text += Utf8ToWindows1250(utf8, &unmapped);
        if (unmapped != 0) {
            error = Where(path, line) + "a character the game's fonts cannot show (windows-1250 lacks it)";
            return false;
        }
        begin = end;
    }
    return true;
}

// Walks the words with one piece of state, the block now open, which carries over from line to
// line. Words are compared whole: with "zbran" as an opener, the comment "# zbran" is refused but
// "# zbrane" passes.
bool CheckCommentLines(const std::string& text, const std::string& fileName, const std::vector<BlockWords>& blocks,
                       std::string& error)
{
    const BlockWords* open = nullptr; // the block the words are in
    int openedAt = 0;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream words(line);
        if (IsCommentLine(line)) {
            if (open) {
                error = Where(fileName, number) + "a comment inside a block (the game would read its words)";
                return false;
            }
            for (std::string w; words >> w;)
                for (const BlockWords& b : blocks)
                    if (std::find(b.open.begin(), b.open.end(), w) != b.open.end()) {
                        error = Where(fileName, number) + "the comment holds '" + w + "', which opens a block";
                        return false;
                    }
            continue;
        }
        for (std::string w; words >> w;) {
            // Tested before the block state, so a word that starts with '#' is refused inside a
            // block as well as outside.
            if (w[0] == '#') {
                error = Where(fileName, number) + "a comment must be a line of its own";
                return false;
            }
            // Inside a block only its closing word counts; openers there are ordinary words. An
            // empty `close` matches no word, so such a block stays open to the end, which the test
            // after the loop accepts.
            if (open) {
                if (w == open->close)
                    open = nullptr;
                continue;
            }
            for (const BlockWords& b : blocks)
                if (std::find(b.open.begin(), b.open.end(), w) != b.open.end()) {
                    open = &b;
                    openedAt = number;
                }
        }
    }
    if (open && !open->close.empty()) {
        error = Where(fileName, openedAt) + "the block is not closed by '" + open->close + "'";
        return false;
    }
    return true;
}

// Each kept line gets a '\n', even a last line that had none. Lines after a removed comment move
// up, so line numbers in the result no longer match the source.
std::string WithoutCommentLines(const std::string& text)
{
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!IsCommentLine(line))
            out += line + "\n";
    return out;
}

bool ReadCheckedContentText(const std::string& path, const std::vector<BlockWords>& blocks, std::string& text,
                            std::string& error)
{
    return ReadContentText(path, text, error) && CheckCommentLines(text, path, blocks, error);
}

bool WriteGameText(const std::string& path, const std::string& text, std::string& error)
{
    if (WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        return true;
    error = "cannot write " + path;
    return false;
}
