#!/usr/bin/env python3
"""Measures "Even out voices" on real speech: the table in docs/even-voices.md.

    docs/even-voices-measure.py MATERIAL LOUDMILL [candidates]

MATERIAL holds the recordings bench/real-recordings.sh makes (run it first:
it cuts sp_fr_armelle.wav and sp_it_menardi.wav from Debian's phone-prompt
packages); the cases below are made from them in MATERIAL once. LOUDMILL is
the built program (build/bin/loudmill): its FFmpeg beside it does every
measurement, and the "after" rows are the program's own outputs (--batch).
With "candidates" the leveller chains that were compared are measured
instead, each through the same two passes the program makes (measure after
the chain, one gain to the target, the limiter), written as WAV. With
"speed" every case is converted to MP3 in five ways, one file at a time, and
the CPU time of the program with its encoders is printed (median of three).

Metrics, per file:
  spread  P10 to P95 of ebur128's short-term loudness (3 s windows, every
          100 ms), pauses excluded: windows more than 25 LU under the file's
          integrated loudness or under -60 LUFS
  I       integrated loudness (LUFS), TP the true peak of the decode (dBTP)
  pauses  the mean level of the quietest 10 % of 400 ms blocks (dBFS); the
          table gives how much it rose against a plain conversion to the same
          target, that is beyond the plain gain every sample gets
Only the standard library: the decoded samples come through FFmpeg's pipe.
"""
import array
import math
import os
import re
import subprocess
import sys
import tempfile

TARGET = -16
PAUSE_GATE_LU = 25.0


def run(args):
    return subprocess.run(args, capture_output=True, text=True, check=True)


