#pragma once
// The episode's text sources under content/: UTF-8 files that the tool turns into the game's
// windows-1250 files. The game reads its files word by word and skips what it does not know, so
// a comment line ('#' first) is harmless only between blocks and only while it holds no word that
// opens a block; the check below keeps a level maker's comments from changing what the game reads.

#include <string>
#include <vector>

// The demo's content folder: the source tree's content/ that this tool was built from, or, where
// that is gone (an installed tool), share/brezal/content beside the tool's bin/ folder.
std::string DefaultContentDir();

// Reads `path` and converts its UTF-8 text to windows-1250 bytes. False with "file:line: ..." in
// `error` when the file cannot be read, is not UTF-8 or holds a character windows-1250 lacks.
bool ReadContentText(const std::string& path, std::string& text, std::string& error);

// A kind of block of a game file: the words that open it and the word that closes it (empty: the
// block runs to the end of the file).
struct BlockWords {
    std::vector<std::string> open;
    std::string close;
};

// False with "file:line: ..." when a comment stands inside a block, holds a word that opens one,
// or follows other words on its line, or when a block is left open at the end of the file.
bool CheckCommentLines(const std::string& text, const std::string& fileName, const std::vector<BlockWords>& blocks,
                       std::string& error);

// The text without its comment lines, for files whose reader has no place for them (dialogues).
std::string WithoutCommentLines(const std::string& text);

// Reads a content file and checks its comments against `blocks`.
bool ReadCheckedContentText(const std::string& path, const std::vector<BlockWords>& blocks, std::string& text,
                            std::string& error);

// Writes `text` to `path` (atomically); false with the reason in `error`.
bool WriteGameText(const std::string& path, const std::string& text, std::string& error);
