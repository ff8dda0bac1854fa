#pragma once
// A dialogue file as the game reads it, checked before it is written: per record a number
// 0 ... 30, up to three lines of words ("*line" starts the next), "Postava" and the speaker
// (0 the player), one skipped word and five options, each 0 or the number of a record of the file.

#include <string>
#include <vector>

// Longest line, in characters, that the dialogue box shows on a 640-pixel-wide screen.
inline constexpr std::size_t kDialogueShownChars = 56;

// False with "file:line: ..." when the game would lose or misread a record; `warnings` gets the
// lines that are too long to be seen whole.
bool CheckDialogueText(const std::string& text, const std::string& fileName, std::vector<std::string>& warnings,
                       std::string& error);
