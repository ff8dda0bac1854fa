#pragma once
// The one Engine of a run: the screen-mode state machine, the player's state, the frame clock and
// everything that the subsystems own. Every subsystem reaches it by reference.

#include "game/audio/music.h"
#include "game/audio/sound.h"
#include "game/audio/sound_system.h"
#include "game/base/engine_object.h"
#include "game/base/settings.h"
#include "game/core/engine_effect_host.h"
#include "game/core/player_config.h"
#include "game/effects/effect_system.h"
#include "game/frame/view_weapon.h"
#include "game/gameplay/weapon_table.h"
#include "game/input/input_devices.h"
#include "game/objects/object_world.h"
#include "game/render/device_setup.h"
#include "game/save/save_screen_state.h"
#include "game/ui/console_state.h"
#include "game/ui/menu_state.h"
#include "game/ui/settings_screen_state.h"
#include "game/world/collision.h"
#include "game/world/lights.h"
#include "platform/gfx/matrix.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

class Map;
class PanelEngine;

namespace platform {
class Window;
class InputSource;
class GamepadSource;
} // namespace platform

// Screen modes: the value of gameMode modulo 20. gameMode / 20 is the phase.
enum GameModeId : uint8_t {
    kModePlay = 0,
    kModeDialogue = 2,
    kModeMainMenu = 3,
    kModeEnd = 4,
    kModeLevelSelect = 5,
    kModeScoreScreen = 6,
    kModeShop = 7,
    kModeSaveGame = 8,
    kModeLoadGame = 9,
    kModeSettings = 10,
    kModeKeyBindings = 11,
    kModePadBindings = 12,
    kModeDisplay = 13,
    kModeCredits = 14,
};

inline constexpr uint8_t kPhaseSteady = 0;
inline constexpr uint8_t kPhaseFadingIn = 1;
inline constexpr uint8_t kPhaseFadingOut = 2;
inline constexpr uint32_t kFadeMs = 500;

inline uint8_t ModeOf(uint8_t gameMode) { return gameMode % 20; }
inline uint8_t PhaseOf(uint8_t gameMode) { return gameMode / 20; }

// What the Engine is started with: the window (none in tests), the source of keyboard and mouse
// input, the gamepads (none: the game runs without), the settings program started while setup.dat
// is missing or short, and where the player's files are (by default in the working directory).
struct EngineServices {
    platform::Window* window = nullptr;
    platform::InputSource* input = nullptr;
    platform::GamepadSource* gamepad = nullptr;
    std::string setupProgram;
    PlayerPaths paths;
    // The run's settings given outright (a timedemo): setup.dat is then neither read nor asked for.
    std::optional<SetupRecord> settings;
    // Makes the graphics system; unset: OpenGL on `window`.
    GraphicsSystemFactory graphics;
};

// Panel ids of the menu, the HUD and the flares. The menu creates its panels first, so a HUD
// panel never has id 0: status 0 means the HUD panels do not exist yet.
struct PanelIds {
    uint8_t crosshair = 0;
    uint8_t font = 0;
    uint8_t bigFont = 0;
    uint8_t screen = 0;
    uint8_t menuBackLeft = 0;
    uint8_t menuBackRight = 0;
    uint8_t levels[10] = {};
    uint8_t shop[12] = {};
    uint8_t status = 0;
    uint8_t hudBar = 0;
    // Sprite of flare type t + 1.
    uint8_t flares[10] = {};
    int flareCount = 0;
};

// Frames, milliseconds and polygons of the current second.
struct FrameStatistics {
    uint32_t milliseconds = 0;
    uint32_t frames = 0;
    uint32_t levelPolygons = 0;
    uint32_t objectPolygons = 0;
    uint16_t seconds = 0;
    uint32_t lastFps = 0;
    // Polygons drawn by the last frame (set by the frame renderer).
    uint32_t mapPolygons = 0;
    uint32_t framePolygonsOfObjects = 0;
};

inline constexpr int kMessageBytes = 72;

// Where a part starts: the eye above the level's start point, looking along +Z.
struct SpawnPoint {
    float x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
};

// The player from one spawn to the next: reset by assignment (PlayerState::At) whenever a part
// starts or restarts; updated by every frame of play.
struct PlayerState {
    static constexpr float kEyeHeight = 90.0f;
    static constexpr float kRadius = 15.0f;

    static PlayerState At(const SpawnPoint& spawn, uint8_t health)
    {
        PlayerState p;
        p.x = spawn.x;
        p.y = spawn.y;
        p.z = spawn.z;
        p.yaw = spawn.yaw;
        p.pitch = spawn.pitch;
        p.health = health;
        return p;
    }

    double x = 0, y = 0, z = 0;
    double yaw = 0, pitch = 0;
    double forwardSpeed = 0;
    double strafeSpeed = 0;
    double verticalSpeed = 0;
    double eyeOffsetY = 0;
    uint8_t health = 100;
};

