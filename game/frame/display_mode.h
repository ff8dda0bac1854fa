#pragma once

class Engine;

// Applies a changed display setting (window or full screen, resolution, colours, multisampling):
// new presentation parameters and a device restore. False when the parameters could not be made
// for the settings (the device keeps the previous ones) or the restore failed.
bool ApplyDisplaySettings(Engine& engine);
// Drops every managed resource from video memory (between screens).
void DiscardManagedResources(Engine& engine);
// After a change of size the screen-sized panels follow it (the HUD's, the fonts, the cursor, the
// menu background, the flares); the level and shop pictures stay where they are.
void PlaceScreenPanels(Engine& engine);
