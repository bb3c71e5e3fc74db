// Plural forms: a text with a count takes the form its language gives that
// count, by ICU's plural rules, from keys that carry the forms
// ("sSizeBytes[few]"); a file with only the plain key (written before the
// forms) gives it for every count. The table at the end holds every
// count-bearing text of every shipped language at 0, 1, 2, 5, 21 and 22 as a
// native speaker writes it.

#include "QStringPrinter.h"
#include "TestEnvironment.h"

#include "cli/BatchTexts.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "texts/InterfaceLanguage.h"
#include "texts/LanguageLocale.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"
#include "texts/PluralCategory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The position in this array ties three things together: categories[i] in kCategories and texts[i]
// in kExpected both belong to kCounts[i]. Adding, removing or moving a count means changing both
// tables and their array sizes. The counts tell the languages apart: 0 is "one" in French but not
// in English, 2 and 5 separate "few" from "many", and 21 is "one" in Russian but "many" in Polish.
const qint64 kCounts[] = {0, 1, 2, 5, 21, 22};

// What CLDR says each shipped language calls the counts above, written out
// here rather than asked of ICU: the program's rules come from ICU alone,
// and this is what they must give.
struct LanguageCategories {
    // The language's own name in UTF-8, the form LocaleOfLanguage takes, not a locale code such as
    // "de".
    const char* language;
    // One category for each entry of kCounts, in the same order. A row with fewer entries would
    // end in null pointers, which read as empty strings and so match no category name.
    const char* categories[6];
    // Kept apart from the six because no text in kExpected is checked at this count. It matters
    // for Spanish, French, Italian and Portuguese, where a round million is "many" although 5 and
    // 22 are "other".
    const char* million; // 1 000 000
};

// Russian goes by the last digits: 21 ends in 1 but not in 11, so it is "one", and 22 is "few".
// Polish keeps "one" for the number 1 itself, so 21 is "many" while 22 is "few". Chinese has a
// single category, so its row is "other" throughout.
const LanguageCategories kCategories[] = {
    {"English", {"other", "one", "other", "other", "other", "other"}, "other"},
    {"Deutsch", {"other", "one", "other", "other", "other", "other"}, "other"},
    {"Español", {"other", "one", "other", "other", "other", "other"}, "many"},
    {"Français", {"one", "one", "other", "other", "other", "other"}, "many"},
    {"Italiano", {"other", "one", "other", "other", "other", "other"}, "many"},
    {"Nederlands", {"other", "one", "other", "other", "other", "other"}, "other"},
    {"Polski", {"many", "one", "few", "many", "many", "few"}, "many"},
    {"Português", {"one", "one", "other", "other", "other", "other"}, "many"},
    {"Русский", {"many", "one", "few", "many", "one", "few"}, "many"},
    {"简体中文", {"other", "other", "other", "other", "other", "other"}, "other"},
};

// Asks PluralCategory for the locale of each row and compares the answer with the hand-written
// table, first at the six shared counts and then at a million. No language file is involved, so a
// failure here points at the rules or the locale and not at a translation.
TEST(PluralCategory, IsWhatCldrGivesEachShippedLanguage) {
    for (const LanguageCategories& l : kCategories) {
        // The names hold letters beyond ASCII, such as "Español", so they must be decoded as
        // UTF-8. The category names are plain ASCII, for which fromLatin1 is enough.
        const QString name = QString::fromUtf8(l.language);
        // The checks below sit on the same source lines for all rows, so the trace is what tells
        // which language failed.
        SCOPED_TRACE(l.language);
        const QLocale locale = LocaleOfLanguage(name);
        // A failed check does not end the loop, so one run shows all the wrong counts of a
        // language; the count itself is added to the message.
        for (size_t i = 0; i < std::size(kCounts); ++i)
            EXPECT_EQ(PluralCategory(locale, kCounts[i]), QString::fromLatin1(l.categories[i]))
                << kCounts[i];
        EXPECT_EQ(PluralCategory(locale, 1000000), QString::fromLatin1(l.million));
    }
    // Beyond 32 bits the count still finds its form: 5 000 000 001 ends in 1.
    EXPECT_EQ(PluralCategory(LocaleOfLanguage(QString::fromUtf8("Русский")), 5000000001LL), "one");
    // The counterpart to the Russian check: English gives "one" to 1 alone, whatever the last
    // digit. Cut to 32 bits the count would be 705 032 705, which ends in 5 and would be "many" in
    // Russian, so the pair of checks shows that the full number is used.
    EXPECT_EQ(PluralCategory(LocaleOfLanguage("English"), 5000000001LL), "other");
    // Russian "other" is for fractions: no whole number reaches it.
    EXPECT_TRUE(PluralCategories(LocaleOfLanguage(QString::fromUtf8("Русский"))).contains("other"));
    // Compares the whole list, so an extra category would fail as well as a missing one.
    EXPECT_EQ(PluralCategories(LocaleOfLanguage(QString::fromUtf8("简体中文"))),
              QStringList{"other"});
}

// Gives each test a language file of its own making and reads texts back through the program's
// normal lookup. Text takes only a message and a count, so the language reaches it through the
// state that setFile changes, not as an argument. A test therefore calls use() first and bytes()
// after it; without use() the built-in English texts answer. Each test gets a new fixture object,
// and with it a new InterfaceLanguage.
class PluralLookup : public ::testing::Test {
protected:
    // Runs before each test and starts from an empty folder, so a file written by an earlier test
    // under the same name cannot be picked up.
    void SetUp() override { folder = MakeTestFolder("plural-langs"); }
    // A language file of that name (the name gives its language).
    void use(const QString& name, const QByteArray& body) {
        // The same name gives the same path, so a second use() in one test replaces the contents
        // of the first file instead of adding another.
        const QString path = folder + '/' + name + ".ini";
        // The section header is put in here, so the bodies in the tests hold only key lines.
        // ASSERT_TRUE returns from the function it stands in, which is why use() returns void, and
        // a failed write leaves the language as it was.
        ASSERT_TRUE(WriteTestFile(path, "[Language]\n" + body));
        // Comes after the write, so that the new contents are there to be read. Tests that call
        // use() twice with one name rely on setFile taking up the changed file even though the
        // path is the same.
        language.setFile(path);
    }
    // The count goes in twice: Text uses it to choose the form, and arg puts it in place of %1.
    // For 22 with Russian forms, the first step gives "%1 байта" and the second "22 байта".
    QString bytes(qint64 n) { return Text(Msg::SizeBytes, n).arg(n); }
    QString folder;
    // Has no file until use() is called, which is the state the first test below checks.
    InterfaceLanguage language;
};

// No use() here, so there is no file to read. Zero takes the plural in English, and 21 does too,
// although it ends in 1.
TEST_F(PluralLookup, WithoutALanguageFileEnglishFormsAreBuiltIn) {
    EXPECT_EQ(bytes(0), "0 bytes");
    EXPECT_EQ(bytes(1), "1 byte");
    EXPECT_EQ(bytes(2), "2 bytes");
    EXPECT_EQ(bytes(21), "21 bytes");
    // A second message shows that the forms belong to the message and are not an "s" added to a
    // word: both nouns change between 1 and 3.
    EXPECT_EQ(Text(Msg::Unreadable, 1).arg(1), "1 file or folder could not be read");
    EXPECT_EQ(Text(Msg::Unreadable, 3).arg(3), "3 files or folders could not be read");
}

// Russian would call these counts "one", "few" and "many", yet the file has no key with brackets.
// The lookup must end at the plain key each time, so 1, 2 and 5 all read with the same "Б".
TEST_F(PluralLookup, AFileWithThePlainKeyOnlyGivesItForEveryCount) {
    use(QString::fromUtf8("Русский"), QByteArray("sSizeBytes=%1 Б\n"));
    for (qint64 n : kCounts)
        EXPECT_EQ(bytes(n), QString::number(n) + QString::fromUtf8(" Б"));
}

