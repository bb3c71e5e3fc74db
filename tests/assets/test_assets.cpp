// Checks what the program ships besides its code: every language file holds
// exactly the texts the windows and messages look up, the artwork has the
// sizes the windows are laid out for, and the completion sound is a short
// plain WAV.

#include "QStringPrinter.h"
#include "settings/OptionTable.h"
#include "platform/IniFile.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages and parameter listings.
namespace {

// One row pairs a key of the language files with its English wording. The window table and the
// batch table share this type. Adding a text to the program takes a row here and an entry in each
// language file, because HoldsEveryKeyExactlyOnceAndNoOther fails both on a listed key that a file
// lacks and on a file's key that no table lists.
struct TextKey {
    // Plain ASCII, so the tests turn it into a QString with fromLatin1.
    const char* key;
    // UTF-8 text: some rows hold the minus sign U+2212 or the dash U+2014. It must therefore be
    // decoded with fromUtf8 or compared as UTF-8 bytes; fromLatin1 would turn each of those signs
    // into three wrong characters.
    const char* english;
};

// Every key the program looks up, with the text of English.ini. The Settings
// caption serves both the main window's button and the settings window's title.
const TextKey kTextKeys[] = {
    {"Form1.btnAddFiles.Caption", "&Add"},
    {"Form1.btnRemove.Caption", "&Remove"},
    {"Form1.btnClearAll.Caption", "&Clear"},
    {"Form1.btnAddFiles.Hint", "Add new files"},
    {"Form1.btnRemove.Hint", "Remove selected items"},
    {"Form1.btnClearAll.Hint", "Clear all items"},
    {"Form1.btnConvert.Caption", "&Start"},
    {"Form1.btnStop.Caption", "S&top"},
    {"Form1.btnSettings.Caption", "S&ettings"},
    {"Form1.Lv.Columns[0].Caption", "File"},
    {"Form1.Lv.Columns[1].Caption", "Path"},
    {"Form1.Lv.Columns[2].Caption", "Size"},
    {"Form1.Lv.Columns[3].Caption", "Status"},
    {"Form1.Image2.Hint", "Follow us on Facebook"},
    {"Form1.lblVisitOurWebsite.Hint", "Visit our website"},
    {"FrmSettings.tsGeneral.Caption", "General"},
    {"FrmSettings.tsOutputFolder.Caption", "Output Folder"},
    {"FrmSettings.tsOutputName.Caption", "Output Name"},
    {"FrmSettings.tsAudioEncoding.Caption", "Audio Encoding"},
    {"FrmSettings.tsLanguage.Caption", "Language"},
    {"FrmSettings.cbxShutdownPCWhenDone.Caption", "Shut down computer when done"},
    {"FrmSettings.cbxPlaySoundWhenDone.Caption", "Play a sound when done"},
    {"FrmSettings.lblFilesAtOnce.Caption", "Files at once:"},
    {"FrmSettings.cbFilesAtOnce.Items[0]", "Automatic"},
    {"FrmSettings.lblSelectOutputFolder.Caption", "Select output folder:"},
    {"FrmSettings.btnOpenFolder.Caption", "Open"},
    {"FrmSettings.cbxSameFolderAsOriginal.Caption", "Use same folder as original file"},
    {"FrmSettings.lblSelectOutputName.Caption", "Set output name (without extension):"},
    {"FrmSettings.ListView1.Columns[0].Caption", "Placeholder"},
    {"FrmSettings.ListView1.Columns[1].Caption", "Replace with"},
    {"FrmSettings.ListView1.Items.Item[0].SubItems[0]", "Original source file name"},
    {"FrmSettings.ListView1.Items.Item[1].SubItems[0]", "Conversion date, e.g. %1"},
    {"FrmSettings.cbxChangeAudioCodec.Caption", "Change audio codec:"},
    {"FrmSettings.cbxChangeAudioBitrate.Caption", "Change audio bitrate:"},
    {"FrmSettings.cbxChangeKhz.Caption", "Change sampling frequency:"},
    {"FrmSettings.cbxChangeAudioVolume.Caption", "Increase volume:"},
    {"FrmSettings.ComboBox1.Items[12]", "Same loudness (\u221216 LUFS)"},
    {"FrmSettings.ComboBox1.Items[13]", "Same loudness (\u221223 LUFS, EBU R128)"},
    {"FrmSettings.ComboBox1.Items[14]", "Write loudness tags only (ReplayGain)"},
    {"FrmSettings.lblClipMode.Caption", "When the boost would clip:"},
    {"FrmSettings.cbClipMode.Items[0]", "Limit the peaks"},
    {"FrmSettings.cbClipMode.Items[1]", "Lower the boost for that file"},
    {"FrmSettings.cbClipMode.Items[2]", "Let it clip"},
    {"FrmSettings.cbxLosslessMp3Boost.Caption", "Lossless MP3 boost (MP3 to MP3, 1.5 dB steps)"},
    {"FrmSettings.cbxEvenVoices.Caption", "Even out voices (lectures, meetings, memos)"},
    {"FrmSettings.cbxEvenVoices.Hint",
     "For speech: brings quiet and far voices up to the loud ones before the volume is set. Not "
     "meant for music, whose quiet and loud passages it would flatten."},
    {"FrmSettings.btnOK.Caption", "OK"},
    {"sError1", "There are no files to convert!"},
    {"sError2", "The destination folder does not exist!"},
    {"sError3", "Error: cannot find the file"},
    {"sError4", "Error: cannot convert this file"},
    {"sError5", "Error:"},
    {"sError6", "Error: cannot copy file to temp folder"},
    {"sError7", "The output folder must be a full path, such as /home/you/Music. Choose it with "
                "the ... button in Settings."},
    {"sError8", "The output name must name a file inside the output folder. Use a name such as "
                "%FILENAME%, without \"/\" or \"..\", in Settings."},
    {"sError9", "The private temporary folder ~/.cache/Loudmill/tmp cannot be used: it must be a "
                "folder of yours that only you can open. Remove or repair it and try again."},
    {"sMex1", "Converting..."},
    {"sMex2", "Stopped"},
    {"sMex3", "Completed!"},
    {"sMex4", "Select a folder"},
    {"sMex5", "Ready..."},
    {"sMex6", "Completed! (boost %1 %)"},
    {"sMex7", "Analysing..."},
    {"sMex8", "Completed! (silent file, level unchanged)"},
    {"sMex9", "Completed! (lossless boost +%1 dB)"},
    {"sMex10", "Completed! (lossless boost +%1 dB of +%2)"},
    {"sMex11", "Completed! (already as loud as it can be without clipping)"},
    {"sMex12", "Completed! (%1 dB to %2 LUFS)"},
    {"sVoicesEvened", "Completed! (voices evened)"},
    {"sVoicesEvenedToLoudness", "Completed! (voices evened, %1 LUFS)"},
    {"sError10", "Not converted: it would need more than +30 dB to reach the loudness target"},
    {"FrmScanFolder.Caption", "Scan folders..."},
    {"FrmScanFolder.lblFolder.Caption", "Select folder to scan:"},
    {"FrmScanFolder.btnBrowse.Caption", "Browse"},
    {"FrmScanFolder.lblMask.Caption", "Select file mask:"},
    {"FrmScanFolder.cbxRecursive.Caption", "Also scan subfolders"},
    {"FrmScanFolder.btnScan.Caption", "Scan"},
    {"FrmScanFolder.btnCancel.Caption", "Cancel"},
    {"FrmScanFolder.lblProgress.Caption", "Files found:"},
    {"FrmScanFolder.sCancelled", "Scan cancelled"},
    {"FrmScanFolder.sFolderNotFound", "The folder does not exist"},
    {"Form1.mnuAddFiles.Caption", "Add files..."},
    {"Form1.mnuAddFolder.Caption", "Add folder..."},
    {"Form1.mnuRemove.Caption", "Remove"},
    {"Form1.mnuOpenFolder.Caption", "Open containing folder"},
    {"Form1.mnuDetails.Caption", "Show details"},
    {"Form1.mnuConvertAgain.Caption", "Convert again"},
    {"FrmFileDetails.Caption", "File details"},
    {"FrmFileDetails.lblFile.Caption", "File:"},
    {"FrmFileDetails.lblStatus.Caption", "Status:"},
    {"FrmFileDetails.lblLog.Caption", "Encoder log:"},
    {"FrmFileDetails.btnClose.Caption", "Close"},
    {"FrmFileDetails.sNoLog", "This file has not been converted in this session."},
    {"FrmPowerOff.Caption", "Power off"},
    {"FrmPowerOff.lblMessage.Caption",
     "The conversion is finished. The computer will power off when the countdown ends."},
    {"FrmPowerOff.btnCancel.Caption", "Cancel"},
    {"FrmPowerOff.btnPowerOffNow.Caption", "Power off now"},
    {"sRunEnded", "Conversion finished"},
    {"sRunCompleted", "Completed:"},
    {"sRunFailed", "Failed:"},
    {"sAppliesNextRun", "Changes apply to the next run."},
    {"sSkipNameNotText", "Skipped: the name is not valid text in this system's encoding"},
    {"sSkipNoPermission", "Skipped: permission denied"},
    {"sSkipUnreadable", "Skipped: cannot be read"},
    {"FrmScanFolder.btnDetails.Caption", "Details..."},
    {"sSizeKB", "%1 KB"},
    {"sSizeMB", "%1 MB"},
    {"sSizeGB", "%1 GB"},
    {"sErrorReason", "Error: %1 (%2)"},
    {"sReasonNoAudio", "no audio found in this file"},
    {"sReasonNoLength", "the length of the audio cannot be read"},
    {"sReasonMissing", "the file or its folder is missing"},
    {"sReasonUnknownFormat", "the audio format is not recognised"},
    {"sReasonDamaged", "the file is damaged or is not an audio file"},
    {"sReasonSettingsRefused", "the output format does not accept these settings"},
    {"sReasonCannotWrite", "the output file cannot be written"},
    {"sReasonNotPermitted", "no permission to read or write the file"},
    {"sReasonEncoderMissing", "FFmpeg lacks the encoder for this format"},
    {"sReasonEncoderFault", "FFmpeg stopped on an internal fault"},
    {"sReasonCannotStart", "FFmpeg cannot be started"},
    {"sReasonDiskFull", "the disk is full"},
    {"sReasonEncoderEnded", "FFmpeg was ended before it finished"},
    {"sSettingsNotSaved",
     "Settings cannot be saved to %1. Your changes apply until Loudmill is closed."},
    {"sCannotOpenFolder",
     "No program could open the folder %1. Install a file manager, or open the folder yourself."},
    {"sCompletedRaised", "Completed! (%1 dB)"},
    {"sCompletedPeaksLowered", "Completed! (peaks lowered to fit the format, level %1 dB)"},
    {"sCompletedMissedTarget", "Completed! (%1 dB to %2 LUFS instead of %3)"},
    {"sNotStarted", "Not started"},
    {"FrmSettings.lblIfOutputExists.Caption", "If the output file already exists:"},
    {"FrmSettings.cbIfOutputExists.Items[0]", "Add a number"},
    {"FrmSettings.cbIfOutputExists.Items[1]", "Replace it"},
    {"FrmSettings.cbIfOutputExists.Items[2]", "Skip the file"},
    {"sSkippedExists", "Skipped: the output exists"},
    {"sErrorOutputFolder", "Error: cannot write to the output folder"},
    {"sOutputFolderUnwritable",
     "The output folder cannot be written to: %1 \u2014 choose another folder in Settings."},
    {"sQuitDuringRun", "Stop converting and quit?"},
    {"sStopAndQuit", "Stop and quit"},
    {"sKeepConverting", "Keep converting"},
    {"sRunSummary", "%1 completed, %2 failed"},
    {"sOpenOutputFolder", "Open output folder"},
    {"sRowProgress", "%1%"},
    {"Form1.mnuUndoLossless.Caption", "Undo lossless boost"},
    {"sLosslessUndone", "Completed! (lossless boost undone)"},
    {"sConvertAllAgain", "All files have been converted already. Convert them again?"},
    {"FrmSettings.btnCancel.Caption", "Cancel"},
    {"sNoBitrateForLossless", "%1 is lossless: it keeps every sample and has no bitrate to choose."},
    {"sLosslessMp3OnlyToMp3", "Only for MP3 output: MP3 files are raised without decoding them."},
    {"sFileListName", "Files to convert"},
    {"sProgressName", "Conversion progress"},
    {"sAudioFilesFilter", "Audio Files"},
    {"sBannerTagline", "Audio volume booster"},
    {"sUnknownError", "Unknown error"},
    {"sFailedToSetData", "Failed to set data for '%1'"},
    {"sStoreNotWritable", "The settings store %1 cannot be opened for writing"},
    {"sAutomaticFilesAtOnce", "%1 (%2)"},
    {"sFolderType", "Folder"},
    {"sColumnLoudness", "Loudness"},
    {"sColumnPeak", "Peak"},
    {"sColumnChange", "Change"},
    {"sLoudnessValue", "%1 LUFS"},
    {"sTruePeakValue", "%1 dBTP"},
    {"sMeasuring", "Measuring..."},
    {"sNotAnAudioFile", "Not an audio file"},
    {"sSilentLevel", "silent"},
    {"sChangeGain", "%1 dB"},
    {"sChangePeaksLimited", "%1 dB (peaks limited)"},
    {"sChangeToTarget", "%1 dB to %2 LUFS"},
    {"sChangeTargetMissed", "%1 dB to %2 LUFS, not %3: louder would distort"},
    {"sChangeLossless", "lossless %1 dB"},
    {"sChangeNone", "unchanged"},
    {"sChangeSilent", "silent: left as it is"},
    {"sChangeTooQuiet", "too quiet for the target"},
    {"sChangeMeasured", "%1 dB, measured"},
    {"sMonoNote", "%1 (mono)"},
    {"sShortSoundNote", "%1 (short sound)"},
    {"sPictureTitle", "Loudness over time (LUFS, last 3 s)"},
    {"sPictureBefore", "Before"},
    {"sPictureAfter", "After"},
    {"sPictureTarget", "Target %1 LUFS"},
    {"sTagsWritten", "Completed! (tags written: %1 dB)"},
    {"sNoLoudnessTagPlace", "Error: this format has no place for loudness tags"},
    {"sCompletedAlbumToLoudness", "Completed! (album %1 dB to %2 LUFS)"},
    {"sCompletedAlbumMissedTarget", "Completed! (album %1 dB, album at %2 LUFS instead of %3)"},
    {"sCompletedAlbumRaised", "Completed! (album %1 dB)"},
    {"sCompletedAlbumBoost", "Completed! (album boost %1 %)"},
    {"sCompletedAlbumLossless", "Completed! (album, lossless boost +%1 dB)"},
    {"sAlbumTagsWritten", "Completed! (tags written: %1 dB, album %2 dB)"},
    {"FrmSettings.cbxAlbumMode.Caption", "Album mode (one gain for the files of a folder)"},
    {"FrmSettings.cbxAlbumMode.Hint", "The files of one folder form an album and all get the same change, so quiet tracks stay quieter than loud ones. With a loudness target, the album as a whole reaches it."},
    {"sAlbumNotWithEvenVoices", "Evening out voices sets each file's level on its own, so it does not go with album mode."},
    {"sAlbumNote", "%1 (album)"},
    {"sTagsOnlyKeepsFormat",
     "Writing loudness tags only keeps each file's own format and leaves its audio as it is."},
    {"sStatusReady", "Ready"},
    {"sStatusAnalysing", "Analysing"},
    {"sStatusConverting", "Converting"},
    {"sStatusDone", "Done"},
    {"sStatusFailed", "Failed"},
    {"sStatusSkipped", "Skipped"},
    {"sStatusStopped", "Stopped"},
    {"sStatusNotStarted", "Not started"},
    {"sStatusNotAudio", "Not audio"},
    {"Form1.mnuPreview.Caption", "Preview"},
    {"sPreviewTitle", "Preview: %1"},
    {"sPreviewPassage", "The loudest %1 seconds, %2 to %3"},
    {"sPreviewMaking", "Preparing the preview..."},
    {"sPreviewPlayingOriginal", "Playing the original..."},
    {"sPreviewPlayingResult", "Playing the result with the current settings..."},
    {"sPreviewPlayed", "Play either one again to compare."},
    {"sPreviewFailed", "The preview could not be made: FFmpeg could not convert this file."},
    {"sPreviewNoPlayer",
     "No sound could be played. Loudmill plays through paplay, pw-play or aplay."},
    {"sPreviewPlayOriginal", "Play &original"},
    {"sPreviewPlayResult", "Play &result"},
    {"sChangeCellLimited", "%1 dB, limited"},
    {"sChangeCellTooQuiet", "too quiet"},
};

// The texts that hold a count, with English's forms for one and for any
// other count. A language file gives each either as one text ("sSkipMore")
// or in the forms its language needs ("sSizeBytes[one]", "sSizeBytes[few]",
// ...); test_plural_forms checks the forms against the language's rules.
struct CountKey {
    // The base key, without a form in brackets. The tests add "[one]" or "[other]" to it, or look
    // for entries that begin with it and a "[".
    const char* key;
    // English for a count of one. It holds the same placeholders as the text in other, and
    // KeepsThePlaceholdersOfEnglish relies on that: it compares the forms of a language with other
    // alone.
    const char* one;
    const char* other;
};

// Where English reads the same for every count, as in ", %1 skipped", both texts are equal and the
// row is still needed, because another language may tell them apart. A key belongs either here or
// in a plain table, not in both: the key test takes the plain keys out of its map first, so a
// count key listed twice would fail one of the two checks.
const CountKey kCountKeys[] = {
    {"sSkipMore", "Skipped: %1 more, not listed", "Skipped: %1 more, not listed"},
    {"FrmScanFolder.sUnreadable", "%1 file or folder could not be read",
     "%1 files or folders could not be read"},
    {"sSizeBytes", "%1 byte", "%1 bytes"},
    {"sRunSkipped", ", %1 skipped", ", %1 skipped"},
    {"sRunStopped", ", %1 stopped", ", %1 stopped"},
    {"sRunNotStarted", ", %1 not started", ", %1 not started"},
    {"sReplaceOriginals", "%1 original file will be replaced by the converted one. Replace it?",
     "%1 original files will be replaced by the converted ones. Replace them?"},
    {"sWaitingToAdd", "%1 file or folder will be added when the conversion ends",
     "%1 files or folders will be added when the conversion ends"},
    {"sRunNotRead", ", %1 could not be read", ", %1 could not be read"},
    {"sBatchProgress", "%1 of %2 file, %3 %, %4 elapsed", "%1 of %2 files, %3 %, %4 elapsed"},
};

// The batch mode's texts (cli/BatchTexts.h) with the text of English.ini: a
// line break inside a text is written "\\n".
const TextKey kBatchTextKeys[] = {
    {"sBatchTimeLeft", ", about %1 left"},
    {"sBatchNoSuchPath", "%1: no such file or folder"},
    {"sBatchNoAudioFiles", "no audio files found"},
    {"sBatchNameNotOneLine",
     "not converted, its name holds a tab or a line break (use --null): %1"},
    {"sAnalyseNameNotOneLine",
     "not measured, its name holds a tab or a line break (use --null or --json): %1"},
    {"sBatchOutputFolderMissing",
     "the output folder %1 does not exist; give --output DIR or --same-folder"},
    {"sBatchCannotCreateFolder", "cannot create the output folder %1"},
    {"sBatchCannotWriteFolder", "cannot write to the output folder %1: %2"},
    {"sUsageTryHelp", "Try 'loudmill --help'."},
    {"sUsageNotANumber", "--%1: '%2' is not a number"},
    {"sUsageNotOneOf", "--%1: '%2' is not one of %3"},
    {"sUsageNotAFormat", "--format: '%1' is not a format"},
    {"sUsageNotOffered", "--%1: %2 is not offered"},
    {"sUsageLoudnessNotOffered", "--loudness: %1 is not -16 or -23"},
    {"sUsageChooseOne", "%1 and %2: choose one"},
    {"sUsageTagsOnlyAlone",
     "--tags-only keeps each file's audio and format: no --volume, --loudness, --lossless-mp3, "
     "--undo-lossless, --even-voices, --format, --bitrate or --rate"},
    {"sUsageAlbumAlone", "--album gives every file of a PATH one gain: not with --even-voices, which sets each file's level on its own, nor with --undo-lossless"},
    {"sUsageUndoLosslessAlone", "--undo-lossless takes back a recorded change: no --volume, "
                                "--loudness, --lossless-mp3 or --format other than mp3"},
    {"sUsageNoFolderGiven", "--output: no folder given"},
    {"sUsageJobsOutOfRange", "--jobs: %1 is not from 1 to %2"},
    {"sUsageNotALanguageName", "--lang: '%1' is not a language name"},
    {"sUsageNoPathGiven", "no PATH given"},
    {"sUsageOnlyWithBatch", "%1: only with --batch or --analyse"},
    {"sUsageUnknownOption", "Unknown option '%1'."},
    {"sUsageUnknownOptions", "Unknown options: %1."},
    {"sUsageMissingValue", "Missing value after '%1'."},
    {"sUsageUnexpectedValue", "Unexpected value after '%1'."},
    {"sHelpUsage", "Usage: loudmill [FILE...]          start the window\\n       loudmill --batch "
                   "[options] PATH...\\n       loudmill --analyse [options] PATH..."},
    {"sHelpBatch",
     "Raises the volume of audio files. With --batch, converts the files and\\nfolders given "
     "(folders are searched with their subfolders for audio files)\\nwithout a window and prints "
     "one line per file on standard output:\\nSTATUS, a tab, the source's path, a tab, the "
     "output's path (empty when no\\noutput was written). Statuses are in English unless --lang is "
     "given.\\nOptions not given are taken from the window's stored settings (none is\\nchanged), "
     "or from the built-in defaults with --defaults."},
    {"sHelpAnalyse",
     "With --analyse, measures the files instead and writes nothing: one line per\\nfile, "
     "\"measured\" or \"unreadable\" (damaged or not audio), the path, the\\nloudness (LUFS; a "
     "mono file as heard on two speakers), the loudness range\\n(LU), the true peak (dBTP), the "
     "sample peak (dBFS), the channels, the length\\n(seconds), then the change the options given "
     "would make: in dB, and a word\\n(gain, peaks-limited, to-target, target-missed, lossless, "
     "silent, too-quiet,\\nunchanged). Fields are tab-separated; \"-inf\" is silence."},
    {"sHelpWhatToMake", "What to make:"},
    {"sHelpFormat", "mp3, wav, wma, ogg, flac, ac3, aac, m4a or opus"},
    {"sHelpVolume", "boost: 100 to 650 in steps of 50"},
    {"sHelpLoudness", "bring each file to -16 or -23 LUFS instead of --volume"},
    {"sHelpTagsOnly", "change no sample: each output is a copy of its source in\\nits own format, "
                      "with its loudness in its tags as\\nReplayGain 2.0 track gain and peak (-18 "
                      "LUFS reference;\\nOpus: R128_TRACK_GAIN); other tags and covers stay"},
    {"sHelpClip", "peaks the boost would push past full scale:\\nlimit (hold them with a limiter), "
                  "lower (lower the boost\\nfor that file) or clip (let them clip)"},
    {"sHelpLosslessMp3", "MP3 to MP3: change the level without re-encoding"},
    {"sHelpNoLosslessMp3", "MP3 to MP3: always re-encode"},
    {"sHelpUndoLossless", "MP3 to MP3: take back the lossless boost the file\\nrecords (its frames "
                          "as they were before it)"},
    {"sHelpEvenVoices", "speech: bring quiet and far voices up to the loud ones\\nbefore the "
                        "volume or loudness (lectures, meetings, memos;\\nnot meant for music)"},
    {"sHelpNoEvenVoices", "leave the voices' levels as they are"},
    {"sHelpAlbum", "each PATH is an album: its files share one gain, so\\nthey keep their levels "
                   "against each other (with\\n--loudness the album as a whole reaches the "
                   "target;\\nwith --tags-only album gain is written too)"},
    {"sHelpNoAlbum", "each file gets its own gain"},
    {"sHelpRate", "32000, 44100 or 48000"},
    {"sHelpWhereToPutIt", "Where to put it:"},
    {"sHelpOutput", "the output folder (made with its parents if missing)"},
    {"sHelpSameFolder", "outputs beside their sources"},
    {"sHelpKeepTree", "mirror the folders under each PATH inside the output folder"},
    {"sHelpName", "the output name without extension (%FILENAME%, %DATE%)"},
    {"sHelpIfExists",
     "an output name already taken: number (write \"name (2)\",\\nthe default), replace (once the "
     "new file is complete) or\\nskip (do not convert that file)"},
    {"sHelpHowToRun", "How to run and report:"},
    {"sHelpJobs", "files at once, 1 to 8"},
    {"sHelpDefaults", "ignore the stored settings: the same result on any account"},
    {"sHelpLang", "statuses, messages and this help in that language: a file\\nin Langs/ by its "
                  "name (Deutsch), its code (de) or its\\nEnglish name (German)"},
    {"sHelpQuiet", "print only the files that failed, and the summary"},
    {"sHelpJson", "one JSON object per line instead: with --batch \"status\"\\n(completed, failed, "
                  "skipped, stopped, not-started),\\n\"text\", \"source\", \"output\", "
                  "\"gain_asked_db\",\\n\"gain_measured_db\", \"reason\"; with --analyse the "
                  "fields\\nabove by name (null where unknown)"},
    {"sHelpNull",
     "end every field with a NUL instead of tab and newline, so\\nany file name is safe (without "
     "it, a name holding a tab or\\na newline is not converted and is named on stderr)"},
    {"sHelpSummary",
     "A summary (\"%1\") ends the run on stderr; on a\\nterminal stderr also shows the progress."},
    {"sHelpExitStatus",
     "Exit status: 0 every file completed or skipped, 1 any file failed, was stopped\\nor not "
     "started, or a PATH was missing or could not be read, 2 a usage error or\\nan output folder "
     "that cannot be used.\\nSIGINT, SIGTERM and SIGHUP stop like the Stop button (running files "
     "end\\n\"Stopped\", the rest \"Not started\", nothing partial is left) and exit\\n130, 143 or "
     "129; a closed standard output stops the same way and exits 141."},
};

// Every label of every list in the settings window, by its key, with the
// table's English text. Plain numbers ("1" files at once) read the same in
// every language and have no key.
QMap<QString, QString> ListLabels() {
    // Keyed by language-file key, so two lists that share a label key yield one entry, with the
    // later list's text. The map also hands its keys out sorted, which keeps the order of failures
    // stable.
    QMap<QString, QString> labels;
    // Anchored at both ends, so "4" is passed over while a label such as "Limit the peaks", or one
    // that merely contains digits, is kept.
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9]+$"));
    for (const OptionEntry* entry : AllOptionEntries()) {
        // Only options that store an index into a list have labels to translate. The second half
        // guards the call below, since items may be unset.
        if (entry->kind != OptionKind::Index || !entry->items)
            continue;
        const QStringList items = entry->items();
        // The index runs over all items, including the plain numbers that are passed over, because
        // the key is built from the item's real position. Counting only the translated labels
        // would shift the keys of everything after a number.
        for (int i = 0; i < items.size(); ++i) {
            if (!plainNumber.match(items[i]).hasMatch())
                labels.insert(ListLabelKey(*entry, i), items[i]);
        }
    }
    return labels;
}

