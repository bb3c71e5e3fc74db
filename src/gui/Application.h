#pragma once

#include <QApplication>

// The application object. An error that escapes an event handler is shown in
// an error box (its text, the application title, OK) and the program goes on
// with the next event.
class LoudmillApplication : public QApplication {
public:
    LoudmillApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an escaped error as the application does. Tests replace the box.
    static void ShowError(const QString& text);
    using ErrorSink = void (*)(const QString& text);
    static void SetErrorSink(ErrorSink sink); // nullptr restores the box
};
