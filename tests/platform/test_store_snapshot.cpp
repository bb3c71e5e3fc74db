// A large store read once: a file of 100,000 values gives every option its
// own value, through one value at a time and through the snapshot of the key,
// with a value or key given twice meaning what it always meant.

#include "QStringPrinter.h"
#include "TestEnvironment.h"

#include "platform/RegFileFormat.h"
#include "platform/UserStore.h"

#include <QFile>
#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::RegEntry;
using platform::RegHive;
using platform::RegKey;
using platform::StoredValue;
using platform::UserStore;
using platform::ValueType;

const QString kKey = QStringLiteral("Software\\Loudmill\\Options");

// The names the program stores its options under; files written by earlier
// versions use them, so they are spelled out here rather than taken from the
// option table.
const char* const kOptionNames[] = {
    "edOutputDir",          "cbxSameFolderAsOriginal", "edOutputName",
    "ComboBox4",            "cbxChangeAudioBitrate",   "ComboBox2",
    "cbxChangeKhz",         "ComboBox3",               "cbxChangeAudioVolume",
    "ComboBox1",            "cbxShutdownPCWhenDone",   "cbxPlaySoundWhenDone",
    "cbLang",               "cbClipMode",              "cbxLosslessMp3Boost",
    "cbFilesAtOnce"};
constexpr int kOptions = int(sizeof kOptionNames / sizeof kOptionNames[0]);

StoredValue Dword(quint32 n) {
    return {quint32(ValueType::Dword), platform::DwordToData(n)};
}
StoredValue Text(const QString& text) {
    return {quint32(ValueType::String), platform::TextToData(text)};
}
bool Same(const std::optional<StoredValue>& a, const StoredValue& b) {
    return a && a->type == b.type && a->data == b.data;
}

class LargeStore : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = MakeTestFolder(QStringLiteral("large-store")) + QStringLiteral("/registry.reg");
    }
    QString m_path;
};

// 100,000 values under the options key, the options spread among them (the
// first and the last line of the key among them). Some options are given
// twice: the later line wins, also when it spells the name in other letter
// case, and a number may be replaced by a text. The same names in other keys
// are other values.
TEST_F(LargeStore, EveryOptionReadsItsOwnValueAmongAHundredThousand) {
    constexpr int kValues = 100000;
    QByteArray file = "REGEDIT4\n\n[Software\\Loudmill\\Other]\n";
    for (const char* name : kOptionNames)
        file += '"' + QByteArray(name) + "\"=dword:0000dead\n";
    file += "\n[\\Software\\Loudmill\\Options\\]\n";
    std::map<QString, StoredValue> expected;
    const int every = kValues / (kOptions - 1);
    int option = 0;
    for (int i = 0; i < kValues; ++i) {
        if ((option < kOptions - 1 && i == option * every) || i == kValues - 1) {
            const QString name = QString::fromLatin1(kOptionNames[option]);
            if (option % 2) {
                file += '"' + name.toUtf8() + "\"=dword:" +
                        QByteArray::number(option + 1, 16).rightJustified(8, '0') + '\n';
                expected[name] = Dword(option + 1);
            } else {
                const QString text = QStringLiteral("option \"%1\" \\ é").arg(option);
                file += '"' + name.toUtf8() + "\"=\"option \\\"" + QByteArray::number(option) +
                        "\\\" \\\\ \xc3\xa9\"\n";
                expected[name] = Text(text);
            }
            ++option;
            continue;
        }
        file += "\"Value" + QByteArray::number(i) + "\"=dword:" +
                QByteArray::number(i, 16).rightJustified(8, '0') + '\n';
    }
    ASSERT_EQ(option, kOptions);
    // Given again further down: the later line wins.
    file += "\"ComboBox4\"=dword:00000003\n";
    expected["ComboBox4"] = Dword(3);
    file += "\"CBLANG\"=\"Deutsch\"\n";
    expected["cbLang"] = Text("Deutsch");
    file += "\n[Software\\Loudmill\\Zzz]\n\"cbClipMode\"=dword:00000009\n";
    // The options key given a second time is the same key.
    file += "\n[software\\loudmill\\options]\n\"ComboBox1\"=\"now a text\"\n";
    expected["ComboBox1"] = Text("now a text");
    ASSERT_TRUE(WriteTestFile(m_path, file));

    const UserStore store(m_path);
    std::optional<RegKey> all = store.key(kKey);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->entries.size(), kValues); // each option took a filler line's place
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(Same(store.value(kKey, name), value));
        const RegEntry* found = all->findEntry(name);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(Same(found->value, value));
        // Names are matched ignoring letter case and keep their first spelling.
        const RegEntry* upper = all->findEntry(name.toUpper());
        ASSERT_EQ(upper, found);
        EXPECT_EQ(upper->name, name);
    }
    EXPECT_TRUE(Same(all->findEntry("Value1")->value, Dword(1)));
    EXPECT_TRUE(Same(all->findEntry("value99998")->value, Dword(99998)));
    EXPECT_TRUE(Same(store.value("Software\\Loudmill\\Other", "cbLang"), Dword(0xdead)));
    EXPECT_FALSE(store.key("Software\\Loudmill\\Missing").has_value());

    // One change rewrites the file with everything else as it was.
    ASSERT_TRUE(UserStore(m_path).setValue(kKey, "cbFilesAtOnce", Dword(2)));
    std::optional<RegKey> after = store.key(kKey);
    ASSERT_TRUE(after.has_value());
    // Each value keeps its place in the key: compared line by line.
    ASSERT_EQ(after->entries.size(), all->entries.size());
    for (qsizetype i = 0; i < all->entries.size(); ++i) {
        const RegEntry& was = all->entries[i];
        const RegEntry& now = after->entries[i];
        if (now.name != was.name)
            ADD_FAILURE() << was.name.toStdString() << " moved";
        else if (was.name == "cbFilesAtOnce")
            EXPECT_TRUE(Same(now.value, Dword(2)));
        else if (now.value.type != was.value.type || now.value.data != was.value.data)
            ADD_FAILURE() << was.name.toStdString() << " changed";
    }
}

