#pragma once
// The demo episode's files for a test's folder, made by brezal-tool. The levels are compiled
// once per build folder into a shared cache (the tool rebuilds a level only when its source or
// the tool changed; a lock keeps tests that run at the same time apart) and copied from there;
// the other steps are written straight into the folder.

#include <string>

// `steps` as `brezal-tool demo --only` takes them (comma-separated); false when the tool fails.
bool BuildDemoData(const std::string& toolPath, const std::string& steps, const std::string& dir);
