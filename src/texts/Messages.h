#pragma once

#include <QString>

// The run-time messages: a key in the language file and the built-in text.
// Each is looked up at the moment it is shown, never earlier.
struct Message {
    const char* key;
    const char* defaultText;
};

// A run-time message that holds a count: its key and the built-in English
// texts for a count of one and for any other count. A language file gives it
// in the forms its language needs ("sKey[one]", "sKey[few]", ...: see
// TranslatedCountText) or as one text for every count.
struct CountMessage {
    const char* key;
    const char* one;
    const char* other;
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
// %1: the output folder.
inline constexpr Message OutputFolderUnwritable{
    "sOutputFolderUnwritable",
    "The output folder cannot be written to: %1 — choose another folder in Settings."};
inline constexpr Message WorkFolderUnusable{
    "sError9", "The private temporary folder ~/.cache/Loudmill/tmp cannot be used: it must be a "
               "folder of yours that only you can open. Remove or repair it and try again."};

// A row's status (see RowStatus, which makes the text when the row is shown).
inline constexpr Message Ready{"sMex5", "Ready..."};
inline constexpr Message Analysing{"sMex7", "Analysing..."};
inline constexpr Message Converting{"sMex1", "Converting..."};
inline constexpr Message Stopped{"sMex2", "Stopped"};
// A file the run never reached because it was stopped first.
inline constexpr Message NotStarted{"sNotStarted", "Not started"};
inline constexpr Message Completed{"sMex3", "Completed!"};
// %1: the boost applied, in whole percent.
inline constexpr Message CompletedWithBoost{"sMex6", "Completed! (boost %1 %)"};
inline constexpr Message CompletedSilent{"sMex8", "Completed! (silent file, level unchanged)"};
// %1: the lossless gain in dB, one decimal.
inline constexpr Message CompletedLossless{"sMex9", "Completed! (lossless boost +%1 dB)"};
// %1: the lossless gain applied, %2: the gain asked, in dB, one decimal.
inline constexpr Message CompletedLosslessPart{"sMex10",
                                               "Completed! (lossless boost +%1 dB of +%2)"};
inline constexpr Message CompletedAlreadyLoudest{
    "sMex11", "Completed! (already as loud as it can be without clipping)"};
// %1: the gain with its sign and one decimal, %2: the target in LUFS.
inline constexpr Message CompletedToLoudness{"sMex12", "Completed! (%1 dB to %2 LUFS)"};
// %1: the change of level measured on the decoded output, signed, one decimal.
inline constexpr Message CompletedRaised{"sCompletedRaised", "Completed! (%1 dB)"};
// A file already at the format's ceiling: only its peaks were lowered. %1:
// the change of level measured on the decoded output, signed, one decimal.
inline constexpr Message CompletedPeaksLowered{
    "sCompletedPeaksLowered", "Completed! (peaks lowered to fit the format, level %1 dB)"};
// %1: the measured change, signed, one decimal; %2: the loudness reached, one
// decimal; %3: the target asked.
inline constexpr Message CompletedMissedTarget{"sCompletedMissedTarget",
                                               "Completed! (%1 dB to %2 LUFS instead of %3)"};
// A track of an album in album mode: the album's one change as this file
// measured it. %1: the change, signed, one decimal; %2: the target in LUFS.
inline constexpr Message CompletedAlbumToLoudness{"sCompletedAlbumToLoudness",
                                                  "Completed! (album %1 dB to %2 LUFS)"};
// %2: where the album as a whole landed, one decimal; %3: the target asked.
inline constexpr Message CompletedAlbumMissedTarget{
    "sCompletedAlbumMissedTarget", "Completed! (album %1 dB, album at %2 LUFS instead of %3)"};
inline constexpr Message CompletedAlbumRaised{"sCompletedAlbumRaised", "Completed! (album %1 dB)"};
inline constexpr Message CompletedAlbumBoost{"sCompletedAlbumBoost", "Completed! (album boost %1 %)"};
inline constexpr Message CompletedAlbumLossless{"sCompletedAlbumLossless",
                                                "Completed! (album, lossless boost +%1 dB)"};
// Tags only in album mode: %1 the track's gain, %2 the album's.
inline constexpr Message CompletedAlbumTagsWritten{
    "sAlbumTagsWritten", "Completed! (tags written: %1 dB, album %2 dB)"};
// Why the album box is greyed out while the voice leveller is chosen.
inline constexpr Message AlbumNotWithEvenVoices{
    "sAlbumNotWithEvenVoices",
    "Evening out voices sets each file's level on its own, so it does not go with album mode."};
inline constexpr Message CompletedLosslessUndone{"sLosslessUndone",
                                                 "Completed! (lossless boost undone)"};
// The voice leveller ran before the volume choice; %1: the target in LUFS.
inline constexpr Message CompletedVoicesEvened{"sVoicesEvened", "Completed! (voices evened)"};
inline constexpr Message CompletedVoicesToLoudness{"sVoicesEvenedToLoudness",
                                                   "Completed! (voices evened, %1 LUFS)"};
// The list's level columns: what a listed file measured and what the
// options will do to it, before a run; after it, what the output measured.
inline constexpr Message ColumnLoudness{"sColumnLoudness", "Loudness"};
inline constexpr Message ColumnPeak{"sColumnPeak", "Peak"};
inline constexpr Message ColumnChange{"sColumnChange", "Change"};
// %1: the integrated loudness, one decimal.
inline constexpr Message LoudnessValue{"sLoudnessValue", "%1 LUFS"};
// %1: the true peak, one decimal.
inline constexpr Message TruePeakValue{"sTruePeakValue", "%1 dBTP"};
inline constexpr Message Measuring{"sMeasuring", "Measuring..."};
inline constexpr Message NotAnAudioFile{"sNotAnAudioFile", "Not an audio file"};
inline constexpr Message SilentLevel{"sSilentLevel", "silent"};
// %1: the change in dB, signed, one decimal.
inline constexpr Message ChangeGain{"sChangeGain", "%1 dB"};
inline constexpr Message ChangePeaksLimited{"sChangePeaksLimited", "%1 dB (peaks limited)"};
// %1: the change, %2: the target.
inline constexpr Message ChangeToTarget{"sChangeToTarget", "%1 dB to %2 LUFS"};
// %1: the change, %2: the loudness reached, %3: the target.
inline constexpr Message ChangeTargetMissed{"sChangeTargetMissed",
                                            "%1 dB to %2 LUFS, not %3: louder would distort"};
inline constexpr Message ChangeLossless{"sChangeLossless", "lossless %1 dB"};
inline constexpr Message ChangeNone{"sChangeNone", "unchanged"};
inline constexpr Message ChangeSilent{"sChangeSilent", "silent: left as it is"};
inline constexpr Message ChangeTooQuiet{"sChangeTooQuiet", "too quiet for the target"};
// The Change column's own short forms, the sentences above in its tooltip:
// a gain the limiter holds back (a boost's or a target's), a file too quiet
// for the target.
inline constexpr Message ChangeCellLimited{"sChangeCellLimited", "%1 dB, limited"};
inline constexpr Message ChangeCellTooQuiet{"sChangeCellTooQuiet", "too quiet"};
// After a run: %1 the change the decoded output measured, signed.
inline constexpr Message ChangeMeasured{"sChangeMeasured", "%1 dB, measured"};
// The picture of a file's levels in its details.
inline constexpr Message PictureTitle{"sPictureTitle", "Loudness over time (LUFS, last 3 s)"};
inline constexpr Message PictureBefore{"sPictureBefore", "Before"};
inline constexpr Message PictureAfter{"sPictureAfter", "After"};
// %1: the loudness target.
inline constexpr Message PictureTarget{"sPictureTarget", "Target %1 LUFS"};
// Added to a change: the file is mono, measured as heard on two speakers.
inline constexpr Message MonoNote{"sMonoNote", "%1 (mono)"};
// Added to a change: too short for gated loudness, measured over its length.
inline constexpr Message ShortSoundNote{"sShortSoundNote", "%1 (short sound)"};
// Added to a change in album mode: the album's one change.
inline constexpr Message AlbumNote{"sAlbumNote", "%1 (album)"};
// Tags only: the audio was copied as it is and its loudness written into its
// tags; %1: the ReplayGain track gain written, signed, one decimal.
inline constexpr Message CompletedTagsWritten{"sTagsWritten", "Completed! (tags written: %1 dB)"};
// Tags only on a file whose format has no tag for a loudness value.
inline constexpr Message NoLoudnessTagPlace{"sNoLoudnessTagPlace",
                                            "Error: this format has no place for loudness tags"};
inline constexpr Message NeedsTooMuchGain{
    "sError10", "Not converted: it would need more than +30 dB to reach the loudness target"};
inline constexpr Message FileNotFound{"sError3", "Error: cannot find the file"};
inline constexpr Message CannotConvert{"sError4", "Error: cannot convert this file"};
inline constexpr Message CannotCopyToTemp{"sError6", "Error: cannot copy file to temp folder"};
inline constexpr Message CannotWriteOutputFolder{"sErrorOutputFolder",
                                                 "Error: cannot write to the output folder"};
inline constexpr Message SkippedOutputExists{"sSkippedExists", "Skipped: the output exists"};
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

// Why a path the user pointed at was left out of the list; the path follows.
inline constexpr Message SkippedNameNotText{
    "sSkipNameNotText", "Skipped: the name is not valid text in this system's encoding"};
inline constexpr Message SkippedNoPermission{"sSkipNoPermission", "Skipped: permission denied"};
inline constexpr Message SkippedUnreadable{"sSkipUnreadable", "Skipped: cannot be read"};
// After the first ones listed; %1: how many more were left out.
inline constexpr CountMessage SkippedMore{"sSkipMore", "Skipped: %1 more, not listed",
                                          "Skipped: %1 more, not listed"};
// How many files or folders a scan or a drop could not read; %1 the count.
inline constexpr CountMessage Unreadable{"FrmScanFolder.sUnreadable",
                                         "%1 file or folder could not be read",
                                         "%1 files or folders could not be read"};
// A file's size in the list; %1: the number, written in the interface
// language's way.
inline constexpr CountMessage SizeBytes{"sSizeBytes", "%1 byte", "%1 bytes"};
inline constexpr Message SizeKB{"sSizeKB", "%1 KB"};
inline constexpr Message SizeMB{"sSizeMB", "%1 MB"};
inline constexpr Message SizeGB{"sSizeGB", "%1 GB"};

// A failed row: "Error: <reason> (<the encoder's phrase>)"; %1 the reason,
// %2 the phrase as the encoder wrote it.
inline constexpr Message ErrorWithReason{"sErrorReason", "Error: %1 (%2)"};
// The reasons (see ErrorReasons), in lower case after "Error:".
inline constexpr Message ReasonNoAudio{"sReasonNoAudio", "no audio found in this file"};
inline constexpr Message ReasonNoLength{"sReasonNoLength", "the length of the audio cannot be read"};
inline constexpr Message ReasonMissing{"sReasonMissing", "the file or its folder is missing"};
inline constexpr Message ReasonUnknownFormat{"sReasonUnknownFormat",
                                             "the audio format is not recognised"};
inline constexpr Message ReasonDamaged{"sReasonDamaged",
                                       "the file is damaged or is not an audio file"};
inline constexpr Message ReasonSettingsRefused{
    "sReasonSettingsRefused", "the output format does not accept these settings"};
inline constexpr Message ReasonCannotWrite{"sReasonCannotWrite", "the output file cannot be written"};
inline constexpr Message ReasonNotPermitted{"sReasonNotPermitted",
                                            "no permission to read or write the file"};
inline constexpr Message ReasonEncoderMissing{"sReasonEncoderMissing",
                                              "FFmpeg lacks the encoder for this format"};
inline constexpr Message ReasonEncoderFault{"sReasonEncoderFault",
                                            "FFmpeg stopped on an internal fault"};
// FFmpeg ended from outside (killed, out of memory) before it was done.
inline constexpr Message ReasonEncoderEnded{"sReasonEncoderEnded",
                                            "FFmpeg was ended before it finished"};
inline constexpr Message ReasonCannotStart{"sReasonCannotStart", "FFmpeg cannot be started"};
inline constexpr Message ReasonDiskFull{"sReasonDiskFull", "the disk is full"};
// Closing the main window while files are converting.
inline constexpr Message QuitDuringRun{"sQuitDuringRun", "Stop converting and quit?"};
inline constexpr Message StopAndQuit{"sStopAndQuit", "Stop and quit"};
inline constexpr Message KeepConverting{"sKeepConverting", "Keep converting"};
// The line under the bar once a run has ended: %1 files completed, %2 failed.
inline constexpr Message RunSummary{"sRunSummary", "%1 completed, %2 failed"};
// Added to it for the other outcomes, only when there are any: %1 files.
inline constexpr CountMessage RunSkipped{"sRunSkipped", ", %1 skipped", ", %1 skipped"};
inline constexpr CountMessage RunStopped{"sRunStopped", ", %1 stopped", ", %1 stopped"};
inline constexpr CountMessage RunNotStarted{"sRunNotStarted", ", %1 not started",
                                            ", %1 not started"};
// The settings window's tooltips on what cannot apply to the chosen format;
// %1 is the format's name.
inline constexpr Message NoBitrateForLossless{
    "sNoBitrateForLossless", "%1 is lossless: it keeps every sample and has no bitrate to choose."};
inline constexpr Message LosslessMp3OnlyToMp3{
    "sLosslessMp3OnlyToMp3",
    "Only for MP3 output: MP3 files are raised without decoding them."};
// On the format and encoding controls while tags only is chosen.
inline constexpr Message TagsOnlyKeepsFormat{
    "sTagsOnlyKeepsFormat",
    "Writing loudness tags only keeps each file's own format and leaves its audio as it is."};
// What a screen reader calls the main window's list and its bar.
inline constexpr Message FileListName{"sFileListName", "Files to convert"};
inline constexpr Message ProgressName{"sProgressName", "Conversion progress"};
// The Add dialog's name for its one filter, shown without the patterns.
inline constexpr Message AudioFilesFilter{"sAudioFilesFilter", "Audio Files"};
// The line under the product's name on the main window's banner, drawn over
// the picture in capitals where the script has them.
inline constexpr Message BannerTagline{"sBannerTagline", "Audio volume booster"};
// A failure that reached the window without words of its own.
inline constexpr Message UnknownError{"sUnknownError", "Unknown error"};
// The store refused a write; %1: the value's name.
inline constexpr Message FailedToSetData{"sFailedToSetData", "Failed to set data for '%1'"};
// The store could not be opened to write at all; %1: its file.
inline constexpr Message StoreNotWritable{"sStoreNotWritable",
                                          "The settings store %1 cannot be opened for writing"};
// "Automatic" in the files-at-once list with the number it means on this
// computer: %1 the label, %2 the number, in the language's own brackets.
inline constexpr Message AutomaticFilesAtOnce{"sAutomaticFilesAtOnce", "%1 (%2)"};
// The Type of a folder in Qt's file dialog, which Qt's translations lack.
inline constexpr Message FolderType{"sFolderType", "Folder"};
// Start when the run would write over its sources ("Replace it" in their
// own folder); %1 is how many.
inline constexpr CountMessage ReplaceOriginals{
    "sReplaceOriginals", "%1 original file will be replaced by the converted one. Replace it?",
    "%1 original files will be replaced by the converted ones. Replace them?"};
// Start when every listed file has been converted already.
inline constexpr Message ConvertAllAgain{"sConvertAllAgain",
                                         "All files have been converted already. Convert them again?"};
// The link after it to the folder the outputs were written to.
inline constexpr Message OpenOutputFolder{"sOpenOutputFolder", "Open output folder"};
// The settings could not be written (the store is a folder, unreadable, in a
// read-only folder); said once a session. %1: the store file.
inline constexpr Message SettingsNotSaved{
    "sSettingsNotSaved",
    "Settings cannot be saved to %1. Your changes apply until Loudmill is closed."};
// The desktop found no program to show a folder, or that program gave up;
// %1: the folder.
inline constexpr Message CannotOpenFolder{
    "sCannotOpenFolder",
    "No program could open the folder %1. Install a file manager, or open the folder yourself."};
// Under the bar while a run owns the list: files handed over by a later start
// of the program wait for its end. %1: how many paths.
inline constexpr CountMessage WaitingToAdd{
    "sWaitingToAdd", "%1 file or folder will be added when the conversion ends",
    "%1 files or folders will be added when the conversion ends"};
// A converting row's progress on its status, %1 in whole percent.
inline constexpr Message RowProgressPercent{"sRowProgress", "%1%"};
// A row's state in a word or two, for the list's narrow Status column; the
// full sentence (above) is its tooltip and the details'. The progress
// follows Analysing and Converting on the row's bar.
inline constexpr Message StatusReady{"sStatusReady", "Ready"};
inline constexpr Message StatusAnalysing{"sStatusAnalysing", "Analysing"};
inline constexpr Message StatusConverting{"sStatusConverting", "Converting"};
inline constexpr Message StatusDone{"sStatusDone", "Done"};
inline constexpr Message StatusFailed{"sStatusFailed", "Failed"};
inline constexpr Message StatusSkipped{"sStatusSkipped", "Skipped"};
inline constexpr Message StatusStopped{"sStatusStopped", "Stopped"};
inline constexpr Message StatusNotStarted{"sStatusNotStarted", "Not started"};
// A listed file the encoder could not decode (NotAnAudioFile in full).
inline constexpr Message StatusNotAudio{"sStatusNotAudio", "Not audio"};

// The preview window: a listed file's loudest seconds as they are and as the
// options will make them. %1: the file's name.
inline constexpr Message PreviewTitle{"sPreviewTitle", "Preview: %1"};
// %1: how many seconds; %2 and %3: where they start and end, "1:05".
inline constexpr Message PreviewPassage{"sPreviewPassage", "The loudest %1 seconds, %2 to %3"};
inline constexpr Message PreviewMaking{"sPreviewMaking", "Preparing the preview..."};
inline constexpr Message PreviewPlayingOriginal{"sPreviewPlayingOriginal",
                                                "Playing the original..."};
inline constexpr Message PreviewPlayingResult{"sPreviewPlayingResult",
                                              "Playing the result with the current settings..."};
inline constexpr Message PreviewPlayed{"sPreviewPlayed", "Play either one again to compare."};
inline constexpr Message PreviewFailed{
    "sPreviewFailed", "The preview could not be made: FFmpeg could not convert this file."};
inline constexpr Message PreviewNoPlayer{
    "sPreviewNoPlayer",
    "No sound could be played. Loudmill plays through paplay, pw-play or aplay."};
inline constexpr Message PreviewPlayOriginal{"sPreviewPlayOriginal", "Play &original"};
inline constexpr Message PreviewPlayResult{"sPreviewPlayResult", "Play &result"};
} // namespace Msg

// The message in the selected language, looked up now.
QString Text(const Message& message);
// A message of several lines: a language file, whose values are one line
// each, writes every line break as the two characters "\n".
QString TextLines(const Message& message);
// The message's form for `count` in the selected language, looked up now;
// the count is not put in (the caller writes it as the text needs).
QString Text(const CountMessage& message, qint64 count);