// The placeholders of a text: "%1" for what the program fills in, and names
// such as "%FILENAME%" that the user types. A lone "%" is a percent sign.
QStringList Placeholders(const QString& text) {
    // The digits are tried before the capital letters, and a name needs its closing "%". In "%1 of
    // %2 file, %3 %, %4 elapsed" this finds %1, %2, %3 and %4, while the "%" before the comma
    // matches neither branch. In "%1%" it finds "%1" and leaves the last sign alone.
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+|[A-Z]+%)"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    // Sorting lets a translation put its placeholders in another order: "%2 ... %1" compares equal
    // to "%1 ... %2". Repeats stay in the list, so using "%1" twice where English has it once
    // still counts as a difference.
    found.sort();
    return found;
}

// The folder is fixed at compile time by a macro from the build, which must expand to a string
// literal because QStringLiteral accepts nothing else.
QString LangsDir() {
    return QStringLiteral(LOUDMILL_LANGS_DIR);
}

// Bare file names without the folder, so callers put LangsDir() in front. Sorting by name keeps
// the index that ParamName puts into the test names steady from run to run. A missing folder gives
// an empty list, which the LanguageSet test reports as a missing English.ini.
QStringList LanguageFileNames() {
    return QDir(LangsDir()).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
}

// One line of a language file, as written (not as the program reads it:
// this is where duplicates and strays are still visible).
struct Entry {
    // Everything before the first "=", untrimmed. A blank before the "=" therefore stays in the
    // key and makes it an unknown one.
    QString key;
    QString value;
    // Counted from 1 as editors do, and used only to point at the place in failure messages.
    int line;
};

