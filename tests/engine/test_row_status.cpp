// A row's status as a value: the text each state is shown with (the same
// words the list has always shown), made in the language selected at the
// moment it is asked for, and states told apart by value, not by words.

#include "QStringPrinter.h"
#include "RowStatusPrinter.h"
#include "TestEnvironment.h"
#include "engine/run/RowStatus.h"
#include "texts/InterfaceLanguage.h"
#include "texts/LanguageText.h"
#include "platform/Folders.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using Failure = RowStatus::Failure;

struct Shown {
    const char* what;
    RowStatus status;
    const char* english;
};

const Shown kShown[] = {
    {"ready", RowStatus::ready(), "Ready..."},
    {"analysing", RowStatus::analysing(), "Analysing..."},
    {"converting", RowStatus::converting(), "Converting..."},
    {"stopped", RowStatus::stopped(), "Stopped"},
    {"not started", RowStatus::notStarted(), "Not started"},
    {"completed", RowStatus::completed(), "Completed!"},
    {"boosted", RowStatus::completedWithBoost(250), "Completed! (boost 250 %)"},
    {"lossless", RowStatus::completedLossless(7.5), "Completed! (lossless boost +7.5 dB)"},
    {"silent", RowStatus::completedSilent(), "Completed! (silent file, level unchanged)"},
    // The track gain written, rounded, with a real minus sign.
    {"tags written", RowStatus::completedTagsWritten(-4.2049), "Completed! (tags written: −4.2 dB)"},
    {"tags written, a raise", RowStatus::completedTagsWritten(3.26),
     "Completed! (tags written: +3.3 dB)"},
    {"not found", RowStatus::failed(Failure::FileNotFound), "Error: cannot find the file"},
    {"cannot convert", RowStatus::failed(Failure::CannotConvert),
     "Error: cannot convert this file"},
    {"cannot copy", RowStatus::failed(Failure::CannotCopyToTemp),
     "Error: cannot copy file to temp folder"},
    {"cannot start", RowStatus::failed(Failure::CannotStartEncoder),
     "Error: FFmpeg cannot be started"},
    {"no place for tags", RowStatus::failed(Failure::NoLoudnessTagPlace),
     "Error: this format has no place for loudness tags"},
    {"encoder's phrase", RowStatus::error("Invalid data found when processing input"),
     "Error: the file is damaged or is not an audio file"},
    // A system's own words, which the run does not know, are shown as they are.
    {"system's phrase", RowStatus::error("Input/output error"),
     "Error: Input/output error"},
    // A phrase is data: a "%1" in it is not filled in.
    {"phrase with %1", RowStatus::error("bad %1 here"), "Error: bad %1 here"},
};

class RowStatusTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    InterfaceLanguage language;
};

TEST_F(RowStatusTest, EachStateShowsItsWordsInTheBuiltInLanguage) {
    for (const Shown& c : kShown)
        EXPECT_EQ(c.status.text(), QString::fromUtf8(c.english)) << c.what;
}

// The list's word is the state's, whatever the detail: every completion is
// "Done", every failure "Failed", and the word follows the language.
TEST_F(RowStatusTest, TheListsWordIsTheStatesWhateverItsDetail) {
    const struct {
        RowStatus::State state;
        const char* word;
    } words[] = {
        {RowStatus::State::Ready, "Ready"},          {RowStatus::State::Analysing, "Analysing"},
        {RowStatus::State::Converting, "Converting"}, {RowStatus::State::Completed, "Done"},
        {RowStatus::State::Stopped, "Stopped"},      {RowStatus::State::Failed, "Failed"},
        {RowStatus::State::NotStarted, "Not started"}, {RowStatus::State::Skipped, "Skipped"},
    };
    for (const Shown& c : kShown) {
        bool found = false;
        for (const auto& w : words) {
            if (w.state != c.status.state())
                continue;
            found = true;
            EXPECT_EQ(c.status.shortText(), QString::fromUtf8(w.word)) << c.what;
        }
        EXPECT_TRUE(found) << c.what;
    }
    const QString path = MakeTestFolder("short-langs") + "/Deutsch.ini";
    ASSERT_TRUE(WriteTestFile(path, "[Language]\nsStatusDone=Fertig\n"));
    language.setFile(path);
    EXPECT_EQ(RowStatus::completedWithBoost(300).shortText(), "Fertig");
    // The sentence is untouched: the batch mode's records keep it.
    EXPECT_EQ(RowStatus::completed().text(), "Completed!");
    language.setFile(QString());
}

