// The settings dialog driven as the player drives it: it starts in a fresh data folder (the
// current directory), controls are clicked, keyed or set, OK is pressed, and setup.dat is read
// back byte by byte.

#include "setup/setup_dialog.h"

#include "common/setup_record.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The offscreen platform notes every fixed-size window; that note is noise here.
QtMessageHandler previousHandler = nullptr;

// Drops only the messages that contain this one word and passes the rest to the handler that was
// installed before. The null check covers the time before SetUp has stored that handler.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral("propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // Installed before the QApplication is made, so messages from its start-up are filtered
        // too.
        previousHandler = qInstallMessageHandler(QuietMessages);
        // QApplication takes argc by reference and goes on using argc and argv while it lives, so
        // they are static and not locals that end with SetUp.
        static int argc = 1;
        static char name[] = "test_setup";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion")); // as brezal-setup runs
    }
    // Destroys the application while the test program is still running normally, and not during
    // the destruction of static objects.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// Registered while statics are initialised, before the tests run, so the QApplication exists
// before the first widget is built. GoogleTest owns the environment and deletes it, so nothing
// here may. The pointer serves only to make the call happen.
[[maybe_unused]] testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new QtEnvironment);

// ---- setup.dat images ------------------------------------------------------------------------

Bytes FileImage(const SetupRecord& record, std::array<uint8_t, 4> presets)
{
    auto bytes = SetupRecordBytes(record);
    // The record's bytes come first and the four preset bytes follow at kSetupRecordSize. Filling
    // with zeros up to the full file size leaves a defined value in any byte that neither copy
    // covers.
    Bytes image(kSetupFileSize, 0);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    std::copy(presets.begin(), presets.end(), image.begin() + kSetupRecordSize);
    return image;
}

// Four zero preset bytes mean manual settings, so the dialog shows the record's own values and no
// preset overwrites them. Tests of single fields therefore start from this image.
Bytes ManualFile(const SetupRecord& record) { return FileImage(record, {0, 0, 0, 0}); }

// Reads a little-endian field. The loop goes from the highest byte down: the bytes 00 04 00 00
// give 0, 0, 4 and then 4 * 256 + 0 = 1024. An image too short for the field gives -1, which no
// one-byte field can hold, so a missing or cut file shows up as a failed comparison and not as a
// read past the end.
int32_t FieldAt(const Bytes& image, int offset, int size)
{
    if (static_cast<std::size_t>(offset + size) > image.size())
        return -1;
    if (size == 1)
        return image[static_cast<std::size_t>(offset)];
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | image[static_cast<std::size_t>(offset + i)];
    return static_cast<int32_t>(v);
}

