// The options as a value and the Settings object against the real store file
// in the test's own config folder: loading every kind from one read, damaged
// values read as their defaults, each change stored at once, a refused write
// returned as a result.
#include "QStringPrinter.h"
#include "StoredOptions.h"
#include "TestEnvironment.h"
#include "settings/OptionStore.h"
#include "settings/Settings.h"
#include "platform/UserStore.h"
#include "texts/InterfaceLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using platform::UserStore;

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { QDir(QFileInfo(UserStore::defaultPath()).path()).removeRecursively(); }
};

// What each list option means when its stored index is the default's.
void ExpectListDefaults(const Options& o) {
    EXPECT_EQ(o.format(), &FormatList()[0]);
    EXPECT_EQ(o.bitrateKbps(), 128);
    EXPECT_EQ(o.sampleRateHz(), 48000);
    EXPECT_EQ(o.volumePercent(), 250);
    EXPECT_EQ(o.loudnessTargetLufs(), std::nullopt);
    EXPECT_EQ(o.clipMode(), ClipMode::LimitPeaks);
    EXPECT_EQ(o.filesAtOnce(), AutomaticFilesAtOnce());
}

// An index past the end of its list, one far past it (a byte of all ones)
// and a negative one: each reads as that option's default, in the value and
// in what it means for a conversion, whether stored or set directly.
TEST_F(SettingsStore, DamagedIndexesReadAsTheirDefaults) {
    std::vector<const OptionEntry*> lists;
    for (const OptionEntry* entry : AllOptionEntries())
        if (entry->kind == OptionKind::Index)
            lists.push_back(entry);
    ASSERT_EQ(lists.size(), 7u);

    for (const int damaged : {0, 1, 0xff, -1}) {
        SCOPED_TRACE(damaged);
        for (const OptionEntry* entry : lists) {
            const int past = int(entry->items().size()) + damaged;
            const int index = damaged < 0 ? damaged : past;
            RegWriteInteger(OptionsKey, entry->valueName, index);
        }
        RegWriteBool(OptionsKey, "cbxChangeAudioBitrate", true);
        RegWriteBool(OptionsKey, "cbxChangeKhz", true);
        const Options loaded = LoadStoredOptions();
        for (const OptionEntry* entry : lists)
            EXPECT_EQ(loaded.index(*entry), entry->defaultNumber) << entry->valueName;
        ExpectListDefaults(loaded);

        Options direct;
        direct.changeBitrate = direct.changeSampleRate = true;
        for (const OptionEntry* entry : lists)
            direct.setIndex(*entry, damaged < 0 ? damaged : int(entry->items().size()) + damaged);
        ExpectListDefaults(direct);
    }
}

// Every kind from the store; a value of the wrong type, a text where a
// number belongs or a number of more than four bytes, is passed over without
// stopping the others.
TEST_F(SettingsStore, LoadsEveryKindAndPassesOverDamagedValues) {
    const QString folder = QDir::tempPath() + "/loudmill-settings-out/";
    QDir().mkpath(folder);
    RegWriteString(OptionsKey, "edOutputDir", folder);
    RegWriteString(OptionsKey, "edOutputName", "%DATE% %FILENAME%");
    RegWriteInteger(OptionsKey, "ComboBox4", 3);
    RegWriteBool(OptionsKey, "cbxPlaySoundWhenDone", false);
    RegWriteBool(OptionsKey, "cbxShutdownPCWhenDone", true);
    RegWriteString(OptionsKey, "cbLang", "Deutsch");
    RegWriteString(OptionsKey, "ComboBox1", "x");         // a text for an index
    RegWriteInteger(OptionsKey, "cbxLosslessMp3Boost", 7); // any number is a flag
    UserStore store;
    ASSERT_TRUE(store.setValue(OptionsKey, "cbClipMode",
                               {quint32(platform::ValueType::Binary), QByteArray(8, '\1')}));

    const Options o = LoadStoredOptions();
    EXPECT_EQ(o.outputFolder, folder);
    EXPECT_EQ(o.nameTemplate, "%DATE% %FILENAME%");
    EXPECT_EQ(o.formatIndex, 3);
    EXPECT_FALSE(o.playSoundWhenDone);
    EXPECT_TRUE(o.shutdownWhenDone);
    EXPECT_EQ(o.language, "Deutsch");
    EXPECT_EQ(o.volumeIndex, OptionEntries::Volume.defaultNumber);
    EXPECT_TRUE(o.losslessMp3Boost);
    EXPECT_EQ(o.clipModeIndex, OptionEntries::ClipHandling.defaultNumber);
    // Untouched: defaults.
    EXPECT_EQ(o.bitrateIndex, OptionEntries::Bitrate.defaultNumber);
    EXPECT_TRUE(o.changeVolume);
}