TEST_F(RowStatusTest, TheTextFollowsTheLanguageSelectedWhenItIsAskedFor) {
    const RowStatus completed = RowStatus::completed();
    const RowStatus boosted = RowStatus::completedWithBoost(300);
    const RowStatus failed = RowStatus::error("Input/output error");
    const QString path = MakeTestFolder("langs") + "/Deutsch.ini";
    ASSERT_TRUE(WriteTestFile(path, "[Language]\nsMex3=Fertig!\n"
                                    "sMex6=Fertig! (Verst\xc3\xa4rkung %1 %)\nsError5=Fehler:\n"));

    language.setFile(path);
    EXPECT_EQ(completed.text(), "Fertig!");
    EXPECT_EQ(boosted.text(), QString::fromUtf8("Fertig! (Verst\xc3\xa4rkung 300 %)"));
    EXPECT_EQ(failed.text(), "Fehler: Input/output error");
    // The lossless gain is written with the interface language's decimal
    // mark, whatever the system's locale (C here).
    EXPECT_EQ(RowStatus::completedLossless(4.5).text(), "Completed! (lossless boost +4,5 dB)");

    language.setFile(QString());
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(completed.text(), "Completed!");
    EXPECT_EQ(failed.text(), "Error: Input/output error");
    EXPECT_EQ(RowStatus::completedLossless(4.5).text(), "Completed! (lossless boost +4.5 dB)");
}

TEST_F(RowStatusTest, StatesAreToldApartByValueWithTheirDetail) {
    for (const Shown& a : kShown)
        for (const Shown& b : kShown)
            EXPECT_EQ(a.status == b.status, &a == &b) << a.what << " vs " << b.what;
    EXPECT_NE(RowStatus::completedWithBoost(250), RowStatus::completedWithBoost(300));
    EXPECT_NE(RowStatus::completedLossless(1.5), RowStatus::completedLossless(3.0));
    EXPECT_NE(RowStatus::error("a"), RowStatus::error("b"));
    EXPECT_EQ(RowStatus(), RowStatus::ready());

    // Every kind of "Completed!" is completed; nothing else is.
    for (const Shown& c : kShown) {
        const bool completed = QString::fromUtf8(c.english).startsWith("Completed!");
        EXPECT_EQ(c.status.isCompleted(), completed) << c.what;
        EXPECT_EQ(c.status.isFailed(), QString::fromUtf8(c.english).startsWith("Error:")) << c.what;
        EXPECT_EQ(c.status.isReady(), &c == &kShown[0]) << c.what;
    }
    EXPECT_EQ(RowStatus::error("Invalid argument").errorPhrase(), "Invalid argument");
    EXPECT_EQ(RowStatus::completedWithBoost(450).boostPercent(), 450);
}

// Every phrase the run recognises reads as a reason in the interface
// language, with the phrase kept after it; the details window's sentence is
// the reason alone. Checked against the shipped English and German files.
struct Reason {
    const char* phrase;
    const char* english;
    const char* german;
};

