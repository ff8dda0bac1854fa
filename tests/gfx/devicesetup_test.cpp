// Device set-up: capability report, format and depth choice, presentation parameters, the scene
// viewport, and the restore after a loss or a change of display settings.

#include "common/display_modes.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/render/device_caps_report.h"
#include "game/render/device_formats.h"
#include "game/render/device_setup.h"
#include "platform/clock.h"
#include "tests/gfx/devicesetup_fake_system.h"
#include "tests/gfx/panels_log_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gfx = platform::gfx;

namespace {

// Exercises device creation, restore and display switching against a fake graphics system whose
// device records its calls, so the choices can be checked without a real display. The tests write
// the global Setup() record, run CreateDevice3D, or BuildPresentParameters followed by
// RestoreDevice, and compare the presentation parameters, the recorded calls and states, and the
// log rows. Many are tables that make a new GameDevice for each case and mark the log to separate
// its rows. Setup() is shared and creation can rewrite it, for example when a size is replaced, so
// loops that vary a setting write it again for each case.
constexpr const char* kNbsp = "&nbsp;&nbsp;&nbsp;&nbsp;";

// Detail rows of the report are expected with this indent in front, while headings such as
// "Informace o vasi graficke karte:" come without it.
std::string Indented(const std::string& text) { return kNbsp + text; }

class DeviceSetupTest : public ::testing::Test {
protected:
    // Gives the tests a common start in the global record: a 1024x768 window, 32 bits, hardware
    // vertex processing and fsaa 2, which means no multisampling. Other settings, such as vsync,
    // safeMode and mipMapping, are not set here, so a test that depends on one has to write it
    // itself.
    DeviceSetupTest()
    {
        ::Setup().screenWidth = 1024;
        ::Setup().screenHeight = 768;
        ::Setup().windowed = 1;
        ::Setup().colorDepth = 32;
        ::Setup().fsaa = 2;
        ::Setup().hardwareVertexProcessing = 1;
    }

    // A factory that hands out a fake system prepared by `prepare` and keeps a pointer to it.
    GraphicsSystemFactory Factory(std::function<void(FakeGraphicsSystem&)> prepare = {},
                                  gfx::RecordingOptions options = {})
    {
        // The arguments are captured by value, so the factory can be kept after Factory() returns,
        // but it also holds the fixture's address and must not outlive the fixture.
        return [this, prepare, options]() -> gfx::GraphicsSystemPtr {
            auto s = std::make_unique<FakeGraphicsSystem>(options);
            // Runs before the system is handed over, because creation asks it for modes, formats
            // and capabilities straight away; changes made later would miss those choices.
            if (prepare)
                prepare(*s);
            // Taken before the return, since ownership leaves this lambda together with the unique
            // pointer.
            system = s.get();
            return s;
        };
    }

    // Creates into the fixture's own gd. Loops that need an untouched device for each case call
    // CreateDevice3D with a local GameDevice instead, and share only the factory.
    bool Create(std::function<void(FakeGraphicsSystem&)> prepare = {}, gfx::RecordingOptions options = {})
    {
        return CreateDevice3D(gd, Factory(std::move(prepare), options));
    }

    // Usable only after a creation that made a device, as lastDevice is dereferenced without a
    // check.
    gfx::RecordingDevice& Recorder() { return *system->lastDevice; }

