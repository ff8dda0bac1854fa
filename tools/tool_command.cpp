/*
 * Holds the process-wide lists of tool commands and demo steps, and the argument checks that
 * commands share.
 */
#include "tools/tool_command.h"

#include <algorithm>
#include <cstdio>

// The list is built on the first call, so code running during the static initialisation of another
// source file already finds it usable.
std::vector<ToolCommand>& ToolCommands()
{
    static std::vector<ToolCommand> commands;
    return commands;
}

std::vector<DemoStep>& DemoSteps()
{
    static std::vector<DemoStep> steps;
    return steps;
}

bool WantsHelp(const std::vector<std::string>& args)
{
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// `content` may be null, and then -c counts as an unexpected argument. An -o or -c without a
// following value is refused as well.
bool ParseOutputOption(const char* command, const std::vector<std::string>& args, std::string& out,
                       std::string* content)
{
    out.clear();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (content && args[i] == "-c" && i + 1 < args.size()) {
            *content = args[++i];
        } else {
            std::fprintf(stderr, "brezal-tool %s: unexpected argument '%s'\n", command, args[i].c_str());
            return false;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "brezal-tool %s: missing -o DIR\n", command);
        return false;
    }
    return true;
}
