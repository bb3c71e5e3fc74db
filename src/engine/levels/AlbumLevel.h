#pragma once

// One gain for the files of an album. A record's tracks are mastered to sound
// right one after another: a quiet ballad after a loud single is meant to be
// quieter. Album mode gives every track the same change, so the album moves as
// a whole and keeps the differences between its tracks:
//   - a loudness target: the album's loudness (every track's 400 ms blocks
//     gated together, as one long programme) is brought to the target;
//   - Lower the boost: the chosen boost or less, so that the album's loudest
//     peak lands on the ceiling;
//   - Limit the peaks, and a target whose gain needs the limiter: the gain
//     stops where the limiter would take more than kAlbumShapeLu off any
//     track's loudness, as the loudness prediction's model reckons it;
//   - the lossless MP3 edit: as many whole steps as the loudest track takes.
// "Let it clip" gives every file the same boost anyway.

#include "engine/levels/FileAnalysis.h"

#include <optional>
#include <vector>

struct Options;

// How much the limiter may change one track's loudness against the others'.
inline constexpr double kAlbumShapeLu = 0.1;

struct AlbumLevel {
    int tracks = 0;
    // All the tracks' 400 ms blocks gated together; nothing when none of
    // them has a gated block (silence, sounds too short to be gated).
    std::optional<double> loudnessLufs;
    // The loudest sample peak of any track (dBFS), for the album's peak tag.
    std::optional<double> peakDb;
    // The gain every track gets: to a target (before the encoder's own loss
    // is made up, which each file's plan adds for its format), or the chosen
    // boost as far as the album allows; 0 when nothing is changed.
    double gainDb = 0;
    // The gain is under what was asked: more would clip the loudest track
    // (Lower the boost) or change a track's level against the others'.
    bool heldBack = false;
    // The lossless MP3 edit's steps for every track, when that edit is asked.
    std::optional<int> losslessSteps;
};

// The album's one level from what its tracks' measurements (each with its
// loudness blocks and its sample peak as peakDb) and the options give.
AlbumLevel DecideAlbumLevel(const Options& options, const std::vector<FileAnalysis>& tracks);
