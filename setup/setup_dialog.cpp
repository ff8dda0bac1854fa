/*
 * Shows a settings file in a dialog of fixed layout and writes it back on OK. FormCreate reads the
 * file into contents_, Refresh copies that record into the controls, and StoreControls copies the
 * controls back right before writing, so manual edits live only in the controls until then.
 * Picking a preset changes the record and refreshes, while touching a detail in the expanded
 * dialog moves the choice to the manual button. The stored preset is applied through the buttons'
 * own signals, so the handlers have to be connected before the file is read.
 */
#include "setup/setup_dialog.h"

#include "setup/control_mapping.h"
#include "setup/logo_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both sizes follow from the coordinates in the Build functions. The expert box starts at 8, 328
// and measures 449 by 201, which with a margin of 8 gives 465 by 537; the narrow width of 162 ends
// before the manual box at 168. Moving a box means adjusting these as well.
constexpr QSize kCollapsedSize(162, 321);
constexpr QSize kExpandedSize(465, 537);
constexpr int kLogoHeight = 54;
constexpr int kCollapsedLogoWidth = 144;
constexpr int kExpandedLogoWidth = 449;

// Every control is placed at fixed coordinates inside its parent, like the form it mirrors.
template <typename W>
W* Make(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    // The parent owns the widget and deletes it, so the pointers kept in the members are never
    // deleted here. The object name is copied into a QString, which lets callers pass a temporary
    // buffer.
    W* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int x, int y, int w)
{
    QCheckBox* box = Make<QCheckBox>(parent, name, x, y, w, 20);
    box->setText(caption);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int x, int y, int w)
{
    QLabel* label = Make<QLabel>(parent, name, x, y, w, 16);
    label->setText(caption);
    return label;
}

QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items, int x, int y, int w)
{
    QComboBox* list = Make<QComboBox>(parent, name, x, y, w, 22);
    list->addItems(items);
    return list;
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, int maximum, int x, int y, int w)
{
    QSlider* bar = Make<QSlider>(parent, name, x, y, w, 26);
    bar->setOrientation(Qt::Horizontal);
    // Positions count from 1, and UpdateDetailLabels subtracts 1 to find the caption.
    bar->setRange(1, maximum);
    bar->setPageStep(1);
    bar->setSingleStep(1);
    bar->setTickInterval(1);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setValue(maximum);
    return bar;
}

void SetChecked(QCheckBox* box, uint8_t field) { box->setChecked(field != 0); }

// Writes exactly 0 or 1, so a stored 2, which SetChecked shows as checked, becomes 1 on OK.
uint8_t Flag(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

// Without an index the list keeps its current item. A stored value the list cannot show is thereby
// replaced on OK by whatever item was left showing.
void SetIndex(QComboBox* list, std::optional<int> index)
{
    if (index)
        list->setCurrentIndex(*index);
}

void SetPosition(QSlider* bar, std::optional<int> position)
{
    if (position)
        bar->setValue(*position);
}

QStringList OffLowHigh() { return {QStringLiteral("Off"), QStringLiteral("Low"), QStringLiteral("High")}; }

// The primary screen's size in device pixels (what a full-screen frame covers).
DisplaySize PrimaryScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return kFallbackDesktop;
    // QScreen reports its size in device-independent pixels; 1280 x 720 at a ratio of 1.5 is a
    // frame of 1920 x 1080.
    const QSize size = screen->size() * screen->devicePixelRatio();
    return {size.width(), size.height()};
}

QStringList ResolutionItems(const std::vector<DisplaySize>& sizes)
{
    // One item for each size and in the same order, because the index of the list is used directly
    // as an index into resolutions_.
    QStringList items;
    for (const DisplaySize& size : sizes)
        items << QStringLiteral("%1x%2").arg(size.width).arg(size.height);
    return items;
}

} // namespace

// A desktop size passed in takes precedence over the real screen. PrimaryScreenSize is still
// called in that case, since value_or evaluates its argument first.
SetupDialog::SetupDialog(std::string setupFile, std::optional<DisplaySize> desktop, QWidget* parent)
    : QDialog(parent), setupFile_(std::move(setupFile)),
      resolutions_(DisplaySizesForDesktop(desktop.value_or(PrimaryScreenSize())))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Brezal Setup"));
    // The layout is measured for DejaVu Sans at 11 px (the build's own font package).
    QFont font = this->font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    setFont(font);

    // The builders set starting states that must not count as the user's touches, so they run
    // before any handler is connected. Collapse needs the logo and both group boxes to exist
    // already.
    BuildPresetColumn();
    BuildManualSettings();
    BuildExpertSettings();
    Collapse();
    ConnectHandlers();
    FormCreate();
}

