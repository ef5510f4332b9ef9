#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a higher layer than its own folder's,
unless that include is in the allow-list below with its reason. An entry that no longer
matches an include fails too, so the list only shrinks. Usage: check_layers.py [repo]"""
import pathlib
import re
import sys

# Lowest first; a folder may include its own and any lower folder's headers.
LAYERS = ("platform sl runtime ui comm devices parameters variables scripting oscilloscope curves controlpanel "
          "config logs motorwizard tuning update report shell").split()

# Upward includes by design, by folder pair.
ALLOWED_PAIRS = {
    ("config", "motorwizard"): "a configuration carries the motor wizard's definition files",
    ("controlpanel", "logs"): "the control panel shows the drive's errors as the logs decode them",
}

# Upward includes that remain, by including file and header; docs/architecture.md says why.
ALLOWED_INCLUDES = {
    ("comm/login/LoginObjects.h", "devices/DeviceTypes.h"),
    ("comm/client/TalkInterface.cpp", "devices/DeviceManager.h"),
    ("comm/client/TalkInterface.h", "devices/DeviceService.h"),
    ("comm/client/TalkService.cpp", "devices/Device.h"),
    ("comm/client/TalkService.h", "devices/DeviceService.h"),
    ("comm/client/TalkService.h", "devices/SiblingServices.h"),
}

INCLUDE = re.compile(r'\s*#\s*include\s*"(([a-z]+)/[^"]+)"')


def upward_includes(src):
    rank = {folder: i for i, folder in enumerate(LAYERS)}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.relative_to(src).parts[0] not in rank:
            continue
        own = path.relative_to(src).parts[0]
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(2) in rank and rank[match.group(2)] > rank[own]:
                yield path.relative_to(src).as_posix(), number, match.group(1), (own, match.group(2))


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent) / "src"
    found, failed = set(), False
    for file, number, header, pair in upward_includes(src):
        found.add((file, header))
        if pair not in ALLOWED_PAIRS and (file, header) not in ALLOWED_INCLUDES:
            print(f"src/{file}:{number}: includes {header} from a higher layer ({pair[0]} -> {pair[1]})")
            failed = True
    for file, header in sorted(ALLOWED_INCLUDES - found):
        print(f"src/{file}: no longer includes {header}: take it out of the allow-list")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