// A stored folder that is gone is not used, but stays stored.
TEST_F(SettingsStore, GoneOutputFolderFallsBackWithoutChangingTheStore) {
    const QString gone = QDir::tempPath() + "/loudmill-no-such-folder/";
    RegWriteString(OptionsKey, "edOutputDir", gone);
    const Options o = LoadStoredOptions();
    EXPECT_NE(o.outputFolder, gone);
    EXPECT_FALSE(o.outputFolder.isEmpty());
    EXPECT_EQ(StoredOptionText("edOutputDir"), gone);
    EXPECT_EQ(LoadStoredOptions().language, "English");
}

// Each change is in the value, announced and stored at once, under the
// option's stored name.
TEST_F(SettingsStore, EachChangeIsStoredAndAnnounced) {
    Settings settings;
    QSignalSpy changed(&settings, &Settings::changed);
    EXPECT_EQ(settings.setIndex(OptionEntries::Format, 3), std::nullopt);
    EXPECT_EQ(settings.setFlag(OptionEntries::ShutdownWhenDone, true), std::nullopt);
    EXPECT_EQ(settings.setText(OptionEntries::NameTemplate, "a %FILENAME%"), std::nullopt);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(settings.current().formatIndex, 3);
    EXPECT_EQ(StoredOptionNumber("ComboBox4"), 3);
    EXPECT_EQ(StoredOptionNumber("cbxShutdownPCWhenDone"), 1);
    EXPECT_EQ(StoredOptionText("edOutputName"), QString("a %FILENAME%"));
    // A copy taken before is not changed by later changes.
    const Options copy = settings.current();
    EXPECT_EQ(settings.setIndex(OptionEntries::Format, 1), std::nullopt);
    EXPECT_EQ(copy.formatIndex, 3);
    // What is stored gives back every option as it stands.
    const Options reloaded = Settings().current();
    for (const OptionEntry* entry : AllOptionEntries()) {
        EXPECT_EQ(reloaded.flag(*entry), settings.current().flag(*entry)) << entry->valueName;
        EXPECT_EQ(reloaded.index(*entry), settings.current().index(*entry)) << entry->valueName;
        EXPECT_EQ(reloaded.text(*entry), settings.current().text(*entry)) << entry->valueName;
    }
}

// Evening voices came later under a name of its own: a store from before
// it, which holds every other option, loads it off and its own values as
// they were; turning it on writes that one name and changes no other value.
TEST_F(SettingsStore, EvenVoicesIsOffInAnOlderStoreAndStoredUnderItsOwnName) {
    RegWriteInteger(OptionsKey, "ComboBox4", 4);
    RegWriteInteger(OptionsKey, "ComboBox1", 12);
    RegWriteBool(OptionsKey, "cbxLosslessMp3Boost", true);
    RegWriteInteger(OptionsKey, "cbClipMode", 2);
    const Options older = LoadStoredOptions();
    EXPECT_FALSE(older.evenVoices);
    EXPECT_EQ(StoredOptionNumber("cbxEvenVoices"), std::nullopt);

    Settings settings;
    EXPECT_EQ(settings.setFlag(OptionEntries::EvenVoices, true), std::nullopt);
    EXPECT_EQ(StoredOptionNumber("cbxEvenVoices"), 1);
    const Options reloaded = LoadStoredOptions();
    EXPECT_TRUE(reloaded.evenVoices);
    for (const OptionEntry* entry : AllOptionEntries()) {
        if (entry == &OptionEntries::EvenVoices)
            continue;
        EXPECT_EQ(reloaded.flag(*entry), older.flag(*entry)) << entry->valueName;
        EXPECT_EQ(reloaded.index(*entry), older.index(*entry)) << entry->valueName;
        EXPECT_EQ(reloaded.text(*entry), older.text(*entry)) << entry->valueName;
    }
}

