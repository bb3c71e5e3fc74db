#include "options/OptionTable.h"

const std::vector<FormatItem>& FormatList() {
    // "aac" is FFmpeg's own encoder: libvo_aacenc has not existed since FFmpeg 3.0.
    static const std::vector<FormatItem> items{
        {"MP3", "mp3", "libmp3lame", false},
        {"WAV", "wav", "pcm_s16le", true},
        {"WMA", "wma", "wmav2", true},
        {"OGG", "ogg", "libvorbis", true},
        {"FLAC", "flac", "flac", false},
        {"AC3", "ac3", "ac3", true},
        {"AAC", "aac", "aac", true},
        // Appended so that stored indices keep naming the formats they named.
        {"M4A (AAC)", "m4a", "aac", false},
        // Opus codes at 48 kHz inside and takes only these input rates. Its
        // mono streams stop at 256 kbit/s, so the list's 320 would fail on a
        // voice note; 256 kbit/s is already far past transparent in stereo.
        {"Opus", "opus", "libopus", true, {8000, 12000, 16000, 24000, 48000}, 256},
    };
    return items;
}

const std::vector<NumberItem>& BitrateList() {
    static const std::vector<NumberItem> items{
        {"32 Kbit/s (Low Quality)", 32},        {"48 Kbit/s (Low Quality)", 48},
        {"80 Kbit/s (Low Quality)", 80},        {"96 Kbit/s (Low Quality)", 96},
        {"112 Kbit/s (Low Quality)", 112},      {"128 Kbit/s (Standard Quality)", 128},
        {"160 Kbit/s (Medium Quality)", 160},   {"192 Kbit/s (Medium Quality)", 192},
        {"240 Kbit/s (High Quality)", 240},     {"256 Kbit/s (High Quality)", 256},
        {"320 Kbit/s (Insane Quality)", 320},
    };
    return items;
}

const std::vector<NumberItem>& RateList() {
    static const std::vector<NumberItem> items{{"32 kHz (Low Quality)", 32000},
                                               {"44.1 kHz (Standard Quality)", 44100},
                                               {"48 kHz (High Quality)", 48000}};
    return items;
}

const std::vector<NumberItem>& VolumeList() {
    static const std::vector<NumberItem> items{
        {"100%", 100}, {"150%", 150}, {"200%", 200}, {"250%", 250}, {"300%", 300}, {"350%", 350},
        {"400%", 400}, {"450%", 450}, {"500%", 500}, {"550%", 550}, {"600%", 600}, {"650%", 650}};
    return items;
}

int SampleRateFor(const FormatItem& format, int hz) {
    // 32 kHz becomes 48000 rather than the nearer 24000: a 24 kHz stream ends
    // at 12 kHz, below what the asked 32 kHz keeps, and a higher rate costs
    // Opus no bits, since it codes at 48 kHz whatever it is given.
    for (int rate : format.sampleRates) {
        if (rate >= hz)
            return rate;
    }
    return format.sampleRates.empty() ? hz : format.sampleRates.back();
}

int BitrateFor(const FormatItem& format, int kbps) {
    return format.maxBitrateKbps > 0 && kbps > format.maxBitrateKbps ? format.maxBitrateKbps : kbps;
}
