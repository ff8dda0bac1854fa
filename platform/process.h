#pragma once
// Starting a program and waiting for it. No shell is involved: the path and the arguments reach
// the program exactly as given.

#include <string>
#include <vector>

namespace platform {

inline constexpr int kProgramNotStarted = -1;

// Runs `path` with `args`, blocks until it exits and returns its exit status (0-255), or
// kProgramNotStarted when it could not be started or did not exit normally.
int RunProgramAndWait(const std::string& path, const std::vector<std::string>& args = {});

} // namespace platform
