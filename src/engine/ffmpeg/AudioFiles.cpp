/*
 * Holds the list of known extensions and derives both the name check and the dialog's patterns
 * from it, so an extension added to the list reaches both.
 */
#include "engine/ffmpeg/AudioFiles.h"

const QStringList& InputExtensions() {
    static const QStringList extensions{
        // The output formats, which are inputs too.
        "mp3", "wav", "wma", "ogg", "flac", "ac3", "aac", "m4a", "opus",
        // Inputs only.
        "mp4", "oga", "amr", "aif", "aiff", "wv", "ape", "mka", "mp2", "m4b", "caf", "au"};
    return extensions;
}

bool IsAudioFileName(const QString& name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder's name does not count: in "/music.d/song" the last dot comes before the
    // last slash.
    if (dot < 0 || dot < slash)
        return false;
    const QStringView extension = QStringView(name).mid(dot + 1);
    for (const QString& known : InputExtensions()) {
        if (extension.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString AudioFileDialogFilter() {
    QStringList patterns;
    for (const QString& extension : InputExtensions()) {
        patterns << "*." + extension;
        const QString upper = extension.toUpper();
        // An extension without letters would be the same in upper case and is listed once.
        if (upper != extension)
            patterns << "*." + upper;
    }
    return patterns.join(QLatin1Char(' '));
}
