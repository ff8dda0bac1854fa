#pragma once
// The console's command table: runs one command line and adds its replies to the console.

#include <string_view>

class Engine;

void RunConsoleCommand(Engine& engine, std::string_view line);
