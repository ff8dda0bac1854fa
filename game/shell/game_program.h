#pragma once
// The brezal program: reads the command line, finds the data folder and the player's files, and
// plays the game or a timedemo. Returns the exit status: 0, 1 when the game cannot start or its
// data is incomplete, 2 for a command line it cannot use.

#include <string>
#include <vector>

int RunGameProgram(const std::vector<std::string>& args);

// The file of a timedemo track: TRACK as a path (from `workingDirectory`), else a track of the
// data folder (<data>/timedemo/TRACK, with or without ".td"). Empty when none exists.
std::string FindTimedemoTrack(const std::string& track, const std::string& workingDirectory,
                              const std::string& dataFolder);
