// Fuzzes the option store with whole store files and one change on top.
//
// Input: the store file's bytes, optionally followed by "\0\0" and the
// change: a type byte, the key path and the value name (each ended by a 0
// byte, UTF-8) and the value's data. Without the separator the change is the
// language option, so plain store files make good seeds.
//
// Properties, whatever the file holds:
//  - a value that was set reads back with the same type and bytes;
//  - an ordinary key and name can always be set;
//  - a file that parsed keeps its other values; one that did not is set aside
//    byte for byte, and the store starts empty;
//  - setting the same value again leaves the file's bytes as they are;
//  - the text form alone: a text that parses is written so that it parses to
//    the same keys and values, and writing those again gives the same bytes.

#include "FuzzFolder.h"

#include "platform/RegFileFormat.h"
#include "platform/UserStore.h"

#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

using platform::RegHive;
using platform::StoredValue;
using platform::UserStore;

const QString kOptionsKey = QStringLiteral("Software\\Loudmill\\Options");

struct Change {
    QString key = kOptionsKey;
    QString name = QStringLiteral("cbLang");
    StoredValue value{1, QByteArray("F\0u\0z\0z\0\0\0", 10)};
};

Change ReadChange(const QByteArray& bytes) {
    Change change;
    if (bytes.isEmpty())
        return change;
    const uchar selector = uchar(bytes[0]);
    qsizetype pos = 1;
    // Names are UTF-8, or with selector 0xef any UTF-16 units (lone
    // surrogates included), which the program could hand over too.
    const bool rawUnits = selector == 0xef;
    const auto field = [&] {
        const qsizetype end = bytes.indexOf('\0', pos);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        const QByteArray raw = bytes.mid(pos, stop - pos);
        pos = end < 0 ? bytes.size() : end + 1;
        if (!rawUnits)
            return QString::fromUtf8(raw);
        QString text;
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            text += QChar(char16_t(uchar(raw[i]) | (uchar(raw[i + 1]) << 8)));
        return text;
    };
    change.key = field();
    change.name = field();
    // Types 1..4 most of the time, any number now and then.
    change.value.type = selector < 0xf0 ? (selector % 4) + 1 : selector;
    change.value.data = bytes.mid(pos);
    return change;
}

// What the store does to a key path before use (outer backslashes go).
QString NormalKey(QString key) {
    while (key.startsWith(u'\\'))
        key.remove(0, 1);
    while (key.endsWith(u'\\'))
        key.chop(1);
    return key;
}

bool HasControl(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

bool SurvivesUtf8(const QString& text) {
    return QString::fromUtf8(text.toUtf8()) == text;
}

bool Same(const std::optional<StoredValue>& a, const std::optional<StoredValue>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->type == b->type && a->data == b->data);
}

QString Describe(const std::optional<StoredValue>& v) {
    if (!v)
        return QStringLiteral("(none)");
    return QStringLiteral("type %1 data %2").arg(v->type).arg(QString::fromLatin1(v->data.toHex()));
}

bool SameHive(const RegHive& a, const RegHive& b) {
    if (a.keys.size() != b.keys.size())
        return false;
    for (qsizetype k = 0; k < a.keys.size(); ++k) {
        const auto& ka = a.keys[k];
        const auto& kb = b.keys[k];
        if (ka.path != kb.path || ka.entries.size() != kb.entries.size())
            return false;
        for (qsizetype e = 0; e < ka.entries.size(); ++e)
            if (ka.entries[e].name != kb.entries[e].name ||
                !Same(ka.entries[e].value, kb.entries[e].value))
                return false;
    }
    return true;
}

// Checked on the bytes alone, before any file is involved.
void CheckTextForm(const QByteArray& original) {
    RegHive parsed;
    if (!platform::ParseRegFile(original, &parsed))
        return;
    const QByteArray written = platform::FormatRegFile(parsed);
    RegHive again;
    FUZZ_CHECK(platform::ParseRegFile(written, &again), "the written text does not parse");
    FUZZ_CHECK(SameHive(parsed, again), "the written text parses to other keys or values");
    FUZZ_CHECK(platform::FormatRegFile(again) == written, "writing again gives other bytes");
    // The index the reader keeps tells names apart exactly as a lookup does:
    // one key per path, one entry per value name.
    for (platform::RegKey& key : parsed.keys) {
        FUZZ_CHECK(parsed.findKey(key.path) == &key, "key '%s' is there twice",
                   qPrintable(key.path));
        for (platform::RegEntry& entry : key.entries)
            FUZZ_CHECK(key.findEntry(entry.name) == &entry, "value '%s' is there twice",
                       qPrintable(entry.name));
    }
}

