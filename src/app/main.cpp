#include "app/Application.h"
#include "app/Unit1.h"
#include "app/uFrmScanFolder.h"
#include "options/uFrmSettings.h"

int main(int argc, char** argv) {
    LoudmillApplication app(argc, argv);
    // The main window's close ends the program, also while a conversion is
    // still winding down in its handler.
    app.setQuitOnLastWindowClosed(false);

    TForm1 mainWindow;
    Form1 = &mainWindow;
    // Loads the options and applies the language to both windows.
    TFrmSettings settings(&mainWindow);
    mainWindow.setOptions(&settings);
    TFrmScanFolder scanFolder(&mainWindow);
    FrmScanFolder = &scanFolder;

    mainWindow.show();
    app.exec();
    return 0;
}