// Tags only is the volume list's last entry: every index an older store can
// hold keeps its boost or target and is no tags-only run; the new index is
// stored under the list's own name and read back as tags only, which is
// neither a boost nor a target, and only while "Increase volume" is on.
TEST_F(SettingsStore, TagsOnlyIsAppendedToTheVolumeListAndRoundTrips) {
    const std::pair<int, int> older[] = {{0, 100}, {3, 250}, {11, 650}, {12, -16}, {13, -23}};
    for (const auto& [index, meaning] : older) {
        RegWriteBool(OptionsKey, "cbxChangeAudioVolume", true);
        RegWriteInteger(OptionsKey, "ComboBox1", index);
        const Options loaded = LoadStoredOptions();
        EXPECT_FALSE(loaded.tagsOnly()) << index;
        EXPECT_EQ(meaning > 0 ? loaded.volumePercent() : loaded.loudnessTargetLufs(), meaning)
            << index;
    }

    const int tagsOnly = int(VolumeList().size()) - 1;
    ASSERT_EQ(tagsOnly, 14) << "appended after the older entries";
    Settings settings;
    EXPECT_EQ(settings.setIndex(OptionEntries::Volume, tagsOnly), std::nullopt);
    EXPECT_EQ(StoredOptionNumber("ComboBox1"), tagsOnly);
    Options reloaded = LoadStoredOptions();
    EXPECT_TRUE(reloaded.tagsOnly());
    EXPECT_EQ(reloaded.volumePercent(), std::nullopt);
    EXPECT_EQ(reloaded.loudnessTargetLufs(), std::nullopt);
    reloaded.changeVolume = false;
    EXPECT_FALSE(reloaded.tagsOnly());
    // Taking back a lossless change is a run of its own, whatever the list says.
    reloaded.changeVolume = true;
    reloaded.undoLosslessMp3 = true;
    EXPECT_FALSE(reloaded.tagsOnly());
}

// The main window's place goes through Settings like every stored value:
// under its own names, the size as DWORDs and the widths as one text, read
// back by the next session; a damaged or implausible value is none kept.
TEST_F(SettingsStore, WindowPlaceRoundTripsUnderItsOwnNames) {
    EXPECT_FALSE(Settings().windowPlace().size.isValid());
    EXPECT_TRUE(Settings().windowPlace().columnWidths.isEmpty());

    Settings settings;
    QSignalSpy changed(&settings, &Settings::changed);
    EXPECT_EQ(settings.setWindowPlace({QSize(780, 560), {222, 111, 90}}), std::nullopt);
    EXPECT_EQ(changed.count(), 0); // no option changed
    const UserStore store;
    const auto width = store.value(OptionsKey, "MainWindowWidth");
    const auto height = store.value(OptionsKey, "MainWindowHeight");
    const auto widths = store.value(OptionsKey, "MainListColumnWidths");
    ASSERT_TRUE(width && height && widths);
    EXPECT_EQ(width->type, quint32(platform::ValueType::Dword));
    EXPECT_EQ(platform::DwordFromData(width->data), 780u);
    EXPECT_EQ(platform::DwordFromData(height->data), 560u);
    EXPECT_EQ(widths->type, quint32(platform::ValueType::String));
    EXPECT_EQ(TextFromStored(*widths), QString("222,111,90"));

    const Settings next;
    EXPECT_EQ(next.windowPlace().size, QSize(780, 560));
    EXPECT_EQ(next.windowPlace().columnWidths, (QList<int>{222, 111, 90}));

    const struct {
        const char* what;
        const char* name;
        platform::StoredValue value;
    } damaged[] = {
        {"width as text",
         "MainWindowWidth",
         {quint32(platform::ValueType::String), platform::TextToData("wide")}},
        {"height too small",
         "MainWindowHeight",
         {quint32(platform::ValueType::Dword), platform::DwordToData(99)}},
        {"width not a number",
         "MainListColumnWidths",
         {quint32(platform::ValueType::String), platform::TextToData("1,x,3")}},
        {"width too narrow",
         "MainListColumnWidths",
         {quint32(platform::ValueType::String), platform::TextToData("9,100,100")}},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        ASSERT_EQ(settings.setWindowPlace({QSize(780, 560), {222, 111, 90}}), std::nullopt);
        ASSERT_TRUE(UserStore().setValue(OptionsKey, d.name, d.value));
        const WindowPlace place = Settings().windowPlace();
        const bool sizeDamaged = QByteArray(d.name) != "MainListColumnWidths";
        EXPECT_EQ(place.size.isValid(), !sizeDamaged);
        EXPECT_EQ(place.columnWidths.isEmpty(), !sizeDamaged);
    }
}

