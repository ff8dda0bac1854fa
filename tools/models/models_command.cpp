// brezal-tool models: the demo episode's models (.x phases, textures, definitions, dialogue).

#include "tools/models/demo_models.h"
#include "tools/tool_command.h"

#include <cstdio>
#include <cstdlib>

namespace {

int RunModelsCommand(const std::vector<std::string>& args)
{
    std::string out;
    int dialogueObject = kDefaultDialogueObject;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--dialogue-object" && i + 1 < args.size()) {
            dialogueObject = std::atoi(args[++i].c_str());
        } else if (!WantsHelp({args[i]})) {
            std::fprintf(stderr, "brezal-tool models: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (WantsHelp(args) || out.empty()) {
        std::printf("usage: brezal-tool models -o DIR [--dialogue-object N]\n"
                    "Writes the demo models into DIR/Objects: the .x phase files object<n><phase>.x and their\n"
                    "low-detail twins objectl<n><phase>.x, the textures object<n>.bmp, the definitions\n"
                    "object<n>.txt, and the talking character's dialogue dialog<N>.txt (N: its index in the\n"
                    "level's object list, default %d). Models: 0 soldier, 1 guard robot, 2 trader,\n"
                    "3 health pick-up, 4 barrel.\n",
                    kDefaultDialogueObject);
        return out.empty() && !WantsHelp(args) ? 2 : 0;
    }
    return WriteDemoModels(out, dialogueObject) ? 0 : 1;
}

bool BuildDemoModels(const std::string&, const std::string& dataDir)
{
    return WriteDemoModels(dataDir, kDefaultDialogueObject);
}

const ToolCommandRegistration registration{"models", "generate the demo models (.x, textures, scripts)",
                                           RunModelsCommand};
const DemoStepRegistration step{"models", 40, BuildDemoModels};

} // namespace