    // Declared before gd so that it is destroyed after it: rows written while the device is torn
    // down still find the log in place.
    LoggedTest log;
    GameDevice gd;
    // Borrowed pointer to the system handed out last. In the table tests it belongs to the
    // creation of the current case, so it has to be read before that case's GameDevice goes out of
    // scope; the next run of the factory sets it again.
    FakeGraphicsSystem* system = nullptr;
};

// ---- capability report ------------------------------------------------------------------------

struct FlagRow {
    const char* text;
    // A pointer to member lets one loop set a bit in whichever capability word the row is read
    // from.
    uint32_t gfx::Caps::*field;
    uint32_t bit;
    bool info; // written at logging Low too
};

// The field and the bit together identify a row: the blend bits appear twice, once in the source
// word and once in the destination word. The order matters as well, because
// LevelsAndLimitsFollowTheAdapter walks this table to build the exact list of rows it expects. A
// new report row therefore has to be added at the place where it is logged.
const FlagRow kFlagRows[] = {
    {"Manage resources: ", &gfx::Caps::caps2, gfx::caps::kCanManageResource, false},
    {"No 2D during 3D: ", &gfx::Caps::caps2, gfx::caps::kNo2DDuring3DScene, false},
    {"Immediate swap interval: ", &gfx::Caps::presentationIntervals, gfx::caps::kIntervalImmediate, false},
    {"Textury z RAM do nonlocal video: ", &gfx::Caps::devCaps, gfx::caps::kCanBltSysToNonLocal, false},
    {"HW rasterizace: ", &gfx::Caps::devCaps, gfx::caps::kHwRasterization, false},
    {"HW T&L: ", &gfx::Caps::devCaps, gfx::caps::kHwTransformAndLight, true},
    {"Pure Device: ", &gfx::Caps::devCaps, gfx::caps::kPureDevice, true},
    {"nonlocal video textury: ", &gfx::Caps::devCaps, gfx::caps::kTextureNonLocalVidMem, false},
    {"system memory textury: ", &gfx::Caps::devCaps, gfx::caps::kTextureSystemMemory, false},
    {"video memory textury: ", &gfx::Caps::devCaps, gfx::caps::kTextureVideoMemory, false},
    {"T&L vertexy v RAM: ", &gfx::Caps::devCaps, gfx::caps::kTlVertexSystemMemory, false},
    {"T&L vertexy ve video: ", &gfx::Caps::devCaps, gfx::caps::kTlVertexVideoMemory, false},
    {"Clip scaled points: ", &gfx::Caps::primitiveMiscCaps, gfx::caps::kClipPlaneScaledPoints, false},
    {"Clip T&L Vertices: ", &gfx::Caps::primitiveMiscCaps, gfx::caps::kClipTlVerts, false},
    {"SRC Src Alpha blend: ", &gfx::Caps::srcBlendCaps, gfx::caps::kBlendSrcAlpha, true},
    {"SRC InvSrc Alpha blend: ", &gfx::Caps::srcBlendCaps, gfx::caps::kBlendInvSrcAlpha, true},
    {"SRC One blend: ", &gfx::Caps::srcBlendCaps, gfx::caps::kBlendOne, true},
    {"DEST Src Alpha blend: ", &gfx::Caps::destBlendCaps, gfx::caps::kBlendSrcAlpha, true},
    {"DEST InvSrc Alpha blend: ", &gfx::Caps::destBlendCaps, gfx::caps::kBlendInvSrcAlpha, true},
    {"DEST One blend: ", &gfx::Caps::destBlendCaps, gfx::caps::kBlendOne, true},
    {"Alpha Gouraud blend: ", &gfx::Caps::shadeCaps, gfx::caps::kAlphaGouraudBlend, false},
    {"Gouraud Shading: ", &gfx::Caps::shadeCaps, gfx::caps::kColorGouraudRgb, false},
    {"Alpha u textur: ", &gfx::Caps::textureCaps, gfx::caps::kTextureAlpha, true},
    {"Mipmapy u textur: ", &gfx::Caps::textureCaps, gfx::caps::kTextureMipMap, true},
    {"Rozmery jen mocniny dvou: ", &gfx::Caps::textureCaps, gfx::caps::kTexturePow2, false},
    {"Volume Mipmap u textur: ", &gfx::Caps::textureCaps, gfx::caps::kTextureMipVolumeMap, false},
    {"Projected textury: ", &gfx::Caps::textureCaps, gfx::caps::kTextureProjected, false},
    {"Jen ctvercove textury: ", &gfx::Caps::textureCaps, gfx::caps::kTextureSquareOnly, true},
    {"Zvetseni - linearni filtr: ", &gfx::Caps::textureFilterCaps, gfx::caps::kMagFLinear, true},
    {"Zmenseni - linearni filtr: ", &gfx::Caps::textureFilterCaps, gfx::caps::kMinFLinear, true},
    {"Mipmapy - linearni filtr: ", &gfx::Caps::textureFilterCaps, gfx::caps::kMipFLinear, true},
    {"texture op ADD: ", &gfx::Caps::textureOpCaps, gfx::caps::kOpAdd, true},
    {"texture op ADD SIGNED: ", &gfx::Caps::textureOpCaps, gfx::caps::kOpAddSigned, true},
    {"texture op ADD SIGNED 2X: ", &gfx::Caps::textureOpCaps, gfx::caps::kOpAddSigned2x, true},
    {"texture op Multiply 2X: ", &gfx::Caps::textureOpCaps, gfx::caps::kOpModulate2x, false},
    {"texture op Multiply Add: ", &gfx::Caps::textureOpCaps, gfx::caps::kOpMultiplyAdd, false},
    {"texture op SELECTARG1: ", &gfx::Caps::textureOpCaps, gfx::caps::kOpSelectArg1, false},
    {"Vertex Tweening: ", &gfx::Caps::vertexProcessingCaps, gfx::caps::kTweening, false},
};

// One bit is set in each pass, so a row that reads the wrong word or bit is caught from both
// sides: its own text does not end in 1, or a second row does.
TEST(CapabilityReport, EachFlagRowShowsExactlyItsOwnBit)
{
    for (const FlagRow& row : kFlagRows) {
        SCOPED_TRACE(row.text);
        // A new log for each pass keeps the ones counted below from including rows of the previous
        // flag.
        LoggedTest log;
        gfx::Caps caps;
        caps.*row.field = row.bit;
        LogCapabilityReport({}, caps);
        EXPECT_TRUE(log.Has('I', Indented(std::string(row.text) + "1")));
        // Every other row of the report reads 0 (the limits are all zero here too).
        int ones = 0;
        // A row counts as set when its last three characters are ": 1". The length is tested
        // first, because size() - 3 is unsigned and would wrap around for a shorter text.
        for (const LogRow& r : log.Rows())
            if (r.text.size() > 3 && r.text.compare(r.text.size() - 3, 3, ": 1") == 0)
                ++ones;
        EXPECT_EQ(ones, 1);
    }
}

TEST(CapabilityReport, LevelsAndLimitsFollowTheAdapter)
{
    LoggedTest log(1); // Low: infos only
    gfx::Caps caps;
    // The bits are combined with OR because many rows share a word: a plain assignment would leave
    // devCaps, for instance, with the bit of its last row only.
    for (const FlagRow& row : kFlagRows)
        caps.*row.field |= row.bit;
    caps.maxTextureWidth = 8192;
    caps.maxTextureHeight = 4096;
    caps.maxTextureRepeat = 32768;
    caps.maxTextureAspectRatio = 8192;
    caps.maxTextureBlendStages = 8;
    caps.maxSimultaneousTextures = 2;
    caps.maxUserClipPlanes = 6;
    caps.maxPrimitiveCount = 1048575;
    caps.maxVertexIndex = 16777215;
    gfx::AdapterIdentifier adapter;
    // The angle brackets are there to show that the adapter's name is escaped for the HTML log;
    // the expected row has &lt; and &gt; in their place.
    adapter.description = "llvmpipe <LLVM 15.0>";
    adapter.whqlLevel = 0;
    LogCapabilityReport(adapter, caps);

    std::vector<std::string> expected = {"Informace o vasi graficke karte:", Indented("llvmpipe &lt;LLVM 15.0&gt;"),
                                         Indented("Driver nema autorizaci Windows Hardware Quality Lab (WHQL).")};
    // At level Low only the rows marked info are expected, in table order, between the driver row
    // and the limits.
    for (const FlagRow& row : kFlagRows)
        if (row.info)
            expected.push_back(Indented(std::string(row.text) + "1"));
    // Numbers are padded to eight places after the label's own space, so 8192 follows the colon
    // after five spaces and 1048575 after two. The aspect ratio limit is left out of this list, as
    // it is expected only at the higher level checked below.
    for (const char* limit :
         {"Max. sirka textur:     8192", "Max. vyska textur:     4096", "Max. opakovani textur:    32768",
          "Max. blend stages:        8", "Max. textur zaroven:        2", "Max. clip planes:        6",
          "Max. primitiv:  1048575", "Max. indexu: 16777215"})
        expected.push_back(Indented(limit));
    // The whole list is compared, so an extra row, a missing row or a changed order fails, not
    // just a wrong text.
    EXPECT_EQ(log.Texts('I'), expected);

    // The higher level adds the rows that Low leaves out, here the aspect ratio limit and a flag
    // whose info is false. The adapter now has a WHQL level other than 0, which selects the other
    // driver text.
    LoggedTest certified(2);
    adapter.whqlLevel = 1;
    LogCapabilityReport(adapter, caps);
    EXPECT_TRUE(certified.Has('I', Indented("Driver ma autorizaci Windows Hardware Quality Lab (WHQL).")));
    EXPECT_TRUE(certified.Has('I', Indented("Max. pomer vel. textur:     8192")));
    EXPECT_TRUE(certified.Has('I', Indented("HW rasterizace: 1")));
}

TEST_F(DeviceSetupTest, CreationReportsWhatTheLayerReports)
{
    ASSERT_TRUE(Create());
    gfx::Caps caps;
    // The expected numbers come from the same system that creation used, so the test holds
    // whatever limits the recorder is set to report.
    ASSERT_TRUE(gfx::Succeeded(system->GetDeviceCaps(0, gfx::DeviceType::Hal, &caps)));
    gfx::AdapterIdentifier adapter;
    ASSERT_TRUE(gfx::Succeeded(system->GetAdapterIdentifier(0, &adapter)));
    char row[96];
    std::snprintf(row, sizeof row, "Max. sirka textur: %8d", static_cast<int>(caps.maxTextureWidth));
    EXPECT_TRUE(log.Has('I', Indented(row)));
    std::snprintf(row, sizeof row, "Max. blend stages: %8d", static_cast<int>(caps.maxTextureBlendStages));
    EXPECT_TRUE(log.Has('I', Indented(row)));
    EXPECT_TRUE(log.Has('I', Indented(Html(adapter.description))));

    std::vector<std::string> infos = log.Texts('I');
    // Stops the test before front() and back() are called on a list that may be empty, which would
    // be undefined behaviour.
    ASSERT_GE(infos.size(), 3u);
    EXPECT_EQ(infos.front(), "Inicializace Direct3D");
    EXPECT_EQ(infos.back(), "Inicializace Direct3D probehla uspesne.");
    EXPECT_EQ(log.Texts('W').front(), "Windowed = 1");
    EXPECT_EQ(log.Count('I', "Inicializace Direct3D"), 2);
}

// The first two fields describe the card; the other four are what creation is expected to store in
// Capabilities() and to warn about.
struct FlagCase {
    uint32_t stages;
    bool addSigned2x;
    uint8_t multitexture;
    uint8_t addsigned2x;
    bool warnAddSigned;
    bool warnMultitexture;
};

TEST_F(DeviceSetupTest, CapabilityFlagsAndTheirWarnings)
{
    const FlagCase cases[] = {
        {8, true, 1, 1, false, false},
        {8, false, 1, 0, true, false},
        {1, true, 0, 0, false, true}, // one stage: no add signed 2x whatever the op caps say
        {1, false, 0, 0, true, true},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stages << " stages, add signed 2x " << c.addSigned2x);
        log.Mark();
        gfx::RecordingOptions options;
        options.maxTextureBlendStages = c.stages;
        options.addSigned2x = c.addSigned2x;
        GameDevice device;
        ASSERT_TRUE(CreateDevice3D(device, Factory({}, options)));
        // Capabilities() takes no device and is rewritten by each creation, so it is read before
        // the next case starts.
        EXPECT_EQ(Capabilities().multitexture, c.multitexture);
        EXPECT_EQ(Capabilities().addsigned2x, c.addsigned2x);
        // The warning follows the op capability and not the stored flag. With one stage and the op
        // present, addsigned2x becomes 0, yet only the multitexturing warning is logged.
        EXPECT_EQ(log.Has('W', "Karta nema addsigned2x! Nizsi kvalita zobrazovani."), c.warnAddSigned);
        EXPECT_EQ(log.Has('W', "Karta nema multitexturing! Nizsi kvalita a rychlost zobrazovani."), c.warnMultitexture);
    }
}