void SetupDialog::BuildPresetColumn()
{
    Image1 = Make<LogoWidget>(this, "Image1", 8, 11, kCollapsedLogoWidth, kLogoHeight);

    RadioGroup1 = Make<QGroupBox>(this, "RadioGroup1", 8, 72, 145, 206);
    RadioGroup1->setTitle(QStringLiteral("Detaily"));
    // Holds the addresses of the member pointers, so that the loop can fill the members
    // themselves.
    const std::pair<QRadioButton**, const char*> buttons[] = {
        {&RadioButton1, "Luxusní"},
        {&RadioButton2, "Vysoké"},
        {&RadioButton3, "Střední"},
        {&RadioButton4, "Nízké"},
        {&RadioButton5, "Ruční nastavení >>"},
    };
    int y = 24;
    int n = 1;
    for (auto [button, caption] : buttons) {
        std::string name = "RadioButton" + std::to_string(n++);
        *button = Make<QRadioButton>(RadioGroup1, name.c_str(), 6, y, 136, 20);
        (*button)->setText(QString::fromUtf8(caption));
        // The five rows start at 24, 60, 96, 132 and 168; the last ends at 188, inside the group's
        // height of 206.
        y += 36;
    }
    // No handler is connected yet, so this selects the manual choice without expanding the dialog.
    // FormCreate later tests for this state.
    RadioButton5->setChecked(true);

    Button1 = Make<QPushButton>(this, "Button1", 8, 286, 145, 27);
    Button1->setText(QStringLiteral("OK"));
    Button1->setDefault(true);
}

void SetupDialog::BuildManualSettings()
{
    GroupBox1 = Make<QGroupBox>(this, "GroupBox1", 168, 72, 289, 241);
    GroupBox1->setTitle(QStringLiteral("Ruční nastavení detailů "));
    QWidget* g = GroupBox1;

    // Two columns: resolution and texture detail on the left, antialiasing and model detail on
    // the right; the switches below, one to a line.
    Label1 = MakeLabel(g, "Label1", QStringLiteral("Rozlišení obrazovky:"), 10, 20, 130);
    ComboBox1 = MakeList(g, "ComboBox1", ResolutionItems(resolutions_), 10, 37, 130);
    const SetupRecord defaults = DefaultSetupRecord();
    // The list depends on the desktop and may lack the default width; the last item is selected
    // then. This selection remains if Refresh later meets a stored width that is not in the list
    // either.
    ComboBox1->setCurrentIndex(
        ResolutionIndexFor(resolutions_, defaults.screenWidth, defaults.screenHeight).value_or(ComboBox1->count() - 1));
    Label3 = MakeLabel(g, "Label3", QStringLiteral("Antialiasing scény:"), 150, 20, 130);
    ComboBox2 =
        MakeList(g, "ComboBox2", {QStringLiteral("Vypnutý"), QStringLiteral("2 Samples"), QStringLiteral("4 Samples")},
                 150, 37, 130);
    ComboBox2->setCurrentIndex(0);

    Label2 = MakeLabel(g, "Label2", QStringLiteral("Detaily textur: vysoké"), 10, 70, 130);
    TrackBar1 = MakeTrackBar(g, "TrackBar1", 4, 10, 86, 130);
    Label7 = MakeLabel(g, "Label7", QStringLiteral("Detaily modelů: vysoké"), 150, 70, 130);
    TrackBar2 = MakeTrackBar(g, "TrackBar2", 2, 150, 86, 130);

    CheckBox5 = MakeCheck(g, "CheckBox5", QStringLiteral("True-Color"), 10, 122, 270);
    CheckBox5->setChecked(true);
    CheckBox4 = MakeCheck(g, "CheckBox4", QStringLiteral("Zapnout V-Sync monitoru"), 10, 144, 270);
    CheckBox2 = MakeCheck(g, "CheckBox2", QStringLiteral("Zvukové efekty"), 10, 166, 270);
    CheckBox2->setChecked(true);
    CheckBox1 = MakeCheck(g, "CheckBox1", QStringLiteral("Hudba na pozadí"), 10, 188, 270);
    CheckBox1->setChecked(true);
    CheckBox3 = MakeCheck(g, "CheckBox3", QStringLiteral("Safe Mode (v případě problémů)"), 10, 210, 270);
}