// The store cannot take the write (its lock cannot be taken): the error comes
// back as a result, the value holds for the session, nothing is thrown.
TEST_F(SettingsStore, RefusedWriteIsAResult) {
    Settings settings;
    RegWriteInteger(OptionsKey, "ComboBox4", 0);
    // The lock file the earlier writes left is replaced by a folder.
    QFile::remove(UserStore::defaultPath() + ".lock");
    ASSERT_TRUE(QDir().mkpath(UserStore::defaultPath() + ".lock"));
    StoreError error;
    EXPECT_NO_THROW(error = settings.setIndex(OptionEntries::Format, 2));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "Failed to set data for 'ComboBox4'");
    EXPECT_EQ(settings.current().formatIndex, 2);
    EXPECT_EQ(StoredOptionNumber("ComboBox4"), 0);
}

// The refusal's words are the interface language's, the value's name as is;
// so are those of a store that cannot be opened at all.
TEST_F(SettingsStore, RefusalsSpeakTheInterfaceLanguage) {
    const struct {
        const char* language;
        const char* refused;
        const char* unopened;
    } cases[] = {
        {"Deutsch", "Der Wert „ComboBox4“ konnte nicht gespeichert werden",
         "Die Einstellungsdatei %1 kann nicht zum Schreiben geöffnet werden"},
        {"简体中文", "无法保存设置项“ComboBox4”", "无法以写入方式打开设置文件 %1"},
    };
    for (const auto& c : cases) {
        SetUp();
        InterfaceLanguage language;
        language.setFile(LanguageFilePath(QString::fromUtf8(c.language)));
        Settings settings;
        RegWriteInteger(OptionsKey, "ComboBox4", 0);
        const QString lock = UserStore::defaultPath() + ".lock";
        QFile::remove(lock);
        ASSERT_TRUE(QDir().mkpath(lock));
        StoreError error = settings.setIndex(OptionEntries::Format, 2);
        ASSERT_TRUE(error.has_value()) << c.language;
        EXPECT_EQ(*error, QString::fromUtf8(c.refused));

        // A folder where the store file should be: it cannot be opened.
        ASSERT_TRUE(QDir(lock).removeRecursively());
        ASSERT_TRUE(QFile::remove(UserStore::defaultPath()));
        ASSERT_TRUE(QDir().mkpath(UserStore::defaultPath()));
        error = settings.setIndex(OptionEntries::Format, 1);
        ASSERT_TRUE(error.has_value()) << c.language;
        EXPECT_EQ(*error, QString::fromUtf8(c.unopened).arg(UserStore::defaultPath()));
        ASSERT_TRUE(QDir(UserStore::defaultPath()).removeRecursively());
    }
}

} // namespace
