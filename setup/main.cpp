// brezal-setup: the settings dialog. Runs in the game's data folder and writes setup.dat there
// when OK is pressed. It ends with status 0 whether or not OK was pressed; the game looks at the
// file, not at the status.

#include "setup/setup_dialog.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brezal setup"));
    // The fixed layout is measured in this style; desktop styles differ in padding.
    QApplication::setStyle(QStringLiteral("Fusion"));
    SetupDialog dialog;
    dialog.exec();
    return 0;
}
