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
// Reasons the Start button refuses to begin a run, shown in a warning box.
inline constexpr Message sError7{"sError7", "The output folder must be a full path, such as "
                                            "/home/you/Music. Choose it with the ... button in "
                                            "Settings."};
inline constexpr Message sError8{"sError8", "The output name must name a file inside the output "
                                            "folder. Use a name such as %FILENAME%, without \"/\" "
                                            "or \"..\", in Settings."};
inline constexpr Message sError9{"sError9",
                                 "The private temporary folder ~/.cache/Loudmill/tmp cannot be "
                                 "used: it must be a folder of yours that only you can open. "
                                 "Remove or repair it and try again."};
inline constexpr Message sMex1{"sMex1", "Converting..."};
inline constexpr Message sMex2{"sMex2", "Stopped"};
inline constexpr Message sMex3{"sMex3", "Completed!"};
inline constexpr Message sMex4{"sMex4", "Select a folder"};
inline constexpr Message sMex5{"sMex5", "Ready..."};
// %1 is filled in by the caller: the boost applied in whole percent, and the
// lossless gain in dB.
inline constexpr Message sMex6{"sMex6", "Completed! (boost %1 %)"};
inline constexpr Message sMex7{"sMex7", "Analysing..."};
inline constexpr Message sMex8{"sMex8", "Completed! (left at its level: silent)"};
inline constexpr Message sMex9{"sMex9", "Completed! (lossless boost +%1 dB)"};
// The desktop notification at the end of a run; each count follows its label.
inline constexpr Message sRunEnded{"sRunEnded", "Conversion finished"};
inline constexpr Message sRunCompleted{"sRunCompleted", "Completed:"};
inline constexpr Message sRunFailed{"sRunFailed", "Failed:"};
// Shown in the settings window while a run is going: the run keeps the
// options it started with.
inline constexpr Message sAppliesNextRun{"sAppliesNextRun", "Changes apply to the next run."};
} // namespace Msg

// The message in the selected language, looked up now.
QString Text(const Message& message);
