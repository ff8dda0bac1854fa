#pragma once
// The settings dialog. It starts narrow (logo, detail presets, OK) and widens to show the manual
// and expert settings when "Ruční nastavení >>" is chosen. It reads and writes the setup.dat it
// is given (by default the one in the current directory, the portable data folder). Controls
// carry the object names the tests find them by ("RadioButton2", "cbUseDynamicVB", ...).

#include "common/display_modes.h"
#include "setup/detail_presets.h"
#include "setup/setup_file.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class LogoWidget;

inline constexpr char kSetupFileName[] = "setup.dat";

class SetupDialog : public QDialog {
    Q_OBJECT
public:
    // `desktop`: the screen the resolution list is made for; unset, the primary screen's size in
    // pixels.
    explicit SetupDialog(std::string setupFile = kSetupFileName, std::optional<DisplaySize> desktop = std::nullopt,
                         QWidget* parent = nullptr);

    // Collapsed 162 x 321, expanded 465 x 537 (client area).
    bool expanded() const { return width() > kExpandedAbove; }

    // Reads the file again and shows it as a dialog opened on it does (collapsed, no detail
    // chosen but the file's), so that one dialog can show many files.
    void Reopen();

private:
    static constexpr int kExpandedAbove = 200;

    void BuildPresetColumn();
    void BuildManualSettings();
    void BuildExpertSettings();
    void ConnectHandlers();
    void Collapse();

    void FormCreate();
    void Refresh();
    void StoreControls();
    void Button1Click();

    void PresetClick(QRadioButton* button, DetailPreset preset);
    void RadioButton5Click();
    void DetailChanged();
    void TrackBar1Change();
    void TrackBar2Change();
    void cbUseDynamicVBClick();
    void cbUseDynamicIBClick();
    void UpdateDetailLabels();
    void ShowWriteError();

    std::string setupFile_;
    std::vector<DisplaySize> resolutions_;
    SetupFileContents contents_{};

    LogoWidget* Image1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QRadioButton* RadioButton5 = nullptr;
    QPushButton* Button1 = nullptr;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLabel* Label2 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* Label7 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;

    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* cbHardVertex = nullptr;
    QCheckBox* cbPVSCulling = nullptr;
    QCheckBox* cbFrustrumCulling = nullptr;
    QCheckBox* cbBackFaceCulling = nullptr;
    QCheckBox* cbSkyBox = nullptr;
    QCheckBox* cbFlares = nullptr;
    QCheckBox* cbHideBodies = nullptr;
    QCheckBox* cbWindowed = nullptr;
    QCheckBox* cbLighting = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* cbLogging = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* cbClearScreen = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* cbEffects = nullptr;
    QCheckBox* cbMipMapping = nullptr;
    QCheckBox* cbUseDynamicVB = nullptr;
    QCheckBox* cbUseDynamicIB = nullptr;
    QCheckBox* cbFastLock = nullptr;
};
