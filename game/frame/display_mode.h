#pragma once

class Engine;

// Applies a changed display setting (window or full screen, resolution, colours, multisampling):
// new presentation parameters and a device restore.
void ApplyDisplaySettings(Engine& engine);
// Drops every managed resource from video memory (between screens).
void DiscardManagedResources(Engine& engine);
