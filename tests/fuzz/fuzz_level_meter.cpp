// Fuzzes the level meter's stream reader: whatever the bytes, fed whole or
// in pieces of any size, the reading is the same (the pipe cuts the stream
// anywhere), and no peak is ever NaN (a NaN would be dropped by the next
// maximum and hide the peak around it).
//
// With the loudness (bit 5), the loudness read whole and in pieces agrees too,
// and is never NaN: libebur128's filters would keep a NaN for good.
//
// Input: one byte of settings (bit 0: true peak or sample peak only; bit 1:
// the bytes follow a float WAV header of the meter's own, bits 2-4: its
// channels less one; bit 5: the loudness as well), one byte for the size of the pieces, then the bytes.
// A header of the meter's own lets the fuzzer spend its time on the samples.

#include "FuzzFolder.h"

#include "engine/levels/LevelMeter.h"

#include <QtEndian>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

QByteArray FloatWavHeader(int channels, int rateHz) {
    QByteArray header("RIFF\xff\xff\xff\xffWAVEfmt ", 16);
    const auto put16 = [&header](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        header.append(b, 2);
    };
    const auto put32 = [&header](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        header.append(b, 4);
    };
    put32(16);
    put16(3); // IEEE float
    put16(quint16(channels));
    put32(quint32(rateHz));
    put32(quint32(rateHz * channels * 4));
    put16(quint16(channels * 4));
    put16(32);
    header.append("data", 4);
    put32(0xffffffffu);
    return header;
}

std::optional<LevelReading> Meter(const QByteArray& bytes, qsizetype piece, Metering metering) {
    LevelMeter meter(metering);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        meter.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    return meter.finish();
}

bool SameMean(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b;
    // The running sums are added in other groupings when the pieces differ.
    return std::abs(a - b) <= 1e-6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 256 * 1024)
        return 0;
    const Metering metering = data[0] & 0x20 ? Metering::Loudness
                              : data[0] & 1  ? Metering::TruePeak
                                             : Metering::SamplePeak;
    QByteArray bytes;
    if (data[0] & 2)
        bytes = FloatWavHeader(((data[0] >> 2) & 7) + 1, 8000 + 4000 * (data[1] & 0x0f));
    bytes.append(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qsizetype piece = qsizetype(data[1]) + 1;

    const std::optional<LevelReading> whole = Meter(bytes, bytes.size() ? bytes.size() : 1, metering);
    const std::optional<LevelReading> cut = Meter(bytes, piece, metering);
    FUZZ_CHECK(whole.has_value() == cut.has_value(), "read whole: %d, in pieces of %lld: %d",
               int(whole.has_value()), qlonglong(piece), int(cut.has_value()));
    if (!whole)
        return 0;
    FUZZ_CHECK(!std::isnan(whole->samplePeakDb) && !std::isnan(whole->truePeakDb) &&
                   !std::isnan(whole->meanLevelDb),
               "a NaN reading: %g %g %g", whole->samplePeakDb, whole->truePeakDb,
               whole->meanLevelDb);
    FUZZ_CHECK(whole->samplePeakDb == cut->samplePeakDb, "sample peak %g whole, %g in pieces",
               whole->samplePeakDb, cut->samplePeakDb);
    FUZZ_CHECK(whole->truePeakDb == cut->truePeakDb, "true peak %g whole, %g in pieces",
               whole->truePeakDb, cut->truePeakDb);
    // The true peak is kept as a float in dB, the sample peak as a double.
    FUZZ_CHECK(!(whole->truePeakDb < whole->samplePeakDb - 1e-3),
               "true peak %g under the sample peak %g", whole->truePeakDb, whole->samplePeakDb);
    FUZZ_CHECK(SameMean(whole->meanLevelDb, cut->meanLevelDb), "mean %g whole, %g in pieces",
               whole->meanLevelDb, cut->meanLevelDb);
    FUZZ_CHECK(whole->framePeaksDb.size() == cut->framePeaksDb.size(), "%zu frames, %zu in pieces",
               whole->framePeaksDb.size(), cut->framePeaksDb.size());
    for (std::size_t i = 0; i < whole->framePeaksDb.size(); ++i) {
        FUZZ_CHECK(!std::isnan(whole->framePeaksDb[i]), "frame %zu reads NaN", i);
        FUZZ_CHECK(whole->framePeaksDb[i] == cut->framePeaksDb[i],
                   "frame %zu: %g whole, %g in pieces", i, double(whole->framePeaksDb[i]),
                   double(cut->framePeaksDb[i]));
    }
    FUZZ_CHECK(whole->channels == cut->channels && whole->sampleRateHz == cut->sampleRateHz,
               "the format read differs");
    FUZZ_CHECK(whole->loudness.has_value() == cut->loudness.has_value(), "loudness read once only");
    if (whole->loudness) {
        const LoudnessReading& a = *whole->loudness;
        const LoudnessReading& b = *cut->loudness;
        FUZZ_CHECK(a.integratedLufs.has_value() == b.integratedLufs.has_value() &&
                       (!a.integratedLufs || (!std::isnan(*a.integratedLufs) &&
                                              std::abs(*a.integratedLufs - *b.integratedLufs) < 1e-6)),
                   "integrated loudness %g whole, %g in pieces", a.integratedLufs.value_or(-1),
                   b.integratedLufs.value_or(-1));
        FUZZ_CHECK(!std::isnan(a.rangeLu) && std::abs(a.rangeLu - b.rangeLu) < 1e-6,
                   "range %g whole, %g in pieces", a.rangeLu, b.rangeLu);
        FUZZ_CHECK(a.momentaryLufs.size() == whole->framePeaksDb.size(),
                   "%zu momentary values for %zu frames", a.momentaryLufs.size(),
                   whole->framePeaksDb.size());
        for (float m : a.momentaryLufs)
            FUZZ_CHECK(!std::isnan(m), "a NaN momentary loudness");
    }
    return 0;
}
