#pragma once
// brezal-tool's subcommands. Each command registers itself from its own source file:
//
//   static const ToolCommandRegistration reg{"font", "render a bitmap font", RunFontCommand};
//
// Generators that contribute to the demo episode also register a demo step, run in order of
// `order` by `brezal-tool demo -o DIR`:
//
//   static const DemoStepRegistration step{"fonts", 10, BuildDemoFonts};

#include <string>
#include <vector>

// argv-style arguments after the subcommand name; returns the process exit code.
using ToolCommandFn = int (*)(const std::vector<std::string>& args);
// Builds this generator's part of the demo episode into `dataDir`; false on failure.
using DemoStepFn = bool (*)(const std::string& contentDir, const std::string& dataDir);

struct ToolCommand {
    std::string name;
    std::string summary;
    ToolCommandFn run;
};

struct DemoStep {
    std::string name;
    int order;
    DemoStepFn build;
};

std::vector<ToolCommand>& ToolCommands();
std::vector<DemoStep>& DemoSteps();

struct ToolCommandRegistration {
    ToolCommandRegistration(std::string name, std::string summary, ToolCommandFn run)
    {
        ToolCommands().push_back({std::move(name), std::move(summary), run});
    }
};

struct DemoStepRegistration {
    DemoStepRegistration(std::string name, int order, DemoStepFn build)
    {
        DemoSteps().push_back({std::move(name), order, build});
    }
};

// True when any of `args` is "--help" or "-h".
bool WantsHelp(const std::vector<std::string>& args);

// The arguments of a generator that takes "-o DIR" (and "-c CONTENT" when `content` is given;
// it keeps its value when the option is absent): false, with the reason on stderr, for anything
// else or a missing DIR.
bool ParseOutputOption(const char* command, const std::vector<std::string>& args, std::string& out,
                       std::string* content = nullptr);
