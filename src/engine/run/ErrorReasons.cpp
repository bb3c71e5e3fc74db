#include "engine/run/ErrorReasons.h"

namespace {

struct PhraseReason {
    const char* phrase; // as FindEncoderError returns it, or the job's code
    const Message& reason;
};

// One row per phrase the run recognises (EncoderLog's list, the job's codes).
const PhraseReason kReasons[] = {
    {"DURATION_EMPTY", Msg::ReasonNoAudio},
    {"DURATION_UNKNOWN", Msg::ReasonNoLength},
    {"ENCODER_CRASHED", Msg::ReasonEncoderFault},
    {"ENCODER_KILLED", Msg::ReasonEncoderEnded},
    {"No such file or directory", Msg::ReasonMissing},
    {"Could not find codec parameters", Msg::ReasonUnknownFormat},
    {"Could not find codec parameters for stream", Msg::ReasonUnknownFormat},
    {"Unspecified frame size", Msg::ReasonUnknownFormat},
    {"Invalid data found when processing input", Msg::ReasonDamaged},
    {"Invalid frame size", Msg::ReasonDamaged},
    {"Error while opening encoder for output stream", Msg::ReasonSettingsRefused},
    // The encoder's and the muxer's refusals have phrases of their own, found
    // first; the bare one is the input's, which FFmpeg could not open
    // ("<input>: Invalid argument" for an empty file or a text named .mp3).
    {"Invalid argument", Msg::ReasonDamaged},
    {"Audio conversion failed", Msg::ReasonSettingsRefused},
    {"Error splitting the argument list", Msg::ReasonSettingsRefused},
    {"Could not find input stream matching output stream", Msg::ReasonNoAudio},
    {"Stream map '0:1' matches no streams", Msg::ReasonNoAudio},
    {"Could not write header for output file", Msg::ReasonCannotWrite},
    {"Operation not permitted", Msg::ReasonNotPermitted},
    {"Unknown encoder", Msg::ReasonEncoderMissing},
    {"Assertion i>=0 failed", Msg::ReasonEncoderFault},
    {"No space left on device", Msg::ReasonDiskFull},
    // Not one of the audio containers: whatever it is, it is no audio file.
    {"Format not on whitelist", Msg::ReasonDamaged},
    {"Error writing trailer", Msg::ReasonCannotWrite},
    {"Error closing file", Msg::ReasonCannotWrite},
    {"Error submitting a packet to the muxer", Msg::ReasonCannotWrite},
};

} // namespace

const Message* ReasonForErrorPhrase(const QString& phrase) {
    for (const PhraseReason& row : kReasons) {
        if (phrase == QLatin1String(row.phrase))
            return &row.reason;
    }
    return nullptr;
}
