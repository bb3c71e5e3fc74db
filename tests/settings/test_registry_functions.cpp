// The seven option operations against the real store file in the test's own
// config folder: defaults, the type and size rules of the reads, and what the
// writes leave behind.

#include "QStringPrinter.h"
#include "TestEnvironment.h"

#include "settings/OptionStore.h"
#include "platform/Error.h"
#include "platform/UserStore.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>


namespace {

using platform::StoredValue;
using platform::UserStore;
using platform::ValueType;

// The key without outer backslashes, for going to UserStore directly; the functions under test are
// given OptionsKey, and both spellings must reach the same key for Store() and Stored() to see
// what they see.
const QString kKey = QStringLiteral("Software\\Loudmill\\Options");

// Builds the stored form of a text byte by byte, low byte first, so the result doesn't depend on
// the machine: "Ab" gives 41 00 62 00 and, with the terminator, two more zero bytes, 6 in all.
// Passing false leaves the terminator out, for the read that has to cope without one.
QByteArray Utf16Le(const QString& text, bool terminated = true) {
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    if (terminated)
        bytes.append(2, '\0');
    return bytes;
}

// Does not check that the data suits the type, so a case can pair a DWORD type with 8 bytes.
StoredValue Value(ValueType type, const QByteArray& data) {
    return {quint32(type), data};
}
// Lowest byte first: 250 becomes fa 00 00 00. Negative numbers are given as their unsigned
// pattern, so 0xfffffffb stands for -5.
StoredValue Dword(quint32 n) {
    QByteArray data;
    for (int i = 0; i < 4; ++i)
        data.append(char((n >> (8 * i)) & 0xff));
    return Value(ValueType::Dword, data);
}
StoredValue Text(const QString& text) {
    return Value(ValueType::String, Utf16Le(text));
}

// Store() and Stored() go round the option functions, so reads are checked against bytes the tests
// made themselves, and writes against the raw type and data they leave.
class RegistryFunctions : public ::testing::Test {
protected:
    // Removes the whole folder around the store file, not just the file, which also clears a
    // folder that a test has put in the file's place. defaultPath() must therefore point into the
    // test's own config folder.
    void SetUp() override { QDir(QFileInfo(UserStore::defaultPath()).path()).removeRecursively(); }
    // A failed ASSERT leaves only this helper, and it needs a function that returns void.
    static void Store(const StoredValue& value) {
        UserStore store;
        ASSERT_TRUE(store.setValue(kKey, "v", value));
    }
    // An empty optional means no such value, which differs from a value whose data is empty.
    static std::optional<StoredValue> Stored(const QString& name = "v") {
        return UserStore().value(kKey, name);
    }
};

// What one read gives, as text, or the error it raises.
using Read = std::function<QString()>;
// The four reads return different types; turning each result into text lets one table hold them
// all. They read the name "v", the one Store() writes.
const Read kExists = [] {
    return QString(RegValueExists(OptionsKey, "v") ? "true" : "false");
};
const Read kBool = [] {
    return QString(RegReadBool(OptionsKey, "v") ? "true" : "false");
};
const Read kInteger = [] {
    return QString::number(RegReadInteger(OptionsKey, "v"));
};
// The brackets make an empty text visible as "[]" and keep a stored text from looking like an
// "error: " result.
const Read kString = [] { return "[" + RegReadString(OptionsKey, "v") + "]"; };

// Catches platform::Error only; another exception type would escape and fail the test.
QString Outcome(const Read& read) {
    try {
        return read();
    } catch (const platform::Error& e) {
        return "error: " + e.text();
    }
}

// A missing value is no error: it reads as false, 1 or empty text. For numbers the size is judged
// before the type: "12" takes 6 bytes with its terminator and fails for size, as do 8 bytes typed
// as DWORD, while 4 bytes of binary get as far as the type error. For text, empty data is accepted
// before the type matters.
TEST_F(RegistryFunctions, ReadsFollowTheTypeAndSizeRules) {
    const QString invalid = "error: Invalid data type for 'v'";
    const QString failed = "error: Failed to get data for 'v'";
    const struct {
        const char* what;
        std::optional<StoredValue> stored;
        Read read;
        QString expected;
    } cases[] = {
        {"missing value exists", std::nullopt, kExists, "false"},
        {"missing value as Boolean", std::nullopt, kBool, "false"},
        {"missing value as integer", std::nullopt, kInteger, "1"},
        {"missing value as text", std::nullopt, kString, "[]"},
        {"DWORD exists", Dword(0), kExists, "true"},
        {"DWORD 0 as Boolean", Dword(0), kBool, "false"},
        {"DWORD 2 as Boolean", Dword(2), kBool, "true"},
        {"DWORD 2 as integer", Dword(2), kInteger, "2"},
        {"DWORD is signed", Dword(0xfffffffbu), kInteger, "-5"},
        {"text exists", Text("x"), kExists, "true"},
        {"text", Text("Deutsch"), kString, "[Deutsch]"},
        {"empty text (2 bytes)", Text(""), kString, "[]"},
        {"text up to the first null", Value(ValueType::String, Utf16Le("ab") + Utf16Le("cd")),
         kString, "[ab]"},
        {"text without terminator", Value(ValueType::String, Utf16Le("abc", false)), kString,
         "[abc]"},
        {"expandable text is not expanded", Value(ValueType::ExpandString, Utf16Le("%HOME%/x")),
         kString, "[%HOME%/x]"},
        {"no data as text, whatever the type", Value(ValueType::Binary, {}), kString, "[]"},
        {"DWORD as text", Dword(1), kString, invalid},
        {"binary as text", Value(ValueType::Binary, "ab"), kString, invalid},
        // One character and its terminator fit into 4 bytes, so the type is
        // what is refused; a longer text is refused for its size first.
        {"1-character text as integer", Text("7"), kInteger, invalid},
        {"empty text as integer", Text(""), kInteger, invalid},
        {"2-character text as integer", Text("12"), kInteger, failed},
        {"2-character text as Boolean", Text("12"), kBool, failed},
        {"1-character text as Boolean", Text("1"), kBool, invalid},
        {"4-byte binary as integer", Value(ValueType::Binary, "abcd"), kInteger, invalid},
        {"8-byte DWORD-typed data as integer", Value(ValueType::Dword, "abcdefgh"), kInteger,
         failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework runs SetUp once per test, not per row, so each row clears the store
        // itself; otherwise it would start with the previous row's value.
        SetUp();
        if (c.stored)
            Store(*c.stored);
        EXPECT_EQ(Outcome(c.read), c.expected);
    }
}

// Booleans and integers both end up as 4-byte DWORDs, INT_MIN as 80000000 hex, and texts carry
// their terminator, so an empty text is 2 zero bytes, not none. The rows with a value before show
// that a write replaces the old type along with the data.
TEST_F(RegistryFunctions, WritesStoreTheRegistryForms) {
    const struct {
        const char* what;
        std::optional<StoredValue> before;
        std::function<void()> write;
        StoredValue expected;
    } cases[] = {
        {"true", std::nullopt, [] { RegWriteBool(OptionsKey, "v", true); },
         Dword(1)},
        {"false", std::nullopt, [] { RegWriteBool(OptionsKey, "v", false); },
         Dword(0)},
        {"integer", std::nullopt, [] { RegWriteInteger(OptionsKey, "v", 250); },
         Dword(250)},
        {"lowest integer", std::nullopt,
         [] { RegWriteInteger(OptionsKey, "v", INT_MIN); }, Dword(0x80000000u)},
        {"empty text", std::nullopt, [] { RegWriteString(OptionsKey, "v", ""); },
         Value(ValueType::String, QByteArray(2, '\0'))},
        {"text", std::nullopt, [] { RegWriteString(OptionsKey, "v", "Ab"); },
         Value(ValueType::String, QByteArray("A\0b\0\0\0", 6))},
        {"integer over a text", Text("English"),
         [] { RegWriteInteger(OptionsKey, "v", 3); }, Dword(3)},
        {"text over a DWORD", Dword(1),
         [] { RegWriteString(OptionsKey, "v", "x"); }, Text("x")},
        {"Boolean over an expandable text", Value(ValueType::ExpandString, Utf16Le("%X%")),
         [] { RegWriteBool(OptionsKey, "v", true); }, Dword(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.before)
            Store(*c.before);
        c.write();
        const auto stored = Stored();
        // Must come before the dereferences below; a failure here ends the whole test, later rows
        // included.
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->type, c.expected.type);
        // Compared as hex so that a failure shows zero bytes readably.
        EXPECT_EQ(stored->data.toHex(), c.expected.data.toHex());
    }
}

// All four writes come before the first read, so this also shows that values under one key leave
// each other alone.
TEST_F(RegistryFunctions, ValuesRoundTrip) {
    RegWriteInteger(OptionsKey, "TrackBar1", INT_MAX);
    RegWriteInteger(OptionsKey, "Negative", -650);
    RegWriteBool(OptionsKey, "cbxPlaySoundWhenDone", true);
    RegWriteString(OptionsKey, "edOutputDir", "/home/u/Music/");
    EXPECT_EQ(RegReadInteger(OptionsKey, "TrackBar1"), INT_MAX);
    EXPECT_EQ(RegReadInteger(OptionsKey, "Negative"), -650);
    EXPECT_TRUE(RegReadBool(OptionsKey, "cbxPlaySoundWhenDone"));
    EXPECT_EQ(RegReadString(OptionsKey, "edOutputDir"), "/home/u/Music/");
}

TEST_F(RegistryFunctions, KeyAndValueNamesIgnoreLetterCase) {
    RegWriteString(OptionsKey, "cbLang", "English");
    // The same key, written with and without the outer backslashes.
    for (const QString& key : {OptionsKey, QString("Software\\Loudmill\\Options"),
                               QString("\\SOFTWARE\\loudmill\\OPTIONS")})
        EXPECT_EQ(RegReadString(key, "CBLANG"), "English") << key.toStdString();
    // Writing under another letter case must replace the value, not add a second one: the first
    // spelling then reads the new text.
    RegWriteString(OptionsKey, "CBLANG", "Deutsch");
    EXPECT_EQ(RegReadString(OptionsKey, "cbLang"), "Deutsch");
}

TEST_F(RegistryFunctions, FirstAccessLeavesTheEmptyKeyBehind) {
    // Makes sure that the file found below comes from the next call, which is only a read.
    ASSERT_FALSE(QFile::exists(UserStore::defaultPath()));
    EXPECT_FALSE(RegValueExists(OptionsKey, "cbLang"));
    QFile file(UserStore::defaultPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The exact bytes: header, blank line and the key's line with no values under it.
    EXPECT_EQ(file.readAll(), QByteArray("REGEDIT4\n\n[Software\\Loudmill\\Options]\n"));
}

TEST_F(RegistryFunctions, UnusableKeyGivesDefaultsAndStoresNothing) {
    // A folder where the store file should be.
    ASSERT_TRUE(QDir().mkpath(UserStore::defaultPath()));
    // Shows that the store itself refuses the write, so the silence of the three writes below is
    // the option functions' own doing.
    EXPECT_FALSE(UserStore().setValue(kKey, "v", Dword(5)));
    EXPECT_FALSE(RegValueExists(OptionsKey, "v"));
    EXPECT_FALSE(RegReadBool(OptionsKey, "v"));
    EXPECT_EQ(RegReadInteger(OptionsKey, "v"), 1);
    EXPECT_EQ(RegReadString(OptionsKey, "v"), "");
    EXPECT_NO_THROW(RegWriteBool(OptionsKey, "v", true));
    EXPECT_NO_THROW(RegWriteInteger(OptionsKey, "v", 7));
    EXPECT_NO_THROW(RegWriteString(OptionsKey, "v", "x"));
    // The folder is still there, so no write has put a file in its place.
    EXPECT_TRUE(QFileInfo(UserStore::defaultPath()).isDir());
}

// Unlike a key that can't be opened, where writes pass silently, a refused value in a usable key
// throws.
TEST_F(RegistryFunctions, RefusedWriteRaisesAnError) {
    // A value name that cannot be kept on one line of the store is refused.
    const QString name = "bad\nname";
    try {
        RegWriteString(OptionsKey, name, "x");
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        // The name appears in the message as given, line break included.
        EXPECT_EQ(e.text(), "Failed to set data for 'bad\nname'");
    }
    EXPECT_THROW(RegWriteInteger(OptionsKey, name, 1), platform::Error);
    // Asking for the refused name doesn't throw; it is simply not there.
    EXPECT_FALSE(RegValueExists(OptionsKey, name));
}

} // namespace
