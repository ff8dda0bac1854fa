#pragma once

class Engine;

// The per-frame gameplay update while a level is played.
void UpdateGame(Engine& engine);
