#pragma once

#include <QString>

// The run-time messages: a key in the language file and the built-in text.
// Each is looked up at the moment it is shown, never earlier.
struct Message {
    const char* key;
    const char* defaultText;
};

namespace Msg {
// Why Start refuses to begin a run, shown in a warning box.
inline constexpr Message NoFilesListed{"sError1", "There are no files to convert!"};
inline constexpr Message DestinationMissing{"sError2", "The destination folder does not exist!"};
inline constexpr Message OutputFolderNotAbsolute{
    "sError7", "The output folder must be a full path, such as /home/you/Music. Choose it with "
               "the ... button in Settings."};
inline constexpr Message UnusableNameTemplate{
    "sError8", "The output name must name a file inside the output folder. Use a name such as "
               "%FILENAME%, without \"/\" or \"..\", in Settings."};
inline constexpr Message WorkFolderUnusable{
    "sError9", "The private temporary folder ~/.cache/Loudmill/tmp cannot be used: it must be a "
               "folder of yours that only you can open. Remove or repair it and try again."};

// A row's status (see RowStatus, which makes the text when the row is shown).
inline constexpr Message Ready{"sMex5", "Ready..."};
inline constexpr Message Analysing{"sMex7", "Analysing..."};
inline constexpr Message Converting{"sMex1", "Converting..."};
inline constexpr Message Stopped{"sMex2", "Stopped"};
inline constexpr Message Completed{"sMex3", "Completed!"};
// %1: the boost applied, in whole percent.
inline constexpr Message CompletedWithBoost{"sMex6", "Completed! (boost %1 %)"};
inline constexpr Message CompletedSilent{"sMex8", "Completed! (left at its level: silent)"};
// %1: the lossless gain in dB, one decimal.
inline constexpr Message CompletedLossless{"sMex9", "Completed! (lossless boost +%1 dB)"};
inline constexpr Message FileNotFound{"sError3", "Error: cannot find the file"};
inline constexpr Message CannotConvert{"sError4", "Error: cannot convert this file"};
inline constexpr Message CannotCopyToTemp{"sError6", "Error: cannot copy file to temp folder"};
// Put before an error phrase of the encoder or the system.
inline constexpr Message ErrorPrefix{"sError5", "Error:"};

// The folder chooser's prompt.
inline constexpr Message SelectFolder{"sMex4", "Select a folder"};

// The desktop notification at the end of a run; each count follows its label.
inline constexpr Message RunEnded{"sRunEnded", "Conversion finished"};
inline constexpr Message RunCompletedLabel{"sRunCompleted", "Completed:"};
inline constexpr Message RunFailedLabel{"sRunFailed", "Failed:"};
// Shown in the settings window while a run is going: the run keeps the
// options it started with.
inline constexpr Message AppliesToNextRun{"sAppliesNextRun", "Changes apply to the next run."};

// The line under the bar once a run has ended: %1 files completed, %2 failed.
inline constexpr Message RunSummary{"sRunSummary", "%1 completed, %2 failed"};
// The link after it to the folder the outputs were written to.
inline constexpr Message OpenOutputFolder{"sOpenOutputFolder", "Open output folder"};
// A converting row's progress on its status, %1 in whole percent.
inline constexpr Message RowProgressPercent{"sRowProgress", "%1%"};
} // namespace Msg

// The message in the selected language, looked up now.
QString Text(const Message& message);