// What Parse found, sorted into three heaps. Entries do not record the section they stood in; the
// tests make up for that by requiring that the file has one section.
struct ParsedFile {
    QStringList sections;
    std::vector<Entry> entries;
    QStringList strayLines;
};

// Each line ends up in one of four ways: ignored as blank or comment, taken as a section header,
// taken as an entry, or kept as a stray. Nothing is merged, trimmed or rejected here, so that the
// tests can judge the file as it was written.
ParsedFile Parse(const QString& text) {
    ParsedFile parsed;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Splitting at "\n" leaves the "\r" of a Windows line ending behind. Left in place, it
        // would become the last character of the value and would hide the "]" that closes a
        // section header.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A ";" opens a comment only as the very first character. An indented one is read as an
        // ordinary line and, without a "=", becomes a stray.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // The bracket must close at the very end of the line. "[Language]" gives "Language", but
        // with a blank after it the line falls through to the search for "=" and is kept as a
        // stray. Keys such as "Form1.Lv.Columns[0].Caption" do not start with a bracket and are
        // not affected.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            parsed.sections << line.mid(1, line.size() - 2);
            continue;
        }
        // The first "=" divides the line, so a value may contain further ones.
        const int eq = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" (-1) and a line that starts with it (0), which would be
        // an entry with an empty key.
        if (eq <= 0) {
            parsed.strayLines << line;
            continue;
        }
        parsed.entries.push_back({line.left(eq), line.mid(eq + 1), i + 1});
    }
    return parsed;
}

