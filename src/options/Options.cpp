/*
 * Supplies the fixed label lists for the settings window's format, bitrate, sample rate and volume
 * boxes, each built on its first call and returned by reference. The window stores a choice as its
 * position in the list, so moving or removing an entry changes what an already stored number
 * means.
 */
#include "Options.h"

const QStringList& FormatItems() {
    static const QStringList items{"MP3", "WAV", "WMA", "OGG", "FLAC", "AC3", "AAC"};
    return items;
}

const QStringList& BitrateItems() {
    static const QStringList items{
        "32 Kbit/s (Low Quality)",       "48 Kbit/s (Low Quality)",
        "80 Kbit/s (Low Quality)",       "96 Kbit/s (Low Quality)",
        "112 Kbit/s (Low Quality)",      "128 Kbit/s (Standard Quality)",
        "160 Kbit/s (Medium Quality)",   "192 Kbit/s (Medium Quality)",
        "240 Kbit/s (High Quality)",     "256 Kbit/s (High Quality)",
        "320 Kbit/s (Insane Quality)",
    };
    return items;
}

const QStringList& RateItems() {
    static const QStringList items{"32 kHz (Low Quality)", "44.1 kHz (Standard Quality)",
                                   "48 kHz (High Quality)"};
    return items;
}

const QStringList& VolumeItems() {
    static const QStringList items{"100%", "150%", "200%", "250%", "300%", "350%",
                                   "400%", "450%", "500%", "550%", "600%", "650%"};
    return items;
}