void SetupDialog::BuildExpertSettings()
{
    GroupBox2 = Make<QGroupBox>(this, "GroupBox2", 8, 328, 449, 201);
    GroupBox2->setTitle(QStringLiteral("Nastavení pro experty "));
    QWidget* g = GroupBox2;

    // Device switches on the left, texture and buffer switches in the column at 248.
    cbHardVertex = MakeCheck(g, "cbHardVertex", QStringLiteral("Hardware Vertexprocessing"), 10, 20, 230);
    cbWindowed = MakeCheck(g, "cbWindowed", QStringLiteral("Windowed"), 10, 42, 230);
    cbLighting = MakeCheck(g, "cbLighting", QStringLiteral("Lighting"), 10, 64, 230);
    cbHideBodies = MakeCheck(g, "cbHideBodies", QStringLiteral("Hide dead bodies"), 10, 86, 230);
    cbMipMapping = MakeCheck(g, "cbMipMapping", QStringLiteral("Mip Mapping"), 248, 20, 190);
    cbUseDynamicVB = MakeCheck(g, "cbUseDynamicVB", QStringLiteral("Dynamic Vertex Buffer"), 248, 42, 190);
    cbUseDynamicIB = MakeCheck(g, "cbUseDynamicIB", QStringLiteral("Dynamic Index Buffer"), 248, 64, 190);
    cbUseDynamicIB->setChecked(true);
    cbFastLock = MakeCheck(g, "cbFastLock", QStringLiteral("Fast Lock"), 248, 86, 190);
    // Culling in one row on the left, sky and coronas beside it.
    cbPVSCulling = MakeCheck(g, "cbPVSCulling", QStringLiteral("PVS"), 10, 114, 60);
    cbFrustrumCulling = MakeCheck(g, "cbFrustrumCulling", QStringLiteral("Frustrum"), 72, 114, 84);
    cbBackFaceCulling = MakeCheck(g, "cbBackFaceCulling", QStringLiteral("Backface"), 158, 114, 86);
    cbSkyBox = MakeCheck(g, "cbSkyBox", QStringLiteral("Skybox"), 248, 114, 80);
    cbFlares = MakeCheck(g, "cbFlares", QStringLiteral("Flares"), 330, 114, 80);

    Label4 = MakeLabel(g, "Label4", QStringLiteral("Logging:"), 10, 146, 110);
    cbLogging = MakeList(g, "cbLogging", OffLowHigh(), 10, 163, 90);
    // The starting item stays visible when the file holds a level above 2, because Refresh then
    // leaves the list alone. The same goes for the two lists below.
    cbLogging->setCurrentIndex(1);
    Label5 = MakeLabel(g, "Label5", QStringLiteral("Clear Screen:"), 129, 146, 110);
    cbClearScreen = MakeList(g, "cbClearScreen", OffLowHigh(), 129, 163, 90);
    cbClearScreen->setCurrentIndex(1);
    Label6 = MakeLabel(g, "Label6", QStringLiteral("Particle effects:"), 248, 146, 120);
    cbEffects = MakeList(g, "cbEffects", OffLowHigh(), 248, 163, 90);
    cbEffects->setCurrentIndex(2);
}

