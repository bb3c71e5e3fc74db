#pragma once

#include "app/Unit1.h"
#include "options/uFrmSettings.h"

#include <memory>

// The program's start-up order: the main window first, then the settings
// window, which loads the stored options and applies the language to both.
// Earlier windows are destroyed first, settings window before main window.
inline TFrmSettings* StartWindows(std::unique_ptr<TForm1>& main,
                                  std::unique_ptr<TFrmSettings>& settings) {
    settings.reset();
    main = std::make_unique<TForm1>();
    Form1 = main.get();
    settings = std::make_unique<TFrmSettings>();
    return settings.get();
}
