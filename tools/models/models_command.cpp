// brezal-tool models: the demo episode's models (.x phases, textures, definitions).

#include "tools/content/content_text.h"
#include "tools/models/demo_models.h"
#include "tools/tool_command.h"

#include <cstdio>

namespace {

// Exit codes: 0 for success or a request for help, 1 when writing the models fails, 2 for
// arguments that do not parse.
int RunModelsCommand(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) {
        std::printf("usage: brezal-tool models -o DIR [-c CONTENT]\n"
                    "Writes the demo models into DIR/Objects: the .x phase files object<n><phase>.x and their\n"
                    "low-detail twins objectl<n><phase>.x and the textures object<n>.bmp, made by the tool,\n"
                    "and the definitions object<n>.txt from CONTENT/models/ (default: the source tree's\n"
                    "content/). Models: 0 soldier, 1 guard robot, 2 trader, 3 health pick-up, 4 barrel,\n"
                    "5 veteran soldier, 6 heavy robot, 7 crate, 8 large health pick-up.\n");
        return 0;
    }
    // The default has to be in place before parsing, which receives its address for the -c option
    // and may replace it.
    std::string out, content = DefaultContentDir();
    if (!ParseOutputOption("models", args, out, &content))
        return 2;
    return WriteDemoModels(content, out) ? 0 : 1;
}

// Gives the demo build step the same writer as the command, so both routes produce the same files.
// Here the directories come from the caller instead of the command line.
bool BuildDemoModels(const std::string& contentDir, const std::string& dataDir)
{
    return WriteDemoModels(contentDir, dataDir);
}

const ToolCommandRegistration registration{"models", "generate the demo models (.x, textures, scripts)",
                                           RunModelsCommand};
const DemoStepRegistration step{"models", 40, BuildDemoModels};

} // namespace
