// The console: typing, the ring of lines, every command with its replies and the fields it
// changes, and the level editing lines read back.

#include "tests/ui/menu_fixture.h"

#include "game/core/game_start.h"
#include "game/ui/console.h"
#include "game/ui/console_level_edit.h"
#include "game/ui/console_words.h"
#include "game/ui/panel_engine.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace gfx = platform::gfx;

// Drives the console of a running level through scripted key presses and checks both the replies
// in its ring of lines and the settings a command changes. SetUp starts level 1 and opens the
// console. From there a test either types key by key, or puts a whole line into the input and
// presses Enter through Run, which collects the replies by watching how far the ring's write
// position moved. The settings behind Setup() are shared by the engine and the tests, so the order
// of commands within a test matters: later ones start from what earlier ones left.
class ConsoleTest : public ::testing::Test {
protected:
    // The level, health and both mode fields are set before StartGame, and the current and next
    // mode are equal so that no mode change is pending. The console is opened last, once the game
    // runs, and the assertion stops a test that would otherwise type into a closed console.
    void SetUp() override
    {
        MenuDataOptions o;
        o.level1 = true;
        h = std::make_unique<MenuHarness>(o);
        Engine& e = h->engine();
        e.progress.levelNumber = 1;
        e.progress.startHealth = 100;
        e.gameMode = kModePlay;
        e.nextMode = kModePlay;
        StartGame(e);
        // The fixture room's goal is far away: the level never ends under the console.
        e.map->goalPosition = {100000, 0, 100000};
        // A pass with the key down is followed by one without it, so the key counts as released
        // before a test presses anything.
        h->Step(platform::ScriptedFrame{}.Key(dik::kGrave));
        h->Step();
        ASSERT_TRUE(e.console.open);
    }
    void TearDown() override { h.reset(); }

    Engine& e() { return h->engine(); }

    // Runs `line` as if typed and entered; returns the lines it added after the echo and the
    // empty line.
    std::vector<std::string> Run(const std::string& line)
    {
        ConsoleState& c = e().console;
        // The text goes straight into the input buffer, which spares a pass per character and
        // allows characters that Type has no key for. A line too long for the buffer is cut and
        // then fails the echo check below.
        std::snprintf(c.input, sizeof c.input, "%s", line.c_str());
        // Taken before Enter so that lines added earlier, by AddConsoleLine or by Type, are
        // absorbed and not counted as replies.
        int before = Written();
        h->Step(platform::ScriptedFrame{}.Key(dik::kReturn));
        h->Step();
        int added = Written() - before;
        std::vector<std::string> out;
        // Counts down from the oldest added line to the newest, which gives the replies in the
        // order they were written.
        for (int k = added; k > 0; --k)
            out.push_back(Line(k));
        EXPECT_GE(out.size(), 2u);
        // The echo and the empty line are checked here and removed, so callers compare replies
        // alone. The guard keeps a failed count from indexing past the end.
        if (out.size() >= 2) {
            EXPECT_EQ(out[0], line) << "echo";
            EXPECT_EQ(out[1], "");
            out.erase(out.begin(), out.begin() + 2);
        }
        EXPECT_STREQ(c.input, "") << "the input is cleared";
        return out;
    }
    // Lines are counted by watching the ring's write position (a command adds fewer than ten).
    int Written()
    {
        // The comma operator fixes the order: the distance is added, the position is remembered,
        // and the total is returned. With ten lines, a move from 8 to 2 counts as (2 - 8 + 10) %
        // 10 = 4. A full turn of ten would count as 0.
        return written_ += (e().console.nextLine - last_ + kConsoleLines) % kConsoleLines, last_ = e().console.nextLine,
                                                                                           written_;
    }
    // The k-th newest line.
    std::string Line(int k)
    {
        // nextLine is the slot to be written next, so k = 1 is the line just before it. Adding two
        // ring lengths keeps the index from going negative: with nextLine at 0 and k = 3 it is (0
        // - 3 + 20) % 10 = 7.
        const ConsoleState& c = e().console;
        return c.lines[(c.nextLine - k + kConsoleLines * 2) % kConsoleLines];
    }
    // The second, empty pass releases the key, so typing the same key twice gives two presses.
    void Type(uint8_t key)
    {
        h->Step(platform::ScriptedFrame{}.Key(key));
        h->Step();
    }

    std::unique_ptr<MenuHarness> h;
    // Running total of lines seen by Written and the ring position at its last call. They belong
    // together: last_ must follow nextLine whenever written_ grows.
    int written_ = 0;
    int last_ = 0;
};

