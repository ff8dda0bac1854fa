// The console's commands. Each answers with console lines; settings changed here last for the
// run and are never written to setup.dat.

#include "game/ui/console_commands.h"

#include "game/base/play_options.h"
#include "game/core/engine.h"
#include "game/frame/display_mode.h"
#include "game/models/model_load.h"
#include "game/objects/level_objects.h"
#include "game/ui/console.h"
#include "game/ui/console_level_edit.h"
#include "game/ui/console_words.h"
#include "game/ui/panel_engine.h"
#include "game/world/map.h"

#include <cstring>
#include <iterator>
#include <memory>

namespace gfx = platform::gfx;

namespace {

using Words = ConsoleWords;

// The text goes through "%s", so a percent sign in a reply, as in the help lines, could not be
// taken for a format.
void Reply(Engine& e, const char* text) { AddConsoleLine(e, "%s", text); }

// Other covers a missing word as well as an unknown one, and the commands treat it as a request to
// report the state.
enum class Toggle { On, Off, Other };

Toggle ToggleOf(const Words& w)
{
    if (w.Is(1, "on"))
        return Toggle::On;
    if (w.Is(1, "off"))
        return Toggle::Off;
    return Toggle::Other;
}

// ---- side effects ----

void ReloadLightmaps(Engine& e)
{
    // Before a map exists there is nothing to reload; the changed setting stays stored all the
    // same.
    if (e.map)
        e.map->LoadLightmaps();
}

void ReloadSkybox(Engine& e)
{
    if (e.map)
        LoadLevelSkybox(e);
}

// "on" / "off" set the field (then `afterSwitch` runs); anything else only reports. `always` runs
// after every form of the command.
struct SwitchCommand {
    // A function rather than a pointer, so the constant tables below hold no address: the settings
    // object is looked up when the command runs.
    uint8_t& (*field)();
    const char* onText;
    const char* offText;
    void (*afterSwitch)(Engine&, bool on) = nullptr;
    void (*always)(Engine&) = nullptr;
};

// The order matters: the field is written first, so that the side effects run with the new value
// in place, and the reply reads the field last, so it tells the state after them. A word other
// than on or off skips the write and afterSwitch but still runs `always` and the reply.
void RunSwitch(Engine& e, const Words& w, const SwitchCommand& c)
{
    Toggle t = ToggleOf(w);
    if (t != Toggle::Other) {
        c.field() = t == Toggle::On ? 1 : 0;
        if (c.afterSwitch)
            c.afterSwitch(e, t == Toggle::On);
    }
    if (c.always)
        c.always(e);
    Reply(e, c.field() ? c.onText : c.offText);
}

// Makes the accessor for one settings field. The lambda captures nothing, which is what lets it
// convert to the plain function pointer in SwitchCommand.
#define SETUP_FIELD(name) []() -> uint8_t& { return Setup().name; }

// The lightmaps are loaded again on each switch, whether or not the value changed; a bare "lights"
// only reports.
const SwitchCommand kLights{SETUP_FIELD(lighting), "Svetla jsou zapnuta.", "Svetla jsou vypnuta.",
                            [](Engine& e, bool) { ReloadLightmaps(e); }};
const SwitchCommand kPvs{SETUP_FIELD(pvsCulling), "PVS optimalizace je zapnuta.", "PVS optimalizace je vypnuta."};
const SwitchCommand kHud{SETUP_FIELD(hud), "Hud je zapnuty.", "Hud je vypnuty."};
const SwitchCommand kFrustum{SETUP_FIELD(frustumCulling), "Frustrum culling je zapnuty.",
                             "Frustrum culling je vypnuty."};
const SwitchCommand kBackface{SETUP_FIELD(backfaceCulling), "Backface culling je zapnuty.",
                              "Backface culling je vypnuty."};
const SwitchCommand kUpdateVb{SETUP_FIELD(updateVertexBuffer), "Update Vertex Bufferu je zapnuty.",
                              "Update Vertex Bufferu je vypnuty."};
const SwitchCommand kFps{SETUP_FIELD(showFps), "Zobrazeni FPS je zapnute.", "Zobrazeni FPS je vypnute."};
const SwitchCommand kFastLock{SETUP_FIELD(fastLock), "Rychle lockovani je zapnute.", "Rychle lockovani je vypnute."};
const SwitchCommand kMeshFastLock{SETUP_FIELD(meshFastLock), "Rychle lockovani meshu je zapnute.",
                                  "Rychle lockovani meshu je vypnute."};
const SwitchCommand kFly{SETUP_FIELD(flying), "Letani je zapnute.", "Letani je vypnute."};
// The reload sits in `always`, so even a bare "skybox" loads the sky again besides reporting.
const SwitchCommand kSkybox{SETUP_FIELD(skybox), "SkyBox je zapnuty.", "SkyBox je vypnuty.", nullptr, ReloadSkybox};
// The objects are freed for both words and loaded again only for on. Freeing first means a second
// "mesh on" rebuilds the set instead of loading on top of it.
const SwitchCommand kMesh{SETUP_FIELD(meshes), "Meshe jsou zapnute.", "Meshe jsou vypnute.", [](Engine& e, bool on) {
                              FreeObjects(e);
                              if (on)
                                  LoadLevelObjects(e);
                          }};
// The fill mode is a state of the device, so it is pushed to it at once; with no device only the
// setting changes.
const SwitchCommand kWireframe{
    SETUP_FIELD(wireframe), "Wireframe je zapnuty.", "WireFrame je vypnuty.", [](Engine& e, bool on) {
        if (e.gfx.device)
            e.gfx.device->SetRenderState(gfx::RenderState::FillMode, on ? gfx::FillWireframe : gfx::FillSolid);
    }};
const SwitchCommand kBird{SETUP_FIELD(birdView), "Ptaci pohled je zapnuty.", "Ptaci pohled je vypnuty."};
// This changes the recorded capability of the card, not a setup field. The lightmaps are reloaded
// after every form of the command, a bare one included.
const SwitchCommand kAddSigned2x{[]() -> uint8_t& { return Capabilities().addsigned2x; }, "Karta ma addsigned2x.",
                                 "Karta nema addsigned2x.", nullptr, ReloadLightmaps};
const SwitchCommand kMultitexture{[]() -> uint8_t& { return Capabilities().multitexture; },
                                  "Karta ma kartamultitexture.", "Karta nema kartamultitexture."};
const SwitchCommand kMip{
    SETUP_FIELD(mipMapping), "Mipmapping je zapnuty.", "Mipmapping je vypnuty.", [](Engine& e, bool on) {
        // Point, not linear, between the mip levels.
        if (e.gfx.device)
            e.gfx.device->SetTextureStageState(0, gfx::StageState::MipFilter, on ? gfx::TexfPoint : gfx::TexfNone);
    }};
const SwitchCommand kFlares{SETUP_FIELD(flares), "Korony jsou zapnute.", "Korony jsou vypnute."};
const SwitchCommand kViewWeapon{[]() -> uint8_t& { return Options().viewWeapon; }, "Zbran v ruce je zobrazena.",
                                "Zbran v ruce je skryta."};
// The new value is already stored when the display settings are applied, so they can pick it up.
const SwitchCommand kVsync{SETUP_FIELD(vsync), "VSync: on", "VSync: off",
                           [](Engine& e, bool) { ApplyDisplaySettings(e); }};

#undef SETUP_FIELD

// ---- the other commands ----

void Weapon(Engine& e, const Words& w)
{
    // Weapons are numbered from 1 for the player and from 0 in the engine: "weapon 3" selects
    // index 2. A missing or unreadable number is tested first, because the value may be looked at
    // only when there is one.
    std::optional<int32_t> n = ParseConsoleInteger(w.Word(1));
    if (!n || *n < 1 || *n > kMaxWeapons) {
        Reply(e, "Zbrani je jen 5.");
        return;
    }
    e.currentWeapon = static_cast<uint8_t>(*n - 1);
    AddConsoleLine(e, "Aktivni zbran: %s.", e.weapons.weapons[static_cast<std::size_t>(*n - 1)].name);
}

// The setting has the opposite sense to the command: "bodies off" stores hideDeadBodies as 1 and
// the bodies vanish, "bodies on" stores 0 and they stay.
void Bodies(Engine& e, const Words& w)
{
    Toggle t = ToggleOf(w);
    if (t != Toggle::Other)
        Setup().hideDeadBodies = t == Toggle::Off ? 1 : 0;
    Reply(e, Setup().hideDeadBodies ? "Tela nepratel mizi." : "Tela nepratel zustavaji.");
}

// Each call flips the field, so the same word switches a cheat on and off again; arguments are not
// looked at.
void Cheat(Engine& e, uint8_t& field)
{
    field = field ? 0 : 1;
    Reply(e, field ? "Cheat aktivovan." : "Cheat deaktivovan.");
}

void Music(Engine& e, const Words& w)
{
    uint8_t& volume = Setup().musicVolume;
    // 255 is a locked state, not a volume: once it is stored, this test turns away every later
    // form of the command.
    if (volume == 255) {
        Reply(e, "Hudba je zakazana");
        return;
    }
    // Switching off deletes the player as well as stopping it, and a later volume builds a new
    // one. The old volume is tested before it is overwritten with 0.
    if (w.Is(1, "off") || w.Is(1, "0")) {
        if (volume != 0 && e.music) {
            e.music->StopMusic();
            e.music.reset();
        }
        volume = 0;
        Reply(e, "Hudba je vypnuta.");
        return;
    }
    // The integer's low byte; 255 disables music for the rest of the run. Volumes above 100 ask
    // for more than full volume, which the player refuses (the volume stays as it was).
    std::optional<int32_t> v = ParseConsoleInteger(w.Word(1));
    if (!v) {
        Reply(e, "Neplatny argument.");
        return;
    }
    // Only the low byte counts: 300 becomes 44, -1 becomes 255 and so disables music, and 256
    // becomes 0, which takes the path below and keeps the player at volume 0.
    const uint8_t value = static_cast<uint8_t>(*v);
    if (value == 255) {
        // Stopped and deleted while music is still enabled (a disabled player does nothing).
        if (e.music) {
            e.music->StopMusic();
            e.music.reset();
        }
        volume = value;
        Reply(e, "Hudba je zakazana");
        return;
    }
    // The player is made on demand, since "music off" may have deleted it. The leading :: is
    // needed because the function Music in this namespace hides the class of that name.
    if (!e.music) {
        e.music = std::make_unique<::Music>(e.sound.device());
        e.music->LoadMusic("Music.wma");
    }
    volume = value;
    e.music->SetMusicVolume(value);
    if (value == 0)
        Reply(e, "Hudba je vypnuta.");
    else
        AddConsoleLine(e, "Hlasitost hudby: %d %%", value);
}

void Sound(Engine& e, const Words& w)
{
    // Unlike music there is no player to stop or build here; the stored byte is the whole effect
    // of the command.
    uint8_t& volume = Setup().soundVolume;
    if (volume == 255) {
        Reply(e, "Zvuky jsou zakazane");
        return;
    }
    if (w.Is(1, "off") || w.Is(1, "0")) {
        volume = 0;
        Reply(e, "Zvuky jsou vypnute.");
        return;
    }
    // The integer's low byte, read by every sound when it plays: 255 disables sound for the rest
    // of the run. Above 100 a sound's level can come out above full volume, which its buffer
    // refuses (it keeps the level it had).
    std::optional<int32_t> v = ParseConsoleInteger(w.Word(1));
    if (!v) {
        Reply(e, "Neplatny argument.");
        return;
    }
    // The replies test the stored byte, not the number typed: "sound 256" stores 0 and is answered
    // as off, "sound -1" stores 255 and is answered as disabled.
    volume = static_cast<uint8_t>(*v);
    if (volume == 255)
        Reply(e, "Zvuky jsou zakazane");
    else if (volume == 0)
        Reply(e, "Zvuky jsou vypnute.");
    else
        AddConsoleLine(e, "Hlasitost zvuku: %d %%", volume);
}

// Three levels: 0 does not clear the screen, 1 clears it once a second, 2 in every frame. "on"
// means the same as "high", and any other word leaves the level alone and reports it.
void Clear(Engine& e, const Words& w)
{
    uint8_t& c = Setup().clearScreen;
    if (w.Is(1, "off"))
        c = 0;
    else if (w.Is(1, "low"))
        c = 1;
    else if (w.Is(1, "high") || w.Is(1, "on"))
        c = 2;
    if (c == 2)
        Reply(e, "Mazani obrazovky je zapnute (kazdy frame).");
    else if (c == 1)
        Reply(e, "Mazani obrazovky je zapnute (kazdou sekundu).");
    else
        Reply(e, "Mazani obrazovky je vypnute.");
}

void LoadEffectDefinitions(Engine& e)
{
    if (e.effects)
        e.effects->LoadEffects();
}

void FreeEffectDefinitions(Engine& e)
{
    if (e.effects)
        e.effects->FreeEffects();
}

void Effects(Engine& e, const Words& w)
{
    // The level is stored before the definitions are loaded or freed, so that code sees the new
    // value. "on" counts as high.
    uint8_t& level = Setup().effectsLevel;
    if (w.Is(1, "off")) {
        level = 0;
        FreeEffectDefinitions(e);
    } else if (w.Is(1, "low")) {
        level = 1;
        LoadEffectDefinitions(e);
    } else if (w.Is(1, "high") || w.Is(1, "on")) {
        level = 2;
        LoadEffectDefinitions(e);
    } else if (level != 0) {
        LoadEffectDefinitions(e); // reads the definition files again
    } else {
        // With effects already off, a bare or unknown argument frees again, so freeing must bear
        // being repeated.
        FreeEffectDefinitions(e);
    }
    if (level == 2)
        Reply(e, "Efekty jsou zapnute (vysoke)");
    else if (level == 1)
        Reply(e, "Efekty jsou zapnute (nizke)");
    else
        Reply(e, "Efekty jsou vypnute.");
}

// Models and their textures need the device, so without one this does nothing and the changed
// detail setting waits for the next load.
void ReloadLevelModels(Engine& e)
{
    if (e.gfx.device)
        ReloadModels(e.objects.models, e.objects.textures, *e.gfx.device, &e.objects.modelCaches);
}

// The stored value runs backwards: 1 is low detail and 0 is high. The models are reloaded even
// when the word is unknown or missing, so a bare "models" reads them again.
void Models(Engine& e, const Words& w)
{
    if (w.Is(1, "low"))
        Setup().modelDetail = 1;
    else if (w.Is(1, "high"))
        Setup().modelDetail = 0;
    ReloadLevelModels(e);
    Reply(e, Setup().modelDetail == 1 ? "Detaily modelu: nizke" : "Detaily modelu: vysoke");
}

void Resolution(Engine& e, const Words& w)
{
    struct Size {
        int32_t width, height;
    };
    // The width alone picks the mode: "resolution 800" gives 800 x 600. A width outside this table
    // changes nothing, and the reply then shows the current size.
    constexpr Size kSizes[] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
    std::optional<int32_t> v = ParseConsoleInteger(w.Word(1));
    for (const Size& s : kSizes) {
        if (v && *v == s.width) {
            Setup().screenWidth = s.width;
            Setup().screenHeight = s.height;
            ApplyDisplaySettings(e);
            break;
        }
    }
    // Runs after the mode has been applied, since the panels are placed for the screen size; it
    // also runs when no size matched.
    PlaceScreenPanels(e);
    AddConsoleLine(e, "Rozliseni: %d x %d", Setup().screenWidth, Setup().screenHeight);
}

void Colors(Engine& e, const Words& w)
{
    std::optional<int32_t> v = ParseConsoleInteger(w.Word(1));
    // Only these two depths are accepted; anything else leaves the display untouched and just
    // reports the depth in use.
    if (v && (*v == 16 || *v == 32)) {
        Setup().colorDepth = static_cast<uint8_t>(*v);
        ApplyDisplaySettings(e);
    }
    AddConsoleLine(e, "Barevna hloubka: %d", Setup().colorDepth);
}

void Fsaa(Engine& e, const Words& w)
{
    uint8_t& fsaa = Setup().fsaa;
    // The place in the list is the value stored, so the order is fixed: "high" is 0, "low" is 1
    // and "off" is 2. The display settings are applied only when a word matches.
    const char* names[] = {"high", "low", "off"};
    for (uint8_t value = 0; value < 3; ++value) {
        if (w.Is(1, names[value])) {
            fsaa = value;
            ApplyDisplaySettings(e);
        }
    }
    Reply(e, fsaa == 2 ? "Antialias: off" : fsaa == 1 ? "Antialias: low" : "Antialias: high");
}

void Textures(Engine& e, const Words& w)
{
    // As with fsaa, the index is the stored value: "medium" stores 1 and "off" stores 3.
    // Reordering the names would change the meaning of the setting.
    const char* names[] = {"high", "medium", "low", "off"};
    for (uint8_t value = 0; value < 4; ++value)
        if (w.Is(1, names[value]))
            Setup().textureDetail = value;
    // Map, models and sky are all loaded again after the setting is written, so they follow the
    // new detail. This also happens for an unknown or missing word, which makes a bare "textures"
    // a plain reload.
    if (e.map)
        e.map->ReloadMapTextures();
    ReloadLevelModels(e);
    ReloadSkybox(e);
    const char* replies[] = {"Detaily textur: vysoke", "Detaily textur: stredni", "Detaily textur: nizke",
                             "Detaily textur: zadne"};
    // A stored value above 3 is answered as 3, so it cannot index past the end of the replies.
    Reply(e, replies[Setup().textureDetail < 3 ? Setup().textureDetail : 3]);
}

// Writes just the level, 0 to 2; a word that is none of the three leaves it and reports it.
void Logging(Engine& e, const Words& w)
{
    uint8_t& logging = Setup().logging;
    if (w.Is(1, "high"))
        logging = 2;
    else if (w.Is(1, "low"))
        logging = 1;
    else if (w.Is(1, "off"))
        logging = 0;
    Reply(e, logging == 2 ? "Logovani: vysoke" : logging == 1 ? "Logovani: nizke" : "Logovani: vypnute");
}

// Both buffer commands end with this pair of lines, because switching the vertex buffer can change
// the index buffer setting too.
void ReportDynamicBuffers(Engine& e)
{
    Reply(e, Setup().dynamicVertexBuffer ? "Dynamicky VB je zapnuty." : "Dynamicky VB je vypnuty.");
    Reply(e, Setup().dynamicIndexBuffer ? "Dynamicky IB je zapnuty." : "Dynamicky IB je vypnuty.");
}

void DynamicVb(Engine& e, const Words& w)
{
    Toggle t = ToggleOf(w);
    if (t != Toggle::Other) {
        // The buffers are released while the old flags still describe them and restored after the
        // new ones are set. Changing a flag between creating and releasing would leave the map
        // with buffers of the other kind.
        if (e.map)
            e.map->ReleaseMapBuffers();
        Setup().dynamicVertexBuffer = t == Toggle::On ? 1 : 0;
        // A static vertex buffer is drawn only through the dynamic index buffer.
        if (t == Toggle::Off)
            Setup().dynamicIndexBuffer = 1;
        if (e.map)
            e.map->RestoreMapBuffers();
    }
    ReportDynamicBuffers(e);
}

void DynamicIb(Engine& e, const Words& w)
{
    Toggle t = ToggleOf(w);
    if (t != Toggle::Other) {
        // The same order as for the vertex buffer: release under the old flag, change it, then
        // build again under the new one.
        if (e.map)
            e.map->ReleaseMapBuffers();
        Setup().dynamicIndexBuffer = t == Toggle::On ? 1 : 0;
        if (e.map)
            e.map->RestoreMapBuffers();
    }
    ReportDynamicBuffers(e);
}

// Model numbers name one of the 20 model slots.
constexpr int32_t kModelNumbers = 20;

// Serves both "model" and "modela", which differ only in `alternative`. Numbers 0 to 19 pass; a
// missing, unreadable or larger one is refused before the level's file is touched.
void AddModel(Engine& e, const Words& w, bool alternative)
{
    std::optional<int32_t> m = ParseConsoleInteger(w.Word(1));
    if (!m || *m < 0 || *m >= kModelNumbers) {
        Reply(e, "Neplatny argument.");
        return;
    }
    FloorPoint p = PlayerFloorPoint(e);
    // The line carries the current level part along with the number and position. Failure to
    // append is reported to the player and nothing else is undone.
    if (AppendToLevelObjectFile(e, ObjectLineText(*m, e.progress.levelPart, alternative, p.x, p.y, p.z)))
        Reply(e, "Model pridan.");
    else
        Reply(e, "Soubor objektu nelze otevrit.");
}

// Takes no number, and unlike a model line the key's line is built from the position alone.
void AddKey(Engine& e)
{
    FloorPoint p = PlayerFloorPoint(e);
    if (AppendToLevelObjectFile(e, KeyLineText(p.x, p.y, p.z)))
        Reply(e, "Key pridana.");
    else
        Reply(e, "Soubor objektu nelze otevrit.");
}

// Needs a loaded map with a BSP tree, and without one it returns with no reply. The tree is
// improved from where the player stands, with the lights in use; "sav" is the separate command
// that saves the tree's PVS.
void ImprovePvs(Engine& e)
{
    if (!e.map || !e.map->bspTree)
        return;
    Vec3f eye{static_cast<float>(e.player.x), static_cast<float>(e.player.y), static_cast<float>(e.player.z)};
    e.map->bspTree->ImprovePvs(eye, e.lights.Used());
}

// The level number and part are passed along to tell which level the PVS belongs to, so this saves
// for the level being played.
void SavePvs(Engine& e)
{
    if (e.map && e.map->bspTree)
        e.map->bspTree->SavePvs(e.progress.levelNumber, e.progress.levelPart);
}

// One row of the table that both the dispatcher and `help` walk. A new command needs just a row
// there: with a help text it is listed, without one it still runs. Word 0 is the command's name,
// so arguments start at word 1.
struct Command {
    const char* name;
    void (*run)(Engine&, const Words&);
    // One line for `help`; the cheats have none and are not listed.
    const char* help = nullptr;
};

// Declared ahead because the table names Help, while Help itself walks the table and must come
// after it.
void Help(Engine& e, const Words& w);

// Compared in any letter case, in this order; the first match runs.
const Command kCommands[] = {
    {"lights", [](Engine& e, const Words& w) { RunSwitch(e, w, kLights); }, "lights on|off: svetla (lightmapy)"},
    {"weapon", Weapon, "weapon 1-5: vybere zbran"},
    {"bodies", Bodies, "bodies on|off: tela nepratel zustavaji"},
    {"pvs", [](Engine& e, const Words& w) { RunSwitch(e, w, kPvs); }, "pvs on|off: PVS optimalizace"},
    {"hud", [](Engine& e, const Words& w) { RunSwitch(e, w, kHud); }, "hud on|off: ukazatele na obrazovce"},
    {"vormo", [](Engine& e, const Words&) { Cheat(e, Setup().godMode); }},
    {"traxl", [](Engine& e, const Words&) { Cheat(e, Setup().allWeapons); }},
    {"pocketfulsand", [](Engine& e, const Words&) { e.progress.score += 5000; }},
    {"frustrum", [](Engine& e, const Words& w) { RunSwitch(e, w, kFrustum); }, "frustrum on|off: frustum culling"},
    {"backface", [](Engine& e, const Words& w) { RunSwitch(e, w, kBackface); }, "backface on|off: backface culling"},
    {"updatevb", [](Engine& e, const Words& w) { RunSwitch(e, w, kUpdateVb); },
     "updatevb on|off: update vertex bufferu"},
    {"fps", [](Engine& e, const Words& w) { RunSwitch(e, w, kFps); }, "fps on|off: zobrazeni FPS"},
    {"fastlock", [](Engine& e, const Words& w) { RunSwitch(e, w, kFastLock); }, "fastlock on|off: rychle lockovani"},
    {"meshfastlock", [](Engine& e, const Words& w) { RunSwitch(e, w, kMeshFastLock); },
     "meshfastlock on|off: lockovani meshu"},
    {"fly", [](Engine& e, const Words& w) { RunSwitch(e, w, kFly); }, "fly on|off: letani"},
    {"skybox", [](Engine& e, const Words& w) { RunSwitch(e, w, kSkybox); }, "skybox on|off: obloha"},
    {"music", Music, "music 0-100|off: hlasitost hudby"},
    {"sound", Sound, "sound 0-100|off: hlasitost zvuku"},
    {"mesh", [](Engine& e, const Words& w) { RunSwitch(e, w, kMesh); }, "mesh on|off: objekty urovne"},
    {"wireframe", [](Engine& e, const Words& w) { RunSwitch(e, w, kWireframe); }, "wireframe on|off: dratovy model"},
    {"bird", [](Engine& e, const Words& w) { RunSwitch(e, w, kBird); }, "bird on|off: ptaci pohled"},
    {"clear", Clear, "clear off|low|high: mazani obrazovky"},
    {"effects", Effects, "effects off|low|high: efekty"},
    {"models", Models, "models low|high: detaily modelu"},
    {"addsigned2x", [](Engine& e, const Words& w) { RunSwitch(e, w, kAddSigned2x); },
     "addsigned2x on|off: michani lightmap"},
    {"multitexture", [](Engine& e, const Words& w) { RunSwitch(e, w, kMultitexture); },
     "multitexture on|off: multitextura"},
    {"mip", [](Engine& e, const Words& w) { RunSwitch(e, w, kMip); }, "mip on|off: mipmapping"},
    {"flares", [](Engine& e, const Words& w) { RunSwitch(e, w, kFlares); }, "flares on|off: korony svetel"},
    {"resolution", Resolution, "resolution 320|640|800|1024: rozliseni"},
    {"colors", Colors, "colors 16|32: barevna hloubka"},
    {"fsaa", Fsaa, "fsaa off|low|high: antialiasing"},
    {"vsync", [](Engine& e, const Words& w) { RunSwitch(e, w, kVsync); }, "vsync on|off: synchronizace"},
    {"textures", Textures, "textures high|medium|low|off: textury"},
    {"logging", Logging, "logging off|low|high: gamelog.html"},
    {"dynamicvb", DynamicVb, "dynamicvb on|off: dynamicky vertex buffer"},
    {"dynamicib", DynamicIb, "dynamicib on|off: dynamicky index buffer"},
    {"model", [](Engine& e, const Words& w) { AddModel(e, w, false); }, "model N: postavi objekt N pred hrace"},
    {"modela", [](Engine& e, const Words& w) { AddModel(e, w, true); }, "modela N: totez, otoceny k hraci"},
    {"key", [](Engine& e, const Words&) { AddKey(e); }, "key: prida klic do urovne"},
    {"imp", [](Engine& e, const Words&) { ImprovePvs(e); }, "imp: vylepsi PVS z tohoto mista"},
    {"sav", [](Engine& e, const Words&) { SavePvs(e); }, "sav: ulozi PVS urovne"},
    {"viewweapon", [](Engine& e, const Words& w) { RunSwitch(e, w, kViewWeapon); }, "viewweapon on|off: zbran v ruce"},
    {"help", Help, "help [N]: seznam prikazu, strana N"},
};

// The ring shows ten lines; under the typed line and its blank, six commands and the page line
// leave the line before the command in sight.
constexpr int kHelpLinesPerPage = 6;

void Help(Engine& e, const Words& w)
{
    // Sized for the whole table, so the list fits even if every command had a help line.
    const Command* listed[std::size(kCommands)];
    int count = 0;
    for (const Command& c : kCommands)
        if (c.help)
            listed[count++] = &c;
    // Rounds up, so a part-filled last page counts: the 40 commands with a help line give (40 + 5)
    // / 6 = 7 pages, the last with four lines.
    const int pages = (count + kHelpLinesPerPage - 1) / kHelpLinesPerPage;
    const std::optional<int32_t> asked = ParseConsoleInteger(w.Word(1));
    // A missing, unreadable or out-of-range number shows page 1, so "help 9" is answered like
    // "help".
    const int page = asked && *asked >= 1 && *asked <= pages ? *asked : 1;
    // Pages count from 1 and indexes from 0: page 2 shows entries 6 to 11, and page 7 starts at 36
    // and stops at the end of the list.
    for (int i = (page - 1) * kHelpLinesPerPage; i < count && i < page * kHelpLinesPerPage; ++i)
        Reply(e, listed[i]->help);
    // Only a page with another after it names the next one to ask for.
    if (page < pages)
        AddConsoleLine(e, "Strana %d/%d, dalsi: help %d", page, pages, page + 1);
    else
        AddConsoleLine(e, "Strana %d/%d", page, pages);
}

} // namespace

// Splits the line once and hands all its words to the first command whose name equals word 0.
// Names must match whole, so "model" and "modela" do not catch each other. When none matches, the
// player is told that the command is unknown.
void RunConsoleCommand(Engine& engine, std::string_view line)
{
    const Words words = SplitConsoleLine(line);
    for (const Command& c : kCommands) {
        if (words.Is(0, c.name)) {
            c.run(engine, words);
            return;
        }
    }
    Reply(engine, "Neznamy prikaz.");
}