// The index used while reading matches names exactly as a lookup does:
// letter case ignored beyond ASCII too, "@" and "" the same unnamed value,
// and names that differ otherwise kept apart.
TEST(StoreSnapshot, DuplicatesResolveAsALookupWould) {
    struct Case {
        const char* what;
        QByteArray lines;   // under one key
        QByteArray written; // what the writer gives back for that key
    };
    const Case cases[] = {
        {"later wins in first place", "\"a\"=dword:1\n\"b\"=dword:2\n\"a\"=dword:3\n",
         "\"a\"=dword:00000003\n\"b\"=dword:00000002\n"},
        {"first spelling kept", "\"Ärger\"=dword:1\n\"äRGER\"=\"x\"\n", "\"Ärger\"=\"x\"\n"},
        {"Greek final sigma", "\"ΣΑΣ\"=dword:1\n\"σας\"=dword:2\n", "\"ΣΑΣ\"=dword:00000002\n"},
        {"a sign that folds onto ASCII", "\"\xe2\x84\xaa" "ey\"=dword:1\n\"key\"=dword:2\n",
         "\"\xe2\x84\xaa" "ey\"=dword:00000002\n"},
        {"unnamed value both ways", "@=\"one\"\n\"\"=\"two\"\n", "@=\"two\"\n"},
        {"no folding of distinct names", "\"a\"=dword:1\n\"a \"=dword:2\n\"ä\"=dword:3\n",
         "\"a\"=dword:00000001\n\"a \"=dword:00000002\n\"ä\"=dword:00000003\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegHive hive;
        ASSERT_TRUE(platform::ParseRegFile("REGEDIT4\n[K]\n" + c.lines, &hive));
        EXPECT_EQ(platform::FormatRegFile(hive), "REGEDIT4\n\n[K]\n" + c.written);
        // Every name left is one that a lookup tells from all the others.
        const auto& entries = hive.keys.front().entries;
        for (qsizetype i = 0; i < entries.size(); ++i)
            EXPECT_EQ(hive.keys.front().findEntry(entries[i].name), &entries[i]);
    }
}

} // namespace