// A readable, gtest-safe test name for a file name like "Português.ini".
std::string ParamName(const testing::TestParamInfo<QString>& info) {
    // gtest wants test names that are unique and made of ASCII letters, digits and underscores.
    // The index in front provides the uniqueness, since two names may become the same once their
    // accented letters are replaced: with index 3, "Português.ini" becomes "3_Portugu_s".
    std::string name = std::to_string(info.index) + "_";
    // The test for ASCII comes first because isLetterOrNumber is also true for letters such as
    // "ê", which the cast to char could not carry.
    for (const QChar c : QFileInfo(info.param).completeBaseName())
        name += (c.unicode() < 128 && c.isLetterOrNumber()) ? char(c.unicode()) : '_';
    return name;
}

TEST(LanguageSet, EnglishAndAtLeastNineOthersAreShipped) {
    const QStringList names = LanguageFileNames();
    // The joined list goes into the message, so a failure shows at once whether one file is
    // missing or the whole folder was not found.
    EXPECT_TRUE(names.contains(QStringLiteral("English.ini"))) << names.join(", ").toStdString();
    EXPECT_GE(names.size(), 10) << names.join(", ").toStdString();
    // A file name is what the language list shows; each names its own
    // language, so none may be a stand-in copy under a second name.
    QMap<QByteArray, QString> seenContent;
    // The whole content of each file serves as the map key, so only copies that agree byte for
    // byte are caught. The value remembers the first file's name, so that the message can name
    // both files of a pair.
    for (const QString& name : names) {
        QFile f(LangsDir() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray content = f.readAll();
        EXPECT_FALSE(seenContent.contains(content))
            << name.toStdString() << " repeats " << seenContent.value(content).toStdString();
        seenContent.insert(content, name);
    }
}

TEST(LanguageSet, EnglishHoldsTheBuiltInTexts) {
    // The program's own defaults and English.ini read the same, except where
    // the file's wording was revised after the defaults were fixed: the one
    // Settings key reads "Settings" for both of its places, and the file words
    // the shutdown caption, the placeholder column and the date example better.
    const QString path = LangsDir() + QStringLiteral("/English.ini");
    for (const TextKey& k : kTextKeys) {
        EXPECT_EQ(platform::ReadProfileString(path, QStringLiteral("Language"),
                                              QString::fromLatin1(k.key), QStringLiteral("<none>"))
                      .toStdString(),
                  k.english)
            << k.key;
    }
    // These expected texts come from the option table itself, not from a copy in this test.
    // Rewording a label in the table therefore needs the same change in English.ini.
    const QMap<QString, QString> labels = ListLabels();
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        EXPECT_EQ(platform::ReadProfileString(path, QStringLiteral("Language"), it.key(),
                                              QStringLiteral("<none>")),
                  it.value())
            << it.key().toStdString();
    }
    // A line break is written in these rows as a backslash and an "n", and the reader has to
    // return those two characters unchanged. Turning them into a real line break is not part of
    // reading the file.
    for (const TextKey& k : kBatchTextKeys) {
        EXPECT_EQ(platform::ReadProfileString(path, QStringLiteral("Language"),
                                              QString::fromLatin1(k.key), QStringLiteral("<none>"))
                      .toStdString(),
                  k.english)
            << k.key;
    }
    // The form for one, and for the other counts, as the lookup finds them.
    for (const CountKey& k : kCountKeys) {
        // The keys are tried in order and the first one present wins. For one, that is "[one]",
        // then "[other]", then the plain key; for other counts "[one]" is left out. "sSizeBytes"
        // has to give "%1 byte" and "%1 bytes", while a row whose two texts are equal, such as
        // "sSkipMore", is satisfied by a single plain entry found last.
        const QString key = QString::fromLatin1(k.key);
        const auto form = [&](const QStringList& keys) {
            return platform::ReadFirstProfileString(path, QStringLiteral("Language"), keys)
                .value_or(QStringLiteral("<none>"))
                .toStdString();
        };
        EXPECT_EQ(form({key + "[one]", key + "[other]", key}), k.one) << k.key;
        EXPECT_EQ(form({key + "[other]", key}), k.other) << k.key;
    }
}

