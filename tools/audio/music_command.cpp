// brezal-tool music: the demo episode's music tracks as WMA files.

#include "tools/audio/music_composer.h"
#include "tools/tool_command.h"

#include <cstdio>

namespace {

// Exit codes are 0 for success or help, 2 for options that do not parse and 1 when composing or
// writing fails.
int RunMusicCommand(const std::vector<std::string>& args)
{
    if (WantsHelp(args)) {
        std::printf("usage: brezal-tool music -o DIR\n"
                    "Composes the demo episode's looping tracks and encodes them as WMA (wmav2 in ASF)\n"
                    "into DIR/Sounds:\n");
        // The list comes from the same table that is composed, so the help follows changes to the
        // tracks.
        for (const TrackStyle& t : DemoTracks())
            std::printf("  %-10s %5.1f s  %3.0f bpm %s\n", t.name, TrackSeconds(t), t.beatsPerMinute,
                        t.minor ? "minor" : "major");
        return 0;
    }
    std::string out;
    if (!ParseOutputOption("music", args, out))
        return 2;
    std::string error;
    if (!WriteDemoMusic(out, error)) {
        std::fprintf(stderr, "brezal-tool music: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The music is computed from the track table, so the content folder is not needed.
bool BuildDemoMusic(const std::string& /*contentDir*/, const std::string& dataDir)
{
    std::string error;
    if (!WriteDemoMusic(dataDir, error)) {
        std::fprintf(stderr, "demo music: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Nothing in this file calls the two functions; they are passed on when these namespace-scope
// objects are constructed.
const ToolCommandRegistration registration{"music", "compose the demo's music tracks as WMA into DIR/Sounds",
                                           RunMusicCommand};
const DemoStepRegistration demoStep{"music", 70, BuildDemoMusic};

} // namespace
