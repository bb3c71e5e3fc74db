#pragma once

// What "loudmill --batch" and "--analyse" say besides the statuses: the
// summary's last part, the progress line, the usage errors and the --help
// text. Built in in English, as scripts have always read them; with --lang
// every one comes from that language's file. The statuses and the summary's
// other parts are the window's messages (texts/Messages.h).
//
// A text of several lines writes each line break as "\n" in a language file
// (TextLines); the option names (--batch), the metavariables (PATH) and the
// machine words of the records (completed, -inf) stay as they are in every
// language.

#include "texts/Messages.h"

namespace BatchMsg {

// The summary's part for the PATHs that never became files (missing,
// unreadable, a name that is no text); %1 how many.
inline constexpr CountMessage NotRead{"sRunNotRead", ", %1 could not be read",
                                      ", %1 could not be read"};
// The progress line on a terminal: %1 files done, %2 of how many (whose form
// the text takes), %3 percent of the batch, %4 the time since the start.
inline constexpr CountMessage Progress{"sBatchProgress", "%1 of %2 file, %3 %, %4 elapsed",
                                       "%1 of %2 files, %3 %, %4 elapsed"};
// Added to it once the rest can be guessed; %1 the time.
inline constexpr Message TimeLeft{"sBatchTimeLeft", ", about %1 left"};

// What a run says on standard error after "loudmill: ". %1: a PATH or folder
// as the shell would quote it.
inline constexpr Message NoSuchPath{"sBatchNoSuchPath", "%1: no such file or folder"};
inline constexpr Message NoAudioFiles{"sBatchNoAudioFiles", "no audio files found"};
inline constexpr Message NameNotOneLine{
    "sBatchNameNotOneLine",
    "not converted, its name holds a tab or a line break (use --null): %1"};
inline constexpr Message AnalyseNameNotOneLine{
    "sAnalyseNameNotOneLine",
    "not measured, its name holds a tab or a line break (use --null or --json): %1"};
inline constexpr Message OutputFolderMissing{
    "sBatchOutputFolderMissing",
    "the output folder %1 does not exist; give --output DIR or --same-folder"};
inline constexpr Message CannotCreateOutputFolder{"sBatchCannotCreateFolder",
                                                  "cannot create the output folder %1"};
// %2: the system's reason, as it gives it.
inline constexpr Message CannotWriteOutputFolder{"sBatchCannotWriteFolder",
                                                 "cannot write to the output folder %1: %2"};

// Usage errors, after "loudmill: "; the line "Try 'loudmill --help'." follows.
inline constexpr Message TryHelp{"sUsageTryHelp", "Try 'loudmill --help'."};
// %1: the option's name without its dashes, %2: the value given.
inline constexpr Message NotANumber{"sUsageNotANumber", "--%1: '%2' is not a number"};
// %3: the words it takes, "limit, lower, clip".
inline constexpr Message NotOneOf{"sUsageNotOneOf", "--%1: '%2' is not one of %3"};
inline constexpr Message NotAFormat{"sUsageNotAFormat", "--format: '%1' is not a format"};
// %1: the option's name without its dashes, %2: the number given.
inline constexpr Message NotOffered{"sUsageNotOffered", "--%1: %2 is not offered"};
inline constexpr Message LoudnessNotOffered{"sUsageLoudnessNotOffered",
                                            "--loudness: %1 is not -16 or -23"};
// %1 and %2: two options that exclude each other, "--volume" and "--loudness".
inline constexpr Message ChooseOne{"sUsageChooseOne", "%1 and %2: choose one"};
inline constexpr Message TagsOnlyAlone{
    "sUsageTagsOnlyAlone",
    "--tags-only keeps each file's audio and format: no --volume, --loudness, --lossless-mp3, "
    "--undo-lossless, --even-voices, --format, --bitrate or --rate"};
inline constexpr Message UndoLosslessAlone{
    "sUsageUndoLosslessAlone",
    "--undo-lossless takes back a recorded change: no --volume, --loudness, --lossless-mp3 or "
    "--format other than mp3"};
inline constexpr Message AlbumAlone{
    "sUsageAlbumAlone",
    "--album gives every file of a PATH one gain: not with --even-voices, which sets each "
    "file's level on its own, nor with --undo-lossless"};
inline constexpr Message NoFolderGiven{"sUsageNoFolderGiven", "--output: no folder given"};
// %1: the number given, %2: the most files at once.
inline constexpr Message JobsOutOfRange{"sUsageJobsOutOfRange", "--jobs: %1 is not from 1 to %2"};
inline constexpr Message NotALanguageName{"sUsageNotALanguageName",
                                          "--lang: '%1' is not a language name"};
inline constexpr Message NoPathGiven{"sUsageNoPathGiven", "no PATH given"};
// %1: the options given, "--format, --output".
inline constexpr Message OnlyWithBatch{"sUsageOnlyWithBatch", "%1: only with --batch or --analyse"};
// The command line's own errors; %1 the option's name without its dashes
// ("no-such-thing"), or with several unknown ones their list ("x, y").
inline constexpr Message UnknownOption{"sUsageUnknownOption", "Unknown option '%1'."};
inline constexpr Message UnknownOptions{"sUsageUnknownOptions", "Unknown options: %1."};
inline constexpr Message MissingValue{"sUsageMissingValue", "Missing value after '%1'."};
inline constexpr Message UnexpectedValue{"sUsageUnexpectedValue", "Unexpected value after '%1'."};

// --help, in parts: the program lays out the option column, each description
// starting at the 24th column and its further lines under it.
inline constexpr Message HelpUsage{"sHelpUsage",
                                   "Usage: loudmill [FILE...]          start the window\n"
                                   "       loudmill --batch [options] PATH...\n"
                                   "       loudmill --analyse [options] PATH..."};
inline constexpr Message HelpBatch{
    "sHelpBatch",
    "Raises the volume of audio files. With --batch, converts the files and\n"
    "folders given (folders are searched with their subfolders for audio files)\n"
    "without a window and prints one line per file on standard output:\n"
    "STATUS, a tab, the source's path, a tab, the output's path (empty when no\n"
    "output was written). Statuses are in English unless --lang is given.\n"
    "Options not given are taken from the window's stored settings (none is\n"
    "changed), or from the built-in defaults with --defaults."};
inline constexpr Message HelpAnalyse{
    "sHelpAnalyse",
    "With --analyse, measures the files instead and writes nothing: one line per\n"
    "file, \"measured\" or \"unreadable\" (damaged or not audio), the path, the\n"
    "loudness (LUFS; a mono file as heard on two speakers), the loudness range\n"
    "(LU), the true peak (dBTP), the sample peak (dBFS), the channels, the length\n"
    "(seconds), then the change the options given would make: in dB, and a word\n"
    "(gain, peaks-limited, to-target, target-missed, lossless, silent, too-quiet,\n"
    "unchanged). Fields are tab-separated; \"-inf\" is silence."};
inline constexpr Message HelpWhatToMake{"sHelpWhatToMake", "What to make:"};
inline constexpr Message HelpFormat{"sHelpFormat",
                                    "mp3, wav, wma, ogg, flac, ac3, aac, m4a or opus"};
inline constexpr Message HelpVolume{"sHelpVolume", "boost: 100 to 650 in steps of 50"};
inline constexpr Message HelpLoudness{"sHelpLoudness",
                                      "bring each file to -16 or -23 LUFS instead of --volume"};
inline constexpr Message HelpTagsOnly{
    "sHelpTagsOnly",
    "change no sample: each output is a copy of its source in\n"
    "its own format, with its loudness in its tags as\n"
    "ReplayGain 2.0 track gain and peak (-18 LUFS reference;\n"
    "Opus: R128_TRACK_GAIN); other tags and covers stay"};
inline constexpr Message HelpClip{"sHelpClip",
                                  "peaks the boost would push past full scale:\n"
                                  "limit (hold them with a limiter), lower (lower the boost\n"
                                  "for that file) or clip (let them clip)"};
inline constexpr Message HelpLosslessMp3{"sHelpLosslessMp3",
                                         "MP3 to MP3: change the level without re-encoding"};
inline constexpr Message HelpNoLosslessMp3{"sHelpNoLosslessMp3", "MP3 to MP3: always re-encode"};
inline constexpr Message HelpUndoLossless{"sHelpUndoLossless",
                                          "MP3 to MP3: take back the lossless boost the file\n"
                                          "records (its frames as they were before it)"};
inline constexpr Message HelpEvenVoices{
    "sHelpEvenVoices",
    "speech: bring quiet and far voices up to the loud ones\n"
    "before the volume or loudness (lectures, meetings, memos;\n"
    "not meant for music)"};
inline constexpr Message HelpNoEvenVoices{"sHelpNoEvenVoices",
                                          "leave the voices' levels as they are"};
inline constexpr Message HelpAlbum{
    "sHelpAlbum",
    "each PATH is an album: its files share one gain, so\n"
    "they keep their levels against each other (with\n"
    "--loudness the album as a whole reaches the target;\n"
    "with --tags-only album gain is written too)"};
inline constexpr Message HelpNoAlbum{"sHelpNoAlbum", "each file gets its own gain"};
inline constexpr Message HelpRate{"sHelpRate", "32000, 44100 or 48000"};
inline constexpr Message HelpWhereToPutIt{"sHelpWhereToPutIt", "Where to put it:"};
inline constexpr Message HelpOutput{"sHelpOutput",
                                    "the output folder (made with its parents if missing)"};
inline constexpr Message HelpSameFolder{"sHelpSameFolder", "outputs beside their sources"};
inline constexpr Message HelpKeepTree{
    "sHelpKeepTree", "mirror the folders under each PATH inside the output folder"};
inline constexpr Message HelpName{"sHelpName",
                                  "the output name without extension (%FILENAME%, %DATE%)"};
inline constexpr Message HelpIfExists{
    "sHelpIfExists",
    "an output name already taken: number (write \"name (2)\",\n"
    "the default), replace (once the new file is complete) or\n"
    "skip (do not convert that file)"};
inline constexpr Message HelpHowToRun{"sHelpHowToRun", "How to run and report:"};
inline constexpr Message HelpJobs{"sHelpJobs", "files at once, 1 to 8"};
inline constexpr Message HelpDefaults{
    "sHelpDefaults", "ignore the stored settings: the same result on any account"};
inline constexpr Message HelpLang{
    "sHelpLang",
    "statuses, messages and this help in that language: a file\n"
    "in Langs/ by its name (Deutsch), its code (de) or its\n"
    "English name (German)"};
inline constexpr Message HelpQuiet{"sHelpQuiet",
                                   "print only the files that failed, and the summary"};
inline constexpr Message HelpJson{
    "sHelpJson",
    "one JSON object per line instead: with --batch \"status\"\n"
    "(completed, failed, skipped, stopped, not-started),\n"
    "\"text\", \"source\", \"output\", \"gain_asked_db\",\n"
    "\"gain_measured_db\", \"reason\"; with --analyse the fields\n"
    "above by name (null where unknown)"};
inline constexpr Message HelpNull{
    "sHelpNull",
    "end every field with a NUL instead of tab and newline, so\n"
    "any file name is safe (without it, a name holding a tab or\n"
    "a newline is not converted and is named on stderr)"};
// %1: a summary as the run ends with one (12 completed, 1 failed, 0 skipped).
inline constexpr Message HelpSummary{"sHelpSummary",
                                     "A summary (\"%1\") ends the run on stderr; on a\n"
                                     "terminal stderr also shows the progress."};
inline constexpr Message HelpExitStatus{
    "sHelpExitStatus",
    "Exit status: 0 every file completed or skipped, 1 any file failed, was stopped\n"
    "or not started, or a PATH was missing or could not be read, 2 a usage error or\n"
    "an output folder that cannot be used.\n"
    "SIGINT, SIGTERM and SIGHUP stop like the Stop button (running files end\n"
    "\"Stopped\", the rest \"Not started\", nothing partial is left) and exit\n"
    "130, 143 or 129; a closed standard output stops the same way and exits 141."};

} // namespace BatchMsg