TEST_F(ConsoleTest, TypingTakesOneKeyPerPassInItsOrder)
{
    struct Case {
        std::vector<uint8_t> keys;
        // 0 stands for keys that type nothing, such as minus with comma.
        char typed;
    };
    // Of two keys held in the same pass one wins by the console's own order, not by the order in
    // the row: A with B gives 'b', 1 with Z gives '1', and a letter beats the space. Shift does
    // not change the case.
    const Case cases[] = {
        {{dik::kA, dik::kB}, 'b'},      {{dik::k1, dik::kZ}, '1'}, {{dik::k0, dik::k9}, '9'},
        {{dik::kSpace, dik::kA}, 'a'},  {{dik::kSpace}, ' '},      {{dik::kMinus, dik::kComma}, 0},
        {{dik::kQ, dik::kLShift}, 'q'}, {{dik::kM}, 'm'},
    };
    for (const Case& c : cases) {
        platform::ScriptedFrame f;
        for (uint8_t k : c.keys)
            f.Key(k);
        // Typed characters are appended, so without clearing a row would still hold the character
        // of the row before.
        std::memset(e().console.input, 0, sizeof e().console.input);
        h->Step(f);
        h->Step();
        // The empty string is built separately because a string of one zero character has length 1
        // and would not equal an empty input.
        std::string want = c.typed ? std::string(1, c.typed) : std::string();
        EXPECT_EQ(e().console.input, want) << "keys " << testing::PrintToString(c.keys);
    }
}

TEST_F(ConsoleTest, BackspaceWithALetterReplacesTheLastCharacter)
{
    Type(dik::kF);
    Type(dik::kP);
    Type(dik::kX);
    EXPECT_STREQ(e().console.input, "fpx");
    // Both keys go down in one pass: the 'x' is removed first and the 's' is then appended, which
    // turns "fpx" into "fps". In the other order the new letter would be the one deleted.
    h->Step(platform::ScriptedFrame{}.Key(dik::kBack).Key(dik::kS));
    h->Step();
    EXPECT_STREQ(e().console.input, "fps");
    // Three presses empty the line and the fourth meets an empty one.
    Type(dik::kBack);
    Type(dik::kBack);
    Type(dik::kBack);
    Type(dik::kBack);
    EXPECT_STREQ(e().console.input, "") << "backspace on an empty line does nothing";
}

TEST_F(ConsoleTest, InputStopsAt49Characters)
{
    for (int i = 0; i < 60; ++i)
        Type(i % 2 ? dik::kA : dik::kB);
    // Sixty keys are typed and the last eleven are dropped. Even positions hold 'b', so index 48
    // must be 'b'; had later keys overwritten the last place, the final key would have left an 'a'
    // there.
    EXPECT_EQ(std::strlen(e().console.input), 49u);
    EXPECT_EQ(e().console.input[48], 'b');
}

TEST_F(ConsoleTest, TypedCommandRuns)
{
    ::Setup().showFps = 0;
    // Real key presses instead of Run, so typing, the space and Enter are tested together up to
    // the changed setting.
    for (uint8_t k : {dik::kF, dik::kP, dik::kS, dik::kSpace, dik::kO, dik::kN})
        Type(k);
    EXPECT_STREQ(e().console.input, "fps on");
    Type(dik::kReturn);
    EXPECT_EQ(::Setup().showFps, 1);
    EXPECT_EQ(Line(1), "Zobrazeni FPS je zapnute.");
    EXPECT_EQ(Line(3), "fps on");
}

TEST_F(ConsoleTest, RingKeepsTheTenNewestLinesAndCutsLongOnes)
{
    ConsoleState& c = e().console;
    c.nextLine = 7;
    for (int i = 0; i < 13; ++i)
        AddConsoleLine(e(), "line %d", i);
    EXPECT_EQ(c.nextLine, 0);
    EXPECT_STREQ(c.lines[0], "line 3") << "the oldest line is where the next is written";
    EXPECT_STREQ(c.lines[9], "line 12");
    AddConsoleLine(e(), "%s", std::string(80, 'x').c_str());
    EXPECT_EQ(std::strlen(c.lines[0]), 49u);
    EXPECT_STREQ(c.lines[1], "line 4");
}

