#pragma once
// A text settings file of "key = value" lines, read and rewritten so that what the player wrote
// stays: comment lines ("#" first), blank lines, lines of keys the game does not know and lines it
// cannot read are written back as they were; only the values of the keys the game sets change,
// and keys it sets that the file lacks are added at its end.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ConfigDocument {
public:
    struct Line {
        std::string text; // the line as read (without its line break), or as last set
        std::string key;  // empty for a comment, a blank or an unreadable line
        std::string value;
        int number = 0; // 1-based line number in the file as read, 0 for an added line
    };

    // Splits `text` into lines ("\n", or "\r\n" with any number of carriage returns). A line that
    // is neither a comment, a blank nor "key = value" with a key of letters, digits and '_' is
    // kept as text and listed in `unreadable` (by line number).
    static ConfigDocument Parse(std::string_view text, std::vector<int>* unreadable = nullptr);

    // The value of the last line with `key`, or null.
    const std::string* Find(std::string_view key) const;
    // Gives every line of `key` the value (rewritten as "key = value", unless it says the same
    // apart from spaces and letter case); adds the line when there is none.
    void Set(std::string_view key, std::string_view value);

    const std::vector<Line>& lines() const { return lines_; }
    // The file's text, one "\n" after each line.
    std::string Text() const;

private:
    std::vector<Line> lines_;
};

// The longest settings file that is read; a longer one is not a settings file.
inline constexpr std::size_t kMaxConfigFileBytes = 1 << 20;

enum class ConfigRead { Missing, Read, TooLarge, Unreadable };
// Reads `path` into `doc` (an empty document unless it was read).
ConfigRead ReadConfigFile(const std::string& path, ConfigDocument& doc, std::vector<int>* unreadable);
// Replaces `path` atomically with the document's text. False (the old file intact) on failure.
bool WriteConfigFile(const std::string& path, const ConfigDocument& doc);
