/*
 * Runs one tool command from the command line. main() answers the help and version switches
 * itself, then runs the demo build or looks the name up in the ToolCommands() table and hands over
 * the remaining arguments. Exit codes set here are 0 for success, 1 for a failed build and 2 for
 * wrong usage; a command from the table returns its own.
 */
#include "common/version.h"
#include "tools/content/content_text.h"
#include "tools/tool_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

void PrintUsage()
{
    std::printf("usage: brezal-tool COMMAND [ARGS...]\n\nCommands:\n");
    std::printf("  %-10s %s\n", "demo", "build the demo episode: demo [-c CONTENT] -o DIR");
    // demo is printed by hand above because main() handles it outside this table. `auto` makes a
    // copy, so sorting it leaves the table's own order alone.
    auto commands = ToolCommands();
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const ToolCommand& c : commands)
        std::printf("  %-10s %s\n", c.name.c_str(), c.summary.c_str());
    std::printf("\n'brezal-tool COMMAND --help' describes each command; 'brezal-tool --version' tells the\n"
                "version.\n");
}

int RunDemo(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) {
        std::printf("usage: brezal-tool demo [-c CONTENT] [--only STEP,...] -o DIR\n"
                    "Builds every asset of the demo episode from the CONTENT folder (default: the\n"
                    "source tree's content/) into the data folder DIR; --only runs the named steps.\n");
        return 0;
    }
    std::string content = DefaultContentDir();
    std::string out;
    std::string only;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Without a value after it, an option fails this test and ends up in the error branch
        // below.
        if (args[i] == "-o" && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == "--only" && i + 1 < args.size())
            only = "," + args[++i] + ",";
        else if (args[i] == "-c" && i + 1 < args.size())
            content = args[++i];
        else {
            std::fprintf(stderr, "brezal-tool demo: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "brezal-tool demo: missing -o DIR\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "brezal-tool demo: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    auto steps = DemoSteps();
    // Steps run by ascending order; the stable sort leaves steps of equal order as DemoSteps()
    // listed them.
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    for (const DemoStep& step : steps) {
        // The commas put around both the list and the name make only whole names match:
        // ",textures,sounds," holds ",sounds," but not ",sound,".
        if (!only.empty() && only.find("," + step.name + ",") == std::string::npos)
            continue;
        std::printf("demo: %s\n", step.name.c_str());
        if (!step.build(content, out)) {
            std::fprintf(stderr, "brezal-tool demo: step '%s' failed\n", step.name.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        PrintUsage();
        // Help that was asked for is a success; giving no command prints the same text but counts
        // as wrong usage.
        return argc < 2 ? 2 : 0;
    }
    if (std::string(argv[1]) == "--version") {
        std::printf("brezal-tool %s\n", BrezalVersion());
        return 0;
    }
    std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (name == "demo")
        return RunDemo(args);
    for (const ToolCommand& c : ToolCommands()) {
        if (c.name == name)
            return c.run(args);
    }
    std::fprintf(stderr, "brezal-tool: unknown command '%s'\n\n", name.c_str());
    PrintUsage();
    return 2;
}