TEST_F(PluralLookup, TheFormIsTheOneTheFilesLanguageGivesTheCount) {
    // The plain key has a different text on purpose of the check: if the lookup passed over the
    // forms, "Б" would show up instead of a full word. The texts for "one" and "many" are the same
    // in Russian, so it is the "few" results that show a choice between forms.
    use(QString::fromUtf8("Русский"), QByteArray("sSizeBytes[one]=%1 байт\n"
                                                 "sSizeBytes[few]=%1 байта\n"
                                                 "sSizeBytes[many]=%1 байт\n"
                                                 "sSizeBytes=%1 Б\n"));
    EXPECT_EQ(bytes(1), QString::fromUtf8("1 байт"));
    EXPECT_EQ(bytes(2), QString::fromUtf8("2 байта"));
    EXPECT_EQ(bytes(5), QString::fromUtf8("5 байт"));
    // 21 is "one" and 22 is "few", since only the last digits matter outside the range 11 to 14.
    EXPECT_EQ(bytes(21), QString::fromUtf8("21 байт"));
    EXPECT_EQ(bytes(22), QString::fromUtf8("22 байта"));
    // 111 ends in 11, which Russian counts as "many" although the last digit is 1.
    EXPECT_EQ(bytes(111), QString::fromUtf8("111 байт"));
    // 1004 ends in 4 and not in 14, so it is "few" like 2, 3 and 4, however large the number is.
    EXPECT_EQ(bytes(1004), QString::fromUtf8("1004 байта"));
}

TEST_F(PluralLookup, AMissingFormFallsBackToOtherThenToThePlainKey) {
    // The three fallback texts differ, so each result tells which key answered. Polish needs "few"
    // for 2 and "many" for 5, and neither is given here.
    use("Polski", "sSizeBytes[one]=%1 bajt\nsSizeBytes[other]=%1 B (other)\nsSizeBytes=%1 B\n");
    EXPECT_EQ(bytes(1), "1 bajt");
    EXPECT_EQ(bytes(2), "2 B (other)"); // "few" is missing
    // The same file without "other": 5 is "many", which is missing, then "other" is missing too,
    // and the plain key is the last step. The result "5 B" instead of "5 B (other)" also shows
    // that nothing of the previous file is left over.
    use("Polski", "sSizeBytes[one]=%1 bajt\nsSizeBytes=%1 B\n");
    EXPECT_EQ(bytes(5), "5 B");
    // The order in the file does not matter, the letter case of the key
    // neither.
    use("Polski", "SSIZEBYTES=%1 B\nsizebytes[x]=no\nSSizeBytes[FEW]=%1 bajty\n");
    // 3 is "few" in Polish and must find "[FEW]", so letter case is ignored in the brackets as
    // well as in the key.
    EXPECT_EQ(bytes(3), "3 bajty");
    // 5 is "many", which has no form here, and there is no "other", so the plain key written in
    // capitals answers. The form "[x]" names no category and must not be taken as a substitute, or
    // the text would read "no".
    EXPECT_EQ(bytes(5), "5 B");
}

TEST_F(PluralLookup, AFileWithoutTheKeyGivesTheEnglishFormsByEnglishRules) {
    // The file exists and has a key, but no form of sSizeBytes and no plain one. That is a
    // different case from having no file: the language is Russian while the text has to come from
    // the built-in English.
    use(QString::fromUtf8("Русский"), "sMex5=x\n");
    // Russian calls 21 "one"; the English text it falls back to does not.
    EXPECT_EQ(bytes(21), "21 bytes");
    // 1 is "one" in both languages, so this holds by either rule; it is the 21 above that tells
    // the two apart, since Russian rules would have given "21 byte".
    EXPECT_EQ(bytes(1), "1 byte");
}

// A key with nothing after the equals sign counts as given. The lookup must not go on to "other"
// in that case, or the text for 1 would be "1 Byte".
TEST_F(PluralLookup, AFormPresentButEmptyIsEmpty) {
    use("Deutsch", "sSizeBytes[one]=\nsSizeBytes[other]=%1 Byte\n");
    // Calls Text directly instead of bytes(), because an empty text has no %1 and QString::arg
    // warns when there is no marker to fill.
    EXPECT_EQ(Text(Msg::SizeBytes, 1), "");
    // The empty form affects its own category only: 2 is "other" and still finds its text.
    EXPECT_EQ(bytes(2), "2 Byte");
}

// A user's own file, of a language the program does not ship, reads with
// English rules: its "one" form for 1, its other forms never.
TEST_F(PluralLookup, AnUnknownLanguageCountsAsEnglish) {
    // All three forms are given, so no fallback takes part and each result shows plainly which
    // category was asked for.
    use("Klingon", "sSizeBytes[one]=%1 one\nsSizeBytes[few]=%1 few\nsSizeBytes[other]=%1 other\n");
    EXPECT_EQ(bytes(1), "1 one");
    // By Polish or Russian rules 2 and 3 would be "few". By English rules they are "other", so the
    // "few" line in the file stays unused.
    EXPECT_EQ(bytes(2), "2 other");
    EXPECT_EQ(bytes(3), "3 other");
}

// The lookup and the language files must agree on this spelling: the key, then the category in
// square brackets with no space between them.
TEST(PluralFormKey, PutsTheCategoryInBrackets) {
    EXPECT_EQ(PluralFormKey("sSizeBytes", "few"), "sSizeBytes[few]");
    // A key with a dot is kept whole, and the brackets go at its very end, not after the part
    // before the dot.
    EXPECT_EQ(PluralFormKey("FrmScanFolder.sUnreadable", "one"), "FrmScanFolder.sUnreadable[one]");
}

// Every count-bearing text the program shows, by its key: how it is looked
// up and filled for a count n.
struct CountText {
    // The key as the shipped files write it. It is compared exactly, letter case included, with
    // the keys in kExpected and with the keys read from the files, so the three must be spelled
    // alike.
    const char* key;
    // A plain function pointer, so the lambdas in the table must not capture anything. The text is
    // looked up when the function is called and not when the table is built, which lets one table
    // serve each language in turn.
    QString (*text)(qint64 n);
};

// For a message with a single count, which both chooses the form and fills %1.
QString One(const CountMessage& message, qint64 n) {
    return Text(message, n).arg(n);
}

// The list both tests at the end go through. A new entry needs one row per language in kExpected,
// since the first test compares the number of rows with the size of this table, and the second
// test expects its key in each shipped file.
const CountText kCountTexts[] = {
    {"sSizeBytes", [](qint64 n) { return One(Msg::SizeBytes, n); }},
    {"FrmScanFolder.sUnreadable", [](qint64 n) { return One(Msg::Unreadable, n); }},
    {"sWaitingToAdd", [](qint64 n) { return One(Msg::WaitingToAdd, n); }},
    {"sReplaceOriginals", [](qint64 n) { return One(Msg::ReplaceOriginals, n); }},
    {"sSkipMore", [](qint64 n) { return One(Msg::SkippedMore, n); }},
    // Two counts: worded so that neither takes a form of its own.
    {"sRunSummary", [](qint64 n) { return Text(Msg::RunSummary).arg(n).arg(n); }},
    {"sRunSkipped", [](qint64 n) { return One(Msg::RunSkipped, n); }},
    {"sRunStopped", [](qint64 n) { return One(Msg::RunStopped, n); }},
    {"sRunNotStarted", [](qint64 n) { return One(Msg::RunNotStarted, n); }},
    {"sRunNotRead", [](qint64 n) { return One(BatchMsg::NotRead, n); }},
    // The form follows %2, the files in all.
    {"sBatchProgress",
     [](qint64 n) {
         // Each arg call fills the lowest marker still left, so the order is fixed: files done,
         // files in all, percent, time. All but the second are constants, so only n can change the
         // form. For 21 in Russian that gives "1 из 21 файла", with the noun in the "one" form
         // though %1 is 1 at every count.
         return Text(BatchMsg::Progress, n).arg(1).arg(n).arg(50).arg(QStringLiteral("0:07"));
     }},
};