// What the movement carries from frame to frame, across spawns too: last frame's position, the
// frame's view and movement directions and the footstep clock. Lives for the run.
struct PlayerMotion {
    double previousPosition[3] = {0, 0, 0};
    // Unit view direction of the frame and unit direction of this frame's movement.
    float lookDir[3] = {0, 0, 1};
    float moveDir[3] = {0, 0, 0};
    uint32_t walkTimeMs = 0;
};

// The run through the episode: the level and part being played, the score and the level's clock.
// Set when a level is chosen and when a part loads; lives until the next level.
struct LevelProgress {
    int32_t levelNumber = 5;
    int32_t levelPart = 1;
    int32_t score = 0;
    int32_t scoreAtPartStart = 0;
    uint32_t levelTimeMs = 0;
    uint32_t levelTimeAtPartStart = 0;
    // levelTimeMs before this frame's step (60000 after an hour's wrap), for the footsteps.
    uint32_t levelTimeBeforeFrameMs = 0;
    int32_t parTimeSec = 120;
    // Health at the start of the part (a restart gives it back).
    uint8_t startHealth = 0;
    SpawnPoint spawn;
};

// The HUD's flashes and its message line: set by shots, hits and messages, advanced every frame,
// never reset (they run out on their own).
struct HudTimers {
    uint32_t shotTimeMs = 0;
    uint32_t hurtTimeMs = 0;
    // Since a shot last wounded an object: the crosshair's hit mark.
    uint32_t hitTimeMs = 0;
    uint32_t messageTimeMs = 5000;
    char message[kMessageBytes] = {};
};

// The frame clock: the step of this frame and the statistics of the current second. Lives for the
// run; the step is measured anew every loop pass.
struct FrameClock {
    int32_t frameMs = 0;
    uint64_t lastFrameTime = 0;
    FrameStatistics stats;
    uint32_t partStarts = 0; // StartGame calls of the run: a pass with one (re)loads a part
};

class Engine : public EngineObject {
public:
    explicit Engine(const EngineServices& services);
    ~Engine() override;

    // False when the settings could not be obtained; the program then ends without a loop.
    bool settingsLoaded = false;
    // A data file the game cannot go on without (a level part) that is missing; the loop then
    // ends and the program tells the player.
    std::string missingDataFile;
    // The settings asked for sound but there is no output; the run plays without sound.
    bool soundDeviceMissing = false;

    EngineServices services;

    // Main loop and screen modes.
    bool deviceActive = false;
    bool quitRequested = false;
    uint8_t gameMode = kModeMainMenu + 20 * kPhaseFadingIn;
    uint8_t nextMode = 0;
    uint32_t modeTimeMs = 0;
    FrameClock clock;

    LevelProgress progress;
    BestScores bestScores{};
    bool scoresWritable = true; // false when scores.dat was there but could not be read
    // brezal.cfg: the settings and the file's text (its comments stay when it is rewritten).
    PlayerConfig config;
    ConfigDocument configFile;

    // Menus.
    int16_t menuChoice = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;

    PlayerState player;
    PlayerMotion playerMotion;

    // Weapons and the shop's bonuses (read by the menu initialisation); bonus entry n + 1 bought
    // owns weapon n.
    uint8_t currentWeapon = 0;
    WeaponTable weapons;

    HudTimers hud;

    ConsoleState console;
    MenuState menu;
    SaveScreenState saves;
    SettingsScreenState settingsScreen;
    ObjectWorld objects;

    // Sine and cosine of i * 0.01 radians, i = 0 ... 629.
    std::array<float, 630> sinTable{};
    std::array<float, 630> cosTable{};

    std::unique_ptr<InputDevices> input;
    // The render device and the 2D panels.
    GameDevice gfx;
    std::unique_ptr<PanelEngine> panels;
    PanelIds panelIds;
    // The weapon in the player's hands (released before the device).
    ViewWeapons viewWeapons;
    // The camera of the frame (the world transform stays the identity).
    platform::gfx::Matrix viewMatrix;
    platform::gfx::Matrix projMatrix;
    platform::gfx::Matrix worldMatrix;

    // Sound effects and music. Player sounds in PlayerSound order; effect sounds ef1 ... ef5.
    SoundSystem sound;
    std::array<std::unique_ptr<Sound>, 9> playerSounds;
    std::array<std::unique_ptr<Sound>, 5> effectSounds;
    int effectSoundCount = 0;
    bool playerSoundsLoaded = false;
    std::unique_ptr<Music> music;
    int lastMusicTrack = 0;

    // The loaded level part and its lights.
    std::unique_ptr<Map> map;
    LightTable lights;

    // Particles and effects.
    EngineEffectHost effectHost{*this};
    std::unique_ptr<EffectSystem> effects;

    // The boxes of the level objects as the segment tests see them.
    std::span<const ObjectBox> ObjectBoxes() const { return objects.Boxes(); }
};

// Creates the subsystems of a run in their order; false ends the program before the loop.
bool InitEngine(Engine& engine);
