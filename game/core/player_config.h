#pragma once
// The player's settings beyond setup.dat, kept in brezal.cfg: the bindings of every action, the
// look settings of the mouse and the gamepad, and whether the weapon is drawn in the view.

#include "common/game_folders.h"
#include "game/base/config_file.h"
#include "game/input/input_settings.h"

struct PlayerConfig {
    InputSettings input;
    bool viewWeapon = true;
};

// Whether the current weapon is drawn in the player's view ("view_weapon", on by default).
inline bool ViewWeaponShown(const PlayerConfig& config) { return config.viewWeapon; }

// Reads brezal.cfg into `config` and keeps its text in `doc` for rewriting. A missing file leaves
// the defaults; each line that cannot be read or whose value cannot be used is a warning row and
// leaves its setting at the default.
void LoadPlayerConfig(PlayerConfig& config, ConfigDocument& doc, const std::string& path = PlayerPaths{}.configFile);
// Puts every setting of `config` into `doc` and writes brezal.cfg atomically. False when the file
// cannot be written (logged; the old file stays).
bool SavePlayerConfig(const PlayerConfig& config, ConfigDocument& doc,
                      const std::string& path = PlayerPaths{}.configFile);

// The settings of `config` as "key = value" entries of `doc` (what SavePlayerConfig writes).
void PutPlayerConfig(const PlayerConfig& config, ConfigDocument& doc);
// Reads the entries of `doc` into `config`; each line it cannot use is reported by its number and
// leaves its setting at the default.
struct ConfigProblem {
    enum Kind { Unreadable, UnknownKey, BadValue };
    int line = 0;
    Kind kind = Unreadable;
    std::string key;
    std::string text; // the value, or the whole line when it is unreadable
};
std::vector<ConfigProblem> TakePlayerConfig(const ConfigDocument& doc, PlayerConfig& config);