void SetupDialog::ConnectHandlers()
{
    connect(Button1, &QPushButton::clicked, this, &SetupDialog::Button1Click);

    const std::pair<QRadioButton*, DetailPreset> presets[] = {
        {RadioButton1, DetailPreset::Luxury},
        {RadioButton2, DetailPreset::High},
        {RadioButton3, DetailPreset::Medium},
        {RadioButton4, DetailPreset::Low},
    };
    for (auto [button, preset] : presets) {
        // The toggled signal also fires when setChecked changes a button from code, and FormCreate
        // depends on that to apply the stored preset. It fires for the button being switched off
        // too, hence the test. Button and preset are captured by copy, as the loop variables are
        // gone by the time the handler runs.
        connect(button, &QRadioButton::toggled, this, [this, button = button, preset = preset](bool checked) {
            if (checked)
                PresetClick(button, preset);
        });
    }
    connect(RadioButton5, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            RadioButton5Click();
    });

    // The two dynamic buffer boxes are not in this list: they have handlers of their own, which
    // call DetailChanged and then keep one of the two switched on.
    for (QCheckBox* box :
         {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, cbHardVertex, cbPVSCulling, cbFrustrumCulling,
          cbBackFaceCulling, cbSkyBox, cbFlares, cbHideBodies, cbWindowed, cbLighting, cbMipMapping, cbFastLock})
        connect(box, &QCheckBox::toggled, this, &SetupDialog::DetailChanged);
    connect(cbUseDynamicVB, &QCheckBox::toggled, this, &SetupDialog::cbUseDynamicVBClick);
    connect(cbUseDynamicIB, &QCheckBox::toggled, this, &SetupDialog::cbUseDynamicIBClick);
    for (QComboBox* list : {ComboBox1, ComboBox2, cbLogging, cbClearScreen, cbEffects})
        connect(list, &QComboBox::currentIndexChanged, this, &SetupDialog::DetailChanged);
    // The track bars get separate handlers because their captions have to follow the position.
    connect(TrackBar1, &QSlider::valueChanged, this, &SetupDialog::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &SetupDialog::TrackBar2Change);
}

void SetupDialog::Reopen()
{
    // Back to the choice a new dialog starts from (the manual one, not yet acted on) before the
    // file is read: the presets unchecked one by one (an exclusive group never unchecks its last
    // button), so that checking the file's preset applies it again as on opening.
    for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        button->setAutoExclusive(false);
        // This emits toggled with false, which the handlers ignore, so the record is not touched.
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    {
        // Unblocked, the change would run RadioButton5Click and expand the dialog just before
        // Collapse narrows it again.
        const QSignalBlocker quiet(RadioButton5);
        RadioButton5->setChecked(true);
    }
    // FormCreate can widen the dialog but never narrows it, so the narrow state has to be in place
    // first.
    Collapse();
    FormCreate();
}

void SetupDialog::FormCreate()
{
    // Starting from the defaults and an empty choice keeps values of an earlier reading from
    // lingering when the dialog is reopened.
    contents_.record = DefaultSetupRecord();
    contents_.presetChoice = {};
    if (ReadSetupFile(setupFile_, contents_)) {
        // Checking a preset button applies that preset again over the stored values.
        QRadioButton* buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
        // Each flag that is set checks its button and so runs PresetClick. Should a file have
        // several set, they are applied in order and the last one stays: with flags 0, 1, 0, 1 the
        // Low preset ends up selected.
        for (int i = 0; i < kPresetCount; ++i) {
            if (contents_.presetChoice[static_cast<std::size_t>(i)] != 0)
                buttons[i]->setChecked(true);
        }
    } else {
        // Without a readable file the dialog starts on the High preset, applied over the defaults
        // by the button's handler.
        RadioButton2->setChecked(true);
    }
    // Still checked means no preset was chosen. The button did not change state, so no signal was
    // sent and the expansion has to be called directly.
    if (RadioButton5->isChecked())
        RadioButton5Click();
    // For the manual choice this is the step that brings the stored values into the controls;
    // after a preset it repeats what PresetClick has already done.
    Refresh();
}

