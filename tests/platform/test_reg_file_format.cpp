// The store file's text form on its own, without files: which line each kind
// of value becomes, that every value comes back with the same type and bytes,
// and which texts are refused as a whole.

#include "QStringPrinter.h"

#include "platform/RegFileFormat.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace {

using platform::FormatRegFile;
using platform::ParseRegFile;
using platform::RegHive;
using platform::StoredValue;

const QString kKey = QStringLiteral("Software\\Loudmill\\Options");
const QByteArray kHeader = "REGEDIT4\n\n[Software\\Loudmill\\Options]\n";

StoredValue Value(quint32 type, const char* hex) {
    return StoredValue{type, QByteArray::fromHex(hex)};
}

// One value in, one line out, the same value back.
TEST(RegFileFormat, EachValueIsOneLineAndComesBackAsItWas) {
    struct Case {
        const char* what;
        QString name;
        StoredValue value;
        QByteArray line; // as written, without the line break
    };
    const Case cases[] = {
        {"plain text", "cbLang", Value(1, "45 00 6e 00 00 00"), "\"cbLang\"=\"En\""},
        {"empty text", "n", Value(1, "00 00"), "\"n\"=\"\""},
        {"quotes", "n", Value(1, "22 00 61 00 22 00 00 00"), "\"n\"=\"\\\"a\\\"\""},
        {"backslashes", "n", Value(1, "43 00 3a 00 5c 00 61 00 5c 00 00 00"),
         "\"n\"=\"C:\\\\a\\\\\""},
        {"backslash before a quote", "n", Value(1, "5c 00 22 00 00 00"), "\"n\"=\"\\\\\\\"\""},
        {"tab stays quoted", "n", Value(1, "61 00 09 00 62 00 00 00"), "\"n\"=\"a\tb\""},
        {"line break", "n", Value(1, "61 00 0a 00 62 00 00 00"),
         "\"n\"=hex(1):61,00,0a,00,62,00,00,00"},
        {"carriage return", "n", Value(1, "0d 00 00 00"), "\"n\"=hex(1):0d,00,00,00"},
        {"delete character", "n", Value(1, "78 00 7f 00 00 00"), "\"n\"=hex(1):78,00,7f,00,00,00"},
        {"non-ASCII", "n", Value(1, "47 00 f6 00 df 00 f3 97 3d d8 00 de 00 00"),
         "\"n\"=\"G\xC3\xB6\xC3\x9F\xE9\x9F\xB3\xF0\x9F\x98\x80\""},
        {"lone surrogate", "n", Value(1, "00 d8 00 00"), "\"n\"=hex(1):00,d8,00,00"},
        {"no terminator", "n", Value(1, "61 00 62 00"), "\"n\"=hex(1):61,00,62,00"},
        {"null inside", "n", Value(1, "61 00 00 00 62 00 00 00"),
         "\"n\"=hex(1):61,00,00,00,62,00,00,00"},
        {"odd length", "n", Value(1, "41"), "\"n\"=hex(1):41"},
        {"no data as text", "n", Value(1, ""), "\"n\"=hex(1):"},
        {"dword 0", "n", Value(4, "00 00 00 00"), "\"n\"=dword:00000000"},
        {"dword 0xFFFFFFFF", "n", Value(4, "ff ff ff ff"), "\"n\"=dword:ffffffff"},
        {"dword byte order", "n", Value(4, "78 56 34 12"), "\"n\"=dword:12345678"},
        {"dword of 3 bytes", "n", Value(4, "01 02 03"), "\"n\"=hex(4):01,02,03"},
        {"expandable text", "n", Value(2, "41 00 00 00"), "\"n\"=hex(2):41,00,00,00"},
        {"binary", "n", Value(3, "01 ff"), "\"n\"=hex:01,ff"},
        {"empty binary", "n", Value(3, ""), "\"n\"=hex:"},
        {"type 0", "n", Value(0, "01"), "\"n\"=hex(0):01"},
        {"large type", "n", Value(0x12345678, "ff"), "\"n\"=hex(12345678):ff"},
        {"unnamed value", "", Value(4, "01 00 00 00"), "@=dword:00000001"},
        {"value named @", "@", Value(4, "01 00 00 00"), "\"@\"=dword:00000001"},
        {"name with quote and backslash", "a\"b\\", Value(4, "01 00 00 00"),
         "\"a\\\"b\\\\\"=dword:00000001"},
        {"name with = and ;", "a=b;c", Value(4, "01 00 00 00"), "\"a=b;c\"=dword:00000001"},
        {"non-ASCII name", QString::fromUtf8("\xC3\x9F"), Value(4, "01 00 00 00"),
         "\"\xC3\x9F\"=dword:00000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegHive hive;
        hive.addKey(kKey).setValue(c.name, c.value);
        const QByteArray bytes = FormatRegFile(hive);
        EXPECT_EQ(bytes, kHeader + c.line + "\n");
        RegHive back;
        ASSERT_TRUE(ParseRegFile(bytes, &back)) << bytes.toStdString();
        ASSERT_EQ(back.keys.size(), 1);
        EXPECT_EQ(back.keys[0].path, kKey);
        ASSERT_EQ(back.keys[0].entries.size(), 1);
        EXPECT_EQ(back.keys[0].entries[0].name, c.name);
        EXPECT_EQ(back.keys[0].entries[0].value.type, c.value.type);
        EXPECT_EQ(back.keys[0].entries[0].value.data.toHex(), c.value.data.toHex());
    }
}

// Keys and values keep their order; a key or value given twice is one, the
// later value winning; writing what was read gives the same bytes again.
TEST(RegFileFormat, WholeHiveKeepsOrderAndWritesBackTheSame) {
    const QByteArray text = "REGEDIT4\r\n"
                            "; a comment\r\n"
                            "[\\Software\\B\\]\r\n"
                            "\"z\"=dword:1\r\n"
                            "[Software\\A]\r\n"
                            "@=\"unnamed\"\r\n"
                            "\"long\"=hex:01,\\\r\n"
                            "  02\r\n"
                            "[SOFTWARE\\b]\r\n"
                            "\"Z\"=dword:2\r\n"
                            "\"a\"=\"x\"\r\n";
    RegHive hive;
    ASSERT_TRUE(ParseRegFile(text, &hive));
    const QByteArray written = FormatRegFile(hive);
    EXPECT_EQ(written, QByteArray("REGEDIT4\n"
                                  "\n"
                                  "[Software\\B]\n"
                                  "\"z\"=dword:00000002\n"
                                  "\"a\"=\"x\"\n"
                                  "\n"
                                  "[Software\\A]\n"
                                  "@=\"unnamed\"\n"
                                  "\"long\"=hex:01,02\n"));
    RegHive again;
    ASSERT_TRUE(ParseRegFile(written, &again));
    EXPECT_EQ(FormatRegFile(again), written);

    // No bytes at all are an empty hive, and an empty hive is the header.
    ASSERT_TRUE(ParseRegFile({}, &hive));
    EXPECT_TRUE(hive.keys.isEmpty());
    EXPECT_EQ(FormatRegFile(hive), QByteArray("REGEDIT4\n"));
}

// A text that would not come back whole is refused as a whole: rewriting it
// would drop what was not understood.
TEST(RegFileFormat, RefusesWhatItCannotWriteBack) {
    const QByteArray texts[] = {
        "REGEDIT5\n",                             // another header
        "\xEF\xBB\xBF",                           // only a byte order mark
        "REGEDIT4\n\"n\"=dword:00000001\n",       // value outside any key
        "REGEDIT4\n[Software\\A\n",               // header not closed
        "REGEDIT4\n[]\n",                         // no key path
        "REGEDIT4\n[\\\\]\n",                     // only backslashes
        "REGEDIT4\n[Software\\\\A]\n",            // empty part
        "REGEDIT4\n[Soft\x7fware]\n",             // control character
        "REGEDIT4\n[A]\n\"n\"=dword:123456789\n", // more than 8 digits
        "REGEDIT4\n[A]\n\"n\"=dword:\n",          // no digits
        "REGEDIT4\n[A]\n\"n\"=hex:1ff\n",         // byte of 3 digits
        "REGEDIT4\n[A]\n\"n\"=hex(x):00\n",       // type not a number
        "REGEDIT4\n[A]\n\"n\"=hex(2)00\n",        // no "):"
        "REGEDIT4\n[A]\n\"n\"=\"text\" tail\n",   // after the closing quote
        "REGEDIT4\n[A]\n\"n\"=\"open\n",          // text not closed
        "REGEDIT4\n[A]\n\"n\"\n",                 // no "="
        "REGEDIT4\n[A]\nn=dword:00000001\n",      // name not quoted
        "REGEDIT4\n[A]\n\"n\"=str:\"x\"\n",       // unknown form
        "REGEDIT4\n[A]\n\"n\"=\"\xC3\x28\"\n",    // not UTF-8
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        RegHive hive;
        EXPECT_FALSE(ParseRegFile(text, &hive));
    }
}

} // namespace
