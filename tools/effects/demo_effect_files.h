#pragma once
// The demo episode's weapon table (Objects\zbrane.txt), particle definitions
// (Objects\particles.txt) and effects (Objects\effects.txt), written as the game reads them.
//
// Effect numbers the rest of the demo relies on:
//   0 soldier's shot (shot damage)      1 guard robot's shot (shot damage)
//   2 robot explosion (area damage)     3 health pick-up sparkle (heals the player)
//   4 bullet impact on a wall           5 flame burst (flamethrower impact)
//   6 shotgun impact                    7 rocket explosion (area damage)
//   8 blood splash                      9 burning torch (endless, for levels)
//  10 the player's shot: muzzle sparks and the trail of particle definition 9
//  11 steam vent (endless)             12 goal sparkle (endless)
// Effect sounds: 1 explosion, 2 fire, 3 ricochet, 4 chime, 5 electric zap.

#include <string>

std::string DemoWeaponFile();
std::string DemoParticleFile();
std::string DemoEffectFile();