// Record -> controls. Programmatic changes are not the user's touches, so the handlers stay
// silent; the two detail captions follow their track bars all the same.
void SetupDialog::Refresh()
{
    const SetupRecord& r = contents_.record;
    const QList<QWidget*> controls = GroupBox1->findChildren<QWidget*>() + GroupBox2->findChildren<QWidget*>();
    // A blocker lifts its block when it is destroyed, so the vector has to live until the end of
    // the function. While it does, whatever the handlers normally take care of, such as keeping
    // one dynamic buffer on, must be done by hand below.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(static_cast<std::size_t>(controls.size()));
    for (QWidget* control : controls)
        blockers.emplace_back(control);

    SetChecked(cbHardVertex, r.hardwareVertexProcessing);
    SetChecked(cbPVSCulling, r.pvsCulling);
    SetChecked(cbFrustrumCulling, r.frustumCulling);
    SetChecked(cbBackFaceCulling, r.backfaceCulling);
    SetChecked(cbSkyBox, r.skybox);
    SetChecked(cbFlares, r.flares);
    SetChecked(cbHideBodies, r.hideDeadBodies);
    SetChecked(cbWindowed, r.windowed);
    SetChecked(cbLighting, r.lighting);
    SetChecked(cbMipMapping, r.mipMapping);
    SetChecked(cbUseDynamicVB, r.dynamicVertexBuffer);
    SetChecked(cbUseDynamicIB, r.dynamicIndexBuffer);
    // The game needs one of the two dynamic buffers; a file with neither gets the index buffer.
    if (!cbUseDynamicVB->isChecked() && !cbUseDynamicIB->isChecked())
        cbUseDynamicIB->setChecked(true);
    SetChecked(cbFastLock, r.fastLock);
    SetChecked(CheckBox4, r.vsync);
    SetChecked(CheckBox3, r.safeMode);

    SetIndex(cbLogging, LevelIndexForValue(r.logging));
    SetIndex(cbClearScreen, LevelIndexForValue(r.clearScreen));
    SetIndex(cbEffects, LevelIndexForValue(r.effectsLevel));
    SetPosition(TrackBar1, TexturePositionForDetail(r.textureDetail));
    SetPosition(TrackBar2, ModelPositionForDetail(r.modelDetail));
    SetIndex(ComboBox1, ResolutionIndexFor(resolutions_, r.screenWidth, r.screenHeight));
    SetIndex(ComboBox2, AntialiasingIndexForFsaa(r.fsaa));
    // Only 32 counts as true colour; any other depth shows as unchecked and is stored as 16 on OK.
    CheckBox5->setChecked(r.colorDepth == 32);
    // Only the disabled value switches the box off. A stored volume of 30 shows as checked and
    // becomes the fixed value of 80 on OK; the sound box below works the same way with 100.
    CheckBox1->setChecked(r.musicVolume != kVolumeDisabled);
    CheckBox2->setChecked(r.soundVolume != kVolumeDisabled);
    UpdateDetailLabels();
}

// Controls -> record. Fields without a control keep their values.
void SetupDialog::StoreControls()
{
    SetupRecord& r = contents_.record;
    // With nothing selected in the list the last size is stored, or the fallback size if the list
    // is empty.
    DisplaySize resolution = ResolutionForIndex(resolutions_, ComboBox1->currentIndex());
    r.screenWidth = resolution.width;
    r.screenHeight = resolution.height;
    r.fsaa = FsaaForAntialiasingIndex(ComboBox2->currentIndex());
    // Inverse of the mapping in Refresh: position 4 stores 0 and position 1 stores 3. The slider's
    // range of 1 to 4 keeps the result within what TexturePositionForDetail accepts.
    r.textureDetail = TextureDetailForPosition(TrackBar1->value());
    r.modelDetail = ModelDetailForPosition(TrackBar2->value());
    r.colorDepth = CheckBox5->isChecked() ? 32 : 16;
    r.musicVolume = CheckBox1->isChecked() ? kMusicOnVolume : kVolumeDisabled;
    r.soundVolume = CheckBox2->isChecked() ? kSoundOnVolume : kVolumeDisabled;
    r.vsync = Flag(CheckBox4);
    r.safeMode = Flag(CheckBox3);

    r.hardwareVertexProcessing = Flag(cbHardVertex);
    r.pvsCulling = Flag(cbPVSCulling);
    r.frustumCulling = Flag(cbFrustrumCulling);
    r.backfaceCulling = Flag(cbBackFaceCulling);
    r.skybox = Flag(cbSkyBox);
    r.flares = Flag(cbFlares);
    r.hideDeadBodies = Flag(cbHideBodies);
    r.windowed = Flag(cbWindowed);
    r.lighting = Flag(cbLighting);
    r.mipMapping = Flag(cbMipMapping);
    r.dynamicVertexBuffer = Flag(cbUseDynamicVB);
    r.dynamicIndexBuffer = Flag(cbUseDynamicIB);
    r.fastLock = Flag(cbFastLock);
    // The item index is the stored level, 0 to 2, matching LevelIndexForValue on the way in.
    r.logging = static_cast<uint8_t>(cbLogging->currentIndex());
    r.clearScreen = static_cast<uint8_t>(cbClearScreen->currentIndex());
    r.effectsLevel = static_cast<uint8_t>(cbEffects->currentIndex());
}

