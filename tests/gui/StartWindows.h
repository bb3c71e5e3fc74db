#pragma once

#include "gui/LanguageChoice.h"
#include "gui/MainWindow.h"
#include "gui/SettingsWindow.h"
#include "settings/Settings.h"
#include "texts/InterfaceLanguage.h"

#include <memory>

// What the program makes before its main window: the settings (loaded from
// the store) and the interface language.
struct ProgramObjects {
    Settings loadedSettings;
    InterfaceLanguage interfaceLanguage;
};

// A main window with objects of its own, made before it and gone after it.
// Its language is the built-in texts unless the stored one is applied.
class TestMainWindow : private ProgramObjects, public MainWindow {
public:
    enum class Language { BuiltIn, Stored };
    explicit TestMainWindow(Language use = Language::BuiltIn)
        : ProgramObjects(), MainWindow(loadedSettings, interfaceLanguage) {
        if (use == Language::Stored)
            (void)UseStoredLanguage(loadedSettings, interfaceLanguage);
    }
};

// The program's start-up order: the settings and the stored language, then
// the main window, then its settings window (which the program makes only
// when first opened). The settings window belongs to the main window.
inline SettingsWindow* StartWindows(std::unique_ptr<MainWindow>& main) {
    main.reset();
    main = std::make_unique<TestMainWindow>(TestMainWindow::Language::Stored);
    return main->settingsWindow();
}
