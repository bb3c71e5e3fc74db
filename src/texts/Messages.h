#pragma once

#include <QString>

// The run-time messages: a key in the language file and the built-in text.
// Each is looked up at the moment it is shown, never earlier.
struct Message {
    const char* key;
    const char* defaultText;
};

namespace Msg {
inline constexpr Message sError1{"sError1", "There are no files to convert!"};
inline constexpr Message sError2{"sError2", "The destination folder does not exist!"};
inline constexpr Message sError3{"sError3", "Error: cannot find the file"};
inline constexpr Message sError4{"sError4", "Error: cannot convert this file"};
inline constexpr Message sError5{"sError5", "Error:"};
inline constexpr Message sError6{"sError6", "Error: cannot copy file to temp folder"};
inline constexpr Message sMex1{"sMex1", "Converting..."};
inline constexpr Message sMex2{"sMex2", "Stopped"};
inline constexpr Message sMex3{"sMex3", "Completed!"};
inline constexpr Message sMex4{"sMex4", "Select a folder"};
inline constexpr Message sMex5{"sMex5", "Ready..."};
// The desktop notification at the end of a run; each count follows its label.
inline constexpr Message sRunEnded{"sRunEnded", "Conversion finished"};
inline constexpr Message sRunCompleted{"sRunCompleted", "Completed:"};
inline constexpr Message sRunFailed{"sRunFailed", "Failed:"};
} // namespace Msg

// The message in the selected language, looked up now.
QString Text(const Message& message);
