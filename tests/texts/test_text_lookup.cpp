// The text lookup against real language files in a temporary folder: the INI
// rules that translations rely on, the encodings they are saved in, and the
// cases where no file can be read.

#include "QStringPrinter.h"
#include "TestEnvironment.h"

#include "texts/InterfaceLanguage.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

#include <sys/stat.h>

namespace {

// Puts the byte order mark first, then each QChar as two bytes in the chosen order: ö, U+00F6,
// becomes F6 00 in little endian and 00 F6 in big endian. An emoji is already a surrogate pair in
// the QString, so it goes out as four bytes without special handling.
QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xff);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    }
    return bytes;
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the test
// is marked as failed, but its next statements still run.
void WriteFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(WriteTestFile(path, bytes));
}

class TextLookup : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeTestFolder("langs"); }
    QString folder;
    // Built before SetUp runs and destroyed with the fixture, so this language is in use during
    // the test body and gone once the test is over.
    InterfaceLanguage language;
};

// One row of the table. The file is a QByteArray, not a QString, so that a row can hold a byte
// order mark or bytes that are not valid UTF-8.
struct LookupCase {
    const char* what;
    QByteArray file;
    const char* key;
    QString expected; // the default is always "DEFAULT"
};

// Mixes characters of two, three and four UTF-8 bytes; the last needs a surrogate pair in UTF-16.
// It must stay above the table, whose rows use it: objects in one source file are initialised in
// the order of their definitions.
const QString kUnicode = QString::fromUtf8("Größe – 音量 😀");

// An expected "DEFAULT" means the key counts as missing, while an empty expected text means it was
// found without a value. In "sMex1=a=b = c" the key ends at the first equals sign and "a=b = c" is
// the value. In the 8-bit row F6 and DF cannot be UTF-8 and must come out as ö and ß; its literal
// is split because the hex escape would otherwise take the following e as another digit.
const LookupCase kLookupCases[] = {
    {"plain key", "[Language]\nsMex1=Konvertiere...\n", "sMex1", "Konvertiere..."},
    {"key in other case", "[Language]\nSMEX3=Fertig!\n", "sMex3", "Fertig!"},
    {"section in capitals", "[LANGUAGE]\nsMex3=Fertig!\n", "sMex3", "Fertig!"},
    {"blanks inside the brackets", "[  Language\t]\nsMex3=Fertig!\n", "sMex3", "Fertig!"},
    {"present but empty value", "[Language]\nsMex5=\nsMex1=x\n", "sMex5", ""},
    {"empty value with blanks", "[Language]\nsMex5=   \n", "sMex5", ""},
    {"missing key", "[Language]\nsMex1=x\n", "sError1", "DEFAULT"},
    {"key only in another section", "[Other]\nsMex1=x\n[Language]\nsMex2=y\n", "sMex1", "DEFAULT"},
    {"no Language section", "[Sprache]\nsMex1=x\n", "sMex1", "DEFAULT"},
    {"key before any section", "sMex1=x\n[Language]\n", "sMex1", "DEFAULT"},
    {"blanks around key and value", "[Language]\n  sMex1 \t=  a  b \t\n", "sMex1", "a  b"},
    {"split at the first equals sign", "[Language]\nsMex1=a=b = c\n", "sMex1", "a=b = c"},
    {"first occurrence wins", "[Language]\nsMex1=first\nsMex1=second\n", "sMex1", "first"},
    {"repeated section continues", "[Language]\na=1\n[Other]\nsMex1=x\n[language]\nsMex1=y\n",
     "sMex1", "y"},
    {"semicolon comment", "[Language]\n;sMex1=commented\n", "sMex1", "DEFAULT"},
    {"hash comment", "[Language]\n  # sMex1=commented\n", "sMex1", "DEFAULT"},
    {"no inline comments", "[Language]\nsMex1=a ; b\n", "sMex1", "a ; b"},
    {"CRLF line ends", "[Language]\r\nsMex1=crlf\r\nsMex2=two\r\n", "sMex1", "crlf"},
    {"CR line ends", "[Language]\rsMex1=cr\rsMex2=two\r", "sMex2", "two"},
    {"last line without line end", "[Language]\nsMex1=end", "sMex1", "end"},
    {"double quotes around value", "[Language]\nsMex1=\"  kept  \"\n", "sMex1", "  kept  "},
    {"single quotes around value", "[Language]\nsMex1='x'\n", "sMex1", "x"},
    {"unmatched quote kept", "[Language]\nsMex1=\"open\n", "sMex1", "\"open"},
    {"inner quotes kept", "[Language]\nsMex1=say \"hi\"\n", "sMex1", "say \"hi\""},
    {"escapes not interpreted", "[Language]\nsMex1=a\\nb %s\n", "sMex1", "a\\nb %s"},
    {"no-break space is text", "[Language]\nsMex1=a\xC2\xA0\n", "sMex1",
     QString::fromUtf8("a\u00A0")},
    {"header without closing bracket is ignored", "[Other]\n[Language\nsMex1=x\n", "sMex1",
     "DEFAULT"},
    {"UTF-8 without BOM", "[Language]\nsMex1=" + kUnicode.toUtf8() + "\n", "sMex1", kUnicode},
    {"UTF-8 with BOM", "\xEF\xBB\xBF[Language]\nsMex1=" + kUnicode.toUtf8() + "\n", "sMex1",
     kUnicode},
    {"UTF-16LE with BOM", Utf16("[Language]\r\nsMex1=" + kUnicode + "\r\n", false), "sMex1",
     kUnicode},
    {"UTF-16BE with BOM", Utf16("[Language]\r\nsMex1=" + kUnicode + "\r\n", true), "sMex1",
     kUnicode},
    {"8-bit file that is not UTF-8",
     "[Language]\nsMex1=Gr\xF6\xDF"
     "e\n",
     "sMex1", QString::fromUtf8("Größe")},
    {"empty file", "", "sMex1", "DEFAULT"},
};

