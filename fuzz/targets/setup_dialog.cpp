// setup.dat as the settings dialog reads it: the file reader, then the dialog showing the file
// (every control is set from the bytes) and its OK path storing the controls again. One dialog
// serves the whole run, reopened on each input as a new one would open (building the widgets
// is most of a dialog's cost and has nothing to do with the file).

#include "fuzz/fuzz_support.h"

#include "setup/setup_dialog.h"
#include "setup/setup_file.h"

#include <QApplication>
#include <QPushButton>
#include <cstdlib>

namespace {

SetupDialog& Dialog()
{
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "fuzz_setup_dialog";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
    static SetupDialog* dialog = [] {
        auto* made = new SetupDialog(); // never destroyed: the process ends with it
        made->show();
        QApplication::processEvents();
        return made;
    }();
    return *dialog;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    fuzz::WriteDataFolderFile(kSetupFileName, fuzz::Bytes(data, size));
    SetupFileContents contents{};
    ReadSetupFile(kSetupFileName, contents);
    SetupDialog& dialog = Dialog();
    dialog.Reopen();
    if (auto* ok = dialog.findChild<QPushButton*>("Button1"))
        ok->click();
    return 0;
}
