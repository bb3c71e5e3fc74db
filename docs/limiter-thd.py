#!/usr/bin/env python3
"""The limiter's harmonic distortion on held bass notes, measured on the decoded output.

    docs/limiter-thd.py LOUDMILL [FORMAT...]

For each frequency (30, 40, 50, 100, 1000 Hz) FFmpeg's sine source makes 4 s
of a -6 dBFS tone (44.1 kHz stereo WAV); the batch mode boosts it by 250 % and
400 % with "Limit the peaks" into each FORMAT (default: wav mp3), and the
first channel of the decoded output is analysed from 1 s on, over 2 s: THD =
the root sum of squares of harmonics 2-10 over the fundamental, each read as
the amplitude of a Hann-windowed correlation at that frequency. Prints the
table of docs/limiter-ceilings.md."""
import array, math, os, subprocess, sys, tempfile

FREQUENCIES = (30, 40, 50, 100, 1000)
RATE = 48000


def decode(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-ac", "1", "-ar", str(RATE),
                          "-f", "f64le", "-"], check=True, capture_output=True).stdout
    samples = array.array("d")
    samples.frombytes(raw)
    return samples


def amplitude(x, frequency):
    w = 2 * math.pi * frequency / RATE
    n = len(x)
    s = c = 0.0
    for i, v in enumerate(x):
        h = 0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))
        s += v * h * math.sin(w * i)
        c += v * h * math.cos(w * i)
    return math.hypot(s, c)


def thd_percent(path, frequency, skip=1.0, length=2.0):
    x = decode(path)
    start = int(skip * RATE)
    # A whole number of periods keeps the window's leakage small.
    n = int(round(int(length * frequency) * RATE / frequency))
    x = x[start:start + n]
    fundamental = amplitude(x, frequency)
    harmonics = [amplitude(x, k * frequency) for k in range(2, 11) if k * frequency < RATE / 2]
    return 100 * math.sqrt(sum(v * v for v in harmonics)) / fundamental


def main():
    program = sys.argv[1]
    formats = sys.argv[2:] or ["wav", "mp3"]
    work = tempfile.mkdtemp()
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work + "/c", XDG_CACHE_HOME=work + "/k",
               XDG_DATA_HOME=work + "/d")
    print("| Format | Boost | " + " | ".join("%d Hz" % f for f in FREQUENCIES) + " |")
    print("|---|---|" + "---|" * len(FREQUENCIES))
    for fmt in formats:
        for boost in (250, 400):
            cells = []
            for frequency in FREQUENCIES:
                source = os.path.join(work, "sine-%d.wav" % frequency)
                # The sine source's amplitude is 1/8: times 4 is -6 dBFS.
                subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "sine=f=%d:r=44100:d=4,volume=4" % frequency, "-ac", "2",
                                "-c:a", "pcm_s16le", source], check=True)
                out = os.path.join(work, "out-%s-%d-%d" % (fmt, boost, frequency))
                os.makedirs(out, exist_ok=True)
                subprocess.run([program, "--batch", "--defaults", "--format", fmt, "--volume",
                                str(boost), "--output", out, source], env=env,
                               capture_output=True, check=True)
                output = os.path.join(out, os.listdir(out)[0])
                cells.append("%.4f %%" % thd_percent(output, frequency))
            print("| %s | %d %% | %s |" % (fmt, boost, " | ".join(cells)))


if __name__ == "__main__":
    main()