// One text in one language, fully filled in. A row is joined to its function in kCountTexts by key
// and to its language file by name; neither link is checked when compiling, so the test looks for
// both and stops when one is missing.
struct Expected {
    // The name of the language file without its extension; LanguageFilePath turns it into a path.
    const char* language;
    const char* key;
    // The finished text and not the pattern, so a wrong form, a lost marker and a wrong word all
    // show as a difference.
    const char* texts[6]; // at 0, 1, 2, 5, 21, 22
};

const Expected kExpected[] = {
    {"English", "sSizeBytes", {"0 bytes", "1 byte", "2 bytes", "5 bytes", "21 bytes", "22 bytes"}},
    {"English", "FrmScanFolder.sUnreadable",
     {"0 files or folders could not be read",
      "1 file or folder could not be read",
      "2 files or folders could not be read",
      "5 files or folders could not be read",
      "21 files or folders could not be read",
      "22 files or folders could not be read"}},
    {"English", "sWaitingToAdd",
     {"0 files or folders will be added when the conversion ends",
      "1 file or folder will be added when the conversion ends",
      "2 files or folders will be added when the conversion ends",
      "5 files or folders will be added when the conversion ends",
      "21 files or folders will be added when the conversion ends",
      "22 files or folders will be added when the conversion ends"}},
    {"English", "sReplaceOriginals",
     {"0 original files will be replaced by the converted ones. Replace them?",
      "1 original file will be replaced by the converted one. Replace it?",
      "2 original files will be replaced by the converted ones. Replace them?",
      "5 original files will be replaced by the converted ones. Replace them?",
      "21 original files will be replaced by the converted ones. Replace them?",
      "22 original files will be replaced by the converted ones. Replace them?"}},
    {"English", "sSkipMore",
     {"Skipped: 0 more, not listed",
      "Skipped: 1 more, not listed",
      "Skipped: 2 more, not listed",
      "Skipped: 5 more, not listed",
      "Skipped: 21 more, not listed",
      "Skipped: 22 more, not listed"}},
    {"English", "sRunSummary",
     {"0 completed, 0 failed",
      "1 completed, 1 failed",
      "2 completed, 2 failed",
      "5 completed, 5 failed",
      "21 completed, 21 failed",
      "22 completed, 22 failed"}},
    {"English", "sRunSkipped",
     {", 0 skipped",
      ", 1 skipped",
      ", 2 skipped",
      ", 5 skipped",
      ", 21 skipped",
      ", 22 skipped"}},
    {"English", "sRunStopped",
     {", 0 stopped",
      ", 1 stopped",
      ", 2 stopped",
      ", 5 stopped",
      ", 21 stopped",
      ", 22 stopped"}},
    {"English", "sRunNotStarted",
     {", 0 not started",
      ", 1 not started",
      ", 2 not started",
      ", 5 not started",
      ", 21 not started",
      ", 22 not started"}},
    {"English", "sRunNotRead",
     {", 0 could not be read",
      ", 1 could not be read",
      ", 2 could not be read",
      ", 5 could not be read",
      ", 21 could not be read",
      ", 22 could not be read"}},
    {"English", "sBatchProgress",
     {"1 of 0 files, 50 %, 0:07 elapsed",
      "1 of 1 file, 50 %, 0:07 elapsed",
      "1 of 2 files, 50 %, 0:07 elapsed",
      "1 of 5 files, 50 %, 0:07 elapsed",
      "1 of 21 files, 50 %, 0:07 elapsed",
      "1 of 22 files, 50 %, 0:07 elapsed"}},
    {"Deutsch", "sSizeBytes", {"0 Byte", "1 Byte", "2 Byte", "5 Byte", "21 Byte", "22 Byte"}},
    {"Deutsch", "FrmScanFolder.sUnreadable",
     {"0 Dateien oder Ordner konnten nicht gelesen werden",
      "1 Datei oder Ordner konnte nicht gelesen werden",
      "2 Dateien oder Ordner konnten nicht gelesen werden",
      "5 Dateien oder Ordner konnten nicht gelesen werden",
      "21 Dateien oder Ordner konnten nicht gelesen werden",
      "22 Dateien oder Ordner konnten nicht gelesen werden"}},
    {"Deutsch", "sWaitingToAdd",
     {"0 Dateien oder Ordner werden hinzugefügt, wenn die Konvertierung endet",
      "1 Datei oder Ordner wird hinzugefügt, wenn die Konvertierung endet",
      "2 Dateien oder Ordner werden hinzugefügt, wenn die Konvertierung endet",
      "5 Dateien oder Ordner werden hinzugefügt, wenn die Konvertierung endet",
      "21 Dateien oder Ordner werden hinzugefügt, wenn die Konvertierung endet",
      "22 Dateien oder Ordner werden hinzugefügt, wenn die Konvertierung endet"}},
    {"Deutsch", "sReplaceOriginals",
     {"0 Originaldateien werden durch die konvertierten ersetzt. Ersetzen?",
      "1 Originaldatei wird durch die konvertierte ersetzt. Ersetzen?",
      "2 Originaldateien werden durch die konvertierten ersetzt. Ersetzen?",
      "5 Originaldateien werden durch die konvertierten ersetzt. Ersetzen?",
      "21 Originaldateien werden durch die konvertierten ersetzt. Ersetzen?",
      "22 Originaldateien werden durch die konvertierten ersetzt. Ersetzen?"}},
    {"Deutsch", "sSkipMore",
     {"Übersprungen: 0 weitere Einträge, nicht aufgeführt",
      "Übersprungen: 1 weiterer Eintrag, nicht aufgeführt",
      "Übersprungen: 2 weitere Einträge, nicht aufgeführt",
      "Übersprungen: 5 weitere Einträge, nicht aufgeführt",
      "Übersprungen: 21 weitere Einträge, nicht aufgeführt",
      "Übersprungen: 22 weitere Einträge, nicht aufgeführt"}},
    {"Deutsch", "sRunSummary",
     {"0 fertig, 0 fehlgeschlagen",
      "1 fertig, 1 fehlgeschlagen",
      "2 fertig, 2 fehlgeschlagen",
      "5 fertig, 5 fehlgeschlagen",
      "21 fertig, 21 fehlgeschlagen",
      "22 fertig, 22 fehlgeschlagen"}},
    {"Deutsch", "sRunSkipped",
     {", 0 übersprungen",
      ", 1 übersprungen",
      ", 2 übersprungen",
      ", 5 übersprungen",
      ", 21 übersprungen",
      ", 22 übersprungen"}},
    {"Deutsch", "sRunStopped",
     {", 0 abgebrochen",
      ", 1 abgebrochen",
      ", 2 abgebrochen",
      ", 5 abgebrochen",
      ", 21 abgebrochen",
      ", 22 abgebrochen"}},
    {"Deutsch", "sRunNotStarted",
     {", 0 nicht gestartet",
      ", 1 nicht gestartet",
      ", 2 nicht gestartet",
      ", 5 nicht gestartet",
      ", 21 nicht gestartet",
      ", 22 nicht gestartet"}},
    {"Deutsch", "sRunNotRead",
     {", 0 nicht lesbar",
      ", 1 nicht lesbar",
      ", 2 nicht lesbar",
      ", 5 nicht lesbar",
      ", 21 nicht lesbar",
      ", 22 nicht lesbar"}},
    {"Deutsch", "sBatchProgress",
     {"1 von 0 Dateien, 50\u00A0%, 0:07 vergangen",
      "1 von 1 Datei, 50\u00A0%, 0:07 vergangen",
      "1 von 2 Dateien, 50\u00A0%, 0:07 vergangen",
      "1 von 5 Dateien, 50\u00A0%, 0:07 vergangen",
      "1 von 21 Dateien, 50\u00A0%, 0:07 vergangen",
      "1 von 22 Dateien, 50\u00A0%, 0:07 vergangen"}},
    {"Español", "sSizeBytes", {"0 bytes", "1 byte", "2 bytes", "5 bytes", "21 bytes", "22 bytes"}},
    {"Español", "FrmScanFolder.sUnreadable",
     {"No se pudieron leer 0 archivos o carpetas",
      "No se pudo leer 1 archivo o carpeta",
      "No se pudieron leer 2 archivos o carpetas",
      "No se pudieron leer 5 archivos o carpetas",
      "No se pudieron leer 21 archivos o carpetas",
      "No se pudieron leer 22 archivos o carpetas"}},
    {"Español", "sWaitingToAdd",
     {"0 archivos o carpetas se añadirán cuando termine la conversión",
      "1 archivo o carpeta se añadirá cuando termine la conversión",
      "2 archivos o carpetas se añadirán cuando termine la conversión",
      "5 archivos o carpetas se añadirán cuando termine la conversión",
      "21 archivos o carpetas se añadirán cuando termine la conversión",
      "22 archivos o carpetas se añadirán cuando termine la conversión"}},
    {"Español", "sReplaceOriginals",
     {"0 archivos originales serán reemplazados por los convertidos. ¿Reemplazarlos?",
      "1 archivo original será reemplazado por el convertido. ¿Reemplazarlo?",
      "2 archivos originales serán reemplazados por los convertidos. ¿Reemplazarlos?",
      "5 archivos originales serán reemplazados por los convertidos. ¿Reemplazarlos?",
      "21 archivos originales serán reemplazados por los convertidos. ¿Reemplazarlos?",
      "22 archivos originales serán reemplazados por los convertidos. ¿Reemplazarlos?"}},
    {"Español", "sSkipMore",
     {"Omitidos: 0 más, no listados",
      "Omitido: 1 más, no listado",
      "Omitidos: 2 más, no listados",
      "Omitidos: 5 más, no listados",
      "Omitidos: 21 más, no listados",
      "Omitidos: 22 más, no listados"}},
    {"Español", "sRunSummary",
     {"Completados: 0, con errores: 0",
      "Completados: 1, con errores: 1",
      "Completados: 2, con errores: 2",
      "Completados: 5, con errores: 5",
      "Completados: 21, con errores: 21",
      "Completados: 22, con errores: 22"}},
    {"Español", "sRunSkipped",
     {", omitidos: 0",
      ", omitidos: 1",
      ", omitidos: 2",
      ", omitidos: 5",
      ", omitidos: 21",
      ", omitidos: 22"}},
    {"Español", "sRunStopped",
     {", detenidos: 0",
      ", detenidos: 1",
      ", detenidos: 2",
      ", detenidos: 5",
      ", detenidos: 21",
      ", detenidos: 22"}},
    {"Español", "sRunNotStarted",
     {", no iniciados: 0",
      ", no iniciados: 1",
      ", no iniciados: 2",
      ", no iniciados: 5",
      ", no iniciados: 21",
      ", no iniciados: 22"}},
    {"Español", "sRunNotRead",
     {", ilegibles: 0",
      ", ilegibles: 1",
      ", ilegibles: 2",
      ", ilegibles: 5",
      ", ilegibles: 21",
      ", ilegibles: 22"}},
    {"Español", "sBatchProgress",
     {"1 de 0 archivos, 50\u00A0%, transcurrido: 0:07",
      "1 de 1 archivo, 50\u00A0%, transcurrido: 0:07",
      "1 de 2 archivos, 50\u00A0%, transcurrido: 0:07",
      "1 de 5 archivos, 50\u00A0%, transcurrido: 0:07",
      "1 de 21 archivos, 50\u00A0%, transcurrido: 0:07",
      "1 de 22 archivos, 50\u00A0%, transcurrido: 0:07"}},
    {"Français", "sSizeBytes",
     {"0 octet",
      "1 octet",
      "2 octets",
      "5 octets",
      "21 octets",
      "22 octets"}},
    {"Français", "FrmScanFolder.sUnreadable",
     {"0 fichier ou dossier n'a pas pu être lu",
      "1 fichier ou dossier n'a pas pu être lu",
      "2 fichiers ou dossiers n'ont pas pu être lus",
      "5 fichiers ou dossiers n'ont pas pu être lus",
      "21 fichiers ou dossiers n'ont pas pu être lus",
      "22 fichiers ou dossiers n'ont pas pu être lus"}},
    {"Français", "sWaitingToAdd",
     {"0 fichier ou dossier sera ajouté à la fin de la conversion",
      "1 fichier ou dossier sera ajouté à la fin de la conversion",
      "2 fichiers ou dossiers seront ajoutés à la fin de la conversion",
      "5 fichiers ou dossiers seront ajoutés à la fin de la conversion",
      "21 fichiers ou dossiers seront ajoutés à la fin de la conversion",
      "22 fichiers ou dossiers seront ajoutés à la fin de la conversion"}},
    {"Français", "sReplaceOriginals",
     {"0 fichier original sera remplacé par le fichier converti. Le remplacer\u202F?",
      "1 fichier original sera remplacé par le fichier converti. Le remplacer\u202F?",
      "2 fichiers originaux seront remplacés par les fichiers convertis. Les remplacer\u202F?",
      "5 fichiers originaux seront remplacés par les fichiers convertis. Les remplacer\u202F?",
      "21 fichiers originaux seront remplacés par les fichiers convertis. Les remplacer\u202F?",
      "22 fichiers originaux seront remplacés par les fichiers convertis. Les remplacer\u202F?"}},
    {"Français", "sSkipMore",
     {"Ignoré\u00A0: 0 de plus, non listé",
      "Ignoré\u00A0: 1 de plus, non listé",
      "Ignorés\u00A0: 2 de plus, non listés",
      "Ignorés\u00A0: 5 de plus, non listés",
      "Ignorés\u00A0: 21 de plus, non listés",
      "Ignorés\u00A0: 22 de plus, non listés"}},
    {"Français", "sRunSummary",
     {"Réussis\u00A0: 0, échecs\u00A0: 0",
      "Réussis\u00A0: 1, échecs\u00A0: 1",
      "Réussis\u00A0: 2, échecs\u00A0: 2",
      "Réussis\u00A0: 5, échecs\u00A0: 5",
      "Réussis\u00A0: 21, échecs\u00A0: 21",
      "Réussis\u00A0: 22, échecs\u00A0: 22"}},
    {"Français", "sRunSkipped",
     {", ignorés\u00A0: 0",
      ", ignorés\u00A0: 1",
      ", ignorés\u00A0: 2",
      ", ignorés\u00A0: 5",
      ", ignorés\u00A0: 21",
      ", ignorés\u00A0: 22"}},
    {"Français", "sRunStopped",
     {", arrêtés\u00A0: 0",
      ", arrêtés\u00A0: 1",
      ", arrêtés\u00A0: 2",
      ", arrêtés\u00A0: 5",
      ", arrêtés\u00A0: 21",
      ", arrêtés\u00A0: 22"}},
    {"Français", "sRunNotStarted",
     {", non démarrés\u00A0: 0",
      ", non démarrés\u00A0: 1",
      ", non démarrés\u00A0: 2",
      ", non démarrés\u00A0: 5",
      ", non démarrés\u00A0: 21",
      ", non démarrés\u00A0: 22"}},
    {"Français", "sRunNotRead",
     {", illisibles\u00A0: 0",
      ", illisibles\u00A0: 1",
      ", illisibles\u00A0: 2",
      ", illisibles\u00A0: 5",
      ", illisibles\u00A0: 21",
      ", illisibles\u00A0: 22"}},
    {"Français", "sBatchProgress",
     {"1 sur 0 fichier, 50\u00A0%, temps écoulé\u00A0: 0:07",
      "1 sur 1 fichier, 50\u00A0%, temps écoulé\u00A0: 0:07",
      "1 sur 2 fichiers, 50\u00A0%, temps écoulé\u00A0: 0:07",
      "1 sur 5 fichiers, 50\u00A0%, temps écoulé\u00A0: 0:07",
      "1 sur 21 fichiers, 50\u00A0%, temps écoulé\u00A0: 0:07",
      "1 sur 22 fichiers, 50\u00A0%, temps écoulé\u00A0: 0:07"}},
    {"Italiano", "sSizeBytes", {"0 byte", "1 byte", "2 byte", "5 byte", "21 byte", "22 byte"}},
    {"Italiano", "FrmScanFolder.sUnreadable",
     {"Impossibile leggere 0 file o cartelle",
      "Impossibile leggere 1 file o cartella",
      "Impossibile leggere 2 file o cartelle",
      "Impossibile leggere 5 file o cartelle",
      "Impossibile leggere 21 file o cartelle",
      "Impossibile leggere 22 file o cartelle"}},
    {"Italiano", "sWaitingToAdd",
     {"0 file o cartelle verranno aggiunti al termine della conversione",
      "1 file o cartella verrà aggiunto al termine della conversione",
      "2 file o cartelle verranno aggiunti al termine della conversione",
      "5 file o cartelle verranno aggiunti al termine della conversione",
      "21 file o cartelle verranno aggiunti al termine della conversione",
      "22 file o cartelle verranno aggiunti al termine della conversione"}},
    {"Italiano", "sReplaceOriginals",
     {"0 file originali saranno sostituiti da quelli convertiti. Sostituirli?",
      "1 file originale sarà sostituito da quello convertito. Sostituirlo?",
      "2 file originali saranno sostituiti da quelli convertiti. Sostituirli?",
      "5 file originali saranno sostituiti da quelli convertiti. Sostituirli?",
      "21 file originali saranno sostituiti da quelli convertiti. Sostituirli?",
      "22 file originali saranno sostituiti da quelli convertiti. Sostituirli?"}},
    {"Italiano", "sSkipMore",
     {"Saltati: altri 0 elementi, non elencati",
      "Saltato: 1 altro elemento, non elencato",
      "Saltati: altri 2 elementi, non elencati",
      "Saltati: altri 5 elementi, non elencati",
      "Saltati: altri 21 elementi, non elencati",
      "Saltati: altri 22 elementi, non elencati"}},
    {"Italiano", "sRunSummary",
     {"Completati: 0, non riusciti: 0",
      "Completati: 1, non riusciti: 1",
      "Completati: 2, non riusciti: 2",
      "Completati: 5, non riusciti: 5",
      "Completati: 21, non riusciti: 21",
      "Completati: 22, non riusciti: 22"}},
    {"Italiano", "sRunSkipped",
     {", saltati: 0",
      ", saltati: 1",
      ", saltati: 2",
      ", saltati: 5",
      ", saltati: 21",
      ", saltati: 22"}},
    {"Italiano", "sRunStopped",
     {", interrotti: 0",
      ", interrotti: 1",
      ", interrotti: 2",
      ", interrotti: 5",
      ", interrotti: 21",
      ", interrotti: 22"}},
    {"Italiano", "sRunNotStarted",
     {", non avviati: 0",
      ", non avviati: 1",
      ", non avviati: 2",
      ", non avviati: 5",
      ", non avviati: 21",
      ", non avviati: 22"}},
    {"Italiano", "sRunNotRead",
     {", illeggibili: 0",
      ", illeggibili: 1",
      ", illeggibili: 2",
      ", illeggibili: 5",
      ", illeggibili: 21",
      ", illeggibili: 22"}},
    {"Italiano", "sBatchProgress",
     {"1 di 0 file, 50%, trascorsi 0:07",
      "1 di 1 file, 50%, trascorsi 0:07",
      "1 di 2 file, 50%, trascorsi 0:07",
      "1 di 5 file, 50%, trascorsi 0:07",
      "1 di 21 file, 50%, trascorsi 0:07",
      "1 di 22 file, 50%, trascorsi 0:07"}},
    {"Nederlands", "sSizeBytes",
     {"0 bytes",
      "1 byte",
      "2 bytes",
      "5 bytes",
      "21 bytes",
      "22 bytes"}},
    {"Nederlands", "FrmScanFolder.sUnreadable",
     {"0 bestanden of mappen konden niet worden gelezen",
      "1 bestand of map kon niet worden gelezen",
      "2 bestanden of mappen konden niet worden gelezen",
      "5 bestanden of mappen konden niet worden gelezen",
      "21 bestanden of mappen konden niet worden gelezen",
      "22 bestanden of mappen konden niet worden gelezen"}},
    {"Nederlands", "sWaitingToAdd",
     {"0 bestanden of mappen worden toegevoegd wanneer de conversie klaar is",
      "1 bestand of map wordt toegevoegd wanneer de conversie klaar is",
      "2 bestanden of mappen worden toegevoegd wanneer de conversie klaar is",
      "5 bestanden of mappen worden toegevoegd wanneer de conversie klaar is",
      "21 bestanden of mappen worden toegevoegd wanneer de conversie klaar is",
      "22 bestanden of mappen worden toegevoegd wanneer de conversie klaar is"}},
    {"Nederlands", "sReplaceOriginals",
     {"0 originele bestanden worden vervangen door de geconverteerde. Vervangen?",
      "1 origineel bestand wordt vervangen door het geconverteerde. Vervangen?",
      "2 originele bestanden worden vervangen door de geconverteerde. Vervangen?",
      "5 originele bestanden worden vervangen door de geconverteerde. Vervangen?",
      "21 originele bestanden worden vervangen door de geconverteerde. Vervangen?",
      "22 originele bestanden worden vervangen door de geconverteerde. Vervangen?"}},
    {"Nederlands", "sSkipMore",
     {"Overgeslagen: nog 0, niet vermeld",
      "Overgeslagen: nog 1, niet vermeld",
      "Overgeslagen: nog 2, niet vermeld",
      "Overgeslagen: nog 5, niet vermeld",
      "Overgeslagen: nog 21, niet vermeld",
      "Overgeslagen: nog 22, niet vermeld"}},
    {"Nederlands", "sRunSummary",
     {"0 voltooid, 0 mislukt",
      "1 voltooid, 1 mislukt",
      "2 voltooid, 2 mislukt",
      "5 voltooid, 5 mislukt",
      "21 voltooid, 21 mislukt",
      "22 voltooid, 22 mislukt"}},
    {"Nederlands", "sRunSkipped",
     {", 0 overgeslagen",
      ", 1 overgeslagen",
      ", 2 overgeslagen",
      ", 5 overgeslagen",
      ", 21 overgeslagen",
      ", 22 overgeslagen"}},
    {"Nederlands", "sRunStopped",
     {", 0 gestopt",
      ", 1 gestopt",
      ", 2 gestopt",
      ", 5 gestopt",
      ", 21 gestopt",
      ", 22 gestopt"}},
    {"Nederlands", "sRunNotStarted",
     {", 0 niet gestart",
      ", 1 niet gestart",
      ", 2 niet gestart",
      ", 5 niet gestart",
      ", 21 niet gestart",
      ", 22 niet gestart"}},
    {"Nederlands", "sRunNotRead",
     {", 0 onleesbaar",
      ", 1 onleesbaar",
      ", 2 onleesbaar",
      ", 5 onleesbaar",
      ", 21 onleesbaar",
      ", 22 onleesbaar"}},
    {"Nederlands", "sBatchProgress",
     {"1 van 0 bestanden, 50%, 0:07 verstreken",
      "1 van 1 bestand, 50%, 0:07 verstreken",
      "1 van 2 bestanden, 50%, 0:07 verstreken",
      "1 van 5 bestanden, 50%, 0:07 verstreken",
      "1 van 21 bestanden, 50%, 0:07 verstreken",
      "1 van 22 bestanden, 50%, 0:07 verstreken"}},
    {"Polski", "sSizeBytes",
     {"0 bajtów",
      "1 bajt",
      "2 bajty",
      "5 bajtów",
      "21 bajtów",
      "22 bajty"}},
    {"Polski", "FrmScanFolder.sUnreadable",
     {"Nie udało się odczytać 0 plików lub folderów",
      "Nie udało się odczytać 1 pliku lub folderu",
      "Nie udało się odczytać 2 plików lub folderów",
      "Nie udało się odczytać 5 plików lub folderów",
      "Nie udało się odczytać 21 plików lub folderów",
      "Nie udało się odczytać 22 plików lub folderów"}},
    {"Polski", "sWaitingToAdd",
     {"0 plików lub folderów zostanie dodanych po zakończeniu konwersji",
      "1 plik lub folder zostanie dodany po zakończeniu konwersji",
      "2 pliki lub foldery zostaną dodane po zakończeniu konwersji",
      "5 plików lub folderów zostanie dodanych po zakończeniu konwersji",
      "21 plików lub folderów zostanie dodanych po zakończeniu konwersji",
      "22 pliki lub foldery zostaną dodane po zakończeniu konwersji"}},
    {"Polski", "sReplaceOriginals",
     {"0 oryginalnych plików zostanie zastąpionych przekonwertowanymi. Zastąpić je?",
      "1 oryginalny plik zostanie zastąpiony przekonwertowanym. Zastąpić go?",
      "2 oryginalne pliki zostaną zastąpione przekonwertowanymi. Zastąpić je?",
      "5 oryginalnych plików zostanie zastąpionych przekonwertowanymi. Zastąpić je?",
      "21 oryginalnych plików zostanie zastąpionych przekonwertowanymi. Zastąpić je?",
      "22 oryginalne pliki zostaną zastąpione przekonwertowanymi. Zastąpić je?"}},
    {"Polski", "sSkipMore",
     {"Pominięte, niewymienione na liście: 0",
      "Pominięte, niewymienione na liście: 1",
      "Pominięte, niewymienione na liście: 2",
      "Pominięte, niewymienione na liście: 5",
      "Pominięte, niewymienione na liście: 21",
      "Pominięte, niewymienione na liście: 22"}},
    {"Polski", "sRunSummary",
     {"Ukończone: 0, nieudane: 0",
      "Ukończone: 1, nieudane: 1",
      "Ukończone: 2, nieudane: 2",
      "Ukończone: 5, nieudane: 5",
      "Ukończone: 21, nieudane: 21",
      "Ukończone: 22, nieudane: 22"}},
    {"Polski", "sRunSkipped",
     {", pominięte: 0",
      ", pominięte: 1",
      ", pominięte: 2",
      ", pominięte: 5",
      ", pominięte: 21",
      ", pominięte: 22"}},
    {"Polski", "sRunStopped",
     {", zatrzymane: 0",
      ", zatrzymane: 1",
      ", zatrzymane: 2",
      ", zatrzymane: 5",
      ", zatrzymane: 21",
      ", zatrzymane: 22"}},
    {"Polski", "sRunNotStarted",
     {", nierozpoczęte: 0",
      ", nierozpoczęte: 1",
      ", nierozpoczęte: 2",
      ", nierozpoczęte: 5",
      ", nierozpoczęte: 21",
      ", nierozpoczęte: 22"}},
    {"Polski", "sRunNotRead",
     {", nieczytelne: 0",
      ", nieczytelne: 1",
      ", nieczytelne: 2",
      ", nieczytelne: 5",
      ", nieczytelne: 21",
      ", nieczytelne: 22"}},
    {"Polski", "sBatchProgress",
     {"1 z 0 plików, 50%, upłynęło 0:07",
      "1 z 1 pliku, 50%, upłynęło 0:07",
      "1 z 2 plików, 50%, upłynęło 0:07",
      "1 z 5 plików, 50%, upłynęło 0:07",
      "1 z 21 plików, 50%, upłynęło 0:07",
      "1 z 22 plików, 50%, upłynęło 0:07"}},
    {"Português", "sSizeBytes", {"0 B", "1 B", "2 B", "5 B", "21 B", "22 B"}},
    {"Português", "FrmScanFolder.sUnreadable",
     {"Não foi possível ler 0 arquivo ou pasta",
      "Não foi possível ler 1 arquivo ou pasta",
      "Não foi possível ler 2 arquivos ou pastas",
      "Não foi possível ler 5 arquivos ou pastas",
      "Não foi possível ler 21 arquivos ou pastas",
      "Não foi possível ler 22 arquivos ou pastas"}},
    {"Português", "sWaitingToAdd",
     {"0 arquivo ou pasta será adicionado quando a conversão terminar",
      "1 arquivo ou pasta será adicionado quando a conversão terminar",
      "2 arquivos ou pastas serão adicionados quando a conversão terminar",
      "5 arquivos ou pastas serão adicionados quando a conversão terminar",
      "21 arquivos ou pastas serão adicionados quando a conversão terminar",
      "22 arquivos ou pastas serão adicionados quando a conversão terminar"}},
    {"Português", "sReplaceOriginals",
     {"0 arquivo original será substituído pelo convertido. Substituí-lo?",
      "1 arquivo original será substituído pelo convertido. Substituí-lo?",
      "2 arquivos originais serão substituídos pelos convertidos. Substituí-los?",
      "5 arquivos originais serão substituídos pelos convertidos. Substituí-los?",
      "21 arquivos originais serão substituídos pelos convertidos. Substituí-los?",
      "22 arquivos originais serão substituídos pelos convertidos. Substituí-los?"}},
    {"Português", "sSkipMore",
     {"Ignorado: mais 0, não listado",
      "Ignorado: mais 1, não listado",
      "Ignorados: mais 2, não listados",
      "Ignorados: mais 5, não listados",
      "Ignorados: mais 21, não listados",
      "Ignorados: mais 22, não listados"}},
    {"Português", "sRunSummary",
     {"Concluídos: 0, com falha: 0",
      "Concluídos: 1, com falha: 1",
      "Concluídos: 2, com falha: 2",
      "Concluídos: 5, com falha: 5",
      "Concluídos: 21, com falha: 21",
      "Concluídos: 22, com falha: 22"}},
    {"Português", "sRunSkipped",
     {", ignorados: 0",
      ", ignorados: 1",
      ", ignorados: 2",
      ", ignorados: 5",
      ", ignorados: 21",
      ", ignorados: 22"}},
    {"Português", "sRunStopped",
     {", interrompidos: 0",
      ", interrompidos: 1",
      ", interrompidos: 2",
      ", interrompidos: 5",
      ", interrompidos: 21",
      ", interrompidos: 22"}},
    {"Português", "sRunNotStarted",
     {", não iniciados: 0",
      ", não iniciados: 1",
      ", não iniciados: 2",
      ", não iniciados: 5",
      ", não iniciados: 21",
      ", não iniciados: 22"}},
    {"Português", "sRunNotRead",
     {", ilegíveis: 0",
      ", ilegíveis: 1",
      ", ilegíveis: 2",
      ", ilegíveis: 5",
      ", ilegíveis: 21",
      ", ilegíveis: 22"}},
    {"Português", "sBatchProgress",
     {"1 de 0 arquivo, 50%, tempo decorrido: 0:07",
      "1 de 1 arquivo, 50%, tempo decorrido: 0:07",
      "1 de 2 arquivos, 50%, tempo decorrido: 0:07",
      "1 de 5 arquivos, 50%, tempo decorrido: 0:07",
      "1 de 21 arquivos, 50%, tempo decorrido: 0:07",
      "1 de 22 arquivos, 50%, tempo decorrido: 0:07"}},
    {"Русский", "sSizeBytes", {"0 байт", "1 байт", "2 байта", "5 байт", "21 байт", "22 байта"}},
    {"Русский", "FrmScanFolder.sUnreadable",
     {"Не удалось прочитать 0 файлов или папок",
      "Не удалось прочитать 1 файл или папку",
      "Не удалось прочитать 2 файла или папки",
      "Не удалось прочитать 5 файлов или папок",
      "Не удалось прочитать 21 файл или папку",
      "Не удалось прочитать 22 файла или папки"}},
    {"Русский", "sWaitingToAdd",
     {"После окончания конвертации Loudmill добавит 0 файлов или папок",
      "После окончания конвертации Loudmill добавит 1 файл или папку",
      "После окончания конвертации Loudmill добавит 2 файла или папки",
      "После окончания конвертации Loudmill добавит 5 файлов или папок",
      "После окончания конвертации Loudmill добавит 21 файл или папку",
      "После окончания конвертации Loudmill добавит 22 файла или папки"}},
    {"Русский", "sReplaceOriginals",
     {"0 исходных файлов будут заменены сконвертированными. Заменить их?",
      "1 исходный файл будет заменён сконвертированным. Заменить его?",
      "2 исходных файла будут заменены сконвертированными. Заменить их?",
      "5 исходных файлов будут заменены сконвертированными. Заменить их?",
      "21 исходный файл будет заменён сконвертированным. Заменить его?",
      "22 исходных файла будут заменены сконвертированными. Заменить их?"}},
    {"Русский", "sSkipMore",
     {"Не показано пропущенных: 0",
      "Не показано пропущенных: 1",
      "Не показано пропущенных: 2",
      "Не показано пропущенных: 5",
      "Не показано пропущенных: 21",
      "Не показано пропущенных: 22"}},
    {"Русский", "sRunSummary",
     {"Успешно: 0, с ошибками: 0",
      "Успешно: 1, с ошибками: 1",
      "Успешно: 2, с ошибками: 2",
      "Успешно: 5, с ошибками: 5",
      "Успешно: 21, с ошибками: 21",
      "Успешно: 22, с ошибками: 22"}},
    {"Русский", "sRunSkipped",
     {", пропущено: 0",
      ", пропущено: 1",
      ", пропущено: 2",
      ", пропущено: 5",
      ", пропущено: 21",
      ", пропущено: 22"}},
    {"Русский", "sRunStopped",
     {", остановлено: 0",
      ", остановлено: 1",
      ", остановлено: 2",
      ", остановлено: 5",
      ", остановлено: 21",
      ", остановлено: 22"}},
    {"Русский", "sRunNotStarted",
     {", не начато: 0",
      ", не начато: 1",
      ", не начато: 2",
      ", не начато: 5",
      ", не начато: 21",
      ", не начато: 22"}},
    {"Русский", "sRunNotRead",
     {", не удалось прочитать: 0",
      ", не удалось прочитать: 1",
      ", не удалось прочитать: 2",
      ", не удалось прочитать: 5",
      ", не удалось прочитать: 21",
      ", не удалось прочитать: 22"}},
    {"Русский", "sBatchProgress",
     {"1 из 0 файлов, 50\u00A0%, прошло 0:07",
      "1 из 1 файла, 50\u00A0%, прошло 0:07",
      "1 из 2 файлов, 50\u00A0%, прошло 0:07",
      "1 из 5 файлов, 50\u00A0%, прошло 0:07",
      "1 из 21 файла, 50\u00A0%, прошло 0:07",
      "1 из 22 файлов, 50\u00A0%, прошло 0:07"}},
    {"简体中文", "sSizeBytes", {"0 字节", "1 字节", "2 字节", "5 字节", "21 字节", "22 字节"}},
    {"简体中文", "FrmScanFolder.sUnreadable",
     {"有 0 个文件或文件夹无法读取",
      "有 1 个文件或文件夹无法读取",
      "有 2 个文件或文件夹无法读取",
      "有 5 个文件或文件夹无法读取",
      "有 21 个文件或文件夹无法读取",
      "有 22 个文件或文件夹无法读取"}},
    {"简体中文", "sWaitingToAdd",
     {"转换结束后将添加 0 个文件或文件夹",
      "转换结束后将添加 1 个文件或文件夹",
      "转换结束后将添加 2 个文件或文件夹",
      "转换结束后将添加 5 个文件或文件夹",
      "转换结束后将添加 21 个文件或文件夹",
      "转换结束后将添加 22 个文件或文件夹"}},
    {"简体中文", "sReplaceOriginals",
     {"0 个原始文件将被转换后的文件替换。要替换吗？",
      "1 个原始文件将被转换后的文件替换。要替换吗？",
      "2 个原始文件将被转换后的文件替换。要替换吗？",
      "5 个原始文件将被转换后的文件替换。要替换吗？",
      "21 个原始文件将被转换后的文件替换。要替换吗？",
      "22 个原始文件将被转换后的文件替换。要替换吗？"}},
    {"简体中文", "sSkipMore",
     {"已跳过：另有 0 项未列出",
      "已跳过：另有 1 项未列出",
      "已跳过：另有 2 项未列出",
      "已跳过：另有 5 项未列出",
      "已跳过：另有 21 项未列出",
      "已跳过：另有 22 项未列出"}},
    {"简体中文", "sRunSummary",
     {"已完成 0 个，失败 0 个",
      "已完成 1 个，失败 1 个",
      "已完成 2 个，失败 2 个",
      "已完成 5 个，失败 5 个",
      "已完成 21 个，失败 21 个",
      "已完成 22 个，失败 22 个"}},
    {"简体中文", "sRunSkipped", {"，跳过 0 个", "，跳过 1 个", "，跳过 2 个", "，跳过 5 个", "，跳过 21 个", "，跳过 22 个"}},
    {"简体中文", "sRunStopped", {"，停止 0 个", "，停止 1 个", "，停止 2 个", "，停止 5 个", "，停止 21 个", "，停止 22 个"}},
    {"简体中文", "sRunNotStarted",
     {"，未开始 0 个",
      "，未开始 1 个",
      "，未开始 2 个",
      "，未开始 5 个",
      "，未开始 21 个",
      "，未开始 22 个"}},
    {"简体中文", "sRunNotRead",
     {"，无法读取 0 个",
      "，无法读取 1 个",
      "，无法读取 2 个",
      "，无法读取 5 个",
      "，无法读取 21 个",
      "，无法读取 22 个"}},
    {"简体中文", "sBatchProgress",
     {"1/0 个文件，50%，已用时 0:07",
      "1/1 个文件，50%，已用时 0:07",
      "1/2 个文件，50%，已用时 0:07",
      "1/5 个文件，50%，已用时 0:07",
      "1/21 个文件，50%，已用时 0:07",
      "1/22 个文件，50%，已用时 0:07"}},
};