const Reason kReasons[] = {
    {"DURATION_EMPTY", "no audio found in this file", "keine Audiodaten in dieser Datei gefunden"},
    {"DURATION_UNKNOWN", "the length of the audio cannot be read",
     "die Länge der Aufnahme lässt sich nicht ermitteln"},
    {"No such file or directory", "the file or its folder is missing",
     "die Datei oder ihr Ordner fehlt"},
    {"Could not find codec parameters", "the audio format is not recognised",
     "das Audioformat wird nicht erkannt"},
    {"Could not find codec parameters for stream", "the audio format is not recognised",
     "das Audioformat wird nicht erkannt"},
    {"Unspecified frame size", "the audio format is not recognised",
     "das Audioformat wird nicht erkannt"},
    {"Invalid data found when processing input", "the file is damaged or is not an audio file",
     "die Datei ist beschädigt oder keine Audiodatei"},
    {"Invalid frame size", "the file is damaged or is not an audio file",
     "die Datei ist beschädigt oder keine Audiodatei"},
    {"Error while opening encoder for output stream",
     "the output format does not accept these settings",
     "das Zielformat akzeptiert diese Einstellungen nicht"},
    // The input's own complaint when FFmpeg cannot open it (an empty file,
    // a text named .mp3): never the settings' fault.
    {"Invalid argument", "the file is damaged or is not an audio file",
     "die Datei ist beschädigt oder keine Audiodatei"},
    {"Audio conversion failed", "the output format does not accept these settings",
     "das Zielformat akzeptiert diese Einstellungen nicht"},
    {"Error splitting the argument list", "the output format does not accept these settings",
     "das Zielformat akzeptiert diese Einstellungen nicht"},
    {"Could not find input stream matching output stream", "no audio found in this file",
     "keine Audiodaten in dieser Datei gefunden"},
    {"Stream map '0:1' matches no streams", "no audio found in this file",
     "keine Audiodaten in dieser Datei gefunden"},
    {"Could not write header for output file", "the output file cannot be written",
     "die Zieldatei kann nicht geschrieben werden"},
    {"Operation not permitted", "no permission to read or write the file",
     "keine Berechtigung zum Lesen oder Schreiben der Datei"},
    {"Unknown encoder", "FFmpeg lacks the encoder for this format",
     "FFmpeg fehlt der Encoder für dieses Format"},
    {"Assertion i>=0 failed", "FFmpeg stopped on an internal fault",
     "FFmpeg wurde wegen eines internen Fehlers beendet"},
    // The encoder ended by a signal: its own crash, or an end from outside.
    {"ENCODER_CRASHED", "FFmpeg stopped on an internal fault",
     "FFmpeg wurde wegen eines internen Fehlers beendet"},
    {"ENCODER_KILLED", "FFmpeg was ended before it finished",
     "FFmpeg wurde beendet, bevor es fertig war"},
    {"No space left on device", "the disk is full", "der Datenträger ist voll"},
    {"Format not on whitelist", "the file is damaged or is not an audio file",
     "die Datei ist beschädigt oder keine Audiodatei"},
    {"Error writing trailer", "the output file cannot be written",
     "die Zieldatei kann nicht geschrieben werden"},
    {"Error closing file", "the output file cannot be written",
     "die Zieldatei kann nicht geschrieben werden"},
    {"Error submitting a packet to the muxer", "the output file cannot be written",
     "die Zieldatei kann nicht geschrieben werden"},
};

TEST_F(RowStatusTest, EveryRecognisedErrorReadsAsAReasonInTheInterfaceLanguage) {
    for (const Reason& r : kReasons) {
        const RowStatus status = RowStatus::error(QString::fromLatin1(r.phrase));
        const QString phrase = QString::fromLatin1(r.phrase);
        for (const char* language : {"English", "Deutsch"}) {
            this->language.setFile(LanguageFilePath(QString::fromUtf8(language)));
            const bool german = QString::fromLatin1(language) == "Deutsch";
            const QString reason = QString::fromUtf8(german ? r.german : r.english);
            const QString prefix = german ? "Fehler: " : "Error: ";
            // The list names the reason alone, in the interface language;
            // the details add the encoder's phrase for a web search.
            EXPECT_EQ(status.text(), prefix + reason) << r.phrase;
            EXPECT_EQ(status.detailedText(), prefix + reason + " (" + phrase + ")") << r.phrase;
            EXPECT_EQ(status.reason(), reason.left(1).toUpper() + reason.mid(1)) << r.phrase;
        }
    }
}

TEST_F(RowStatusTest, ChineseTextsTakeNoBlankAfterTheFullWidthColon) {
    language.setFile(LanguageFilePath(QString::fromUtf8("简体中文")));
    EXPECT_EQ(RowStatus::error("DURATION_EMPTY").text(),
              QString::fromUtf8("错误：此文件中没有找到音频"));
    EXPECT_EQ(RowStatus::error("DURATION_EMPTY").detailedText(),
              QString::fromUtf8("错误：此文件中没有找到音频（DURATION_EMPTY）"));
    EXPECT_EQ(RowStatus::error("Input/output error").text(),
              QString::fromUtf8("错误：Input/output error"));
}

TEST_F(RowStatusTest, OnlyExplainedFailuresHaveAReasonSentence) {
    EXPECT_EQ(RowStatus::failed(Failure::CannotStartEncoder).reason(), "FFmpeg cannot be started");
    EXPECT_TRUE(RowStatus::error("Input/output error").reason().isEmpty());
    EXPECT_TRUE(RowStatus::failed(Failure::FileNotFound).reason().isEmpty());
    EXPECT_TRUE(RowStatus::completed().reason().isEmpty());
}

} // namespace
