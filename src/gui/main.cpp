#include "gui/Application.h"
#include "cli/BatchMode.h"
#include "gui/LanguageChoice.h"
#include "gui/MainWindow.h"
#include "gui/SingleInstance.h"
#include "gui/WindowSignals.h"
#include "settings/Settings.h"
#include "texts/InterfaceLanguage.h"

int main(int argc, char** argv) {
    // Scripts and usage errors: no window, no display needed.
    if (const std::optional<int> status = RunCommandLine(argc, argv))
        return *status;

    LoudmillApplication app(argc, argv);
    // The main window's close ends the program, also while a conversion is
    // still winding down in its handler.
    app.setQuitOnLastWindowClosed(false);

    // Files opened while Loudmill is already open join its list.
    const QStringList paths = PathArguments(QApplication::arguments());
    SingleInstance instance;
    if (instance.handOff(paths))
        return 0;

    // The options and the language come first: the windows are made in them,
    // and the settings window only when it is first opened.
    Settings settings;
    InterfaceLanguage language;
    // A refusal to store the language is told by the main window, with any
    // later one, once.
    (void)UseStoredLanguage(settings, language);
    MainWindow mainWindow(settings, language);
    // A kill or a closed terminal ends the program through its own close.
    WindowCloseSignals closeSignals(mainWindow);
    // Listened for only now: once the socket is there, a signal closes the
    // program cleanly.
    instance.listen();
    QObject::connect(&instance, &SingleInstance::pathsReceived, &mainWindow,
                     [&mainWindow](const QStringList& handed) {
                         mainWindow.addPaths(handed);
                         mainWindow.showNormal();
                         mainWindow.raise();
                         mainWindow.activateWindow();
                     });

    mainWindow.show();
    mainWindow.addPaths(paths);
    app.exec();
    return 0;
}