class Tools:
    def __init__(self, loudmill):
        self.loudmill = loudmill
        self.ffmpeg = os.path.join(os.path.dirname(loudmill), "ffmpeg", "ffmpeg")

    def loudness(self, path, chain=""):
        """Integrated loudness, true peak and the short-term values."""
        graph = (chain + "," if chain else "") + "ebur128=framelog=info:peak=true"
        log = run([self.ffmpeg, "-hide_banner", "-nostats", "-i", path, "-af", graph,
                   "-f", "null", "-"]).stderr
        shorts = [(float(t), float(s)) for t, s in
                  re.findall(r"t:\s*([\d.]+)\s+TARGET.*?S:\s*(-?[\d.]+|-inf|nan)", log)
                  if s not in ("-inf", "nan")]
        summary = log[log.rfind("Summary:"):]
        integrated = float(re.search(r"I:\s*(-?[\d.]+) LUFS", summary).group(1))
        peak = re.search(r"Peak:\s*(-?[\d.]+|-inf) dBFS", summary).group(1)
        return integrated, float(peak), [s for t, s in shorts if t >= 3.0]

    def pause_level(self, path):
        raw = subprocess.run([self.ffmpeg, "-hide_banner", "-loglevel", "error", "-i", path,
                              "-ac", "1", "-ar", "16000", "-f", "s16le", "-"],
                             capture_output=True, check=True).stdout
        samples = array.array("h")
        samples.frombytes(raw[: len(raw) // 2 * 2])
        block = 6400  # 400 ms
        powers = []
        for start in range(0, len(samples) - block + 1, block):
            chunk = samples[start:start + block]
            powers.append(sum(x * x for x in chunk) / block / 32768.0 ** 2)
        powers.sort()
        quiet = powers[: max(1, len(powers) // 10)]
        return 10 * math.log10(max(sum(quiet) / len(quiet), 1e-12))


def spread(integrated, shorts):
    kept = sorted(s for s in shorts if s >= integrated - PAUSE_GATE_LU and s >= -60)
    if len(kept) < 2:
        return float("nan")

    def pct(p):
        return kept[min(len(kept) - 1, int(round(p / 100 * (len(kept) - 1))))]

    return pct(95) - pct(10)


def make_cases(tools, material):
    """The cases, made once in MATERIAL from the two real voices."""
    ff = [tools.ffmpeg, "-hide_banner", "-loglevel", "error", "-y"]
    noise = ("anoisesrc=color=pink:amplitude=0.002:seed=7:r=44100,"
             "aformat=channel_layouts=stereo")
    cases = []
    for voice in ("fr_armelle", "it_menardi"):
        studio = os.path.join(material, "sp_%s.wav" % voice)
        far = os.path.join(material, "far_%s.wav" % voice)
        if not os.path.exists(far):
            # A far speaker: 25 s of the voice 20 dB down, over the room's
            # noise (about -60 dBFS), which a far voice does not lower.
            run(ff + ["-i", studio, "-f", "lavfi", "-i", noise, "-filter_complex",
                      "[0:a]volume=enable='between(t,20,45)':volume=0.1[v];"
                      "[v][1:a]amix=inputs=2:duration=first:normalize=0[o]",
                      "-map", "[o]", "-c:a", "pcm_s16le", far])
        cases += [("studio " + voice, studio), ("far " + voice, far)]
    memo = os.path.join(material, "memo_it_menardi.m4a")
    if not os.path.exists(memo):
        # A phone memo: mono AAC at 22.05 kHz.
        run(ff + ["-i", os.path.join(material, "far_it_menardi.wav"), "-ac", "1",
                  "-ar", "22050", "-c:a", "aac", "-b:a", "48k", memo])
    cases.append(("memo it_menardi (AAC)", memo))
    cases.append(("music castle", os.path.join(material, "mu_castle.wav")))
    return cases


def measure(tools, path):
    integrated, peak, shorts = tools.loudness(path)
    return {"I": integrated, "TP": peak, "spread": spread(integrated, shorts),
            "pause": tools.pause_level(path)}


def convert(tools, sources, out, even):
    args = [tools.loudmill, "--batch", "--defaults", "--quiet", "--format", "mp3",
            "--loudness", str(TARGET), "--output", out, "--jobs", "2"]
    if even:
        args.append("--even-voices")
    run(args + sources)


def row(name, before, plain, after):
    return ("| %-22s | %5.1f | %5.1f | %5.1f | %6.1f | %5.1f | %+5.1f |"
            % (name, before["spread"], plain["spread"], after["spread"], after["I"],
               after["TP"], after["pause"] - plain["pause"]))


def table(tools, cases):
    with tempfile.TemporaryDirectory() as work:
        plain_dir, even_dir = os.path.join(work, "plain"), os.path.join(work, "even")
        sources = [path for _, path in cases]
        convert(tools, sources, plain_dir, False)
        convert(tools, sources, even_dir, True)
        print("| case                   | spread before | plain -16 | evened | I (LUFS) "
              "| TP (dBTP) | pauses vs plain (dB) |")
        print("|---|---|---|---|---|---|---|")
        for name, path in cases:
            stem = os.path.splitext(os.path.basename(path))[0] + ".mp3"
            print(row(name, measure(tools, path), measure(tools, os.path.join(plain_dir, stem)),
                      measure(tools, os.path.join(even_dir, stem))))


# The chains compared, the program's last; "+gate": the pause gate 3 dB
# under the levelled loudness, as the program sets it for a target.
HP = "highpass=f=75,"
CANDIDATES = [
    ("dynaudnorm peak, slow (15.5 s)", HP + "dynaudnorm=f=500:g=31:p=0.5:m=10:t=0.01", False),
    ("dynaudnorm peak, 6 s", HP + "dynaudnorm=f=400:g=15:p=0.95:m=15:t=0.003", False),
    ("speechnorm e=12.5", HP + "speechnorm=e=12.5:r=0.001:l=1:p=0.5", False),
    ("dynaudnorm rms, 6 s", HP + "dynaudnorm=f=400:g=15:p=0.95:m=15:r=0.1:t=0.003", False),
    ("dynaudnorm rms, 3.3 s", HP + "dynaudnorm=f=300:g=11:p=0.95:m=15:r=0.1:t=0.003", False),
    ("dynaudnorm rms, 4.5 s", HP + "dynaudnorm=f=350:g=13:p=0.95:m=15:r=0.1:t=0.003", False),
    ("dynaudnorm rms, 4.5 s +gate", HP + "dynaudnorm=f=350:g=13:p=0.95:m=15:r=0.1:t=0.003", True),
]


def candidates(tools, cases):
    limiter = "alimiter=limit=0.84:attack=10:release=100:level=false:latency=1"
    ff = [tools.ffmpeg, "-hide_banner", "-loglevel", "error", "-y"]
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out.wav")
        plain = os.path.join(work, "plain.wav")
        for label, chain, gate in CANDIDATES:
            print("\n%s: %s%s" % (label, chain, " + gate" if gate else ""))
            for name, path in cases:
                before = measure(tools, path)
                run(ff + ["-i", path, "-af", "volume=%.2fdB,%s" % (TARGET - before["I"], limiter),
                          plain])
                levelled, _, _ = tools.loudness(path, chain)
                full = chain
                if gate:
                    full += (",agate=threshold=%.4f:ratio=4:range=0.0625:attack=10:release=300"
                             % 10 ** ((levelled - 3) / 20))
                run(ff + ["-i", path, "-af", "%s,volume=%.2fdB,%s"
                          % (full, TARGET - levelled, limiter), out])
                print(row(name, before, measure(tools, plain), measure(tools, out)))


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    tools = Tools(os.path.abspath(sys.argv[2]))
    cases = make_cases(tools, sys.argv[1])
    if sys.argv[3:] == ["candidates"]:
        candidates(tools, cases)
    elif sys.argv[3:] == ["speed"]:
        speed(tools, cases)
    else:
        table(tools, cases)
    return 0


if __name__ == "__main__":
    sys.exit(main())