void SetupDialog::Button1Click()
{
    StoreControls();
    // The buttons exclude each other, so at most one entry is 1. The manual choice is stored as
    // four zeros, which leaves RadioButton5 checked at the next opening.
    contents_.presetChoice = {
        static_cast<uint8_t>(RadioButton1->isChecked()),
        static_cast<uint8_t>(RadioButton2->isChecked()),
        static_cast<uint8_t>(RadioButton3->isChecked()),
        static_cast<uint8_t>(RadioButton4->isChecked()),
    };
    if (!WriteSetupFile(setupFile_, contents_)) {
        ShowWriteError();
        return;
    }
    accept();
}

// The dialog stays open so the player can fix the folder and press OK again; nothing was written.
void SetupDialog::ShowWriteError()
{
    auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(),
                                QStringLiteral("Nastavení nelze uložit do souboru setup.dat.\n"
                                               "Zkontrolujte, zda lze do složky hry zapisovat."),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("writeErrorBox"));
    // open() returns at once while the box is still showing, so the box lives on the heap and
    // deletes itself when closed. As a local object it would vanish at the end of this function.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void SetupDialog::PresetClick(QRadioButton* button, DetailPreset preset)
{
    // The preset goes into the record, not into the controls. Edits made by hand exist only in the
    // controls at this point, and the Refresh that follows overwrites them.
    ApplyDetailPreset(contents_.record, preset);
    Refresh();
    // When the call comes from the button's own signal it is already checked, so this emits
    // nothing and does not start the handler again.
    button->setChecked(true);
}

// Widens the dialog without changing any setting, so the manual controls begin with the values
// they already hold, for example those of the last preset. Picking a preset afterwards leaves the
// dialog wide, since PresetClick does not collapse it.
void SetupDialog::RadioButton5Click()
{
    setFixedSize(kExpandedSize);
    Image1->resize(kExpandedLogoWidth, kLogoHeight);
    GroupBox1->show();
    GroupBox2->show();
}

// The manual panels lie outside the narrow dialog; they are hidden as well, so the keyboard cannot
// reach controls the player does not see.
void SetupDialog::Collapse()
{
    setFixedSize(kCollapsedSize);
    Image1->resize(kCollapsedLogoWidth, kLogoHeight);
    GroupBox1->hide();
    GroupBox2->hide();
}

// Touching a detail in the expanded dialog makes the choice manual.
void SetupDialog::DetailChanged()
{
    // If a preset was selected, this unchecks it and runs RadioButton5Click, which only sets the
    // wide layout again. The touched value stays in its control until StoreControls reads it.
    if (expanded())
        RadioButton5->setChecked(true);
}

void SetupDialog::TrackBar1Change()
{
    DetailChanged();
    UpdateDetailLabels();
}

void SetupDialog::TrackBar2Change()
{
    DetailChanged();
    UpdateDetailLabels();
}

void SetupDialog::UpdateDetailLabels()
{
    // Ordered from the lowest position up, with one caption for each position of the track bar:
    // position 4 picks entry 3, "vysoké". A wider range in MakeTrackBar would need more captions
    // here.
    static const char* const kTextureCaptions[] = {"žádné", "nízké", "střední", "vysoké"};
    static const char* const kModelCaptions[] = {"nízké", "vysoké"};
    Label2->setText(QStringLiteral("Detaily textur: ") + QString::fromUtf8(kTextureCaptions[TrackBar1->value() - 1]));
    Label7->setText(QStringLiteral("Detaily modelů: ") + QString::fromUtf8(kModelCaptions[TrackBar2->value() - 1]));
}

// At least one of the two dynamic buffers stays on.
void SetupDialog::cbUseDynamicVBClick()
{
    DetailChanged();
    // Checking the other box fires its handler in turn, but that one finds its box checked and
    // does nothing more, so the two cannot call each other endlessly.
    if (!cbUseDynamicVB->isChecked())
        cbUseDynamicIB->setChecked(true);
}

void SetupDialog::cbUseDynamicIBClick()
{
    DetailChanged();
    // The mirror case: switching the index buffer off while the vertex buffer is off switches the
    // vertex buffer on.
    if (!cbUseDynamicIB->isChecked())
        cbUseDynamicVB->setChecked(true);
}