// Goes through kExpected row by row: sets the shipped file of the row's language, finds the
// function for its key, and compares the text at the six counts. The rows are counted on the way,
// and the count is used at the end to show that the table itself is complete.
TEST(ShippedPluralForms, EveryCountBearingTextReadsRightAtEveryCount) {
    // One object serves all the rows and is switched with setFile. The texts follow it, so the
    // file has to be set before any text of the row is asked for.
    InterfaceLanguage language;
    // Rows seen for each language name. A name misspelled in one row would become an entry of its
    // own here.
    QMap<QString, int> rowsPerLanguage;
    for (const Expected& e : kExpected) {
        const QString name = QString::fromUtf8(e.language);
        ++rowsPerLanguage[name];
        language.setFile(LanguageFilePath(name));
        // English is built into the program, so its rows could match with no file there at all.
        // Checking the file first keeps a missing one from going unnoticed.
        ASSERT_TRUE(QFile::exists(language.file())) << e.language;
        // Stays null when no key matches, which the assertion after the loop catches.
        const CountText* text = nullptr;
        // Comparing through QByteArray looks at the characters; comparing the two char pointers
        // themselves would only tell whether they are the same address.
        for (const CountText& t : kCountTexts)
            if (QByteArray(t.key) == e.key)
                text = &t;
        // Has to be an ASSERT: the next lines call through this pointer, and with a misspelled key
        // in kExpected it would be null.
        ASSERT_NE(text, nullptr) << e.key;
        // The one index i picks the count and the text expected for it. For Polish sSizeBytes, i =
        // 5 means the count 22 and "22 bajty".
        for (size_t i = 0; i < std::size(kCounts); ++i)
            EXPECT_EQ(text->text(kCounts[i]), QString::fromUtf8(e.texts[i]))
                << e.language << " " << e.key << " at " << kCounts[i];
    }
    // Every text in every shipped language.
    const QStringList shipped =
        QDir(GetAppFolder() + "Langs").entryList({"*.ini"}, QDir::Files, QDir::Name);
    // Compares with what is really in the folder, so adding a language file without adding rows
    // fails: eleven files against ten languages in the table.
    EXPECT_EQ(rowsPerLanguage.size(), shipped.size());
    // Only the number of rows is compared, not their keys, so each key must stand once per
    // language: a row entered twice would hide one that is left out.
    for (auto it = rowsPerLanguage.cbegin(); it != rowsPerLanguage.cend(); ++it)
        EXPECT_EQ(it.value(), int(std::size(kCountTexts))) << it.key().toStdString();
}