// fsaa is the stored setting, not a sample count: 0 asks for four samples, 1 for two and 2 for
// one. A desktop of 0 x 0 means that its size is not known.
struct FrameSizeCase {
    const char* what;
    int32_t width, height;
    uint8_t fsaa;
    uint32_t maxRenderTarget;
    uint32_t desktopWidth, desktopHeight;
    int32_t wantWidth, wantHeight;
};

TEST_F(DeviceSetupTest, AScreenTheDeviceCannotHoldBecomesTheDesktopSize)
{
    // The budget counts samples, not just pixels. 3840 x 2160 with four samples is 33,177,600 and
    // 6144 x 6144 with one is 37,748,736, and both are kept; 8192 x 8192 with one is 67,108,864
    // and is refused. 5000 x 3000 is within the budget but wider than the 4096 render target. The
    // replacement is tested in the same way: 7680 x 4320 with four samples is 132,710,400, so the
    // last case ends at 1024 x 768.
    const FrameSizeCase cases[] = {
        {"4K with four samples is kept", 3840, 2160, 0, 8192, 1920, 1080, 3840, 2160},
        {"the largest frame of one sample is kept", 6144, 6144, 2, 8192, 1920, 1080, 6144, 6144},
        {"a square of 8192 is beyond the frame budget", 8192, 8192, 2, 8192, 1920, 1080, 1920, 1080},
        {"8K with four samples", 7680, 4320, 0, 8192, 2560, 1440, 2560, 1440},
        {"wider than the render target", 5000, 3000, 2, 4096, 1920, 1080, 1920, 1080},
        {"no desktop size known", 8192, 8192, 2, 8192, 0, 0, 1024, 768},
        {"a desktop that does not fit either", 8000, 8000, 0, 8192, 7680, 4320, 1024, 768},
    };
    gfx::Caps base;
    // Starting from the recorder's own capabilities leaves the render target limit as the only
    // capability that differs between the cases.
    ASSERT_TRUE(gfx::Succeeded(gfx::CreateRecordingGraphicsSystem()->GetDeviceCaps(0, gfx::DeviceType::Hal, &base)));
    for (const FrameSizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        log.Mark();
        ::Setup().screenWidth = c.width;
        ::Setup().screenHeight = c.height;
        ::Setup().fsaa = c.fsaa;
        GameDevice device;
        ASSERT_TRUE(
            CreateDevice3D(device, Factory([&](FakeGraphicsSystem& s) {
                               s.caps = base;
                               s.caps->maxRenderTargetSize = c.maxRenderTarget;
                               s.desktop = gfx::DisplayMode{c.desktopWidth, c.desktopHeight, 60, gfx::Format::X8R8G8B8};
                           })));
        // The replacement is written back to the settings too, so later code that reads the screen
        // size from Setup() agrees with the back buffer.
        EXPECT_EQ(::Setup().screenWidth, c.wantWidth);
        EXPECT_EQ(::Setup().screenHeight, c.wantHeight);
        EXPECT_EQ(device.presentParams.backBufferWidth, uint32_t(c.wantWidth));
        EXPECT_EQ(device.presentParams.backBufferHeight, uint32_t(c.wantHeight));
        char row[120];
        std::snprintf(row, sizeof row, "Rozliseni %d x %d je pro graficky adapter prilis velke, pouzijeme %d x %d.",
                      c.width, c.height, c.wantWidth, c.wantHeight);
        // Comparing the widths is enough to tell whether a warning is due, because each replaced
        // size in this table also has a different width.
        EXPECT_EQ(log.Has('W', row), c.wantWidth != c.width);
    }
}