// The rows run in order on one engine and lean on each other: "lights maybe" expects the lighting
// that the row before switched on. Inserting or moving a row can therefore break later ones unless
// its before step sets the state it needs.
TEST_F(ConsoleTest, CommandTable)
{
    SetupRecord& s = ::Setup();
    // before prepares a setting ahead of the command and check looks at it afterwards. A row whose
    // setting already has the expected value proves nothing by its check alone, which is why
    // several rows set the opposite first.
    struct Case {
        std::string line;
        std::vector<std::string> replies;
        std::function<void()> before;
        std::function<void()> check;
    };
    auto none = [] {};
    // Volumes are kept in one byte: 300 becomes 300 - 256 = 44, 256 becomes 0 and reads as off,
    // and -1 becomes 255, which means disabled. From 255 a new volume is refused, so the "mesh
    // off" row sets it back to 0 first. 99999999999 does not fit 32 bits and is an invalid
    // argument. Weapons are typed from 1 but stored from 0, so "weapon 2" stores 1.
    const std::vector<Case> cases = {
        {"lights off", {"Svetla jsou vypnuta."}, none, [&] { EXPECT_EQ(s.lighting, 0); }},
        {"lights on", {"Svetla jsou zapnuta."}, none, [&] { EXPECT_EQ(s.lighting, 1); }},
        {"lights maybe", {"Svetla jsou zapnuta."}, none, [&] { EXPECT_EQ(s.lighting, 1); }},
        {"weapon 2", {"Aktivni zbran: Plamenomet."}, none, [&] { EXPECT_EQ(e().currentWeapon, 1); }},
        {"weapon 6", {"Zbrani je jen 5."}, none, [&] { EXPECT_EQ(e().currentWeapon, 1); }},
        {"weapon x", {"Zbrani je jen 5."}, none, [&] { EXPECT_EQ(e().currentWeapon, 1); }},
        {"weapon", {"Zbrani je jen 5."}, none, none},
        {"bodies off", {"Tela nepratel mizi."}, none, [&] { EXPECT_EQ(s.hideDeadBodies, 1); }},
        {"bodies on", {"Tela nepratel zustavaji."}, none, [&] { EXPECT_EQ(s.hideDeadBodies, 0); }},
        {"pvs off", {"PVS optimalizace je vypnuta."}, none, [&] { EXPECT_EQ(s.pvsCulling, 0); }},
        {"hud off", {"Hud je vypnuty."}, none, [&] { EXPECT_EQ(s.hud, 0); }},
        {"hud on", {"Hud je zapnuty."}, none, [&] { EXPECT_EQ(s.hud, 1); }},
        {"vormo", {"Cheat aktivovan."}, [&] { s.godMode = 0; }, [&] { EXPECT_EQ(s.godMode, 1); }},
        {"vormo", {"Cheat deaktivovan."}, none, [&] { EXPECT_EQ(s.godMode, 0); }},
        {"traxl", {"Cheat aktivovan."}, [&] { s.allWeapons = 0; }, [&] { EXPECT_EQ(s.allWeapons, 1); }},
        {"pocketfulsand", {}, [&] { e().progress.score = 7; }, [&] { EXPECT_EQ(e().progress.score, 5007); }},
        {"Vormo", {"Cheat aktivovan."}, [&] { s.godMode = 0; }, [&] { EXPECT_EQ(s.godMode, 1); }},
        {"LIGHTS Off", {"Svetla jsou vypnuta."}, [&] { s.lighting = 1; }, [&] { EXPECT_EQ(s.lighting, 0); }},
        {"vormoo", {"Neznamy prikaz."}, [&] { s.godMode = 0; }, [&] { EXPECT_EQ(s.godMode, 0); }},
        {"frustrum off", {"Frustrum culling je vypnuty."}, none, [&] { EXPECT_EQ(s.frustumCulling, 0); }},
        {"backface off", {"Backface culling je vypnuty."}, none, [&] { EXPECT_EQ(s.backfaceCulling, 0); }},
        {"updatevb off", {"Update Vertex Bufferu je vypnuty."}, none, [&] { EXPECT_EQ(s.updateVertexBuffer, 0); }},
        {"updatevb on", {"Update Vertex Bufferu je zapnuty."}, none, [&] { EXPECT_EQ(s.updateVertexBuffer, 1); }},
        {"fps on", {"Zobrazeni FPS je zapnute."}, none, [&] { EXPECT_EQ(s.showFps, 1); }},
        {"fastlock off", {"Rychle lockovani je vypnute."}, none, [&] { EXPECT_EQ(s.fastLock, 0); }},
        {"meshfastlock on", {"Rychle lockovani meshu je zapnute."}, none, [&] { EXPECT_EQ(s.meshFastLock, 1); }},
        {"fly on", {"Letani je zapnute."}, none, [&] { EXPECT_EQ(s.flying, 1); }},
        {"fly off", {"Letani je vypnute."}, none, [&] { EXPECT_EQ(s.flying, 0); }},
        {"skybox off", {"SkyBox je vypnuty."}, none, [&] { EXPECT_EQ(s.skybox, 0); }},
        {"sound 40", {"Hlasitost zvuku: 40 %"}, none, [&] { EXPECT_EQ(s.soundVolume, 40); }},
        {"sound off", {"Zvuky jsou vypnute."}, none, [&] { EXPECT_EQ(s.soundVolume, 0); }},
        {"sound loud", {"Neplatny argument."}, none, [&] { EXPECT_EQ(s.soundVolume, 0); }},
        {"sound 300", {"Hlasitost zvuku: 44 %"}, none, [&] { EXPECT_EQ(s.soundVolume, 44); }},
        {"sound 150", {"Hlasitost zvuku: 150 %"}, none, [&] { EXPECT_EQ(s.soundVolume, 150); }},
        {"sound 256", {"Zvuky jsou vypnute."}, none, [&] { EXPECT_EQ(s.soundVolume, 0); }},
        {"sound 99999999999", {"Neplatny argument."}, none, [&] { EXPECT_EQ(s.soundVolume, 0); }},
        {"sound -1", {"Zvuky jsou zakazane"}, none, [&] { EXPECT_EQ(s.soundVolume, 255); }},
        {"sound 50", {"Zvuky jsou zakazane"}, [&] { s.soundVolume = 255; }, [&] { EXPECT_EQ(s.soundVolume, 255); }},
        {"mesh off", {"Meshe jsou vypnute."}, [&] { s.soundVolume = 0; }, [&] { EXPECT_EQ(s.meshes, 0); }},
        {"mesh on", {"Meshe jsou zapnute."}, none, [&] { EXPECT_EQ(s.meshes, 1); }},
        {"bird on", {"Ptaci pohled je zapnuty."}, none, [&] { EXPECT_EQ(s.birdView, 1); }},
        {"bird off", {"Ptaci pohled je vypnuty."}, none, [&] { EXPECT_EQ(s.birdView, 0); }},
        {"clear high", {"Mazani obrazovky je zapnute (kazdy frame)."}, none, [&] { EXPECT_EQ(s.clearScreen, 2); }},
        {"clear low", {"Mazani obrazovky je zapnute (kazdou sekundu)."}, none, [&] { EXPECT_EQ(s.clearScreen, 1); }},
        {"clear on", {"Mazani obrazovky je zapnute (kazdy frame)."}, none, [&] { EXPECT_EQ(s.clearScreen, 2); }},
        {"clear off", {"Mazani obrazovky je vypnute."}, none, [&] { EXPECT_EQ(s.clearScreen, 0); }},
        {"clear sometimes", {"Mazani obrazovky je vypnute."}, none, [&] { EXPECT_EQ(s.clearScreen, 0); }},
        {"effects off", {"Efekty jsou vypnute."}, none, [&] { EXPECT_EQ(s.effectsLevel, 0); }},
        {"effects low", {"Efekty jsou zapnute (nizke)"}, none, [&] { EXPECT_EQ(s.effectsLevel, 1); }},
        {"effects on", {"Efekty jsou zapnute (vysoke)"}, none, [&] { EXPECT_EQ(s.effectsLevel, 2); }},
        {"effects", {"Efekty jsou zapnute (vysoke)"}, none, [&] { EXPECT_EQ(s.effectsLevel, 2); }},
        {"models low", {"Detaily modelu: nizke"}, none, [&] { EXPECT_EQ(s.modelDetail, 1); }},
        {"models high", {"Detaily modelu: vysoke"}, none, [&] { EXPECT_EQ(s.modelDetail, 0); }},
        {"addsigned2x off", {"Karta nema addsigned2x."}, none, [&] { EXPECT_EQ(Capabilities().addsigned2x, 0); }},
        {"addsigned2x on", {"Karta ma addsigned2x."}, none, [&] { EXPECT_EQ(Capabilities().addsigned2x, 1); }},
        {"multitexture off",
         {"Karta nema kartamultitexture."},
         none,
         [&] { EXPECT_EQ(Capabilities().multitexture, 0); }},
        {"multitexture on", {"Karta ma kartamultitexture."}, none, [&] { EXPECT_EQ(Capabilities().multitexture, 1); }},
        {"flares off", {"Korony jsou vypnute."}, none, [&] { EXPECT_EQ(s.flares, 0); }},
        {"colors 16", {"Barevna hloubka: 16"}, none, [&] { EXPECT_EQ(s.colorDepth, 16); }},
        {"colors 24", {"Barevna hloubka: 16"}, none, [&] { EXPECT_EQ(s.colorDepth, 16); }},
        {"colors 32", {"Barevna hloubka: 32"}, none, [&] { EXPECT_EQ(s.colorDepth, 32); }},
        {"fsaa low", {"Antialias: low"}, none, [&] { EXPECT_EQ(s.fsaa, 1); }},
        {"fsaa high", {"Antialias: high"}, none, [&] { EXPECT_EQ(s.fsaa, 0); }},
        {"fsaa off", {"Antialias: off"}, none, [&] { EXPECT_EQ(s.fsaa, 2); }},
        {"vsync on", {"VSync: on"}, none, [&] { EXPECT_EQ(s.vsync, 1); }},
        {"vsync off", {"VSync: off"}, none, [&] { EXPECT_EQ(s.vsync, 0); }},
        {"textures low", {"Detaily textur: nizke"}, none, [&] { EXPECT_EQ(s.textureDetail, 2); }},
        {"textures medium", {"Detaily textur: stredni"}, none, [&] { EXPECT_EQ(s.textureDetail, 1); }},
        {"textures off", {"Detaily textur: zadne"}, none, [&] { EXPECT_EQ(s.textureDetail, 3); }},
        {"textures high", {"Detaily textur: vysoke"}, none, [&] { EXPECT_EQ(s.textureDetail, 0); }},
        {"logging low", {"Logovani: nizke"}, none, [&] { EXPECT_EQ(s.logging, 1); }},
        {"logging off", {"Logovani: vypnute"}, none, [&] { EXPECT_EQ(s.logging, 0); }},
        {"logging high", {"Logovani: vysoke"}, none, [&] { EXPECT_EQ(s.logging, 2); }},
        {"dynamicvb off",
         {"Dynamicky VB je vypnuty.", "Dynamicky IB je zapnuty."},
         [&] { s.dynamicIndexBuffer = 0; },
         [&] { EXPECT_EQ(s.dynamicVertexBuffer, 0); }},
        {"dynamicvb on",
         {"Dynamicky VB je zapnuty.", "Dynamicky IB je zapnuty."},
         none,
         [&] { EXPECT_EQ(s.dynamicVertexBuffer, 1); }},
        {"dynamicib off",
         {"Dynamicky VB je zapnuty.", "Dynamicky IB je vypnuty."},
         none,
         [&] { EXPECT_EQ(s.dynamicVertexBuffer, 1) << "the vertex buffer setting is left alone"; }},
        {"dynamicib on",
         {"Dynamicky VB je zapnuty.", "Dynamicky IB je zapnuty."},
         none,
         [&] { EXPECT_EQ(s.dynamicIndexBuffer, 1); }},
        {"imp", {}, none, none},
        {"sav", {}, none, none},
        {"model x", {"Neplatny argument."}, none, none},
        {"", {"Neznamy prikaz."}, none, none},
        {"   ", {"Neznamy prikaz."}, none, none},
        {"hud offffffffffffffffffffffffffffff", {"Hud je zapnuty."}, none, [&] { EXPECT_EQ(s.hud, 1); }},
        {"xyzzy on", {"Neznamy prikaz."}, none, none},
    };
    // An argument the command does not know often leaves the setting alone and the reply reports
    // its present value, as for "colors 24" or "clear sometimes". Command words match in any
    // letter case but must match whole, so "vormoo" is unknown. "dynamicvb off" also switches the
    // index buffer on, whereas "dynamicib" leaves the vertex buffer as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        c.before();
        // The whole list is compared, so a reply too many fails just like a wrong one; an empty
        // list means the command answers with nothing.
        EXPECT_EQ(Run(c.line), c.replies);
        c.check();
    }
}