// The keys one file writes, as written (before the reader's rules).
QStringList WrittenKeys(const QString& path) {
    // Reads the file directly and not through the program's own lookup. That one ignores letter
    // case and falls back to other keys, which would hide just the things the test below looks
    // for.
    QFile f(path);
    // An unreadable file gives an empty list. The caller does not take that for success: with
    // neither a plain key nor forms, its check fails for each text.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        // The first equals sign ends the key, so more of them in the text do no harm. A carriage
        // return at the end of the line stays with the text and does not reach the key either.
        const qsizetype eq = line.indexOf('=');
        // Above 0 leaves out lines without an equals sign (-1) and lines with an empty key (0). A
        // section header starts with "[", while "sSizeBytes[few]=..." only has one further on and
        // is kept.
        if (eq > 0 && !line.startsWith('[') && !line.startsWith(';'))
            keys << line.left(eq).trimmed();
    }
    // Keys keep the order of the file, and a key written twice is listed twice.
    return keys;
}

// A shipped file gives a count-bearing text either as one plain text or as
// forms, never both; its forms are categories its language has, and every
// whole number finds one (itself or "other").
TEST(ShippedPluralForms, FormsAreTheLanguagesAndCoverEveryCount) {
    const QStringList shipped =
        QDir(GetAppFolder() + "Langs").entryList({"*.ini"}, QDir::Files, QDir::Name);
    // With an empty or wrong folder the loop below would have nothing to check and the test would
    // pass. Ten is the number of languages in the tables above; more files are accepted here.
    ASSERT_GE(shipped.size(), 10);
    // Splits a key into its name and its category: "sSizeBytes[few]" gives "sSizeBytes" and "few".
    // A key without brackets at the end does not match. Being static, the expression is built once
    // for all the files.
    static const QRegularExpression form(QStringLiteral("^(.+)\\[(\\w+)\\]$"));
    for (const QString& file : shipped) {
        // "Langs/" is joined on directly, so GetAppFolder has to end with a slash.
        const QString path = GetAppFolder() + "Langs/" + file;
        // completeBaseName takes off the last extension only, so "Polski.ini" gives "Polski", the
        // name by which the locale is found.
        const QLocale locale = LocaleOfLanguage(QFileInfo(file).completeBaseName());
        // All the categories of the language, also those no whole number reaches, such as the
        // Russian "other". A file may therefore give an "other" form even where it serves
        // fractions only.
        const QStringList categories = PluralCategories(locale);
        // Read once per file, ahead of the loop over the texts, since each text searches the same
        // list.
        const QStringList keys = WrittenKeys(path);
        for (const CountText& t : kCountTexts) {
            const QString key = QString::fromLatin1(t.key);
            SCOPED_TRACE((file + " " + key).toStdString());
            // The categories this file gives for this one text, without the key: for Polish
            // sSizeBytes they include "one", "few" and "many".
            QStringList forms;
            for (const QString& written : keys) {
                const QRegularExpressionMatch m = form.match(written);
                // The name is compared as a whole and with its letter case. This is stricter than
                // the lookup, which would also accept "SSIZEBYTES[few]"; in a shipped file such a
                // spelling would be reported as missing.
                if (m.hasMatch() && m.captured(1) == key)
                    forms << m.captured(2);
            }
            // Looks for an entry equal to the key, so "sSizeBytes[few]" does not count as the
            // plain "sSizeBytes".
            const bool plain = keys.contains(key);
            // This text has two counts and is looked up without either of them, so no category is
            // ever chosen for it. A form in the file would have no use, and only the plain key is
            // accepted.
            if (key == QLatin1String("sRunSummary")) {
                EXPECT_TRUE(plain && forms.isEmpty());
                continue;
            }
            // Two bools that must differ mean exactly one of the two. With both, true meets true
            // and the check fails; with neither, false meets false and it fails as well.
            EXPECT_NE(plain, !forms.isEmpty()) << "plain key and forms, or neither";
            // A category the language does not have, such as "few" in a German file, would never
            // be chosen, so its text would be dead and most likely a slip.
            for (const QString& f : forms)
                EXPECT_TRUE(categories.contains(f)) << f.toStdString();
            // A text given by the plain key alone serves any count, so there is nothing left to
            // cover.
            if (forms.isEmpty())
                continue;
            QList<qint64> counts;
            // The range up to 1000 holds all the endings from 00 to 99, and these decide the form
            // in Polish and Russian, 11 to 14 included.
            for (qint64 n = 0; n <= 1000; ++n)
                counts << n;
            // A round million is "many" in Spanish, French, Italian and Portuguese, which no count
            // up to 1000 brings out in them. 2 000 001 is large without being round: "one" in
            // Russian, "many" in Polish and "other" in Spanish.
            counts << 1000000 << 2000001;
            for (qint64 n : counts) {
                const QString c = PluralCategory(locale, n);
                // Follows the first two steps of the lookup. Spanish forms "one" and "other" cover
                // a million, because "many" falls back to "other"; Russian "one", "few" and "many"
                // need no "other". The plain key is no third way out here, since the check above
                // does not allow it beside forms.
                EXPECT_TRUE(forms.contains(c) || forms.contains("other"))
                    << n << " is " << c.toStdString();
            }
        }
    }
}

} // namespace