TEST_F(DeviceSetupTest, NoGraphicsSystemEndsCreation)
{
    // An empty pointer from the factory must end creation with false and an error row, before
    // there is a system to ask for a device.
    EXPECT_FALSE(CreateDevice3D(gd, [] { return gfx::GraphicsSystemPtr(); }));
    EXPECT_TRUE(log.Has('E', "\tNepovedlo se inicializovat Direct3D."));
    EXPECT_FALSE(gd.device);
}

// ---- back-buffer and depth formats ------------------------------------------------------------

struct FormatCase {
    const char* name;
    uint8_t windowed;
    uint8_t colorDepth;
    int32_t width, height;
    // Replaces the mode list with two 640 x 480 modes of 16 bits, so that a search for 32 bits
    // finds nothing.
    bool only16BitModes;
    std::set<gfx::Format> missingDepth;
    bool created;
    gfx::Format backBuffer; // Unknown: the desktop's
    bool depthEnabled;
    gfx::Format depth;
    const char* formatRow; // "" when none expected
    const char* depthRow;
};

TEST_F(DeviceSetupTest, BackBufferAndDepthFormatChoice)
{
    // A window takes the desktop's format and a 16-bit depth buffer, whichever colour depth is
    // stored. Full screen takes its format from the mode list, but its depth buffer follows the
    // colour depth asked for: with 32 asked and only 16-bit modes listed, the back buffer is
    // R5G6B5 and the depth buffer still D32. If D32 is missing, D24X8 is next. Having no depth
    // format at all is not fatal: the device is created with the depth buffer switched off and an
    // error row.
    const FormatCase cases[] = {
        {"window, 32 bits",
         1,
         32,
         1024,
         768,
         false,
         {},
         true,
         gfx::Format::Unknown,
         true,
         gfx::Format::D16,
         "",
         "pouzijeme 16bitovy Z-buffer."},
        {"window, 16 bits",
         1,
         16,
         640,
         480,
         false,
         {},
         true,
         gfx::Format::Unknown,
         true,
         gfx::Format::D16,
         "",
         "pouzijeme 16bitovy Z-buffer."},
        {"full screen 32",
         0,
         32,
         1024,
         768,
         false,
         {},
         true,
         gfx::Format::X8R8G8B8,
         true,
         gfx::Format::D32,
         "Graficky format back bufferu: 1024 x 768 x 32bit. (format = 22).",
         "pouzijeme 32bitovy Z-buffer."},
        {"full screen 32 without D32",
         0,
         32,
         800,
         600,
         false,
         {gfx::Format::D32},
         true,
         gfx::Format::X8R8G8B8,
         true,
         gfx::Format::D24X8,
         "Graficky format back bufferu: 800 x 600 x 32bit. (format = 22).",
         "pouzijeme 24bitovy Z-buffer."},
        {"full screen 16",
         0,
         16,
         640,
         480,
         false,
         {},
         true,
         gfx::Format::R5G6B5,
         true,
         gfx::Format::D16,
         "Graficky format back bufferu: 640 x 480 x 16bit (format = 23).",
         "pouzijeme 16bitovy Z-buffer."},
        {"32 bits asked, only 16-bit modes",
         0,
         32,
         640,
         480,
         true,
         {},
         true,
         gfx::Format::R5G6B5,
         true,
         gfx::Format::D32,
         "Graficky format back bufferu: 640 x 480 x 16bit (format = 23).",
         "pouzijeme 32bitovy Z-buffer."},
        {"no depth format at all",
         1,
         32,
         640,
         480,
         false,
         {gfx::Format::D16, gfx::Format::D24X8, gfx::Format::D32},
         true,
         gfx::Format::Unknown,
         false,
         gfx::Format::Unknown,
         "",
         ""},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.Mark();
        ::Setup().windowed = c.windowed;
        ::Setup().colorDepth = c.colorDepth;
        ::Setup().screenWidth = c.width;
        ::Setup().screenHeight = c.height;
        GameDevice device;
        // Capturing the case by reference is enough, as the factory runs inside this call and is
        // not kept for later.
        bool created = CreateDevice3D(device, Factory([&c](FakeGraphicsSystem& s) {
                                          s.missingDepthFormats = c.missingDepth;
                                          if (c.only16BitModes)
                                              s.modes =
                                                  std::vector<gfx::DisplayMode>{{640, 480, 60, gfx::Format::R5G6B5},
                                                                                {640, 480, 60, gfx::Format::X1R5G5B5}};
                                      }));
        ASSERT_EQ(created, c.created);
        if (!created) {
            EXPECT_TRUE(log.Has('E', "\tNepovedlo se vybrat spravny format back bufferu."));
            EXPECT_FALSE(device.device);
            continue;
        }
        const gfx::PresentParameters& pp = device.device->presentParameters();
        // Unknown in the table is resolved here, because the desktop's format is known only once
        // creation has read it.
        gfx::Format expected = c.backBuffer == gfx::Format::Unknown ? device.desktopMode.format : c.backBuffer;
        EXPECT_EQ(pp.backBufferFormat, expected);
        EXPECT_EQ(pp.windowed, c.windowed != 0);
        EXPECT_EQ(pp.backBufferWidth, static_cast<uint32_t>(c.width));
        EXPECT_EQ(pp.enableAutoDepthStencil, c.depthEnabled);
        if (c.depthEnabled) {
            EXPECT_EQ(pp.autoDepthStencilFormat, c.depth);
        } else {
            EXPECT_TRUE(log.Has('E', "\tNepovedlo se najit spravny Z-buffer."));
        }
        if (*c.formatRow) {
            EXPECT_TRUE(log.Has('I', Indented(c.formatRow)));
        }
        if (*c.depthRow) {
            EXPECT_TRUE(log.Has('I', Indented(c.depthRow)));
        }
        // Full screen searches the modes twice (32 bits first, even when 16 are asked for).
        EXPECT_EQ(log.Count('I', Indented("Urceni spravneho grafickeho modu...")),
                  c.windowed ? 0 : (c.colorDepth == 32 && !c.only16BitModes ? 1 : 2));
    }
}

TEST(FullscreenModes, FirstMatchingModeInEnumerationOrder)
{
    const std::vector<gfx::DisplayMode> modes = {
        {800, 600, 60, gfx::Format::X4R4G4B4},  {800, 600, 75, gfx::Format::R5G6B5},
        {800, 600, 60, gfx::Format::R8G8B8},    {800, 600, 60, gfx::Format::X8R8G8B8},
        {1024, 768, 60, gfx::Format::A8R8G8B8},
    };
    // The first listed format of the wanted class wins, without regard to refresh rate or quality:
    // X4R4G4B4 stands before R5G6B5 for 16 bits, and the 24-bit R8G8B8 before X8R8G8B8 for 32.
    EXPECT_EQ(FirstModeFormat(modes, 800, 600, 16), gfx::Format::X4R4G4B4);
    EXPECT_EQ(FirstModeFormat(modes, 800, 600, 32), gfx::Format::R8G8B8);
    // A8R8G8B8 is no display mode of either depth.
    EXPECT_EQ(FirstModeFormat(modes, 1024, 768, 32), gfx::Format::Unknown);
    // Width and height are matched each to its own, so a size with the two swapped finds no mode.
    EXPECT_EQ(FirstModeFormat(modes, 600, 800, 16), gfx::Format::Unknown);
    EXPECT_EQ(FirstModeFormat({}, 800, 600, 16), gfx::Format::Unknown);
}

