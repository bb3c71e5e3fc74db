#pragma once

#include "app/MainWindow.h"
#include "app/SettingsWindow.h"

#include <memory>

// The program's start-up order: the main window first, then the settings
// window, which loads the stored options and applies the language; the main
// window then follows it. Earlier windows are destroyed first, settings
// window before main window.
inline TFrmSettings* StartWindows(std::unique_ptr<MainWindow>& main,
                                  std::unique_ptr<TFrmSettings>& settings) {
    settings.reset();
    main = std::make_unique<MainWindow>();
    settings = std::make_unique<TFrmSettings>();
    main->setSettingsWindow(settings.get());
    return settings.get();
}