// Runs its tests once for each file in the language folder. SetUp prepares three views of the
// file, namely the raw bytes, the decoded text and the parsed lines, and each test uses the one in
// which its kind of mistake is still visible. gtest builds a new object for each test, so nothing
// carries over between them.
class LanguageFileTest : public testing::TestWithParam<QString> {
protected:
    // A failed ASSERT here keeps gtest from running the test body, so an unreadable file is
    // reported as such and not as a long list of missing keys.
    void SetUp() override {
        path_ = LangsDir() + QLatin1Char('/') + GetParam();
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path_.toStdString();
        bytes_ = f.readAll();
        // Stateless matters for the end of the file: a character cut off there counts as an error,
        // where a decoder that keeps state would hold the bytes back and wait for more.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text_ = utf8.decode(bytes_);
        // Must follow the assignment above. decode() returns a proxy that does its work when it is
        // converted to a QString, so asking for errors earlier would find none.
        utf8Valid_ = !utf8.hasError();
        parsed_ = Parse(text_);
    }

    QString path_;
    QByteArray bytes_;
    QString text_;
    // Kept as a flag because the text remains usable after an error, and only one test is meant to
    // fail over the encoding itself.
    bool utf8Valid_ = false;
    ParsedFile parsed_;
};

TEST_P(LanguageFileTest, IsUtf8WithoutByteOrderMark) {
    EXPECT_TRUE(utf8Valid_);
    // Has to look at the raw bytes, because the decoder drops a leading byte order mark and text_
    // no longer shows it.
    EXPECT_FALSE(bytes_.startsWith("\xEF\xBB\xBF"));
    // U+FFFD can also stand in a file that is valid UTF-8, when an earlier conversion went wrong
    // and the result was saved. The validity check does not see that damage.
    EXPECT_FALSE(text_.contains(QChar::ReplacementCharacter));
}

