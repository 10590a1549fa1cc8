#!/usr/bin/env python3
"""Fails when a folder of the library includes one on its own floor or above; names each such
include. Every folder has a floor of its own, so a cycle of includes between folders has such an
include and is named with it.

Usage: check_floors.py SOURCE_ROOT
"""
import pathlib
import re
import sys

# Lowest first. A folder may include its own headers and those of folders below it.
FLOORS = ["include", "record", "tiff", "attributes", "exif", "platform", "request", "plugin"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)
SOURCES = {".h", ".cpp", ".c"}


def includes(root):
    """Every (folder, included folder, file, line) of the library's sources."""
    for folder in FLOORS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCES:
                continue
            text = path.read_text(encoding="utf-8")
            for match in INCLUDE.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                yield folder, match.group(1), path.relative_to(root), line


def main():
    root = pathlib.Path(sys.argv[1])
    floor = {folder: n for n, folder in enumerate(FLOORS)}
    problems = []
    for folder, target, path, line in includes(root):
        if target == folder:
            continue
        if target not in floor:
            problems.append(f"{path}:{line}: {folder}/ includes {target}/, on no floor")
        elif floor[target] >= floor[folder]:
            problems.append(f"{path}:{line}: {folder}/ includes {target}/, which is not below it")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("floors, lowest first: " + ", ".join(FLOORS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
