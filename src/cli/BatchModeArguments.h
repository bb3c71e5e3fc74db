#pragma once

// The command line of "loudmill --batch", read before any application object
// exists: a usage error never needs a display, and an option meant for the
// batch mode given without --batch is refused rather than opening a window.

#include "settings/Options.h"

#include <QString>
#include <QStringList>

#include <optional>

struct BatchArguments {
    enum class Action {
        Window,     // no option of ours: the window starts
        Help,       // --help
        Version,    // --version
        Batch,      // --batch: convert
        Analyse,    // --analyse: measure and say, write nothing
        UsageError, // the text says what is wrong
    };
    Action action = Action::Window;
    QString usageError;

    // Batch: how to run and print.
    bool defaults = false; // the built-in options, never the stored ones
    bool quiet = false;    // only failures and the summary
    bool nullSeparated = false;
    bool json = false; // one JSON object per file instead of a tab-separated record
    bool keepTree = false;
    QString language; // as given: a language file's name, a code or an English name; empty: English
    QStringList paths;

    // Batch: the options given, each set only when asked for.
    std::optional<int> formatIndex, volumeIndex, bitrateIndex, rateIndex, clipModeIndex,
        ifOutputExistsIndex, filesAtOnce;
    std::optional<bool> losslessMp3, evenVoices, album;
    bool undoLossless = false;
    std::optional<QString> outputFolder; // absolute, cleaned
    bool sameFolder = false;
    std::optional<QString> nameTemplate;

    // Puts the options given onto `options`. A script never powers the
    // machine off and plays no sound.
    void applyTo(Options& options) const;
};

// `arguments` as the program got them, its own name first.
BatchArguments ReadBatchArguments(const QStringList& arguments);

// The --help text, in the language in use.
QString BatchHelpText();

// The language --lang names, found before the rest is read (the rest's
// errors and the help speak it); empty without --lang.
QString LanguageArgument(const QStringList& arguments);