TEST_F(ConsoleTest, WireframeAndMipSetTheirDeviceStates)
{
    Run("wireframe on");
    EXPECT_EQ(Line(1), "Wireframe je zapnuty.");
    // The cast is unchecked and holds because the harness runs the engine on the recording device.
    // On another device this would be undefined behaviour.
    auto& device = static_cast<gfx::RecordingDevice&>(*e().gfx.device);
    EXPECT_EQ(device.state().rs(gfx::RenderState::FillMode), gfx::FillWireframe);
    Run("wireframe off");
    EXPECT_EQ(Line(1), "WireFrame je vypnuty.");
    EXPECT_EQ(device.state().rs(gfx::RenderState::FillMode), gfx::FillSolid);
    // The replies are not compared here: the proof is the mip filter of texture stage 0, point
    // when on and none when off.
    Run("mip on");
    EXPECT_EQ(device.state().tss(0, gfx::StageState::MipFilter), gfx::TexfPoint);
    Run("mip off");
    EXPECT_EQ(device.state().tss(0, gfx::StageState::MipFilter), gfx::TexfNone);
}

TEST_F(ConsoleTest, MusicOffDeletesThePlayerAndAVolumeMakesANewOne)
{
    ::Setup().musicVolume = 80;
    // The test supplies a player itself, so the null pointer after "music 0" shows that the
    // command deleted it.
    e().music = std::make_unique<Music>();
    EXPECT_EQ(Run("music 0"), std::vector<std::string>{"Hudba je vypnuta."});
    EXPECT_EQ(e().music, nullptr);
    EXPECT_EQ(::Setup().musicVolume, 0);
    // A volume above zero with no player must create one, since the earlier command left the
    // pointer empty.
    EXPECT_EQ(Run("music 50"), std::vector<std::string>{"Hlasitost hudby: 50 %"});
    ASSERT_NE(e().music, nullptr);
    EXPECT_EQ(::Setup().musicVolume, 50);
    // A word that is no number must change nothing; it is not read as 0, which would switch the
    // music off.
    EXPECT_EQ(Run("music many"), std::vector<std::string>{"Neplatny argument."});
    EXPECT_EQ(::Setup().musicVolume, 50);
    EXPECT_EQ(Run("music off"), std::vector<std::string>{"Hudba je vypnuta."});
    EXPECT_EQ(e().music, nullptr);
    ::Setup().musicVolume = 255;
    // 255 marks music as disabled, and in that state a valid volume neither changes the setting
    // nor creates a player.
    EXPECT_EQ(Run("music 50"), std::vector<std::string>{"Hudba je zakazana"});
    EXPECT_EQ(e().music, nullptr);
}