// ---- presentation parameters and render states --------------------------------------------------

struct PresentCase {
    // These four are settings, the rest expected results. fsaa 0 gives four samples and 1 gives
    // two; other values, shown by 2 and the out-of-range 7, give none.
    uint8_t windowed, vsync, safeMode, fsaa;
    uint32_t samples;
    uint32_t interval;
    bool antialiasState;
};

TEST_F(DeviceSetupTest, PresentationParametersFollowTheSettings)
{
    // The interval depends on vsync in full screen only: 1 gives One and 0 gives Immediate, while
    // both window cases get Default. safeMode changes nothing but the flag for a lockable back
    // buffer.
    const PresentCase cases[] = {
        {1, 1, 0, 0, gfx::MultiSample4, gfx::PresentIntervalDefault, true},
        {1, 0, 1, 1, gfx::MultiSample2, gfx::PresentIntervalDefault, true},
        {0, 1, 0, 2, gfx::MultiSampleNone, gfx::PresentIntervalOne, false},
        {0, 0, 1, 2, gfx::MultiSampleNone, gfx::PresentIntervalImmediate, false},
        {0, 0, 0, 7, gfx::MultiSampleNone, gfx::PresentIntervalImmediate, false},
    };
    for (const PresentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "windowed " << int(c.windowed) << " vsync " << int(c.vsync) << " fsaa "
                                        << int(c.fsaa));
        log.Mark();
        ::Setup().windowed = c.windowed;
        ::Setup().vsync = c.vsync;
        ::Setup().safeMode = c.safeMode;
        ::Setup().fsaa = c.fsaa;
        GameDevice device;
        ASSERT_TRUE(CreateDevice3D(device, Factory()));
        const gfx::PresentParameters& pp = device.device->presentParameters();
        EXPECT_EQ(pp.multiSampleType, c.samples);
        EXPECT_EQ(pp.presentationInterval, c.interval);
        EXPECT_EQ(pp.flags, c.safeMode ? uint32_t{gfx::PresentFlagLockableBackBuffer} : 0u);
        EXPECT_EQ(pp.backBufferCount, 1u);
        EXPECT_EQ(pp.swapEffect, uint32_t{gfx::SwapDiscard});
        // The copy kept in GameDevice has to agree with what the device was created with, since a
        // later restore works from that record.
        EXPECT_EQ(device.presentParams.multiSampleType, c.samples);

        // The recorded calls are searched instead of the final state, because the question is
        // whether the state was set at all; a value read at the end could just as well be a
        // default.
        bool antialiasSet = false;
        for (const gfx::RecordedCall& call : system->lastDevice->calls())
            if (call.kind == gfx::CallKind::SetRenderState &&
                call.args[0] == static_cast<uint32_t>(gfx::RenderState::MultisampleAntialias))
                antialiasSet = true;
        EXPECT_EQ(antialiasSet, c.antialiasState);
        EXPECT_EQ(log.Has('I', Indented("Antialiasing zapnuty")), c.antialiasState);
    }
}

TEST_F(DeviceSetupTest, RenderStatesAfterCreation)
{
    ::Setup().mipMapping = 1;
    ASSERT_TRUE(Create());
    gfx::StateSnapshot s = Recorder().state();
    EXPECT_EQ(s.rs(gfx::RenderState::CullMode), uint32_t{gfx::CullCcw});
    EXPECT_EQ(s.rs(gfx::RenderState::FillMode), uint32_t{gfx::FillSolid});
    EXPECT_EQ(s.rs(gfx::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(s.rs(gfx::RenderState::SrcBlend), uint32_t{gfx::BlendSrcAlpha});
    EXPECT_EQ(s.rs(gfx::RenderState::DestBlend), uint32_t{gfx::BlendInvSrcAlpha});
    EXPECT_EQ(s.rs(gfx::RenderState::Lighting), 0u);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        EXPECT_EQ(s.tss(stage, gfx::StageState::MagFilter), uint32_t{gfx::TexfLinear});
        EXPECT_EQ(s.tss(stage, gfx::StageState::MinFilter), uint32_t{gfx::TexfLinear});
        // Each stage reads the texture coordinate set of its own number, so two textures on one
        // surface can be mapped independently.
        EXPECT_EQ(s.tss(stage, gfx::StageState::TexCoordIndex), stage);
    }
    EXPECT_EQ(s.tss(0, gfx::StageState::MipFilter), uint32_t{gfx::TexfLinear});

    // Clear, Present, Clear, all to opaque black over the whole frame, then the scene band.
    std::vector<gfx::CallKind> frame;
    // Each call is recorded with the state it was made in. A viewport height of 768 at the clears
    // shows that they covered the whole frame; had the scene band been set earlier, they would
    // have left the bars above and below it uncleared.
    for (const gfx::RecordedCall& call : Recorder().calls()) {
        if (call.kind == gfx::CallKind::Clear) {
            EXPECT_EQ(call.args[1], 0xFF000000u);
            EXPECT_FLOAT_EQ(call.fargs[0], 1.0f);
            EXPECT_EQ(call.state.viewport.height, 768u);
        }
        if (call.kind == gfx::CallKind::Clear || call.kind == gfx::CallKind::Present)
            frame.push_back(call.kind);
    }
    EXPECT_EQ(frame, (std::vector<gfx::CallKind>{gfx::CallKind::Clear, gfx::CallKind::Present, gfx::CallKind::Clear}));
    // The band is 1024 * 9 / 16 = 576 lines high, which leaves 768 - 576 = 192 lines, 96 of them
    // above it.
    EXPECT_EQ(s.viewport.y, 96u);
    EXPECT_EQ(s.viewport.height, 576u);
    for (const char* row : {"Fillmode byl nastaven.", "Alpha blending zapnut."})
        EXPECT_TRUE(log.Has('I', row));
    EXPECT_TRUE(log.Has('I', Indented("Zapnuty backface culling (kvuli objektum)")));
}

struct ViewportCase {
    int32_t width, height;
    uint32_t y, bandHeight;
};

TEST(SceneViewport, SixteenByNineBandCentredVertically)
{
    // The band's height is the width times 0.5625 and its top is half of what remains: 800 x 600
    // gives 450 lines, starting at 75. The height must be cut to the frame before centring,
    // because the top is unsigned: 1920 x 600 would ask for 1080 lines, and half of 600 - 1080 is
    // negative. For 1366 x 768 the result of 768.375 becomes 768, with no bars.
    const ViewportCase cases[] = {
        {1024, 768, 96, 576}, {640, 480, 60, 360}, {800, 600, 75, 450},
        {320, 240, 30, 180},  {1280, 720, 0, 720}, {1366, 768, 0, 768}, // 1366 * 0.5625 = 768.375
        {1920, 600, 0, 600}, // wider than 16:9: the whole height, never above the top
    };
    for (const ViewportCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        gfx::Viewport v = SceneViewport(c.width, c.height);
        EXPECT_EQ(v.x, 0u);
        EXPECT_EQ(v.width, static_cast<uint32_t>(c.width));
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.height, c.bandHeight);
        EXPECT_EQ(v.minZ, 0.0f);
        EXPECT_EQ(v.maxZ, 1.0f);
    }
}

