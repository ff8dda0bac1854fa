/*
 * Parse cuts the text into lines and keeps each one twice: as text, which Text() joins again, and
 * as a trimmed key and value, which Find and Set work on. Set therefore has to change value and
 * text together, or the file written would differ from what Find returns. ReadConfigFile and
 * WriteConfigFile move a whole document between this form and the disk.
 */
#include "game/base/config_file.h"

#include "common/atomic_file.h"
#include "game/base/text_case.h"

#include <cctype>
#include <cstdio>

namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool KeyCharacters(std::string_view key)
{
    if (key.empty())
        return false;
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// Fills key and value of an entry line; false for a line that is no entry.
bool ReadEntry(std::string_view text, ConfigDocument::Line& line)
{
    // The first '=' divides the line, so a value may hold more of them: "a = b=c" gives key "a"
    // and value "b=c".
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    const std::string_view key = Trim(text.substr(0, equals));
    if (!KeyCharacters(key))
        return false;
    line.key = key;
    line.value = Trim(text.substr(equals + 1));
    return true;
}

// Values that differ only in spaces and letter case say the same.
bool SameValue(std::string_view a, std::string_view b)
{
    // Steps to the next character that is not a space and returns it in lower case. The end gives
    // -1, which no character can equal since they are 0 to 255. So "1280 x 720" and "1280X720"
    // compare equal, while "12" and "120" differ at the end of the first.
    auto next = [](std::string_view& s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
            s.remove_prefix(1);
        if (s.empty())
            return -1;
        const int c = static_cast<unsigned char>(LowerAscii(s.front()));
        s.remove_prefix(1);
        return c;
    };
    while (true) {
        const int ca = next(a), cb = next(b);
        if (ca != cb)
            return false;
        if (ca < 0)
            return true;
    }
}

std::string EntryText(std::string_view key, std::string_view value)
{
    std::string text(key);
    text += " = ";
    text += value;
    return text;
}

} // namespace

ConfigDocument ConfigDocument::Parse(std::string_view text, std::vector<int>* unreadable)
{
    ConfigDocument doc;
    int number = 0;
    // A line break at the very end opens no further line: "a=1\n" and "a=1" both give one line,
    // and Text() ends either with a break.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1); // "\r\n" line ends, however many carriage returns
        Line line;
        line.text = raw;
        line.number = ++number;
        const std::string_view content = Trim(raw);
        const bool note = content.empty() || content.front() == '#';
        if (!note && !ReadEntry(content, line) && unreadable)
            unreadable->push_back(line.number);
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

// Searches from the end, so the last of several equal keys wins. Comments, blanks and unreadable
// lines carry an empty key, so `key` must not be empty here or in Set.
const std::string* ConfigDocument::Find(std::string_view key) const
{
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->key == key)
            return &it->value;
    return nullptr;
}

void ConfigDocument::Set(std::string_view key, std::string_view value)
{
    bool found = false;
    // Goes on after the first match: duplicates all get the new value, whichever of them a reader
    // picks.
    for (Line& line : lines_) {
        if (line.key != key)
            continue;
        found = true;
        if (SameValue(line.value, value))
            continue; // the player's own spelling stays while the value does
        line.value = value;
        line.text = EntryText(key, value);
    }
    if (found)
        return;
    Line line;
    line.key = key;
    line.value = value;
    line.text = EntryText(key, value);
    lines_.push_back(std::move(line));
}

std::string ConfigDocument::Text() const
{
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        text += '\n';
    }
    return text;
}

ConfigRead ReadConfigFile(const std::string& path, ConfigDocument& doc, std::vector<int>* unreadable)
{
    // Cleared before the open, so every early return leaves an empty document.
    doc = ConfigDocument{};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return ConfigRead::Missing;
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    // Stops once the text has passed the limit, at most one buffer beyond it, so a huge file is
    // not loaded whole. A file of exactly 1048576 bytes is still accepted.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxConfigFileBytes)
        text.append(buffer, n);
    // The error state belongs to the stream and has to be asked for before the close.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return ConfigRead::Unreadable;
    if (text.size() > kMaxConfigFileBytes)
        return ConfigRead::TooLarge;
    doc = ConfigDocument::Parse(text, unreadable);
    return ConfigRead::Read;
}

bool WriteConfigFile(const std::string& path, const ConfigDocument& doc)
{
    const std::string text = doc.Text();
    return WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