TEST_F(ConsoleTest, MusicTakesTheLowByteAnd255DisablesIt)
{
    ::Setup().musicVolume = 80;
    // 306 is 256 + 50, so the low byte gives 50 in both the reply and the setting. 150 fits a byte
    // and is taken as it is, though it is over 100 percent, and 512 has a low byte of 0, which is
    // off.
    EXPECT_EQ(Run("music 306"), std::vector<std::string>{"Hlasitost hudby: 50 %"});
    EXPECT_EQ(::Setup().musicVolume, 50);
    ASSERT_NE(e().music, nullptr);
    EXPECT_EQ(Run("music 150"), std::vector<std::string>{"Hlasitost hudby: 150 %"});
    EXPECT_EQ(::Setup().musicVolume, 150);
    EXPECT_EQ(Run("music 512"), std::vector<std::string>{"Hudba je vypnuta."});
    EXPECT_EQ(::Setup().musicVolume, 0);
    // Typing 255 reaches the disabled state from the console itself. The next command shows that
    // it cannot be left by typing a volume.
    EXPECT_EQ(Run("music 255"), std::vector<std::string>{"Hudba je zakazana"});
    EXPECT_EQ(::Setup().musicVolume, 255);
    EXPECT_EQ(e().music, nullptr) << "the player is stopped and deleted";
    EXPECT_EQ(Run("music 50"), std::vector<std::string>{"Hudba je zakazana"});
    EXPECT_EQ(::Setup().musicVolume, 255);
    ::Setup().musicVolume = 20;
    // The volume was put back to 20 just before, so the 255 found afterwards comes from the low
    // byte of -1 and not from the earlier commands.
    EXPECT_EQ(Run("music -1"), std::vector<std::string>{"Hudba je zakazana"});
    EXPECT_EQ(::Setup().musicVolume, 255);
}