// ---- device creation fallbacks ------------------------------------------------------------------

TEST_F(DeviceSetupTest, CreationFallsBackFromHardwareToSoftwareToReference)
{
    using Request = std::pair<gfx::DeviceType, uint32_t>;
    const Request hw{gfx::DeviceType::Hal, gfx::CreateHardwareVertexProcessing};
    const Request sw{gfx::DeviceType::Hal, gfx::CreateSoftwareVertexProcessing};
    const Request ref{gfx::DeviceType::Ref, gfx::CreateSoftwareVertexProcessing};
    struct Case {
        uint8_t hardwareSetting;
        // Requests the fake system refuses; the others succeed.
        std::set<Request> failing;
        // The exact sequence expected, so an attempt that is skipped, repeated or made after a
        // success fails the case.
        std::vector<Request> requests;
        bool created;
        uint8_t hardwareAfter;
        bool warning;
    };
    // With the setting at 0 the hardware request is not made at all. When it is made and refused,
    // the setting is turned to 0 and software processing follows without a warning. The warning
    // belongs to the step to the reference device, whether or not that one can be created, as the
    // last case shows.
    const Case cases[] = {
        {1, {}, {hw}, true, 1, false},
        {0, {}, {sw}, true, 0, false},
        {1, {hw}, {hw, sw}, true, 0, false},
        {1, {hw, sw}, {hw, sw, ref}, true, 0, true},
        {0, {sw, ref}, {sw, ref}, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "failing " << c.failing.size() << ", hardware " << int(c.hardwareSetting));
        log.Mark();
        ::Setup().hardwareVertexProcessing = c.hardwareSetting;
        GameDevice device;
        bool created = CreateDevice3D(device, Factory([&c](FakeGraphicsSystem& s) { s.failingCreates = c.failing; }));
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(system->createRequests, c.requests);
        EXPECT_EQ(::Setup().hardwareVertexProcessing, c.hardwareAfter);
        EXPECT_EQ(
            log.Has('W', "Tato graficka karta vubec nema hardwarovou akceleraci!! Pouzijeme softwarovou emulaci."),
            c.warning);
        EXPECT_EQ(log.Has('E', "\tNepodarilo se inicializovat vasi 3D kartu."), !c.created);
        EXPECT_EQ(log.Has('I', "Inicializace Direct3D probehla uspesne."), c.created);
    }
}

// ---- restore ------------------------------------------------------------------------------------

// A subsystem with one default-pool buffer that records what happens to it.
struct FakeOwner {
    // The device and the journal may be filled in later, as the first restore test does, but both
    // must be set before Make or the hooks run.
    explicit FakeOwner(const char* ownerName, gfx::Device* d = nullptr, std::vector<std::string>* j = nullptr)
        : name(ownerName), device(d), journal(j)
    {}
    const char* name;
    gfx::Device* device = nullptr;
    std::vector<std::string>* journal = nullptr;
    // The answer to the first hook. With false, a restore calls neither the release nor the
    // restore hook of this owner.
    bool has = true;
    gfx::VertexBufferPtr buffer;

    // The buffer is in the default pool on purpose: the device refuses a reset while such a buffer
    // is alive, so a forgotten release shows up as a failed restore.
    void Make() { device->CreateVertexBuffer(96, gfx::UsageWriteOnly, gfx::kFvfSprite, gfx::Pool::Default, &buffer); }
    // Returns the presence test, the release and the restore, in that order. The lambdas hold this
    // object's address, so it must stay alive and in place for as long as a restore can run.
    DeviceResourceHooks Hooks()
    {
        return {[this] { return has; },
                [this] {
                    journal->push_back(std::string("release ") + name);
                    buffer.reset();
                },
                [this] {
                    journal->push_back(std::string("restore ") + name);
                    Make();
                }};
    }
};

TEST_F(DeviceSetupTest, RestoreReleasesAndRecreatesInOrderAroundTheReset)
{
    ASSERT_TRUE(Create());
    std::vector<std::string> journal;
    FakeOwner map{"map"}, panels{"panels"}, objects{"objects"}, effects{"effects"};
    objects.has = false; // no level objects loaded
    // Registered out of order: the slots decide the order.
    using Entry = std::pair<DeviceResourceSlot, FakeOwner*>;
    for (auto [slot, owner] : std::initializer_list<Entry>{{DeviceResourceSlot::Effects, &effects},
                                                           {DeviceResourceSlot::Map, &map},
                                                           {DeviceResourceSlot::Objects, &objects},
                                                           {DeviceResourceSlot::Panels, &panels}}) {
        owner->device = gd.device.get();
        owner->journal = &journal;
        if (owner->has)
            owner->Make();
        gd.resources.Register(slot, owner->Hooks());
    }
    // Removes the calls recorded during creation, so that the resets counted below belong to the
    // restore. Registering the Map slot once more then replaces its first hooks, which is why
    // "release map" is expected only once.
    Recorder().ClearCalls();
    // The reset must see no default-pool buffer alive, and the restore must come after it.
    gd.resources.Register(DeviceResourceSlot::Map, {[] { return true; },
                                                    [&] {
                                                        journal.push_back("release map");
                                                        map.buffer.reset();
                                                    },
                                                    [&] {
                                                        // The map is the first to be restored, so the count
                                                        // is 0 here only if each owner has let go of its
                                                        // buffer and none has made it again.
                                                        journal.push_back(Recorder().defaultPoolResourceCount() == 0
                                                                              ? "restore map after reset"
                                                                              : "restore map too early");
                                                        map.Make();
                                                    }});

    ASSERT_TRUE(RestoreDevice(gd));
    // The order is that of the slots, with the releases complete before the first restore. Objects
    // is missing from both halves because its presence test says false.
    EXPECT_EQ(journal, (std::vector<std::string>{"release map", "release panels", "release effects",
                                                 "restore map after reset", "restore panels", "restore effects"}));
    EXPECT_TRUE(log.Has('I', "Obnovuju hru..."));
    int resets = 0;
    for (const gfx::RecordedCall& call : Recorder().calls())
        resets += call.kind == gfx::CallKind::Reset && call.result == gfx::Result::Ok;
    // Only resets that succeeded are counted, and there must be just one.
    EXPECT_EQ(resets, 1);
    // The render states and the scene band are back.
    EXPECT_EQ(Recorder().state().rs(gfx::RenderState::CullMode), uint32_t{gfx::CullCcw});
    EXPECT_EQ(Recorder().state().viewport.y, 96u);
    // The map, the panels and the effects have their buffers again; objects had none to begin
    // with.
    EXPECT_EQ(Recorder().defaultPoolResourceCount(), 3u);
}

