// The window program as main() makes it (its socket, its windows, the
// signals that close it) with a run under way: the files after the output
// folder are listed and Start is clicked as soon as they are. For the tests
// that signal a window in the middle of a conversion. It runs in the test's
// environment (HOME, XDG folders, offscreen platform), inherited.
//
//   window_driver OUTPUT_FOLDER FILE...

#include "gui/Application.h"
#include "gui/LanguageChoice.h"
#include "gui/MainWindow.h"
#include "gui/SingleInstance.h"
#include "gui/WindowSignals.h"
#include "settings/Settings.h"
#include "texts/InterfaceLanguage.h"

#include <QPushButton>
#include <QTimer>

int main(int argc, char** argv) {
    LoudmillApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    SingleInstance instance;
    Settings settings;
    InterfaceLanguage language;
    if (UseStoredLanguage(settings, language))
        return 4;
    if (settings.setText(OptionEntries::OutputFolder, arguments[1]) ||
        settings.setFlag(OptionEntries::PlaySoundWhenDone, false))
        return 4;
    MainWindow mainWindow(settings, language);
    WindowCloseSignals closeSignals(mainWindow);
    if (!instance.listen())
        return 3;
    mainWindow.show();
    const QStringList files = arguments.mid(2);
    mainWindow.addPaths(files);
    QTimer listed;
    QObject::connect(&listed, &QTimer::timeout, &mainWindow, [&] {
        if (mainWindow.model()->rowCount() < files.size())
            return;
        listed.stop();
        mainWindow.startButton->click();
    });
    listed.start(20);
    app.exec();
    return 0;
}