TEST_F(ConsoleTest, ResolutionResizesThePanelsAlwaysAndTheScreenOnlyForKnownSizes)
{
    struct Case {
        std::string line;
        int32_t width, height;
    };
    // The rows build on each other: 1280 is not a known width and keeps 800 x 600, and a missing
    // number keeps 320 x 240. The panels must return to their places in those rows too.
    const Case cases[] = {{"resolution 800", 800, 600},
                          {"resolution 1280", 800, 600},
                          {"resolution 320", 320, 240},
                          {"resolution", 320, 240},
                          {"resolution 1024", 1024, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A panel moved by hand comes back to its place for the current size.
        e().panels->UpdatePanel(e().panelIds.screen, 5, 5, 7, 7, 0xFF00FF00);
        char want[40];
        std::snprintf(want, sizeof want, "Rozliseni: %d x %d", c.width, c.height);
        EXPECT_EQ(Run(c.line), std::vector<std::string>{want});
        EXPECT_EQ(::Setup().screenWidth, c.width);
        // The panel was moved to x 5 with size 7 x 7 before the command, so these values show it
        // was laid out again even where the resolution stayed the same.
        const Panel* screen = e().panels->panel(e().panelIds.screen);
        EXPECT_EQ(screen->width, c.width);
        EXPECT_EQ(screen->height, c.height);
        EXPECT_EQ(screen->x, 0);
        const Panel* cross = e().panels->panel(e().panelIds.crosshair);
        // The crosshair follows from the screen size, with y growing upwards: at 800 x 600 it is
        // at x = 400 - 8 = 392 and y = 10 - 300 = -290.
        EXPECT_EQ(cross->x, c.width / 2 - 8);
        EXPECT_EQ(cross->y, 10 - c.height / 2);
        const Panel* right = e().panels->panel(e().panelIds.menuBackRight);
        EXPECT_EQ(right->x, c.width / 2);
        EXPECT_EQ(e().gfx.presentParams.backBufferWidth, static_cast<uint32_t>(c.width));
    }
}

TEST_F(ConsoleTest, HelpPagesListEveryCommandButTheCheatsOnce)
{
    std::vector<std::string> listed;
    int pages = 0;
    // The loop ends at the page whose footer offers no next one. The bound of 20 keeps a footer
    // that always does from looping forever.
    for (int page = 1; page < 20; ++page) {
        std::vector<std::string> lines = Run("help " + std::to_string(page));
        ASSERT_FALSE(lines.empty());
        // Seven lines plus the echo and the empty line make nine, which stays under the ring's
        // ten, so Run can still count them.
        ASSERT_LE(lines.size(), 7u) << "a page fits the ring under the typed line";
        ++pages;
        const std::string footer = lines.back();
        lines.pop_back();
        listed.insert(listed.end(), lines.begin(), lines.end());
        // The last page is recognised by the missing "dalsi", and its number must then equal the
        // total, as in "Strana 3/3".
        if (footer.find("dalsi") == std::string::npos) {
            EXPECT_EQ(footer, "Strana " + std::to_string(page) + "/" + std::to_string(page));
            break;
        }
        // The total is not known yet, so it is copied from the footer as a single digit. What is
        // checked is the current page number and the offer of the following page.
        EXPECT_EQ(footer, "Strana " + std::to_string(page) + "/" + footer.substr(footer.find('/') + 1, 1) +
                              ", dalsi: help " + std::to_string(page + 1));
    }
    EXPECT_GT(pages, 1);
    EXPECT_EQ(Run("help"), Run("HELP 1")) << "no page or any letter case is the first page";
    EXPECT_EQ(Run("help 99"), Run("help 1")) << "a page past the end is the first";
    // Counts the lines that begin with the name followed by a space or a colon. The separator
    // matters: without it "model" would also count the line of "modela".
    auto lists = [&](const std::string& name) {
        return std::count_if(listed.begin(), listed.end(), [&](const std::string& l) {
            return l.rfind(name + " ", 0) == 0 || l.rfind(name + ":", 0) == 0;
        });
    };
    for (const char* command : {"lights", "weapon", "music", "sound", "resolution", "model", "modela", "sav", "help"})
        EXPECT_EQ(lists(command), 1) << command;
    for (const char* cheat : {"vormo", "traxl", "pocketfulsand"})
        EXPECT_EQ(lists(cheat), 0) << cheat;
    for (const std::string& line : listed)
        EXPECT_LE(line.size(), 49u) << line;
}

// Leading, repeated and trailing spaces make no empty words. A word of 21 letters is too long: it
// is marked invalid and reads as empty, so a command treats it as an argument it does not know.
TEST(ConsoleWordsTest, WordsAndNumbers)
{
    ConsoleWords w = SplitConsoleLine("  model  12   alt ");
    EXPECT_EQ(w.count, 3);
    EXPECT_EQ(w.Word(0), "model");
    EXPECT_EQ(w.Word(2), "alt");
    ConsoleWords longWord = SplitConsoleLine("abcdefghijklmnopqrstu 5");
    EXPECT_FALSE(longWord.valid[0]);
    EXPECT_EQ(longWord.Word(0), "");
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // The whole text must be a number: a sign is allowed but not alone, letters before or after
    // the digits refuse it, and so does a value beyond 32 bits. An empty optional keeps a refusal
    // apart from a real 0.
    const Case cases[] = {{"0", 0},           {"42", 42},           {"-7", -7},           {"+5", 5},
                          {"", std::nullopt}, {"4x", std::nullopt}, {"x4", std::nullopt}, {"99999999999", std::nullopt},
                          {"-", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseConsoleInteger(c.text), c.value) << c.text;
}

} // namespace

namespace {

TEST_F(ConsoleTest, PlacedObjectsAreAppendedAndReadBackByTheObjectLoader)
{
    Engine& eng = e();
    const std::string original = "time 150\nobjekt 1 1\n  key 10 0 20\nend\n";
    // Written after the level has started, so the engine still holds its earlier objects until the
    // file is read again.
    WriteBinaryFile("Objects/level1.txt", std::vector<uint8_t>(original.begin(), original.end()));
    eng.player.x = 100.7;
    eng.player.y = 90.0 + 0.9; // the eye; the feet are at 0.9
    // Positions are cut toward zero when written: 100.7 gives 100 and -40.6 gives -40, not -41.
    eng.player.z = -40.6;
    EXPECT_EQ(Run("model 3"), std::vector<std::string>{"Model pridan."});
    eng.player.x = 300.2;
    // "key" adds a second position to the object placed last, so the player is moved first to make
    // the two keys differ.
    EXPECT_EQ(Run("key"), std::vector<std::string>{"Key pridana."});
    // The part in which the player stands goes into the object's header, so this one is written as
    // "objekt 5 2", with "alt" added by "modela".
    eng.progress.levelPart = 2;
    EXPECT_EQ(Run("modela 5"), std::vector<std::string>{"Model pridan."});
    EXPECT_EQ(Run("model 20"), std::vector<std::string>{"Neplatny argument."});
    eng.progress.levelPart = 1;
    // A new object first writes the 'end' of the one before it and leaves its own block open,
    // which lets a following "key" simply append a line. The file therefore ends without a closing
    // 'end', and the refused "model 20" has left no trace in it.
    EXPECT_EQ(ReadTextFile("Objects/level1.txt"), original + "\nend\n\nobjekt 3 1\n  key 100 0 -40\n  key 300 0 -40" +
                                                      "\nend\n\nobjekt 5 2 alt\n  key 300 0 -40");

    // Switching meshes on makes the engine read the object file again, so the checks below see
    // what the loader makes of the text, including the doubled 'end' after the original object and
    // the open block at the end.
    Run("mesh on");
    const ObjectWorld& w = eng.objects;
    // Stops the test before objects 1 and 2 are looked at if fewer were read. Object 0 is the one
    // from the original text.
    ASSERT_EQ(w.objectCount, 3);
    EXPECT_EQ(eng.progress.parTimeSec, 150);
    EXPECT_EQ(w.objects[1].model, 3);
    EXPECT_EQ(w.objects[1].part, 1);
    ASSERT_EQ(w.objects[1].keyCount, 2);
    EXPECT_EQ(w.objects[1].keyX[0], 100);
    EXPECT_EQ(w.objects[1].keyX[1], 300);
    EXPECT_EQ(w.objects[1].keyZ[1], -40);
    EXPECT_EQ(w.objects[2].model, 5);
    EXPECT_EQ(w.objects[2].part, 2);
    EXPECT_EQ(w.objects[2].alt, 1);
}

TEST_F(ConsoleTest, ObjectFileThatCannotBeOpenedGetsNothingWritten)
{
    // A folder where the file should be: fopen fails.
    std::filesystem::create_directories("Objects/level1.txt");
    // Both commands write to the file, one a new object and one a further key, so both must report
    // the failure in place of their usual confirmation.
    EXPECT_EQ(Run("model 2"), std::vector<std::string>{"Soubor objektu nelze otevrit."});
    EXPECT_EQ(Run("key"), std::vector<std::string>{"Soubor objektu nelze otevrit."});
}

} // namespace