TEST_F(DeviceSetupTest, LostDeviceWaitsASecondRetriesOnceAndGoesOn)
{
    ASSERT_TRUE(Create());
    std::vector<std::string> journal;
    FakeOwner panels{"panels", gd.device.get(), &journal};
    panels.Make();
    gd.resources.Register(DeviceResourceSlot::Panels, panels.Hooks());

    Recorder().SetForcedLoss(true);
    uint64_t before = EngineTimeMs();
    EXPECT_TRUE(RestoreDevice(gd)); // still lost: not a failure
    // Measured on the engine's clock. A wait after both attempts, and not only between them, would
    // give 2000.
    EXPECT_EQ(EngineTimeMs() - before, 1000u);
    EXPECT_EQ(log.Count('W', "Nepodarilo se obnovit - ztraceny device. Zkousim znovu."), 1);
    EXPECT_TRUE(log.Texts('E').empty());
    // One release and one restore for two attempts: the retry does not run the hooks again, and
    // the owners are told to restore although the device is still lost. The next restore then
    // releases what they hold and starts over.
    EXPECT_EQ(journal, (std::vector<std::string>{"release panels", "restore panels"}));

    // The loss ends: the device asks for a reset, and the next restore brings it back.
    Recorder().SetForcedLoss(false);
    // The end of the loss does not make the device usable by itself; it reports DeviceNotReset
    // until a reset succeeds, which the second restore brings about.
    EXPECT_EQ(gd.device->TestCooperativeLevel(), gfx::Result::DeviceNotReset);
    log.Mark();
    EXPECT_TRUE(RestoreDevice(gd));
    EXPECT_EQ(gd.device->TestCooperativeLevel(), gfx::Result::Ok);
    EXPECT_EQ(log.Count('W', "Nepodarilo se obnovit - ztraceny device. Zkousim znovu."), 0);
}

TEST_F(DeviceSetupTest, ResetRefusedForAnotherReasonFailsTheRestore)
{
    ASSERT_TRUE(Create());
    gfx::VertexBufferPtr forgotten; // a default-pool buffer nobody registered
    ASSERT_TRUE(gfx::Succeeded(
        gd.device->CreateVertexBuffer(96, gfx::UsageWriteOnly, gfx::kFvfSprite, gfx::Pool::Default, &forgotten)));
    std::vector<std::string> journal;
    FakeOwner effects{"effects", gd.device.get(), &journal};
    effects.Make();
    gd.resources.Register(DeviceResourceSlot::Effects, effects.Hooks());

    // The unregistered buffer is still alive when the reset is tried, so the device answers
    // InvalidCall. That is not a loss, so the restore reports failure to its caller.
    EXPECT_FALSE(RestoreDevice(gd));
    // Two rows are expected: the general message, then the text of the result that caused it.
    EXPECT_EQ(log.Texts('E'),
              (std::vector<std::string>{"Nepovedlo se obnovit aplikaci.", gfx::ResultText(gfx::Result::InvalidCall)}));
    // The release has already happened, but no restore follows a refused reset, so after this
    // failure the owners are left without their buffers.
    EXPECT_EQ(journal, (std::vector<std::string>{"release effects"}));
}

// ---- display switches (Alt+Enter, console) ------------------------------------------------------

TEST_F(DeviceSetupTest, SwitchBetweenWindowAndFullScreenThroughTheDevice)
{
    ASSERT_TRUE(Create());
    ASSERT_TRUE(gd.device->presentParameters().windowed);

    ::Setup().windowed = 0; // what Alt+Enter flips
    // The order matters: this call turns the settings into presentation parameters, and
    // RestoreDevice then applies them through the reset. Without it the restore would reset the
    // device with the old ones.
    ASSERT_TRUE(BuildPresentParameters(gd));
    ASSERT_TRUE(RestoreDevice(gd));
    EXPECT_TRUE(log.Has('I', "Reinicializace fullscreenu..."));
    EXPECT_FALSE(gd.device->presentParameters().windowed);
    // Both formats are chosen anew for the switch: the window's come from the desktop and D16,
    // those of the full screen from the mode list and D32.
    EXPECT_EQ(gd.device->presentParameters().backBufferFormat, gfx::Format::X8R8G8B8);
    EXPECT_EQ(gd.device->presentParameters().autoDepthStencilFormat, gfx::Format::D32);

    ::Setup().windowed = 1;
    ::Setup().screenWidth = 640;
    ::Setup().screenHeight = 480;
    ::Setup().fsaa = 1;
    log.Mark();
    ASSERT_TRUE(BuildPresentParameters(gd));
    ASSERT_TRUE(RestoreDevice(gd));
    EXPECT_TRUE(log.Has('I', "Reinicializace okna..."));
    // Read after the restore, so that these checks see what the device was reset with and not just
    // what was asked for.
    const gfx::PresentParameters& pp = gd.device->presentParameters();
    EXPECT_TRUE(pp.windowed);
    EXPECT_EQ(pp.backBufferFormat, gd.desktopMode.format);
    EXPECT_EQ(pp.autoDepthStencilFormat, gfx::Format::D16);
    EXPECT_EQ(pp.backBufferWidth, 640u);
    EXPECT_EQ(pp.multiSampleType, uint32_t{gfx::MultiSample2});
    EXPECT_EQ(pp.presentationInterval, uint32_t{gfx::PresentIntervalDefault});
    // The scene band follows the new size as well: 640 * 9 / 16 = 360 lines, with (480 - 360) / 2
    // = 60 above it.
    EXPECT_EQ(Recorder().state().viewport.y, 60u);
    EXPECT_EQ(Recorder().state().viewport.height, 360u);
}

