#pragma once

#include "gui/MainWindow.h"
#include "gui/SettingsWindow.h"
#include "settings/Settings.h"

#include <memory>

// The program's start-up order: the main window first, then the settings
// (loaded from the store) and their window, which applies the language; the
// main window then follows it. The settings belong to the main window, so
// they outlive the settings window, which is destroyed first.
inline SettingsWindow* StartWindows(std::unique_ptr<MainWindow>& main,
                                    std::unique_ptr<SettingsWindow>& settings) {
    settings.reset();
    main = std::make_unique<MainWindow>();
    settings = std::make_unique<SettingsWindow>(*new Settings(main.get()));
    main->setSettingsWindow(settings.get());
    return settings.get();
}
