// A row's status as a value: the text each state is shown with (the same
// words the list has always shown), made in the language selected at the
// moment it is asked for, and states told apart by value, not by words.

#include "QStringPrinter.h"
#include "RowStatusPrinter.h"
#include "TestEnvironment.h"
#include "conversion/RowStatus.h"
#include "texts/LanguageText.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using Failure = RowStatus::Failure;

// One row of the table: `what` only labels a failed check, and `english` is read as UTF-8 and
// compared with the whole text.
struct Shown {
    const char* what;
    RowStatus status;
    const char* english;
};

// The tests lean on two rules of this table. No two rows may hold equal states, since rows are
// compared pair by pair, and the ready state must stay first, since row 0 is the one expected to
// answer isReady().
const Shown kShown[] = {
    {"ready", RowStatus::ready(), "Ready..."},
    {"analysing", RowStatus::analysing(), "Analysing..."},
    {"converting", RowStatus::converting(), "Converting..."},
    {"stopped", RowStatus::stopped(), "Stopped"},
    {"not started", RowStatus::notStarted(), "Not started"},
    {"completed", RowStatus::completed(), "Completed!"},
    {"boosted", RowStatus::completedWithBoost(250), "Completed! (boost 250 %)"},
    {"lossless", RowStatus::completedLossless(7.5), "Completed! (lossless boost +7.5 dB)"},
    {"silent", RowStatus::completedSilent(), "Completed! (left at its level: silent)"},
    {"not found", RowStatus::failed(Failure::FileNotFound), "Error: cannot find the file"},
    {"cannot convert", RowStatus::failed(Failure::CannotConvert),
     "Error: cannot convert this file"},
    {"cannot copy", RowStatus::failed(Failure::CannotCopyToTemp),
     "Error: cannot copy file to temp folder"},
    {"cannot start", RowStatus::failed(Failure::CannotStartEncoder), "Error: Cannot start FFMPEG"},
    {"encoder's phrase", RowStatus::error("Invalid data found when processing input"),
     "Error: Invalid data found when processing input"},
    // A phrase is data: a "%1" in it is not filled in.
    {"phrase with %1", RowStatus::error("bad %1 here"), "Error: bad %1 here"},
};

// The language file and Qt's default locale are shared by the whole process, so both are set
// before each test and put back after it, even when an ASSERT ends the test early.
class RowStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path selects the built-in English words, and the C locale writes 7.5 with a
        // point, as the table expects.
        LanguageFile.clear();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override {
        LanguageFile.clear();
        QLocale::setDefault(QLocale::system());
    }
};

TEST_F(RowStatusTest, EachStateShowsItsWordsInTheBuiltInLanguage) {
    for (const Shown& c : kShown)
        EXPECT_EQ(c.status.text(), QString::fromUtf8(c.english)) << c.what;
}

TEST_F(RowStatusTest, TheTextFollowsTheLanguageSelectedWhenItIsAskedFor) {
    // These three are made before the language changes, so a status that stored its text when made
    // would fail below.
    const RowStatus completed = RowStatus::completed();
    const RowStatus boosted = RowStatus::completedWithBoost(300);
    const RowStatus failed = RowStatus::error("DURATION_UNKNOWN");
    const QString path = MakeTestFolder("langs") + "/Deutsch.ini";
    // Only three keys are given; a text whose key is absent keeps its built-in words, which the
    // lossless check below relies on.
    ASSERT_TRUE(WriteTestFile(path, "[Language]\nsMex3=Fertig!\n"
                                    "sMex6=Fertig! (Verst\xc3\xa4rkung %1 %)\nsError5=Fehler:\n"));

    LanguageFile = path;
    EXPECT_EQ(completed.text(), "Fertig!");
    EXPECT_EQ(boosted.text(), QString::fromUtf8("Fertig! (Verst\xc3\xa4rkung 300 %)"));
    EXPECT_EQ(failed.text(), "Fehler: DURATION_UNKNOWN");
    // The lossless gain is written with the separator of the locale in use.
    QLocale::setDefault(QLocale(QLocale::German));
    // Words and number come from different places: the file has no lossless entry, so the words
    // stay English, while the German locale turns 4.5 into "4,5".
    EXPECT_EQ(RowStatus::completedLossless(4.5).text(), "Completed! (lossless boost +4,5 dB)");

    LanguageFile.clear();
    EXPECT_EQ(completed.text(), "Completed!");
    EXPECT_EQ(failed.text(), "Error: DURATION_UNKNOWN");
}

TEST_F(RowStatusTest, StatesAreToldApartByValueWithTheirDetail) {
    // Each row meets every row, itself included, in both orders; equality is expected only where
    // both references name the same element.
    for (const Shown& a : kShown)
        for (const Shown& b : kShown)
            EXPECT_EQ(a.status == b.status, &a == &b) << a.what << " vs " << b.what;
    // The same kind with another detail is another value: 250 % and 300 % must differ.
    EXPECT_NE(RowStatus::completedWithBoost(250), RowStatus::completedWithBoost(300));
    EXPECT_NE(RowStatus::completedLossless(1.5), RowStatus::completedLossless(3.0));
    EXPECT_NE(RowStatus::error("a"), RowStatus::error("b"));
    EXPECT_EQ(RowStatus(), RowStatus::ready());

    // Every kind of "Completed!" is completed; nothing else is.
    for (const Shown& c : kShown) {
        // The expected answers come from the English column, so a new row is covered without a
        // flag of its own, provided its text starts with the right word.
        const bool completed = QString::fromUtf8(c.english).startsWith("Completed!");
        EXPECT_EQ(c.status.isCompleted(), completed) << c.what;
        EXPECT_EQ(c.status.isFailed(), QString::fromUtf8(c.english).startsWith("Error:")) << c.what;
        EXPECT_EQ(c.status.isReady(), &c == &kShown[0]) << c.what;
    }
    // The phrase comes back bare, without the "Error:" that text() puts before it.
    EXPECT_EQ(RowStatus::error("Invalid argument").errorPhrase(), "Invalid argument");
    EXPECT_EQ(RowStatus::completedWithBoost(450).boostPercent(), 450);
}

} // namespace
