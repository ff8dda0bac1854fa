#pragma once

class Engine;

// Draws and presents one frame of play.
void RenderFrame(Engine& engine);