TEST_P(LanguageFileTest, HasOnlyTheLanguageSectionAndKeyLines) {
    // Compares the whole list, so a second "[Language]" header fails just as a foreign section or
    // a missing one does.
    EXPECT_EQ(parsed_.sections, QStringList{QStringLiteral("Language")});
    EXPECT_TRUE(parsed_.strayLines.isEmpty()) << parsed_.strayLines.join(" | ").toStdString();
}

// Works by elimination: count how often each key occurs, check and remove the expected ones, then
// the count keys in whichever forms the file uses. Whatever is left at the end is unknown, so the
// removals must come before the last loop.
TEST_P(LanguageFileTest, HoldsEveryKeyExactlyOnceAndNoOther) {
    QMap<QString, int> count;
    for (const Entry& e : parsed_.entries)
        ++count[e.key];
    // The texts the program looks up and every list label, in every language.
    QStringList expected;
    for (const TextKey& k : kTextKeys)
        expected << QString::fromLatin1(k.key);
    for (const TextKey& k : kBatchTextKeys)
        expected << QString::fromLatin1(k.key);
    expected << ListLabels().keys();
    // The tables may name the same key as the option lists, and each key is removed from the map
    // once checked. Without this step the second visit would find a count of 0 and report a key
    // that is present as missing.
    expected.removeDuplicates();
    for (const QString& key : expected) {
        // value() gives 0 for an absent key, so this one comparison reports both missing keys (0)
        // and repeated ones (2 or more).
        EXPECT_EQ(count.value(key), 1) << key.toStdString();
        count.remove(key);
    }
    // A text with a count: the plain key or its forms, each once.
    static const QRegularExpression form(QStringLiteral("^(.+)\\[[a-z]+\\]$"));
    for (const CountKey& k : kCountKeys) {
        // The form in brackets is made of lower-case letters, so "sSizeBytes[few]" is taken as a
        // form of "sSizeBytes", while a list index such as "Items[0]" is not.
        const QString key = QString::fromLatin1(k.key);
        int written = 0;
        for (auto it = count.begin(); it != count.end();) {
            const QRegularExpressionMatch m = form.match(it.key());
            if (it.key() == key || (m.hasMatch() && m.captured(1) == key)) {
                EXPECT_EQ(it.value(), 1) << it.key().toStdString();
                ++written;
                // erase() returns the next position, which is why the iterator moves on by itself
                // only in the other branch. Advancing it in both would skip the entry after each
                // removed one.
                it = count.erase(it);
            } else {
                ++it;
            }
        }
        // One entry is enough at this point, whether plain or with a form. Which forms the
        // language needs is not judged here.
        EXPECT_GE(written, 1) << k.key;
    }
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        ADD_FAILURE() << "unknown key " << it.key().toStdString();
}

TEST_P(LanguageFileTest, ValuesAreNonEmptyUnpaddedAndPlain) {
    for (const Entry& e : parsed_.entries) {
        // A key may occur more than once in a faulty file, so the line number is needed to tell
        // which entry is meant.
        const std::string where = e.key.toStdString() + " (line " + std::to_string(e.line) + ")";
        EXPECT_FALSE(e.value.trimmed().isEmpty()) << where;
        // The program pads tab captions itself; blanks in the file would be
        // trimmed by the reader on one platform and kept on another.
        EXPECT_EQ(e.value, e.value.trimmed()) << where;
        // Quotes around a value are not plain text to every ini reader: the profile functions of
        // Windows strip a matching pair. Quotes further inside a text, as in "Try 'loudmill
        // --help'.", are allowed.
        EXPECT_FALSE(e.value.startsWith(QLatin1Char('"')) || e.value.startsWith(QLatin1Char('\'')))
            << where;
    }
}

