#!/usr/bin/env python3
"""How far each lossy encoder's decoded output overshoots the peak it was given,
on real recordings: the table of docs/encoder-overshoot.md.

    docs/encoder-overshoot.py DIR [JOBS]

The middle 30 s of every WAV in DIR (from 15 s on) is given the gain that puts its true peak at -3 dBTP (a plain
volume filter, as a file that needs no limiter is encoded), encoded by each
lossy format at the bitrates below, decoded by FFmpeg's own float decoder,
and read two ways: the sample peak of the decode at its own rate, and its true
peak (soxr at 28-bit precision to 192 kHz, then the sample peak; the same
reference as docs/true-peak-libebur128.py). The overshoot is the decode's peak
minus the -3 dBTP the encoder was given. Prints one TSV line per encode, then
the Markdown table: the largest overshoot per format and bitrate band of
CodecFacts (src/engine/ffmpeg/CodecFacts.cpp), over every recording.
Each band is tried at its lowest bitrate of the list (and MP3 at 128 kbit/s,
the bitrate a WAV source gets), where an encoder overshoots most. A bitrate
the encoder refuses for a recording is left out."""
import concurrent.futures, os, shutil, subprocess, sys, tempfile, array, math

FFMPEG = os.environ.get("FFMPEG", "ffmpeg")
GIVEN_DBTP = -3.0

# format: (codec, extension, [(band start kbit/s, band name)], bitrates tried)
FORMATS = {
    "MP3": ("libmp3lame", "mp3", [0, 96, 257], [32, 96, 128, 320]),
    "OGG": ("libvorbis", "ogg", [0, 96, 192], [32, 48, 96, 192]),
    "Opus": ("libopus", "opus", [0, 64, 128], [32, 80, 128]),
    "M4A/AAC": ("aac", "m4a", [0, 64, 161, 257], [32, 80, 192, 320]),
    "AC3": ("ac3", "ac3", [0, 64, 96, 257], [48, 80, 96, 320]),
    "WMA": ("wmav2", "wma", [0, 96], [32, 96]),
}


def peak_db(path, rate=None):
    args = [FFMPEG, "-v", "error", "-nostdin", "-i", path]
    if rate:
        args += ["-af", "aresample=%d:resampler=soxr:precision=28" % rate]
    args += ["-f", "f32le", "-"]
    data = array.array("f", subprocess.run(args, check=True, capture_output=True).stdout)
    top = max(max(data), -min(data)) if data else 0.0
    return 20 * math.log10(top) if top > 0 else float("-inf")


def one(job):
    source, gain, fmt, kbps, work = job
    codec, ext = FORMATS[fmt][0], FORMATS[fmt][1]
    out = os.path.join(work, "%s-%s-%d.%s" % (os.path.basename(source), codec, kbps, ext))
    made = subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-y", "-i", source, "-af",
                           "volume=%.4fdB" % gain, "-c:a", codec, "-b:a", "%dk" % kbps, out],
                          capture_output=True)
    if made.returncode != 0 or not os.path.exists(out) or os.path.getsize(out) == 0:
        return None
    result = (os.path.basename(source), fmt, kbps,
              peak_db(out) - GIVEN_DBTP, peak_db(out, 192000) - GIVEN_DBTP)
    os.remove(out)
    return result


def band_of(fmt, kbps):
    starts = FORMATS[fmt][2]
    start = max(s for s in starts if kbps >= s)
    following = [s for s in starts if s > start]
    return "%d–%s" % (start, following[0] - 1 if following else "")


def main():
    folder = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    work = tempfile.mkdtemp()
    sources = []
    for name in sorted(n for n in os.listdir(folder) if n.endswith(".wav")):
        cut = os.path.join(work, name)
        subprocess.run([FFMPEG, "-v", "error", "-nostdin", "-y", "-ss", "15", "-t", "30", "-i",
                        os.path.join(folder, name), "-c:a", "pcm_s16le", cut], check=True)
        sources.append(cut)
    todo = []
    for source in sources:
        gain = GIVEN_DBTP - peak_db(source, 192000)
        for fmt, (_, _, _, rates) in FORMATS.items():
            todo += [(source, gain, fmt, kbps, work) for kbps in rates]
    worst = {}
    print("file\tformat\tkbps\tsample-peak overshoot dB\ttrue-peak overshoot dB")
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for r in pool.map(one, todo):
            if r is None:
                continue
            name, fmt, kbps, sp, tp = r
            print("%s\t%s\t%d\t%+.2f\t%+.2f" % (name, fmt, kbps, sp, tp), flush=True)
            key = (fmt, band_of(fmt, kbps))
            old = worst.get(key)
            if old is None or tp > old[1]:
                worst[key] = (max(sp, old[0]) if old else sp, tp, name, kbps)
            elif sp > old[0]:
                worst[key] = (sp,) + old[1:]
    shutil.rmtree(work)
    print()
    print("| Format | Band (kbit/s) | Largest sample-peak overshoot | Largest true-peak overshoot "
          "| Worst recording (kbit/s) |")
    print("|---|---|---|---|---|")
    for (fmt, band), (sp, tp, name, kbps) in worst.items():
        print("| %s | %s | %+.2f dB | %+.2f dB | %s (%d) |" % (fmt, band, sp, tp, name, kbps))


main()
