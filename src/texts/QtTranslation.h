#pragma once

#include <QString>

// Qt's own texts (the file dialog, the standard buttons of a message box)
// in the interface language: qtbase_<lang>.qm from the program folder's
// translations/, which the build copies from the system's Qt translations,
// and before it the few words those files lack, from the language file
// (the file dialog's "Folder", Msg::FolderType).
// Choosing another language replaces the one loaded before; English, or a
// language without such a file, leaves Qt's built-in English. Returns whether
// a translation is installed now.
bool LoadQtTranslation(const QString& languageName);

// The folder the program takes those files from.
QString QtTranslationFolder();