// A translation keeps the English text's placeholders, no more and no fewer:
// a lost "%1" shows no number, an extra one shows a raw "%2".
TEST_P(LanguageFileTest, KeepsThePlaceholdersOfEnglish) {
    // Compares only the placeholders, so the wording and their order are free. For
    // "sCompletedMissedTarget" a translation must hold %1, %2 and %3 once each; writing %1 twice
    // and leaving out %3 fails.
    const auto keeps = [this](const TextKey& k) {
        const QString value = platform::ReadProfileString(path_, QStringLiteral("Language"),
                                                          QString::fromLatin1(k.key), QString());
        EXPECT_EQ(Placeholders(value), Placeholders(QString::fromUtf8(k.english))) << k.key;
    };
    for (const TextKey& k : kTextKeys)
        keeps(k);
    for (const TextKey& k : kBatchTextKeys)
        keeps(k);
    // Every form of a text with a count.
    for (const CountKey& k : kCountKeys) {
        const QString key = QString::fromLatin1(k.key);
        // Goes through the written entries instead of asking for known forms, since the set of
        // forms differs between languages.
        for (const Entry& e : parsed_.entries) {
            // The "[" belongs to the comparison: without it, a key that merely starts with the
            // same letters would be taken for a form of this one.
            if (e.key != key && !e.key.startsWith(key + '['))
                continue;
            // The form for one is held to this as well. A translation that spells the number out,
            // "one file" in place of "%1 file", fails because its "%1" is gone.
            EXPECT_EQ(Placeholders(e.value), Placeholders(QString::fromUtf8(k.other)))
                << e.key.toStdString();
        }
    }
}

// Reads each entry a second time through the program's reader and compares it with the raw line.
// Any trimming, unquoting, unescaping or other decoding by the reader shows up as a difference,
// which ties the checks on the parsed text to what users get to see.
TEST_P(LanguageFileTest, ProgramReaderSeesTheWrittenTexts) {
    for (const Entry& e : parsed_.entries) {
        EXPECT_EQ(platform::ReadProfileString(path_, QStringLiteral("Language"), e.key,
                                              QStringLiteral("<missing>")),
                  e.value)
            << e.key.toStdString();
    }
}

// Counts window texts that equal the English ones and allows a few. List labels, batch texts and
// texts with a count do not enter this count, so an untranslated one there is not noticed here.
TEST_P(LanguageFileTest, IsATranslationUnlessEnglish) {
    if (GetParam() == QStringLiteral("English.ini"))
        GTEST_SKIP() << "the reference";
    // Short words such as "OK", "Start" or "Status" may stay English; most
    // texts may not. The unit symbols are international.
    int sameAsEnglish = 0;
    for (const TextKey& k : kTextKeys) {
        // Passes over the size units "%1 KB", "%1 MB" and "%1 GB", which a translation may rightly
        // leave alone.
        if (QByteArray(k.key).startsWith("sSize") && QByteArray(k.key) != "sSizeBytes")
            continue;
        // A figure and its unit alone: "%1 LUFS", "%1 dBTP", "%1 dB", "%1 (mono)";
        // a label and its number in brackets, "%1 (%2)".
        static const QRegularExpression unitOnly(
            QStringLiteral("^%1 (LUFS|dBTP|dB|\\(mono\\)|\\(%2\\))$"));
        // The pattern covers the whole text, so "%1 dB" is passed over while "%1 dB, limited" is
        // still expected to be translated.
        if (unitOnly.match(QString::fromUtf8(k.english)).hasMatch())
            continue;
        if (platform::ReadProfileString(path_, QStringLiteral("Language"),
                                        QString::fromLatin1(k.key),
                                        QString()) == QString::fromUtf8(k.english))
            ++sameAsEnglish;
    }
    // Six equal texts pass and a seventh fails. When a new text reads the same in many languages,
    // it belongs in the exceptions above; raising the limit would weaken the check for every file.
    EXPECT_LE(sameAsEnglish, 6);
}

// French keeps its high signs and units on the word's line: a no-break space
// before ":", "%" and "dB", a narrow one before "!", "?" and ";". A plain
// space lets a label wrap so that the sign starts a line of its own.
struct FrenchSign {
    // ASCII only, and possibly longer than one character, as "dB" is. The search looks at the
    // character in front of its first letter.
    const char* sign;
    char16_t space;
};

// "#" must stay out of this table, because the test puts it where placeholders were.
const FrenchSign kFrenchSigns[] = {
    {":", u'\u00A0'}, {"%", u'\u00A0'}, {"dB", u'\u00A0'},
    {"!", u'\u202F'}, {"?", u'\u202F'}, {";", u'\u202F'},
};