TEST_F(TextLookup, FollowsTheIniRules) {
    const QString path = folder + "/Test.ini";
    for (const LookupCase& c : kLookupCases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.file);
        // The path is the same for every row, so the lookup must see the bytes just written and
        // nothing kept from the row before.
        language.setFile(path);
        EXPECT_EQ(TranslatedText(QString::fromLatin1(c.key), "DEFAULT"), c.expected);
    }
}

TEST_F(TextLookup, NoLanguageFileGivesTheDefault) {
    language.setFile(QString());
    EXPECT_EQ(TranslatedText("sMex5", "Ready..."), "Ready...");
    // What the language change makes of an empty language list.
    language.setFile(folder + "/.ini");
    EXPECT_EQ(TranslatedText("sMex5", "Ready..."), "Ready...");
    language.setFile(folder + "/Missing.ini");
    EXPECT_EQ(TranslatedText("sMex5", "Ready..."), "Ready...");
}

// The lookup reads the language made last that still exists; without one
// every text is built in. A language changed by its owner tells its windows.
TEST_F(TextLookup, ReadsTheLanguageInUse) {
    WriteFile(folder + "/A.ini", "[Language]\nsMex5=Aaa\n");
    WriteFile(folder + "/B.ini", "[Language]\nsMex5=Bbb\n");
    language.setFile(folder + "/A.ini");
    EXPECT_EQ(Text(Msg::Ready), "Aaa");
    {
        InterfaceLanguage later;
        EXPECT_EQ(InterfaceLanguage::inUse(), &later);
        // The newer language has no file yet, and the lookup does not fall back to the older one:
        // the built-in text comes back, not "Aaa".
        EXPECT_EQ(Text(Msg::Ready), "Ready...");
        int changes = 0;
        QObject::connect(&later, &InterfaceLanguage::changed, [&changes] { ++changes; });
        later.setFile(folder + "/B.ini");
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(Text(Msg::Ready), "Bbb");
    }
    // The end of the block destroyed the newer language, so the older one is in use again, with
    // its file still set.
    EXPECT_EQ(InterfaceLanguage::inUse(), &language);
    EXPECT_EQ(Text(Msg::Ready), "Aaa");
}

// A plain TEST without the fixture, so no InterfaceLanguage is made here. The assertion stops the
// test if one from elsewhere is still alive, since the lookups would then say nothing about this
// case.
TEST(TextLookupWithoutALanguage, GivesTheBuiltInTexts) {
    ASSERT_EQ(InterfaceLanguage::inUse(), nullptr);
    EXPECT_EQ(Text(Msg::Ready), "Ready...");
    EXPECT_EQ(TranslatedText("sMex5", "default"), "default");
}

TEST_F(TextLookup, UnreadableFileGivesTheDefault) {
    const QString dir = folder + "/Dir.ini";
    ASSERT_TRUE(QDir().mkdir(dir));
    language.setFile(dir);
    EXPECT_EQ(TranslatedText("sMex5", "Ready..."), "Ready...");

    // A pipe has no writer: opening it for reading must not wait for one.
    const QString fifo = folder + "/Fifo.ini";
    // Mode 0600 lets the owner open the pipe, so permissions are not what makes the lookup give
    // the default.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    language.setFile(fifo);
    EXPECT_EQ(TranslatedText("sMex5", "Ready..."), "Ready...");
}

// setFile is called just once: the rewritten file and then its removal must show in the next Text
// call by themselves.
TEST_F(TextLookup, SeesEditsWithoutALanguageChange) {
    const QString path = folder + "/Deutsch.ini";
    WriteFile(path, "[Language]\nsMex3=Fertig!\n");
    language.setFile(path);
    EXPECT_EQ(Text(Msg::Completed), "Fertig!");
    WriteFile(path, "[Language]\nsMex3=Erledigt\n");
    EXPECT_EQ(Text(Msg::Completed), "Erledigt");
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(Text(Msg::Completed), "Completed!");
}

TEST_F(TextLookup, MessagesUseTheirKeysAndDefaults) {
    EXPECT_EQ(Text(Msg::NoFilesListed), "There are no files to convert!");
    EXPECT_EQ(Text(Msg::Ready), "Ready...");
    const QString path = folder + "/Fr.ini";
    WriteFile(path, "[Language]\nsmex5=Prêt...\nsError5=Erreur :\n");
    language.setFile(path);
    EXPECT_EQ(Text(Msg::Ready), QString::fromUtf8("Prêt..."));
    EXPECT_EQ(Text(Msg::ErrorPrefix), "Erreur :");
    // A language file replaces only the texts whose keys it holds; this key is not in it, so the
    // default stays.
    EXPECT_EQ(Text(Msg::NoFilesListed), "There are no files to convert!");
}

// The list takes "*.ini" in any letter case; the chosen path always ends in
// ".ini", so a file spelt otherwise must still be read.
TEST_F(TextLookup, ExtensionInOtherLetterCaseIsFound) {
    WriteFile(folder + "/Polski.INI", "[Language]\nsMex2=Zatrzymano\n");
    language.setFile(folder + "/Polski.ini");
    EXPECT_EQ(Text(Msg::Stopped), "Zatrzymano");
    // The name itself keeps its letter case.
    language.setFile(folder + "/polski.ini");
    EXPECT_EQ(Text(Msg::Stopped), "Stopped");
}

} // namespace