// The reverse of FieldAt: 1024 is stored as 00 04 00 00. The value is made unsigned before the
// shift, so negative values give their plain bit pattern. Nothing checks the range, so offset +
// size must lie within the image.
void SetField(Bytes& image, int offset, int size, int32_t value)
{
    for (int i = 0; i < size; ++i)
        image[static_cast<std::size_t>(offset + i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// A record in which every field differs from the dialog's defaults and every value can be shown
// by its control; the reserved bytes hold litter.
SetupRecord UnusualRecord()
{
    SetupRecord r = DefaultSetupRecord();
    r.screenWidth = 640;
    r.screenHeight = 480;
    r.windowed = 1;
    r.lighting = 0;
    r.vsync = 1;
    r.safeMode = 1;
    r.hardwareVertexProcessing = 0;
    r.showFps = 1;
    r.mipMapping = 0;
    r.flares = 0;
    r.birdView = 1;
    r.updateVertexBuffer = 0;
    r.wireframe = 1;
    r.flying = 1;
    r.skybox = 0;
    r.hud = 0;
    r.godMode = 1;
    r.allWeapons = 1;
    r.meshes = 0;
    r.meshFastLock = 0;
    r.backfaceCulling = 0;
    r.frustumCulling = 0;
    r.pvsCulling = 0;
    // Exactly one of the two dynamic buffers is on. A file with neither would be shown with the
    // index buffer on, and the record would not come back as it was written.
    r.dynamicVertexBuffer = 1;
    r.dynamicIndexBuffer = 0;
    r.fastLock = 0;
    r.hideDeadBodies = 0;
    // For both volumes 255 is the value of an unticked box; the ticked boxes store 80 for music
    // and 100 for sound.
    r.musicVolume = 255;
    r.soundVolume = 255;
    r.effectsLevel = 0;
    r.clearScreen = 0;
    r.logging = 2;
    r.fsaa = 0;
    r.colorDepth = 32;
    // Texture detail counts down as the track bar goes up: 3 is shown at position 1 and 0 at
    // position 4.
    r.textureDetail = 3;
    r.modelDetail = 1;
    r.reserved[0] = 0xAB; // never stored: written as 0
    r.reserved[1] = 0xCD;
    return r;
}

// ---- controls ------------------------------------------------------------------------------------

template <typename T>
T* Child(QWidget* dialog, const std::string& name)
{
    // Searches the whole tree below the dialog, so controls inside the group boxes are found as
    // well. A wrong name and a control of another type both give null. The exception then fails
    // the test with the name in its text, where using the null pointer would crash the whole run.
    T* widget = dialog->findChild<T*>(QString::fromStdString(name));
    if (!widget)
        throw std::runtime_error("no control named " + name);
    return widget;
}

// A check box as 0/1, a list as its item index, a track bar as its position.
int ControlValue(QWidget* control)
{
    // QAbstractButton is the base of check boxes and radio buttons, so this branch serves both.
    // Any other kind of widget throws, so a wrong name in a table cannot pass as a value.
    if (auto* box = qobject_cast<QAbstractButton*>(control))
        return box->isChecked() ? 1 : 0;
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentIndex();
    if (auto* bar = qobject_cast<QSlider*>(control))
        return bar->value();
    throw std::runtime_error("not a value control");
}

void SetControlValue(QWidget* control, int value)
{
    // Unlike ControlValue this does nothing for a widget of another kind. ChangeBySetting still
    // notices one, because it calls ControlValue first.
    if (auto* box = qobject_cast<QAbstractButton*>(control))
        box->setChecked(value != 0);
    else if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex(value);
    else if (auto* bar = qobject_cast<QSlider*>(control))
        bar->setValue(value);
}

// Changes a control by setting it, as a hidden control can only be changed.
void ChangeBySetting(QWidget* control)
{
    // Picks a value that surely differs from the present one. A list wraps round, so index 2 of
    // three items goes to (2 + 1) % 3 = 0, and a bar moves down unless it is at its minimum. The
    // list must have at least two items, or the index stays the same.
    if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex((list->currentIndex() + 1) % list->count());
    else if (auto* bar = qobject_cast<QSlider*>(control))
        bar->setValue(bar->value() > bar->minimum() ? bar->value() - 1 : bar->value() + 1);
    else
        SetControlValue(control, ControlValue(control) == 0 ? 1 : 0);
}

// Changes a visible control with the mouse or the keyboard.
void ChangeAsPlayer(QWidget* control)
{
    // Chooses the key that has room to move: Down unless the last item is chosen, and Left unless
    // the bar is at its minimum. A key pressed at the end of the range would change nothing and
    // the caller's check for a new value would fail.
    if (auto* list = qobject_cast<QComboBox*>(control))
        QTest::keyClick(list, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
    else if (auto* bar = qobject_cast<QSlider*>(control))
        QTest::keyClick(bar, bar->value() > bar->minimum() ? Qt::Key_Left : Qt::Key_Right);
    else
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(7, control->height() / 2));
}

void Click(QWidget* dialog, const std::string& name)
{
    QWidget* control = Child<QWidget>(dialog, name);
    // The click lands near the left edge at half height, on the box itself. Qt toggles a check box
    // or radio button only within its indicator and caption, and in a wide control with a short
    // caption the centre can lie outside both.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(7, control->height() / 2));
}

// Collects every checked button and not just the first. Two at once give a text such as
// "RadioButton1+RadioButton2" and none gives an empty one, so a comparison with a single name also
// proves that exactly one button is checked.
std::string CheckedPreset(QWidget* dialog)
{
    std::string checked;
    for (const char* name : {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "RadioButton5"}) {
        if (Child<QRadioButton>(dialog, name)->isChecked())
            checked += (checked.empty() ? "" : "+") + std::string(name);
    }
    return checked;
}

// The controls whose change by the player turns a preset into manual settings. The names must
// match the object names letter for letter, odd spellings included, or Child throws. A new detail
// control is covered by that test only once it is listed here.
const char* const kDetailControls[] = {
    "ComboBox1",    "ComboBox2",         "TrackBar1",         "TrackBar2",      "CheckBox5",
    "CheckBox4",    "CheckBox2",         "CheckBox1",         "CheckBox3",      "cbHardVertex",
    "cbPVSCulling", "cbFrustrumCulling", "cbBackFaceCulling", "cbSkyBox",       "cbFlares",
    "cbHideBodies", "cbWindowed",        "cbLighting",        "cbLogging",      "cbClearScreen",
    "cbEffects",    "cbMipMapping",      "cbUseDynamicVB",    "cbUseDynamicIB", "cbFastLock",
};

// ---- fixture -------------------------------------------------------------------------------------

class SetupDialogTest : public testing::Test {
protected:
    // The tests name setup.dat by a relative path, so moving into an empty temporary folder gives
    // each test its own file and a start without one. ASSERT stops a test whose folder could not
    // be made before it writes into the directory of the run.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    // Leaves the temporary folder before dir_ is destroyed and removes it; some systems refuse to
    // delete a directory that is in use as the current one.
    void TearDown() override { QDir::setCurrent(previous_); }

    // On a 1024x768 desktop, whose resolution list is the original's four sizes.
    static std::unique_ptr<SetupDialog> Open(DisplaySize desktop = {1024, 768},
                                             const std::string& file = kSetupFileName)
    {
        // The file must be in place before this call, as the tests expect its values in the
        // controls right after it. The dialog is shown and not executed, so control returns to the
        // test at once. Showing it also matters for the checks: isVisible is false for every child
        // of a window that is not shown.
        auto dialog = std::make_unique<SetupDialog>(file, desktop);
        dialog->show();
        return dialog;
    }

    static void Write(const Bytes& image)
    {
        // Truncating keeps the tail of a longer old file out of a short image, and binary mode
        // keeps bytes such as 0x0A from being translated. The stream closes on return, so a dialog
        // opened next sees the whole file.
        std::ofstream out("setup.dat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    static bool Exists() { return QFileInfo::exists(QStringLiteral("setup.dat")); }

    static Bytes Read()
    {
        // A missing file gives an empty vector and no error. Tests therefore check the size with
        // ASSERT before they index into the result, or read through FieldAt, which returns -1.
        std::ifstream in("setup.dat", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void PressOk(SetupDialog& dialog)
    {
        QTest::mouseClick(Child<QPushButton>(&dialog, "Button1"), Qt::LeftButton);
    }

    static void SavePicture(QWidget& dialog, const char* name)
    {
        // SETUP_PICTURE_DIR is a string literal set by the build and joined to the slash at
        // compile time. Only the saving is checked: the picture is there to be looked at and is
        // compared with nothing.
        QString path = QStringLiteral(SETUP_PICTURE_DIR "/") + QString::fromLatin1(name);
        EXPECT_TRUE(dialog.grab().save(path)) << path.toStdString();
    }

    QTemporaryDir dir_;
    QString previous_;
};

// ---- start, presets and expansion ---------------------------------------------------------------

TEST_F(SetupDialogTest, FreshStartIsCollapsedWithHighChosenAndOkWritesThatPreset)
{
    auto dialog = Open();
    EXPECT_EQ(CheckedPreset(dialog.get()), "RadioButton2");
    EXPECT_FALSE(dialog->expanded());
    EXPECT_EQ(dialog->size(), QSize(162, 321));
    EXPECT_FALSE(Child<QGroupBox>(dialog.get(), "GroupBox1")->isVisible());
    EXPECT_FALSE(Child<QGroupBox>(dialog.get(), "GroupBox2")->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Brezal Setup"));
    SavePicture(*dialog, "setup_collapsed.png");

    PressOk(*dialog);
    // OK hides the dialog but does not delete it, so its result can still be read here.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    Bytes file = Read();
    ASSERT_EQ(file.size(), kSetupFileSize);
    // "Vysoké" over the defaults.
    EXPECT_EQ(FieldAt(file, 0, 4), 1024);
    EXPECT_EQ(FieldAt(file, 4, 4), 768);
    EXPECT_EQ(FieldAt(file, 38, 1), 2);
    EXPECT_EQ(FieldAt(file, 39, 1), 16);
    EXPECT_EQ(FieldAt(file, 36, 1), 1);
    // Compares the whole file, so a field outside the list above cannot change unseen. It also
    // fixes that "High" is the same as the default record: only the second preset byte tells this
    // file from a manual one with default values.
    EXPECT_EQ(file, FileImage(DefaultSetupRecord(), {0, 1, 0, 0}));
}

TEST_F(SetupDialogTest, ManualChoiceExpandsTheDialogAndStaysExpanded)
{
    auto dialog = Open();
    Click(dialog.get(), "RadioButton5");
    EXPECT_TRUE(dialog->expanded());
    EXPECT_EQ(dialog->size(), QSize(465, 537));
    EXPECT_EQ(Child<QWidget>(dialog.get(), "Image1")->width(), 449);
    EXPECT_TRUE(Child<QGroupBox>(dialog.get(), "GroupBox1")->isVisible());
    EXPECT_TRUE(Child<QGroupBox>(dialog.get(), "GroupBox2")->isVisible());
    SavePicture(*dialog, "setup_expanded.png");

    // A preset chosen now keeps the dialog wide.
    Click(dialog.get(), "RadioButton4");
    EXPECT_EQ(CheckedPreset(dialog.get()), "RadioButton4");
    EXPECT_TRUE(dialog->expanded());

    // Manual settings are stored as four zero preset bytes and open expanded next time.
    Click(dialog.get(), "RadioButton5");
    // Manual settings were chosen again after the preset, so the file must record the last choice
    // and not the preset clicked in between.
    PressOk(*dialog);
    Bytes file = Read();
    ASSERT_EQ(file.size(), kSetupFileSize);
    EXPECT_EQ(Bytes(file.begin() + kSetupRecordSize, file.end()), (Bytes{0, 0, 0, 0}));
    auto again = Open();
    EXPECT_EQ(CheckedPreset(again.get()), "RadioButton5");
    EXPECT_TRUE(again->expanded());
}

TEST_F(SetupDialogTest, TouchingADetailSwitchesToManualOnlyWhileExpanded)
{
    // Each control goes through two rounds on one dialog. While the dialog is collapsed the
    // control is hidden and can only be set by code, and the preset must stay. After the dialog
    // has been expanded the same control is changed by mouse or key, and the choice must move to
    // manual.
    for (const char* name : kDetailControls) {
        SCOPED_TRACE(name);
        QFile::remove(QStringLiteral("setup.dat"));
        auto dialog = Open();
        QWidget* control = Child<QWidget>(dialog.get(), name);

        int before = ControlValue(control);
        ChangeBySetting(control);
        EXPECT_NE(ControlValue(control), before);
        EXPECT_EQ(CheckedPreset(dialog.get()), "RadioButton2");
        EXPECT_FALSE(dialog->expanded());

        Click(dialog.get(), "RadioButton5");
        // Going to manual and back gives the one state the second round needs: a preset is chosen
        // while the dialog stays wide, so that the details can be reached.
        Click(dialog.get(), "RadioButton2");
        ASSERT_EQ(CheckedPreset(dialog.get()), "RadioButton2");
        // Read again, because choosing the preset may have put the control back from the value set
        // in the first round.
        before = ControlValue(control);
        ChangeAsPlayer(control);
        EXPECT_NE(ControlValue(control), before);
        EXPECT_EQ(CheckedPreset(dialog.get()), "RadioButton5");
        EXPECT_TRUE(dialog->expanded());
    }
}

TEST_F(SetupDialogTest, DynamicBufferBoxesAreNeverBothOff)
{
    struct Case {
        uint8_t vertex, index;           // in the file
        std::vector<const char*> clicks; // boxes clicked in turn
        int vertexAfter, indexAfter;     // boxes and stored bytes at the end
    };
    // Switching one box off while the other is off turns the other on. The longest case starts
    // with only the index buffer on: the first click gives vertex only, the second index only, and
    // the third vertex only again, so it ends as 1, 0. Switching a box on leaves the other one
    // alone, which is why no case ends with neither.
    const Case cases[] = {
        {1, 1, {"cbUseDynamicVB"}, 0, 1},
        {1, 1, {"cbUseDynamicIB"}, 1, 0},
        {0, 1, {"cbUseDynamicIB"}, 1, 0},
        {1, 0, {"cbUseDynamicVB"}, 0, 1},
        {0, 1, {"cbUseDynamicIB", "cbUseDynamicVB", "cbUseDynamicIB"}, 1, 0},
        {0, 0, {}, 0, 1}, // a file with neither shows the index buffer on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << int(c.vertex) << int(c.index) << ", " << c.clicks.size()
                                        << " clicks");
        SetupRecord record = DefaultSetupRecord();
        record.dynamicVertexBuffer = c.vertex;
        record.dynamicIndexBuffer = c.index;
        Write(ManualFile(record));
        auto dialog = Open();
        auto* vertex = Child<QCheckBox>(dialog.get(), "cbUseDynamicVB");
        auto* index = Child<QCheckBox>(dialog.get(), "cbUseDynamicIB");
        EXPECT_TRUE(vertex->isChecked() || index->isChecked());
        for (const char* box : c.clicks) {
            Click(dialog.get(), box);
            // Checked after every click and not only at the end, since a later click could hide a
            // moment in which both were off.
            EXPECT_TRUE(vertex->isChecked() || index->isChecked()) << "after clicking " << box;
        }
        EXPECT_EQ(ControlValue(vertex), c.vertexAfter);
        EXPECT_EQ(ControlValue(index), c.indexAfter);
        PressOk(*dialog);
        Bytes file = Read();
        EXPECT_EQ(FieldAt(file, 29, 1), c.vertexAfter);
        EXPECT_EQ(FieldAt(file, 30, 1), c.indexAfter);
    }
}

TEST_F(SetupDialogTest, StoredPresetIsAppliedAgainOverTheStoredValues)
{
    struct Case {
        std::array<uint8_t, 4> presetBytes;
        const char* checked;
        int32_t width, height;
        int fsaa, colorDepth, textureDetail, modelDetail, vsync, flares, skybox, effects, clear, pvs, hideBodies;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, "RadioButton1", 1024, 768, 1, 32, 0, 0, 1, 1, 1, 2, 2, 0, 0},
        {{0, 1, 0, 0}, "RadioButton2", 1024, 768, 2, 16, 0, 0, 0, 1, 1, 2, 1, 1, 1},
        {{0, 0, 1, 0}, "RadioButton3", 800, 600, 2, 16, 0, 1, 0, 1, 1, 2, 1, 1, 1},
        {{0, 0, 0, 1}, "RadioButton4", 640, 480, 2, 16, 1, 1, 0, 0, 0, 1, 2, 1, 1},
        // Any non-zero byte chooses; of several, the last one is applied.
        {{7, 0, 1, 0}, "RadioButton3", 800, 600, 2, 16, 0, 1, 0, 1, 1, 2, 1, 1, 1},
    };
    // The stored values are chosen to differ from what the presets set, so a value that was not
    // overwritten is noticed. The record holds music volume 255 and windowed 1, for instance, and
    // after any of the presets the file must hold 80 and 0.
    const SetupRecord stored = UnusualRecord();
    const Bytes storedImage = ManualFile(stored);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked);
        // The same odd record each time with other preset bytes, so the differences between the
        // cases come from the preset alone.
        Write(FileImage(stored, c.presetBytes));
        auto dialog = Open();
        EXPECT_EQ(CheckedPreset(dialog.get()), c.checked);
        EXPECT_FALSE(dialog->expanded());
        QTest::keyClick(dialog.get(), Qt::Key_Return); // OK is the default button
        Bytes file = Read();
        ASSERT_EQ(file.size(), kSetupFileSize);

        const std::pair<int, int> fromTable[] = {
            {38, c.fsaa},  {39, c.colorDepth}, {40, c.textureDetail}, {41, c.modelDetail},
            {10, c.vsync}, {15, c.flares},     {20, c.skybox},        {35, c.effects},
            {36, c.clear}, {28, c.pvs},        {32, c.hideBodies},
        };
        EXPECT_EQ(FieldAt(file, 0, 4), c.width);
        EXPECT_EQ(FieldAt(file, 4, 4), c.height);
        for (auto [offset, value] : fromTable)
            EXPECT_EQ(FieldAt(file, offset, 1), value) << "offset " << offset;
        // The same in every preset: music 80, sound 100, safe mode and window off, lighting, mip
        // mapping, fast lock, both cullings, hardware vertices, mesh fast lock on, the index buffer
        // dynamic and the vertex buffer not, logging low.
        const std::pair<int, int> common[] = {
            {33, 80}, {34, 100}, {11, 0}, {8, 0},  {9, 1},  {14, 1}, {31, 1},
            {26, 1},  {27, 1},   {12, 1}, {25, 1}, {29, 0}, {30, 1}, {37, 1},
        };
        for (auto [offset, value] : common)
            EXPECT_EQ(FieldAt(file, offset, 1), value) << "offset " << offset;
        // Fields without a control keep what the file held.
        for (int offset : {13, 16, 17, 18, 19, 21, 22, 23, 24})
            EXPECT_EQ(FieldAt(file, offset, 1), FieldAt(storedImage, offset, 1)) << "offset " << offset;
        Bytes presets(file.begin() + kSetupRecordSize, file.end());
        Bytes expected(4, 0);
        // "RadioButton" has eleven letters, so index 11 is the digit after it: for "RadioButton3"
        // it is '3' - '1' = 2, and 0 0 1 0 is expected. The file that began with 7 0 1 0 must thus
        // be written back as 0 0 1 0, with a single byte set and its value 1.
        expected[static_cast<std::size_t>(c.checked[11] - '1')] = 1;
        EXPECT_EQ(presets, expected);
    }
}

// ---- the file and the controls -----------------------------------------------------------------

TEST_F(SetupDialogTest, AntialiasingItemsStoreFsaaBackwards)
{
    // The stored number is 2 minus the item's index, so the first item, which means off, is stored
    // as 2. The texts go through fromUtf8 because one of them has letters outside ASCII, and
    // findText returns -1 when an item is not there.
    const std::pair<const char*, int> cases[] = {{"Vypnutý", 2}, {"2 Samples", 1}, {"4 Samples", 0}};
    for (auto [item, fsaa] : cases) {
        SCOPED_TRACE(item);
        Write(ManualFile(DefaultSetupRecord()));
        auto dialog = Open();
        auto* list = Child<QComboBox>(dialog.get(), "ComboBox2");
        int index = list->findText(QString::fromUtf8(item));
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
        PressOk(*dialog);
        EXPECT_EQ(FieldAt(Read(), 38, 1), fsaa);
    }
}

TEST_F(SetupDialogTest, ShortFileKeepsTheDefaultsForTheBytesItLacks)
{
    const Bytes unusual = ManualFile(UnusualRecord());
    const Bytes defaults = ManualFile(DefaultSetupRecord());
    // The cuts fall at places that matter. 8 ends right after the two sizes of four bytes, 9 adds
    // the windowed byte, 41 leaves out only the model detail and the reserved bytes of the record,
    // 44 has the record but no preset bytes, and 46 has half of them. Size 0 is an empty file,
    // which opens as manual; with no file at all the dialog starts on RadioButton2.
    for (std::size_t size : {0u, 8u, 9u, 20u, 33u, 41u, 43u, 44u, 46u}) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        Write(Bytes(unusual.begin(), unusual.begin() + static_cast<std::ptrdiff_t>(size)));
        auto dialog = Open();
        EXPECT_EQ(CheckedPreset(dialog.get()), "RadioButton5"); // no preset bytes: manual
        EXPECT_TRUE(dialog->expanded());
        PressOk(*dialog);
        Bytes file = Read();
        ASSERT_EQ(file.size(), kSetupFileSize);
        for (std::size_t i = 0; i < kSetupFileSize; ++i) {
            bool reserved = i == 42 || i == 43;
            // With 33 bytes, for example, byte 32 still comes from the file while byte 33, the
            // music volume, is the default. The reserved bytes 42 and 43 must be 0 even where the
            // file is long enough to supply them.
            EXPECT_EQ(file[i], reserved ? 0 : i < size ? unusual[i] : defaults[i]) << "byte " << i;
        }
    }
}

// One dialog reopened on file after file (as the fuzz target does) shows and stores each file
// as a dialog opened on it does, whatever the file before it chose or expanded.
TEST_F(SetupDialogTest, ReopenedDialogShowsEachFileAsANewOneDoes)
{
    const SetupRecord unusual = UnusualRecord();
    const Bytes manual = ManualFile(unusual);
    // The order makes each file follow one that left the dialog in another state: a preset after
    // manual settings must fold the dialog again, a short file must not keep values of the one
    // before, and an empty file must bring back the defaults.
    const Bytes files[] = {
        manual,
        FileImage(unusual, {0, 0, 1, 0}),
        FileImage(unusual, {0, 0, 1, 0}), // the same preset again is applied again
        Bytes(manual.begin(), manual.begin() + 20),
        FileImage(DefaultSetupRecord(), {0, 1, 0, 0}),
        Bytes{},
        FileImage(unusual, {1, 0, 0, 0}),
    };
    auto reused = Open();
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(testing::Message() << "file " << i);
        Write(files[i]);
        // A new dialog on the same file provides the expected preset, width and written bytes, so
        // this test needs no table of values of its own.
        auto fresh = Open();
        const std::string freshPreset = CheckedPreset(fresh.get());
        const bool freshExpanded = fresh->expanded();
        PressOk(*fresh);
        const Bytes freshWritten = Read();

        // Pressing OK in the new dialog has replaced the file, so it is written once more. Without
        // this the reused dialog would read that output and not the original input.
        Write(files[i]);
        reused->Reopen();
        reused->show(); // OK hid it
        EXPECT_EQ(CheckedPreset(reused.get()), freshPreset);
        EXPECT_EQ(reused->expanded(), freshExpanded);
        PressOk(*reused);
        EXPECT_EQ(Read(), freshWritten);
    }
}

TEST_F(SetupDialogTest, EveryControlShowsAndStoresItsField)
{
    struct Field {
        int offset, size;
        int32_t value;
    };
    // `stored` and `written` differ where the file holds something the control cannot show.
    // Antialiasing 7, for example, appears as item 0, and OK then stores 2, the value of that
    // item, so the 7 is gone.
    struct Value {
        std::vector<Field> stored;  // in the file
        int shown;                  // the control's state after the start
        std::vector<Field> written; // stored by OK after the control was set to `shown`
    };
    struct Case {
        std::string control;
        std::vector<Value> values;
    };
    // Width and height belong to one control, so a resolution is two fields of four bytes, while
    // the other controls in the table have one byte each.
    auto resolution = [](int32_t w, int32_t h) { return std::vector<Field>{{0, 4, w}, {4, 4, h}}; };
    auto byte = [](int offset, int32_t v) { return std::vector<Field>{{offset, 1, v}}; };
    // The odd last values show how each control settles. Colour depth is ticked only for 32, so 24
    // is unticked and becomes 16. Volumes are unticked only for 255, so 40 is ticked and becomes
    // 80. Texture detail is shown at 4 minus its value and model detail at 2 minus its value; a
    // number out of range is shown as detail 0, at the top position.
    std::vector<Case> cases = {
        {"ComboBox1",
         {{resolution(320, 240), 0, resolution(320, 240)},
          {resolution(640, 480), 1, resolution(640, 480)},
          {resolution(800, 600), 2, resolution(800, 600)},
          {resolution(1024, 768), 3, resolution(1024, 768)},
          // A height that does not match is paired again; an unknown width keeps the list.
          {resolution(800, 768), 2, resolution(800, 600)},
          {resolution(1280, 1024), 3, resolution(1024, 768)}}},
        {"ComboBox2",
         {{byte(38, 2), 0, byte(38, 2)},
          {byte(38, 1), 1, byte(38, 1)},
          {byte(38, 0), 2, byte(38, 0)},
          {byte(38, 7), 0, byte(38, 2)}}},
        {"TrackBar1",
         {{byte(40, 0), 4, byte(40, 0)},
          {byte(40, 1), 3, byte(40, 1)},
          {byte(40, 2), 2, byte(40, 2)},
          {byte(40, 3), 1, byte(40, 3)},
          {byte(40, 8), 4, byte(40, 0)}}},
        {"TrackBar2", {{byte(41, 0), 2, byte(41, 0)}, {byte(41, 1), 1, byte(41, 1)}, {byte(41, 5), 2, byte(41, 0)}}},
        {"CheckBox5",
         {{byte(39, 32), 1, byte(39, 32)}, {byte(39, 16), 0, byte(39, 16)}, {byte(39, 24), 0, byte(39, 16)}}},
        {"CheckBox1",
         {{byte(33, 80), 1, byte(33, 80)}, {byte(33, 255), 0, byte(33, 255)}, {byte(33, 40), 1, byte(33, 80)}}},
        {"CheckBox2",
         {{byte(34, 100), 1, byte(34, 100)}, {byte(34, 255), 0, byte(34, 255)}, {byte(34, 0), 1, byte(34, 100)}}},
    };
    // The Off / Low / High lists by item index; a value past High keeps the list's first choice.
    for (auto [name, offset, initial] :
         {std::tuple{"cbEffects", 35, 2}, {"cbClearScreen", 36, 1}, {"cbLogging", 37, 1}}) {
        // A stored 3 has no item, so the list stays on `initial`, and OK writes that index. For
        // cbEffects a 3 in the file therefore becomes 2, and for the other two it becomes 1.
        cases.push_back({name,
                         {{byte(offset, 0), 0, byte(offset, 0)},
                          {byte(offset, 1), 1, byte(offset, 1)},
                          {byte(offset, 2), 2, byte(offset, 2)},
                          {byte(offset, 3), initial, byte(offset, initial)}}});
    }
    // Switches: any non-zero byte is on, stored as 1.
    const std::pair<const char*, int> switches[] = {
        {"cbWindowed", 8},         {"cbLighting", 9},         {"CheckBox4", 10},    {"CheckBox3", 11},
        {"cbHardVertex", 12},      {"cbMipMapping", 14},      {"cbFlares", 15},     {"cbSkyBox", 20},
        {"cbBackFaceCulling", 26}, {"cbFrustrumCulling", 27}, {"cbPVSCulling", 28}, {"cbUseDynamicVB", 29},
        {"cbUseDynamicIB", 30},    {"cbFastLock", 31},        {"cbHideBodies", 32},
    };
    for (auto [name, offset] : switches)
        cases.push_back({name,
                         {{byte(offset, 0), 0, byte(offset, 0)},
                          {byte(offset, 1), 1, byte(offset, 1)},
                          {byte(offset, 9), 1, byte(offset, 1)}}});

    // Both dynamic buffers on, so either can be switched off alone.
    SetupRecord base = DefaultSetupRecord();
    // The default record has the vertex buffer off and the index buffer on. Storing 0 for the
    // index buffer over it would give a file with neither, and the dialog would show the index
    // buffer on where the case expects it off.
    base.dynamicVertexBuffer = 1;
    const Bytes baseImage = ManualFile(base);

    for (const Case& c : cases) {
        for (const Value& v : c.values) {
            SCOPED_TRACE(testing::Message() << c.control << ": file value " << v.stored[0].value);
            // File -> control -> file.
            Bytes image = baseImage;
            // Only the fields under test are changed in a copy of the base image, so a failure
            // points to this control and not to what an earlier case left behind.
            for (const Field& f : v.stored)
                SetField(image, f.offset, f.size, f.value);
            Write(image);
            {
                // The scope ends this dialog before the file is written again, so the two halves
                // of the case share no dialog and no control state.
                auto dialog = Open();
                EXPECT_EQ(ControlValue(Child<QWidget>(dialog.get(), c.control)), v.shown);
                PressOk(*dialog);
                Bytes file = Read();
                for (const Field& f : v.written)
                    EXPECT_EQ(FieldAt(file, f.offset, f.size), f.value) << "read back, offset " << f.offset;
            }
            // Control -> file, from the base values.
            Write(baseImage);
            {
                auto dialog = Open();
                // Starts from the base values and not from the odd file, so this half shows that
                // the control's state alone decides what is stored.
                SetControlValue(Child<QWidget>(dialog.get(), c.control), v.shown);
                PressOk(*dialog);
                Bytes file = Read();
                for (const Field& f : v.written)
                    EXPECT_EQ(FieldAt(file, f.offset, f.size), f.value) << "set, offset " << f.offset;
            }
        }
    }
}

TEST_F(SetupDialogTest, DetailCaptionsFollowTheTrackBars)
{
    struct Case {
        const char* bar;
        const char* label;
        int position;
        int fieldOffset; // the field that shows this position when read from the file
        int fieldValue;
        const char* caption;
    };
    const Case cases[] = {
        {"TrackBar1", "Label2", 1, 40, 3, "Detaily textur: žádné"},
        {"TrackBar1", "Label2", 2, 40, 2, "Detaily textur: nízké"},
        {"TrackBar1", "Label2", 3, 40, 1, "Detaily textur: střední"},
        {"TrackBar1", "Label2", 4, 40, 0, "Detaily textur: vysoké"},
        {"TrackBar2", "Label7", 1, 41, 1, "Detaily modelů: nízké"},
        {"TrackBar2", "Label7", 2, 41, 0, "Detaily modelů: vysoké"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Bytes image = ManualFile(DefaultSetupRecord());
        SetField(image, c.fieldOffset, 1, c.fieldValue);
        Write(image);
        // This half never moves the bar, so it shows that the caption is also set when the file is
        // read, whatever caption the form starts with.
        auto fromFile = Open();
        EXPECT_EQ(Child<QLabel>(fromFile.get(), c.label)->text(), QString::fromUtf8(c.caption));

        // Moved by the player from the other end.
        Write(ManualFile(DefaultSetupRecord()));
        auto moved = Open();
        auto* bar = Child<QSlider>(moved.get(), c.bar);
        // A slider reports a change only when its value really changes. The default file already
        // shows TrackBar1 at 4, so setting 4 directly would leave the caption code idle. The bar
        // is first sent to the other end and then to the position: for 4 it goes to the minimum
        // and back up.
        bar->setValue(bar->minimum() == c.position ? bar->maximum() : bar->minimum());
        bar->setValue(c.position);
        EXPECT_EQ(Child<QLabel>(moved.get(), c.label)->text(), QString::fromUtf8(c.caption));
    }
}

TEST_F(SetupDialogTest, LeavingWithoutOkWritesNothing)
{
    // The old file stores the third preset, while the first is clicked below. A file written by
    // mistake would differ at least in its preset bytes.
    const Bytes old = FileImage(UnusualRecord(), {0, 0, 1, 0});
    for (bool existing : {false, true}) {
        for (bool byEscape : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (existing ? "old file" : "no file") << (byEscape ? ", Escape" : ", closed"));
            QFile::remove(QStringLiteral("setup.dat"));
            if (existing)
                Write(old);
            auto dialog = Open();
            Click(dialog.get(), "RadioButton1");
            if (byEscape)
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
            else
                dialog->close();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            // With no file before, none may appear; with an old one, it must still be there, and
            // the comparison below shows that its bytes are the same.
            EXPECT_EQ(Exists(), existing);
            if (existing) {
                EXPECT_EQ(Read(), old);
            }
        }
    }
}

TEST_F(SetupDialogTest, FailedWriteKeepsTheDialogOpenAndSaysSo)
{
    // A folder in the file's place cannot be replaced by the new file.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("setup.dat")));
    auto dialog = Open();
    PressOk(*dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // The box is looked up as a child of the dialog by its object name. The test reaches this line
    // with the box still open, so the box must be shown without blocking; one that ran its own
    // event loop would keep PressOk from returning.
    auto* box = dialog->findChild<QMessageBox*>(QStringLiteral("writeErrorBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(QStringLiteral("setup.dat")));
    // No temporary file is left behind.
    EXPECT_EQ(QDir().entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("setup.dat")});

    // Once the folder is fixed, OK succeeds.
    box->accept();
    // rmdir removes only an empty folder, so this also fails if the attempt to save put something
    // inside it. With the path free again, the same dialog must save on a second press without
    // being reopened.
    ASSERT_TRUE(QDir().rmdir(QStringLiteral("setup.dat")));
    PressOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Read().size(), kSetupFileSize);
}

// ---- the form ------------------------------------------------------------------------------------

TEST_F(SetupDialogTest, EveryControlIsInPlaceWithItsCaptionReadable)
{
    // The texts are compared exactly, so the space at the end of both group box titles counts.
    // Label2 and Label7 change with their track bars; the captions here are those for the default
    // record, in which both details are at their highest.
    const std::pair<const char*, const char*> captions[] = {
        {"RadioGroup1", "Detaily"},
        {"RadioButton1", "Luxusní"},
        {"RadioButton2", "Vysoké"},
        {"RadioButton3", "Střední"},
        {"RadioButton4", "Nízké"},
        {"RadioButton5", "Ruční nastavení >>"},
        {"Button1", "OK"},
        {"GroupBox1", "Ruční nastavení detailů "},
        {"Label1", "Rozlišení obrazovky:"},
        {"Label3", "Antialiasing scény:"},
        {"Label2", "Detaily textur: vysoké"},
        {"Label7", "Detaily modelů: vysoké"},
        {"CheckBox5", "True-Color"},
        {"CheckBox4", "Zapnout V-Sync monitoru"},
        {"CheckBox2", "Zvukové efekty"},
        {"CheckBox1", "Hudba na pozadí"},
        {"CheckBox3", "Safe Mode (v případě problémů)"},
        {"GroupBox2", "Nastavení pro experty "},
        {"cbHardVertex", "Hardware Vertexprocessing"},
        {"cbPVSCulling", "PVS"},
        {"cbFrustrumCulling", "Frustrum"},
        {"cbBackFaceCulling", "Backface"},
        {"cbSkyBox", "Skybox"},
        {"cbFlares", "Flares"},
        {"cbHideBodies", "Hide dead bodies"},
        {"cbWindowed", "Windowed"},
        {"cbLighting", "Lighting"},
        {"Label4", "Logging:"},
        {"Label5", "Clear Screen:"},
        {"Label6", "Particle effects:"},
        {"cbMipMapping", "Mip Mapping"},
        {"cbUseDynamicVB", "Dynamic Vertex Buffer"},
        {"cbUseDynamicIB", "Dynamic Index Buffer"},
        {"cbFastLock", "Fast Lock"},
    };
    // The order of the items is part of the check, because the file's values are tied to the
    // index: 1024x768 must be item 3 and "Off" item 0.
    const std::pair<const char*, QStringList> lists[] = {
        {"ComboBox1", {"320x240", "640x480", "800x600", "1024x768"}},
        {"ComboBox2", {QString::fromUtf8("Vypnutý"), "2 Samples", "4 Samples"}},
        {"cbLogging", {"Off", "Low", "High"}},
        {"cbClearScreen", {"Off", "Low", "High"}},
        {"cbEffects", {"Off", "Low", "High"}},
    };
    // A manual file makes the dialog open expanded. Without it the two group boxes would be hidden
    // and the visibility checks below would fail.
    Write(ManualFile(DefaultSetupRecord()));
    auto dialog = Open();
    ASSERT_TRUE(dialog->expanded());

    auto captionOf = [](QWidget* w) -> QString {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return g->title();
        // A widget of another kind gives an empty text, which matches no caption in the table and
        // so fails the comparison.
        return {};
    };
    for (auto [name, caption] : captions) {
        SCOPED_TRACE(name);
        QWidget* w = Child<QWidget>(dialog.get(), name);
        EXPECT_EQ(captionOf(w), QString::fromUtf8(caption));
        EXPECT_TRUE(w->isVisible());
        // minimumSizeHint is the least width Qt works out for the widget from its text and font,
        // so a fixed width below it would cut the caption. The result therefore depends on the
        // style and font the application runs with.
        EXPECT_LE(w->minimumSizeHint().width(), w->width()) << "caption cut off";
        // A widget's geometry is given in its parent's coordinates and the parent's rect starts at
        // 0, 0, so the two can be compared directly.
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << "outside its frame";
    }
    for (const auto& [name, items] : lists) {
        SCOPED_TRACE(name);
        auto* list = Child<QComboBox>(dialog.get(), name);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        EXPECT_EQ(shown, items);
        EXPECT_FALSE(list->isEditable());
        // The size hint of a list allows for its widest item, so this covers the items that are
        // not chosen as well.
        EXPECT_LE(list->sizeHint().width(), list->width()) << "items cut off";
        EXPECT_TRUE(list->parentWidget()->rect().contains(list->geometry()));
    }
    // Nothing overlaps inside a frame (the frame's own title area aside).
    const QList<QWidget*> frames = {dialog.get(), Child<QWidget>(dialog.get(), "RadioGroup1"),
                                    Child<QWidget>(dialog.get(), "GroupBox1"),
                                    Child<QWidget>(dialog.get(), "GroupBox2")};
    for (QWidget* frame : frames) {
        // Only direct children are taken: their geometries share one coordinate system, while
        // those of deeper widgets are relative to another parent. The inner loop starts at i + 1,
        // so each pair is looked at once and no widget is compared with itself.
        const QList<QWidget*> children = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (int i = 0; i < children.size(); ++i) {
            for (int j = i + 1; j < children.size(); ++j) {
                // Hidden widgets take no space on the screen and may share a place with others.
                if (!children[i]->isVisible() || !children[j]->isVisible())
                    continue;
                EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry()))
                    << children[i]->objectName().toStdString() << " overlaps "
                    << children[j]->objectName().toStdString();
            }
        }
    }
}

// ---- resolutions of the desktop and the file the game names ---------------------------------------

TEST_F(SetupDialogTest, TheResolutionListFollowsTheDesktopAndStoresItsOwnSize)
{
    struct Case {
        DisplaySize desktop;
        QStringList items;
    };
    const QStringList small = {"320x240", "640x480", "800x600", "1024x768"};
    const QStringList wide = small + QStringList{"1280x720", "1280x960", "1366x768", "1600x900"};
    // A size is offered only when it fits the desktop in both directions. 1600x1200 is therefore
    // missing at 1920x1080, where 1200 is more than 1080, but present at 2560x1440. The desktop's
    // own size closes each list, even one such as 1680x1050 that the other desktops do not offer.
    const Case cases[] = {
        {{1024, 768}, small},
        {{1920, 1080}, wide + QStringList{"1920x1080"}},
        {{2560, 1440}, wide + QStringList{"1600x1200", "1920x1080", "2560x1440"}},
        {{3840, 2160}, wide + QStringList{"1600x1200", "1920x1080", "2560x1440", "3840x2160"}},
        {{1680, 1050}, wide + QStringList{"1680x1050"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items.last().toStdString());
        // The desktop's own size, stored by a dialog of another machine, is shown and kept.
        SetupRecord record = DefaultSetupRecord();
        record.screenWidth = c.desktop.width;
        record.screenHeight = c.desktop.height;
        Write(ManualFile(record));
        auto dialog = Open(c.desktop);
        auto* list = Child<QComboBox>(dialog.get(), "ComboBox1");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        EXPECT_EQ(shown, c.items);
        // The record holds the desktop's size and that is the last item, so the list must have
        // chosen the entry that matches the file.
        EXPECT_EQ(list->currentText(), c.items.last());
        PressOk(*dialog);
        Bytes file = Read();
        EXPECT_EQ(FieldAt(file, 0, 4), c.desktop.width);
        EXPECT_EQ(FieldAt(file, 4, 4), c.desktop.height);
    }
}

TEST_F(SetupDialogTest, WritesTheFileItIsGivenAndMakesItsFolder)
{
    // Neither of the two folders in this path exists yet, so OK has to make both levels. The path
    // is absolute and leads below the test's own folder, so it is removed along with it.
    const std::string file = (dir_.path() + QStringLiteral("/config/brezal/setup.dat")).toStdString();
    auto dialog = Open({1920, 1080}, file);
    PressOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
    EXPECT_FALSE(Exists()) << "nothing in the working directory";
}

} // namespace