QStringList DamagedFiles() {
    return QDir(fuzz::ScratchFolder())
        .entryList({QStringLiteral("registry.reg.damaged-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype separator = input.indexOf(QByteArray("\0\0", 2));
    const QByteArray original = separator < 0 ? input : input.left(separator);
    const Change change = ReadChange(separator < 0 ? QByteArray() : input.mid(separator + 2));
    CheckTextForm(original);

    fuzz::ClearScratch();
    const QString path = fuzz::ScratchFolder() + QStringLiteral("/registry.reg");
    fuzz::WriteFile(path, original);
    UserStore store(path);

    // Values the change must leave alone when the file parses.
    struct Probe {
        QString key;
        QString name;
    };
    const Probe probes[] = {
        {kOptionsKey, QStringLiteral("cbLang")},
        {kOptionsKey, QStringLiteral("ComboBox4")},
        {kOptionsKey, QString()},
        {QStringLiteral("Software\\Other"), QStringLiteral("x")},
    };
    std::optional<StoredValue> before[std::size(probes)];
    for (size_t i = 0; i < std::size(probes); ++i)
        before[i] = store.value(probes[i].key, probes[i].name);

    // Refusing a name that UTF-8 cannot carry is fine; losing it is not.
    const bool ordinary = !NormalKey(change.key).isEmpty() && !HasControl(change.key) &&
                          !change.key.contains(QStringLiteral("\\\\")) &&
                          !HasControl(change.name) && SurvivesUtf8(change.key) &&
                          SurvivesUtf8(change.name);
    const bool ok = store.setValue(change.key, change.name, change.value);
    FUZZ_CHECK(ok || !ordinary, "an ordinary value could not be set: key '%s' name '%s'",
               qPrintable(change.key), qPrintable(change.name));
    if (!ok)
        return 0;

    const std::optional<StoredValue> got = store.value(change.key, change.name);
    FUZZ_CHECK(Same(got, change.value), "set %s, read back %s", qPrintable(Describe(change.value)),
               qPrintable(Describe(got)));

    std::optional<platform::RegKey> snapshot = store.key(change.key);
    bool inSnapshot = false;
    if (snapshot) {
        const platform::RegEntry* found = snapshot->findEntry(change.name);
        inSnapshot = found && Same(found->value, change.value);
    }
    FUZZ_CHECK(inSnapshot, "the key's snapshot does not hold the value set");

    const QStringList damaged = DamagedFiles();
    if (damaged.isEmpty()) {
        for (size_t i = 0; i < std::size(probes); ++i) {
            const bool sameValue =
                NormalKey(probes[i].key).compare(NormalKey(change.key), Qt::CaseInsensitive) == 0 &&
                probes[i].name.compare(change.name, Qt::CaseInsensitive) == 0;
            if (sameValue)
                continue;
            const std::optional<StoredValue> after = store.value(probes[i].key, probes[i].name);
            FUZZ_CHECK(Same(before[i], after), "probe %zu changed from %s to %s", i,
                       qPrintable(Describe(before[i])), qPrintable(Describe(after)));
        }
    } else {
        FUZZ_CHECK(damaged.size() == 1, "%lld files set aside", qlonglong(damaged.size()));
        const QByteArray kept = fuzz::ReadFile(fuzz::ScratchFolder() + u'/' + damaged.front());
        FUZZ_CHECK(kept == original, "the set-aside file differs from the original");
        for (size_t i = 0; i < std::size(probes); ++i)
            FUZZ_CHECK(!before[i], "a file that gave value %zu was set aside as unreadable", i);
    }

    const QByteArray written = fuzz::ReadFile(path);
    FUZZ_CHECK(store.setValue(change.key, change.name, change.value), "the second set failed");
    FUZZ_CHECK(fuzz::ReadFile(path) == written, "setting the same value again changed the file");
    return 0;
}
