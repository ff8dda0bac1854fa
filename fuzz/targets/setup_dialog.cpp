// setup.dat as the settings dialog reads it: the file reader, then the dialog opened on the file
// (every control is set from the bytes) and its OK path storing the controls again.

#include "fuzz/fuzz_support.h"

#include "setup/setup_dialog.h"
#include "setup/setup_file.h"

#include <QApplication>
#include <QPushButton>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "fuzz_setup_dialog";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;

    fuzz::WriteDataFolderFile(kSetupFileName, fuzz::Bytes(data, size));
    SetupFileContents contents{};
    ReadSetupFile(kSetupFileName, contents);
    {
        SetupDialog dialog;
        dialog.show();
        QApplication::processEvents();
        if (auto* ok = dialog.findChild<QPushButton*>("Button1"))
            ok->click();
    }
    return 0;
}
