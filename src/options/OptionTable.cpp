#include "options/OptionTable.h"

const std::vector<FormatItem>& FormatList() {
    // "aac" is FFmpeg's own encoder: libvo_aacenc has not existed since FFmpeg 3.0.
    static const std::vector<FormatItem> items{
        {"MP3", "mp3", "libmp3lame", false}, {"WAV", "wav", "pcm_s16le", true},
        {"WMA", "wma", "wmav2", true},       {"OGG", "ogg", "libvorbis", true},
        {"FLAC", "flac", "flac", false},     {"AC3", "ac3", "ac3", true},
        {"AAC", "aac", "aac", true},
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
