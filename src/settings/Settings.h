#pragma once

// The current options, loaded once from the user's store. Each change is
// stored at once (atomically, by the store) and announced by changed(), so a
// window shows it and the next run starts with it. A refused write is
// returned to the caller and announced by writeRefused(), also when the
// store cannot be opened at all; the window tells the user once.
//
// The program's one way into the store: the main window's kept place is
// read and written here too.

#include "settings/Options.h"
#include "settings/WindowPlace.h"

#include <QObject>
#include <QString>
#include <optional>

// Every option from one read of the store: each stored value where it exists
// and has the right type, else its default; an index outside its list is its
// default too. A stored output folder that is gone (or none) gives way to the
// music folder, then the home folder, without changing what is stored.
Options LoadStoredOptions();

// What a write left to say: nothing when the value was stored, else the
// error's text.
using StoreError = std::optional<QString>;

class Settings : public QObject {
    Q_OBJECT
public:
    // Loads the stored options and the window's place, in one read.
    explicit Settings(QObject* parent = nullptr);

    const Options& current() const { return m_current; }
    // Whether the store held a language choice when loaded: without one, the
    // first start follows the desktop's language.
    bool languageWasStored() const { return m_languageWasStored; }

    // Takes the value and stores it. The value is kept also when the store
    // refuses it, so the choice holds for this session.
    [[nodiscard]] StoreError setFlag(const OptionEntry& entry, bool value);
    [[nodiscard]] StoreError setIndex(const OptionEntry& entry, int value);
    [[nodiscard]] StoreError setText(const OptionEntry& entry, const QString& value);

    // Takes the text for this session only and stores nothing: an output
    // folder typed by hand is used until the program ends, while the stored
    // one changes only through the folder picker.
    void setTextForSession(const OptionEntry& entry, const QString& value);

    // The main window's place as loaded, or as last set.
    const WindowPlace& windowPlace() const { return m_windowPlace; }
    // Takes the place and stores it; announces nothing, as no option changed.
    [[nodiscard]] StoreError setWindowPlace(const WindowPlace& place);

    // The first write the store refused in this session, with its error;
    // nothing while every write was stored. Kept for a window made after it.
    const StoreError& firstRefusal() const { return m_firstRefusal; }

signals:
    // A value changed (stored or not).
    void changed();
    // The store refused a write; `error` says why, in English.
    void writeRefused(const QString& error);

private:
    StoreError noted(StoreError error);

    Options m_current;
    WindowPlace m_windowPlace;
    bool m_languageWasStored = false;
    StoreError m_firstRefusal;
};
