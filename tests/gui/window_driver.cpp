// The window program as main() makes it (its socket, its windows, the
// signals that close it) with a run under way: the files after the output
// folder are listed and Start is clicked as soon as they are. For the tests
// that signal a window in the middle of a conversion. It runs in the test's
// environment (HOME, XDG folders, offscreen platform), inherited.
//
//   window_driver OUTPUT_FOLDER FILE...

#include "gui/Application.h"
#include "gui/MainWindow.h"
#include "gui/SettingsWindow.h"
#include "gui/SingleInstance.h"
#include "gui/WindowSignals.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

int main(int argc, char** argv) {
    LoudmillApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3)
        return 2;
    SingleInstance instance;
    MainWindow mainWindow;
    Settings settings;
    SettingsWindow settingsWindow(settings, &mainWindow);
    mainWindow.setSettingsWindow(&settingsWindow);
    WindowCloseSignals closeSignals(mainWindow);
    if (!instance.listen())
        return 3;
    settingsWindow.outputFolderEdit->setText(arguments[1]);
    settingsWindow.soundBox->setChecked(false);
    mainWindow.show();
    const QStringList files = arguments.mid(2);
    mainWindow.addPaths(files);
    QTimer listed;
    QObject::connect(&listed, &QTimer::timeout, &mainWindow, [&] {
        if (mainWindow.model()->rowCount() < files.size())
            return;
        listed.stop();
        mainWindow.btnConvert->click();
    });
    listed.start(20);
    app.exec();
    return 0;
}
