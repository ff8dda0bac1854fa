#pragma once
// The demo episode's models: for each model number its .x phase files (normal and low detail) and
// its texture picture, made here, and its definitions file, from content/models/object<n>.txt.
//
//   0  soldier: patrols between its keys, notices and faces the player, aims and shoots (effect 0),
//      flinches when hit, falls and its body stays (kind 2)
//   1  guard robot: the same with a heavier shot (effect 1); explodes (effect 2) and vanishes (kind 1)
//   2  the trader who talks: idles, turns to the player who comes near, gestures while talking
//   3  health pick-up: spins, heals through effect 3 when picked up (kind 3)
//   4  barrel: a prop without scripts
//   5  veteran soldier: the soldier's figure in black, faster and longer bursts (effect 14)
//   6  heavy robot: the guard robot grown to 320 units in red, heavy shots (effect 15), explodes
//      (effect 16)
//   7  crate: a prop without scripts
//   8  large health pick-up: heals 50 (effect 17)

#include <string>

inline constexpr int kDemoModelCount = 9;

// Writes everything under dataDir/Objects; false (with a message on stderr) when a definitions
// file cannot be read or a file cannot be written.
bool WriteDemoModels(const std::string& contentDir, const std::string& dataDir);
