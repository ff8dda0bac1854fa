/*
 * Builds the requested demo steps in the order of DemoSteps(), starts level 1 and swaps its
 * objects for a grid written as object text and read by ParseLevelObjects, with ready staying
 * false when a build, the start or the model fails.
 */
#include "bench/support/demo_object_grid.h"

#include "game/core/game_start.h"
#include "game/objects/level_objects.h"
#include "tools/tool_command.h"

#include <algorithm>
#include <string>

DemoObjectGrid::DemoObjectGrid(std::initializer_list<std::string_view> steps, int model, int columns, int rows)
    : e(*h.engine)
{
    for (const DemoStep& step : DemoSteps())
        if (std::find(steps.begin(), steps.end(), step.name) != steps.end() && !step.build(BREZAL_CONTENT_DIR, "."))
            return;
    ::Setup().soundVolume = 0;
    ::Setup().meshes = 1;
    e.progress.levelNumber = 1;
    e.progress.levelPart = 1;
    e.progress.startHealth = 100;
    e.gameMode = e.nextMode = kModePlay;
    if (!StartGame(e) || !e.objects.models[std::size_t(model)].loaded())
        return;
    ::Setup().logging = 0;
    // Row 1, column 2 gives the line "key 136 0 340".
    std::string text;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            text += "objekt " + std::to_string(model) + " 1\n  key " + std::to_string(40 + 48 * column) + " 0 " +
                    std::to_string(300 + 40 * row) + "\nend\n";
    // Counting from zero lets the check below compare the grid alone.
    e.objects.objectCount = 0;
    ParseLevelObjects(e, text);
    ready = e.objects.objectCount == columns * rows;
}