TEST_F(DeviceSetupTest, FullScreenWithoutAModeKeepsThePresentationParameters)
{
    // An adapter whose list holds neither the size nor the desktop's own.
    ASSERT_TRUE(Create([](FakeGraphicsSystem& s) {
        // Creation still succeeds with this short list because the fixture starts in a window,
        // which does not search the modes.
        s.modes = std::vector<gfx::DisplayMode>{{640, 480, 60, gfx::Format::R5G6B5}};
    }));
    // A copy, not a reference, as BuildPresentParameters works on this very record. A failed
    // choice must leave it unchanged, so that it still describes the running window and a later
    // restore can use it.
    gfx::PresentParameters before = gd.presentParams;
    ::Setup().windowed = 0;
    ::Setup().screenWidth = 1000;
    ::Setup().screenHeight = 700;
    EXPECT_FALSE(BuildPresentParameters(gd));
    EXPECT_TRUE(log.Has('E', "\tNepovedlo se vybrat spravny format back bufferu."));
    EXPECT_EQ(gd.presentParams.backBufferWidth, before.backBufferWidth);
    EXPECT_EQ(gd.presentParams.windowed, before.windowed);
    EXPECT_EQ(gd.presentParams.backBufferFormat, before.backBufferFormat);
}

// The full-screen list is the desktop's size and the common sizes up to it; full screen at the
// desktop's size fills it (a 16:9 desktop has no bars), and a stored size the desktop has no mode
// for becomes the desktop's size with a warning row instead of a failed start.
TEST_F(DeviceSetupTest, FullScreenModesAndChoiceFollowTheDesktop)
{
    // The first pair is the size in the settings before creation; the second is expected in the
    // back buffer and, after creation, in the settings too.
    struct Stored {
        int32_t width, height;
        int32_t usedWidth, usedHeight; // the back buffer made
        bool warned;
    };
    struct Case {
        DisplaySize desktop;
        std::vector<DisplaySize> modes; // sizes in list order (each in 16 and 32 bits)
        std::vector<Stored> stored;
    };
    // Each larger desktop keeps the smaller one's list and adds to it, so the lists below are
    // built by extending the previous one.
    const std::vector<DisplaySize> small = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
    std::vector<DisplaySize> hd = small;
    hd.insert(hd.end(), {{1280, 720}, {1280, 960}, {1366, 768}, {1600, 900}, {1920, 1080}});
    std::vector<DisplaySize> qhd = hd;
    // Goes before the last entry to keep the order by width: 1600 x 1200 belongs between 1600 x
    // 900 and 1920 x 1080. It is absent from the list of the 1920 x 1080 desktop because 1200
    // lines are more than that desktop has.
    qhd.insert(qhd.end() - 1, DisplaySize{1600, 1200});
    qhd.push_back({2560, 1440});
    std::vector<DisplaySize> uhd = qhd;
    uhd.push_back({3840, 2160});
    // A stored size must match a listed one exactly. 1000 x 700 would fit on the 1920 x 1080
    // desktop but is not in its list, so it becomes the desktop's size just as the larger 2560 x
    // 1440 does.
    const Case cases[] = {
        {{1024, 768},
         small,
         {{1024, 768, 1024, 768, false}, {1920, 1080, 1024, 768, true}, {640, 480, 640, 480, false}}},
        {{1920, 1080},
         hd,
         {{1920, 1080, 1920, 1080, false},
          {1024, 768, 1024, 768, false},
          {2560, 1440, 1920, 1080, true},
          {1000, 700, 1920, 1080, true}}},
        {{2560, 1440},
         qhd,
         {{2560, 1440, 2560, 1440, false}, {1366, 768, 1366, 768, false}, {3840, 2160, 2560, 1440, true}}},
        {{3840, 2160}, uhd, {{3840, 2160, 3840, 2160, false}, {1600, 1200, 1600, 1200, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktop.width) + "x" + std::to_string(c.desktop.height));
        gfx::RecordingOptions options;
        options.desktopWidth = static_cast<uint32_t>(c.desktop.width);
        options.desktopHeight = static_cast<uint32_t>(c.desktop.height);
        auto adapter = gfx::CreateRecordingGraphicsSystem(options);
        // Each size is listed twice, once for each colour depth. This has to be fatal, because the
        // loop below uses the count to index c.modes.
        ASSERT_EQ(adapter->GetAdapterModeCount(0), 2 * c.modes.size());
        for (uint32_t i = 0; i < adapter->GetAdapterModeCount(0); ++i) {
            gfx::DisplayMode mode;
            ASSERT_EQ(adapter->EnumAdapterModes(0, i, &mode), gfx::Result::Ok);
            // i / 2 turns the mode's number into that of its size: modes 6 and 7 both belong to
            // entry 3, which is 1024 x 768.
            EXPECT_EQ(mode.width, static_cast<uint32_t>(c.modes[i / 2].width)) << i;
            EXPECT_EQ(mode.height, static_cast<uint32_t>(c.modes[i / 2].height)) << i;
        }
        for (const Stored& stored : c.stored) {
            SCOPED_TRACE(std::to_string(stored.width) + "x" + std::to_string(stored.height));
            log.Mark();
            ::Setup().windowed = 0;
            ::Setup().screenWidth = stored.width;
            ::Setup().screenHeight = stored.height;
            GameDevice device;
            ASSERT_TRUE(CreateDevice3D(device, Factory({}, options)));
            const gfx::PresentParameters& pp = device.device->presentParameters();
            EXPECT_FALSE(pp.windowed);
            EXPECT_EQ(pp.backBufferWidth, static_cast<uint32_t>(stored.usedWidth));
            EXPECT_EQ(pp.backBufferHeight, static_cast<uint32_t>(stored.usedHeight));
            EXPECT_EQ(::Setup().screenWidth, stored.usedWidth);
            // Counting, and not just looking for the row, also catches a warning that is logged
            // twice.
            EXPECT_EQ(
                log.Count('W', "Rozliseni " + std::to_string(stored.width) + " x " + std::to_string(stored.height) +
                                   " neni pro celou obrazovku k dispozici, pouzijeme rozliseni plochy " +
                                   std::to_string(c.desktop.width) + " x " + std::to_string(c.desktop.height) + "."),
                stored.warned ? 1 : 0);
            const gfx::Viewport viewport = Recorder().state().viewport;
            EXPECT_EQ(viewport.width, static_cast<uint32_t>(stored.usedWidth));
            // The ratio is compared by cross-multiplying whole numbers, which avoids rounding:
            // 1920 * 9 and 1080 * 16 are both 17280. 1366 x 768 gives 12294 against 12288 and is
            // therefore not checked for bars here.
            if (stored.usedWidth * 9 == stored.usedHeight * 16) {
                EXPECT_EQ(viewport.y, 0u) << "no bars";
                EXPECT_EQ(viewport.height, static_cast<uint32_t>(stored.usedHeight));
            }
        }
    }
}

} // namespace