TEST(FrenchTypography, HighSignsFollowANoBreakSpace) {
    // The "ç" in this literal must be encoded like the one in the file's name on disk. On Linux,
    // names are compared byte for byte, so a "c" with a separate cedilla would be another file.
    QFile f(LangsDir() + QStringLiteral("/Français.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const ParsedFile parsed = Parse(QString::fromUtf8(f.readAll()));
    for (const Entry& e : parsed.entries) {
        // "%1" and "%FILENAME%" are placeholders, not percent signs.
        QString value = e.value;
        // "#" is neither a sign of the table nor a space, so it can trigger no check of its own.
        // "%1 %" becomes "# %", which leaves just the real percent sign to be looked at.
        value.replace(QRegularExpression(QStringLiteral("%(\\d+|[A-Z]+%)")), QStringLiteral("#"));
        for (const FrenchSign& s : kFrenchSigns) {
            const QString sign = QString::fromLatin1(s.sign);
            // The search restarts one character after each hit, so every occurrence in the value
            // is checked, not only the first.
            for (qsizetype i = value.indexOf(sign); i >= 0; i = value.indexOf(sign, i + 1)) {
                // A sign at the very start has nothing before it. The null QChar used then is not
                // a space, so the check below passes it over.
                const QChar before = i > 0 ? value.at(i - 1) : QChar();
                // Only a wrong kind of space is an error; a sign with no space before it is
                // accepted, as in "#%" from "%1%". isSpace() is true for U+00A0 and U+202F too, so
                // the right space reaches the comparison and passes, while a plain U+0020 or the
                // other no-break space fails.
                if (before.isSpace()) {
                    EXPECT_EQ(before.unicode(), s.space)
                        << e.key.toStdString() << " (line " << e.line << ") before '" << s.sign
                        << "': U+" << std::hex << before.unicode();
                }
            }
        }
    }
}

// The folder is listed while gtest registers its tests, before any of them runs. A newly added
// language file is thus tested without a change here.
INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFileTest, testing::ValuesIn([] {
                             std::vector<QString> v;
                             for (const QString& n : LanguageFileNames())
                                 v.push_back(n);
                             return v;
                         }()),
                         ParamName);

struct Picture {
    // A path in Qt's resource system, marked by the leading ":/". The picture has to be compiled
    // into the test program to be found.
    const char* resource;
    int width;
    int height;
};

// The program loads these names; the sizes are those the windows are laid
// out for.
const Picture kPictures[] = {
    {":/images/banner.png", 740, 90},      {":/images/thumbs-up.png", 60, 23},
    {":/icons/loudmill-16.png", 16, 16},   {":/icons/loudmill-22.png", 22, 22},
    {":/icons/loudmill-32.png", 32, 32},   {":/icons/loudmill-128.png", 128, 128},
    {":/icons/audio-file-16.png", 16, 16},
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as Picture.
// Without it, failures and listings would show the struct as raw bytes.
void PrintTo(const Picture& p, std::ostream* os) {
    *os << p.resource;
}

// Needs no set-up; it only binds the parameter type to the test below.
class PictureTest : public testing::TestWithParam<Picture> {};

TEST_P(PictureTest, LoadsWithItsSizeAndAlpha) {
    const QImage image(QString::fromLatin1(GetParam().resource));
    // QImage reports no error of its own: a missing resource and undecodable data both give a null
    // image. Stopping here avoids two more failures about a size of 0.
    ASSERT_FALSE(image.isNull()) << GetParam().resource;
    EXPECT_EQ(image.width(), GetParam().width);
    EXPECT_EQ(image.height(), GetParam().height);
    // Looks at the pixel format, not at the pixels, so a fully opaque picture passes as long as it
    // is stored with an alpha channel.
    EXPECT_TRUE(image.hasAlphaChannel());
}

INSTANTIATE_TEST_SUITE_P(Artwork, PictureTest, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<Picture>& info) {
                             // Turns ":/icons/loudmill-16.png" into "__icons_loudmill_16_png".
                             // There is no index in front, so two resource paths must differ in
                             // more than their punctuation or gtest would see the same name twice.
                             std::string name;
                             // The cast matters because isalnum() is undefined for negative
                             // values, which a plain char can hold.
                             for (const char* c = info.param.resource; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(Artwork, BannerIsPlainWhereTheLinksSit) {
    // The thumbs-up picture and the bold web-site link are drawn on top of
    // this band; anything busy underneath would fight with them.
    const QImage banner =
        QImage(QStringLiteral(":/images/banner.png")).convertToFormat(QImage::Format_ARGB32);
    // Converting a null image gives a null image again, so one check after the conversion also
    // covers a banner that did not load.
    ASSERT_FALSE(banner.isNull());
    // The limits start at the wrong ends of the 0 to 255 range, so the first pixel sets both of
    // them.
    int lo = 255;
    int hi = 0;
    // Covers x from 320 to 569 and y from 15 to 54, which is 250 by 40 pixels inside the 740 by 90
    // banner. If the window's links move, these bounds have to move with them.
    for (int y = 15; y < 55; ++y) {
        for (int x = 320; x < 570; ++x) {
            const QColor c = banner.pixelColor(x, y);
            // A see-through pixel would let the window's own colour shine through, and its
            // lightness measured here would not be what the user sees.
            EXPECT_EQ(c.alpha(), 255) << x << "," << y;
            lo = std::min(lo, c.lightness());
            hi = std::max(hi, c.lightness());
        }
    }
    // Both bounds are needed, since an evenly dark band would pass this one. With the darkest
    // pixel at 200, the lightest may reach 224; 225 fails.
    EXPECT_LE(hi - lo, 24) << "lightness " << lo << ".." << hi;
    EXPECT_GE(lo, 180) << "a light background keeps the blue link readable";
}

TEST(Artwork, ScalableIconIsBundled) {
    QFile svg(QStringLiteral(":/icons/loudmill.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray content = svg.readAll();
    // Searches the text for the opening tag and does not draw the icon. This catches an empty or
    // wrong file, not a faulty drawing.
    EXPECT_TRUE(content.contains("<svg")) << content.left(80).toStdString();
}

TEST(CompletionSound, IsAShortPlainPcmWav) {
    QFile f(QStringLiteral(LOUDMILL_SOUND_FILE));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray wav = f.readAll();
    // At most 204799 bytes. Together with the two seconds required below, this limits the format
    // too: 16-bit mono at 44100 Hz takes 88200 bytes a second and fits, while stereo takes 176400
    // and would fill the space in under 1.2 seconds.
    EXPECT_LT(wav.size(), 200 * 1024);
    // The RIFF header is 12 bytes long: "RIFF", a 4-byte size and "WAVE". The walk below starts
    // right behind it.
    ASSERT_GE(wav.size(), 12);
    ASSERT_EQ(wav.left(4), QByteArray("RIFF"));
    ASSERT_EQ(wav.mid(8, 4), QByteArray("WAVE"));

    // Walk the chunks: players that handle only the plain format want 'fmt '
    // to say PCM and the data to follow.
    int format = 0, channels = 0, bits = 0;
    // Everything starts at 0, so a chunk that never turns up fails the checks at the end: no "fmt
    // " leaves format at 0 instead of 1, and no "data" gives a length of 0 seconds.
    quint32 byteRate = 0, dataBytes = 0;
    // A chunk starts with a 4-byte name and a 4-byte size, and the condition makes sure that both
    // lie inside the file before they are read.
    for (qsizetype pos = 12; pos + 8 <= wav.size();) {
        const QByteArray id = wav.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + pos + 4);
        const char* body = wav.constData() + pos + 8;
        // The blank in "fmt " is part of the four-byte name. The limits ensure that the 16 bytes
        // read below are declared by the chunk and present in the file; longer "fmt " chunks are
        // accepted and their extra fields ignored.
        if (id == "fmt " && size >= 16 && pos + 8 + 16 <= wav.size()) {
            format = qFromLittleEndian<quint16>(body);
            channels = qFromLittleEndian<quint16>(body + 2);
            // Bytes 4 to 7 hold the sample rate and 12 to 13 the block size. Neither is needed,
            // because the byte rate alone turns a data size into a duration.
            byteRate = qFromLittleEndian<quint32>(body + 8);
            bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            dataBytes = size;
        }
        // RIFF chunks start at even offsets, and the padding byte is not counted in the size. A
        // chunk of 5 bytes thus moves the position by 8 + 5 + 1 = 14; without the padding, the
        // next name would be read one byte too early.
        pos += 8 + size + (size & 1);
    }
    // 1 is the WAV format code for uncompressed PCM.
    EXPECT_EQ(format, 1);
    EXPECT_EQ(bits, 16);
    EXPECT_GE(channels, 1);
    EXPECT_LE(channels, 2);
    // An ASSERT, because the next line divides by this value.
    ASSERT_GT(byteRate, 0u);
    // At 22050 Hz, mono and 16 bits, the byte rate is 44100, so 132300 bytes of data last 3.0
    // seconds. The cast keeps the fraction, which integer division would drop: 1.9 seconds would
    // become 1, and 4.9 would pass as 4.
    const double seconds = double(dataBytes) / byteRate;
    EXPECT_GE(seconds, 2.0);
    EXPECT_LE(seconds, 4.0);
}

} // namespace
