#include "options/StoredOptions.h"

#include "options/OptionStore.h"
#include "platform/Error.h"
#include "util/Folders.h"

#include <QDir>
#include <QFileInfo>

namespace {

template <typename T, typename Read> void Load(const OptionSpec& spec, T& field, Read read) {
    try {
        if (RegValueExists(HKEY_CURRENT_USER, OptionsKey, spec.valueName))
            field = read(HKEY_CURRENT_USER, OptionsKey, spec.valueName);
    } catch (const platform::Error&) {
        // A value of the wrong type keeps its default, as in the settings window.
    }
}

} // namespace

OptionValues LoadStoredOptions() {
    OptionValues o;
    const std::pair<const OptionSpec&, bool OptionValues::*> flags[] = {
        {OptionSpecs::SameFolderAsSource, &OptionValues::sameFolder},
        {OptionSpecs::ChangeBitrate, &OptionValues::changeBitrateFlag},
        {OptionSpecs::ChangeSampleRate, &OptionValues::changeRateFlag},
        {OptionSpecs::ChangeVolume, &OptionValues::changeVolumeFlag},
        {OptionSpecs::ShutdownWhenDone, &OptionValues::shutdown},
        {OptionSpecs::PlaySoundWhenDone, &OptionValues::playSound},
        {OptionSpecs::LosslessMp3Boost, &OptionValues::losslessMp3},
    };
    for (const auto& [spec, field] : flags)
        Load(spec, o.*field, RegReadBool);
    const std::pair<const OptionSpec&, int OptionValues::*> indexes[] = {
        {OptionSpecs::Format, &OptionValues::format},
        {OptionSpecs::Bitrate, &OptionValues::bitrate},
        {OptionSpecs::SampleRate, &OptionValues::rate},
        {OptionSpecs::Volume, &OptionValues::volume},
        {OptionSpecs::ClipHandling, &OptionValues::clip},
        {OptionSpecs::FilesAtOnce, &OptionValues::filesAtOnceChoice},
    };
    for (const auto& [spec, field] : indexes)
        Load(spec, o.*field, RegReadInteger);
    Load(OptionSpecs::NameTemplate, o.outputName, RegReadString);

    // As the settings window shows it: a stored folder that is gone gives way
    // to the music folder, then the home folder.
    QString folder;
    Load(OptionSpecs::OutputFolder, folder, RegReadString);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = GetMusicFolder();
    if (folder.isEmpty())
        folder = QDir::homePath() + '/';
    o.outputDir = folder;
    return o;
}

QString StoredLanguage() {
    QString name;
    Load(OptionSpecs::Language, name, RegReadString);
    return name.isEmpty() ? QString::fromUtf8(OptionSpecs::Language.defaultText) : name;
}
