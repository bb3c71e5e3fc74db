#include "engine/run/ErrorReasons.h"

#include <QStringList>

namespace {

struct PhraseReason {
    const char* phrase; // as FindEncoderError returns it, or the job's code
    const Message& reason;
};

// One row per phrase the run recognises (EncoderLog's list, the job's codes).
const PhraseReason kReasons[] = {
    {"DURATION_EMPTY", Msg::ReasonNoAudio},
    {"DURATION_UNKNOWN", Msg::ReasonNoLength},
    {"No such file or directory", Msg::ReasonMissing},
    {"Could not find codec parameters", Msg::ReasonUnknownFormat},
    {"Could not find codec parameters for stream", Msg::ReasonUnknownFormat},
    {"Unspecified frame size", Msg::ReasonUnknownFormat},
    {"Invalid data found when processing input", Msg::ReasonDamaged},
    {"Invalid frame size", Msg::ReasonDamaged},
    {"Error while opening encoder for output stream", Msg::ReasonSettingsRefused},
    {"Invalid argument", Msg::ReasonSettingsRefused},
    {"Audio conversion failed", Msg::ReasonSettingsRefused},
    {"Error splitting the argument list", Msg::ReasonSettingsRefused},
    {"Could not find input stream matching output stream", Msg::ReasonNoAudio},
    {"Stream map '0:1' matches no streams", Msg::ReasonNoAudio},
    {"Could not write header for output file", Msg::ReasonCannotWrite},
    {"Operation not permitted", Msg::ReasonNotPermitted},
    {"Unknown encoder", Msg::ReasonEncoderMissing},
    {"Assertion i>=0 failed", Msg::ReasonEncoderFault},
};

} // namespace

const Message* ReasonForErrorPhrase(const QString& phrase) {
    for (const PhraseReason& row : kReasons) {
        if (phrase == QLatin1String(row.phrase))
            return &row.reason;
    }
    return nullptr;
}

QStringList KnownErrorPhrases() {
    QStringList phrases;
    for (const PhraseReason& row : kReasons)
        phrases << QString::fromLatin1(row.phrase);
    return phrases;
}
