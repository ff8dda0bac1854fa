#include "tools/tool_command.h"

#include <algorithm>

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
