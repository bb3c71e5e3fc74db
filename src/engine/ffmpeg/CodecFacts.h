#pragma once

// What each encoder takes and how far its output overshoots: the sample
// rates and bitrates it accepts, and the limiter ceiling that keeps its
// decoded output under full scale. The option table names the formats
// (label, extension, codec); these are the facts about their encoders.
//
// The limiter's ceiling differs per format because a lossy encoder rebuilds
// the waveform with overshoots of its own: a limited loud noise burst at
// 650 % that peaks at -1 dBFS before encoding decodes with thousands of
// full-scale samples from MP3, WMA, OGG, AC3 and AAC. Each lossy ceiling is
// the highest value whose decode holds no full-scale sample with at least
// about half a dB to spare. A codec added without measuring gets the lowest
// ceiling any format needed.

#include "settings/OptionTable.h" // FormatItem

// The rate the format's encoder is given when `hz` is asked for: `hz` itself
// when the encoder takes it, else the lowest rate it takes at or above `hz`
// (never dropping frequencies the asked rate would keep), else its highest.
int SampleRateFor(const FormatItem& format, int hz);

// `kbps` capped at the highest bitrate the format's encoder takes for every
// channel layout (Opus: 256 kbit/s); other formats take the list's top.
int CappedBitrateKbps(const FormatItem& format, int kbps);

// True for the formats that keep every sample as it is given (WAV, FLAC):
// no bitrate, no encoder overshoot, only the true peak between samples.
bool IsLosslessFormat(const FormatItem& format);

// The limiter's starting ceiling in dBFS for a format at a bitrate (kbit/s;
// 0 = the encoder's own default). Measured on real speech and mastered
// music (docs/limiter-ceilings.md): the loudest ceiling at which no decoded
// sample reached full scale, with 0.5 dB spare. The output is still decoded
// and checked, so these are starting points, not guarantees.
double LimiterCeilingDb(const FormatItem& format, int kbps);

// The bitrate an encoder accepts for this source (sample rate and channels
// as the encoder gets them, the output's rate when one is chosen; 0 =
// unknown): libvorbis takes only a window that depends on the rate's band
// and the channel layout, libopus no more than 256 kbit/s per mono stream. A refused value moves to the nearest value of BitrateList() that
// is accepted; the others come back as they are. 0 when the encoder takes no
// bitrate at all for such a source (libvorbis above 48 kHz).
int AcceptedBitrate(const FormatItem& format, int kbps, int rateHz, int channels);

// The bitrate a lossy output gets when none is chosen: the source's own
// audio bitrate rounded up to the bitrate list (capped at what the encoder
// accepts); a source without one (0: PCM, FLAC, unknown) gets the list's
// standard 128 kbit/s per stereo pair.
int FollowedBitrate(const FormatItem& format, int sourceKbps, int rateHz, int channels);

// How much quieter the format's encoder makes a file by itself, in LU: LAME
// loses 0.4 to 0.5 LU on music and speech alike at every bitrate
// (docs/level-truth.md); the other encoders keep the loudness within 0.1 LU.
// A loudness target's gain makes up for it.
double EncoderLoudnessLossLu(const FormatItem& format);

// The most a format's decoded output was measured to overshoot the true peak
// its encoder was given, in dB, for a plain gain with no limiter (true peak
// of the decode minus the true peak of the input after the gain; real speech
// and music at every bitrate band of LimiterCeilingDb,
// docs/encoder-overshoot.md). 0 for WAV and FLAC, which keep every sample; a
// codec never measured gets a value no file clears.
double LargestOvershootDb(const FormatItem& format, int kbps);
