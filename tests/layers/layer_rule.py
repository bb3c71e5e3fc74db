#!/usr/bin/env python3
"""Compiles one include of each layer from every layer, with the flags the
build gives that layer's own sources (compile_commands.json), and checks that
exactly the includes the layer order allows are found: a layer sees itself and
the layers below it, never one above it or beside it."""
import json
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

ORDER = {
    "platform": ["platform"],
    "texts": ["platform", "texts"],
    "settings": ["platform", "texts", "settings"],
    "engine": ["platform", "texts", "settings", "engine"],
    "cli": ["platform", "texts", "settings", "engine", "cli"],
    "gui": ["platform", "texts", "settings", "engine", "gui"],
}
# One header of each layer that exists for as long as the layer does.
HEADER = {
    "platform": "platform/Error.h",
    "texts": "texts/Messages.h",
    "settings": "settings/Options.h",
    "engine": "engine/run/RowStatus.h",
    "cli": "cli/BatchMode.h",
    "gui": "gui/MainWindow.h",
}


def flags_of(commands, layer):
    for entry in commands:
        if f"/src/{layer}/" in entry["file"] and entry["file"].endswith(".cpp"):
            cmd = entry.get("command") or " ".join(entry["arguments"])
            cmd = re.sub(r" -o \S+", " ", cmd)
            cmd = re.sub(r" -c \S+", " ", cmd)
            cmd = re.sub(r"^\S*ccache ", "", cmd)
            return cmd, entry["directory"]
    raise SystemExit(f"no source of layer {layer} in the compile commands")


def main():
    commands = json.loads(Path(sys.argv[1]).read_text())
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for layer, allowed in ORDER.items():
            cmd, directory = flags_of(commands, layer)
            for other, header in HEADER.items():
                probe = Path(tmp) / f"{layer}_{other}.cpp"
                probe.write_text(f'#include "{header}"\n')
                found = subprocess.run(shlex.split(cmd) + ["-fsyntax-only", "-w", str(probe)],
                                       cwd=directory, capture_output=True,
                                       text=True).returncode == 0
                if found != (other in allowed):
                    failures.append(f"{layer} including {header}: "
                                    f"{'compiles' if found else 'fails'}")
    for line in failures:
        print(line)
    print(f"{len(ORDER) * len(HEADER) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
