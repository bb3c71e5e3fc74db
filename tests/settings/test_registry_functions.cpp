// The option writes against the real store file in the test's own config
// folder, and the type and size rules by which the loading decodes what it
// reads back.

#include "QStringPrinter.h"
#include "StoredOptions.h"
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

const QString kKey = QStringLiteral("Software\\Loudmill\\Options");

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

StoredValue Value(ValueType type, const QByteArray& data) {
    return {quint32(type), data};
}
StoredValue Dword(quint32 n) {
    QByteArray data;
    for (int i = 0; i < 4; ++i)
        data.append(char((n >> (8 * i)) & 0xff));
    return Value(ValueType::Dword, data);
}
StoredValue Text(const QString& text) {
    return Value(ValueType::String, Utf16Le(text));
}

class RegistryFunctions : public ::testing::Test {
protected:
    void SetUp() override { QDir(QFileInfo(UserStore::defaultPath()).path()).removeRecursively(); }
    static void Store(const StoredValue& value) {
        UserStore store;
        ASSERT_TRUE(store.setValue(kKey, "v", value));
    }
    static std::optional<StoredValue> Stored(const QString& name = "v") {
        return UserStore().value(kKey, name);
    }
};

// What the loading makes of each stored form: the type and size rules that
// let one damaged value pass without stopping the others.
TEST_F(RegistryFunctions, StoredValuesDecodeByTheirTypeAndSize) {
    const std::nullopt_t wrong = std::nullopt;
    const struct {
        const char* what;
        StoredValue stored;
        std::optional<qint32> number;
        std::optional<QString> text;
    } cases[] = {
        {"DWORD 0", Dword(0), 0, wrong},
        {"DWORD 2", Dword(2), 2, wrong},
        {"DWORD is signed", Dword(0xfffffffbu), -5, wrong},
        {"shorter DWORD data", Value(ValueType::Dword, "\x07"), 7, wrong},
        {"8-byte DWORD-typed data", Value(ValueType::Dword, "abcdefgh"), wrong, wrong},
        {"text", Text("Deutsch"), wrong, QString("Deutsch")},
        {"1-character text fits 4 bytes, still no number", Text("7"), wrong, QString("7")},
        {"empty text (2 bytes)", Text(""), wrong, QString()},
        {"text up to the first null", Value(ValueType::String, Utf16Le("ab") + Utf16Le("cd")),
         wrong, QString("ab")},
        {"text without terminator", Value(ValueType::String, Utf16Le("abc", false)), wrong,
         QString("abc")},
        {"expandable text is not expanded", Value(ValueType::ExpandString, Utf16Le("%HOME%/x")),
         wrong, QString("%HOME%/x")},
        {"no data is an empty text, whatever the type", Value(ValueType::Binary, {}), wrong,
         QString()},
        {"4-byte binary", Value(ValueType::Binary, "abcd"), wrong, wrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NumberFromStored(c.stored), c.number);
        EXPECT_EQ(TextFromStored(c.stored), c.text);
    }
}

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
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->type, c.expected.type);
        EXPECT_EQ(stored->data.toHex(), c.expected.data.toHex());
    }
}

TEST_F(RegistryFunctions, ValuesRoundTrip) {
    RegWriteInteger(OptionsKey, "TrackBar1", INT_MAX);
    RegWriteInteger(OptionsKey, "Negative", -650);
    RegWriteBool(OptionsKey, "cbxPlaySoundWhenDone", true);
    RegWriteString(OptionsKey, "edOutputDir", "/home/u/Music/");
    EXPECT_EQ(StoredOptionNumber("TrackBar1"), INT_MAX);
    EXPECT_EQ(StoredOptionNumber("Negative"), -650);
    EXPECT_EQ(StoredOptionNumber("cbxPlaySoundWhenDone"), 1);
    EXPECT_EQ(StoredOptionText("edOutputDir"), QString("/home/u/Music/"));
}

TEST_F(RegistryFunctions, KeyAndValueNamesIgnoreLetterCase) {
    RegWriteString(OptionsKey, "cbLang", "English");
    // The same key, written with and without the outer backslashes.
    for (const QString& key : {OptionsKey, QString("Software\\Loudmill\\Options"),
                               QString("\\SOFTWARE\\loudmill\\OPTIONS")}) {
        const std::optional<StoredValue> value = UserStore().value(key, "CBLANG");
        ASSERT_TRUE(value.has_value()) << key.toStdString();
        EXPECT_EQ(TextFromStored(*value), QString("English")) << key.toStdString();
    }
    RegWriteString(OptionsKey, "CBLANG", "Deutsch");
    EXPECT_EQ(StoredOptionText("cbLang"), QString("Deutsch"));
}

TEST_F(RegistryFunctions, FirstAccessLeavesTheEmptyKeyBehind) {
    ASSERT_FALSE(QFile::exists(UserStore::defaultPath()));
    EXPECT_FALSE(StoredOptionValue("cbLang").has_value());
    QFile file(UserStore::defaultPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("REGEDIT4\n\n[Software\\Loudmill\\Options]\n"));
}

TEST_F(RegistryFunctions, UnusableKeyStoresNothing) {
    // A folder where the store file should be.
    ASSERT_TRUE(QDir().mkpath(UserStore::defaultPath()));
    EXPECT_FALSE(UserStore().setValue(kKey, "v", Dword(5)));
    EXPECT_FALSE(StoredOptionValue("v").has_value());
    EXPECT_NO_THROW(RegWriteBool(OptionsKey, "v", true));
    EXPECT_NO_THROW(RegWriteInteger(OptionsKey, "v", 7));
    EXPECT_NO_THROW(RegWriteString(OptionsKey, "v", "x"));
    EXPECT_FALSE(StoredOptionValue("v").has_value());
    EXPECT_TRUE(QFileInfo(UserStore::defaultPath()).isDir());
}

TEST_F(RegistryFunctions, RefusedWriteRaisesAnError) {
    // A value name that cannot be kept on one line of the store is refused.
    const QString name = "bad\nname";
    try {
        RegWriteString(OptionsKey, name, "x");
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.text(), "Failed to set data for 'bad\nname'");
    }
    EXPECT_THROW(RegWriteInteger(OptionsKey, name, 1), platform::Error);
    EXPECT_FALSE(StoredOptionValue(name).has_value());
}

} // namespace
