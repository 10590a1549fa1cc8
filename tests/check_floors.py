#!/usr/bin/env python3
"""Fails when a folder includes one on its own floor or above; names each such include. Every
folder has a floor of its own, so a cycle of includes between folders has such an include and is
named with it.

The plug-in's folders are at the top of the tree. The host's wings are under host/; a wing names
another wing in an include ("core/file_bytes.h"), reaches its own headers by their bare names, and
sees of the plug-in its public header only.

Usage: check_floors.py SOURCE_ROOT
"""
import pathlib
import re
import sys

# Lowest first. A folder may include its own headers and those of folders below it.
FLOORS = ["include", "record", "tiff", "attributes", "exif", "platform", "request", "plugin"]
# The host's wings and their floors; wings on one floor do not include each other.
HOST_FLOORS = {"core": 0, "thumbnail": 1, "report": 1, "catalogue": 2, "gallery": 3, "cli": 4}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = {".h", ".cpp", ".c"}


def includes(folder):
    """Every (file, line, included name) of the sources under `folder`, its tests/ left out."""
    for path in sorted(folder.rglob("*")):
        if path.suffix not in SOURCES or "tests" in path.relative_to(folder).parts:
            continue
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            yield path, text.count("\n", 0, match.start()) + 1, match.group(1)


def library_problems(root):
    floor = {folder: n for n, folder in enumerate(FLOORS)}
    for folder in FLOORS:
        for path, line, name in includes(root / folder):
            if "/" not in name:
                continue
            target = name.split("/")[0]
            where = f"{path.relative_to(root)}:{line}: {folder}/ includes {target}/"
            if target == folder:
                continue
            if target not in floor:
                yield f"{where}, on no floor"
            elif floor[target] >= floor[folder]:
                yield f"{where}, which is not below it"


def wing_problem(root, wing, path, name):
    """What is wrong with `path`, of `wing`, including `name`; None when nothing is."""
    if "/" not in name:
        if (path.parent / name).exists() or (root / "include" / name).exists():
            return None
        return f'includes "{name}" by a bare name, which is not its own wing\'s'
    target = name.split("/")[0]
    if target == wing:
        return None
    if target in HOST_FLOORS:
        if HOST_FLOORS[target] < HOST_FLOORS[wing]:
            return None
        return f"{wing}/ includes {target}/, which is not below it"
    if target in FLOORS:
        return f"{wing}/ includes the plug-in's {target}/; the host sees its public header only"
    return f"{wing}/ includes {target}/, no wing of the host"


def host_problems(root):
    for wing in HOST_FLOORS:
        for path, line, name in includes(root / "host" / wing):
            problem = wing_problem(root, wing, path, name)
            if problem:
                yield f"{path.relative_to(root)}:{line}: {problem}"


def main():
    root = pathlib.Path(sys.argv[1])
    problems = list(library_problems(root)) + list(host_problems(root))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    wings = sorted(HOST_FLOORS, key=lambda wing: (HOST_FLOORS[wing], wing))
    print("floors, lowest first: " + ", ".join(FLOORS) + "; the host's: " + ", ".join(wings))
    return 0


if __name__ == "__main__":
    sys.exit(main())
