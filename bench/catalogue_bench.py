#!/usr/bin/env python3
"""Times the catalogue against `exifac -r --json > /dev/null` over the same files: a first index,
a second one with nothing changed against the stat floor (`find -type f -printf '%s %T@\n'`),
with the peak memory of each (at each --jobs given: -j for both the tool and the index), the
files the second one opens under strace, one after 1 % of the
files changed, find and tree (one condition, a year, the year sorted by date, the first 20 of all by date,
a year with two cameras and an ISO range), an index that upgrades a copy of the catalogue as schema 2 left it, the catalogue's bytes per file, and a first index on a cold page
cache with -j 1, 2, 8 and 16 (as root, after sync and drop_caches).

The files are JPEGs made here, as a photo library holds them: distinct files (a cold cache is
cold for each), 100 to a folder, with the ten fields of cameras, times, exposures and authors
drawn from a fixed seed; they are made in a temporary folder, removed at the end. Each timed
command runs once to warm up; the warm commands then take turns, round after round, so that a
busy moment of the machine falls on all alike, and each ratio is taken within one round.

A library of hard links (bench/link_library.sh) given as --folder reaches a million paths on
almost no disk; made JPEGs are distinct files, which a cold cache needs.

Usage: catalogue_bench.py TOOL [--files N] [--rounds R] [--folder DIR] [--jobs J]... [--no-cold]"""

import argparse
import math
import os
import random
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from contextlib import closing
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "samples"))
import make_sample as ms  # noqa: E402

PHOTO_SUFFIXES = {".jpg", ".jpeg", ".jpe", ".jfif"}
SUMMARY = re.compile(r"(\d+) read, (\d+) unchanged, (\d+) removed, (\d+) failed")
CAMERAS = [b"Canon EOS %dD" % n for n in (5, 7, 20, 30, 40, 50, 60, 70, 80, 90)] + \
    [b"NIKON D%d" % n for n in (50, 70, 80, 90, 200, 300, 700, 750, 800, 850)] + \
    [b"DMC-FZ%d" % n for n in (8, 18, 28, 30, 50)] + [b"iPhone %d" % n for n in range(6, 11)]
ARTISTS = [name.encode("cp932") for name in ("山田 花子", "佐藤 一郎", "鈴木 美咲", "")] + [b"J. Doe"]
EXPOSURES = [(1, n) for n in (8000, 4000, 2000, 1000, 500, 250, 125, 60, 30, 15, 8, 4, 2, 1)]
F_NUMBERS = [(n, 10) for n in (14, 18, 20, 28, 35, 40, 56, 71, 80, 110, 160, 220)]
ISOS = [100, 125, 160, 200, 400, 800, 1600, 3200, 6400]
FOCAL_LENGTHS = [18, 24, 28, 35, 50, 55, 70, 85, 105, 135, 200, 300]


def photo(rng):
    exposure, f_number = rng.choice(EXPOSURES), rng.choice(F_NUMBERS)
    ifd0 = {272: ms.ascii_field(rng.choice(CAMERAS))}
    artist = rng.choice(ARTISTS)
    if artist:
        ifd0[315] = ms.ascii_field(artist)
    when = b"%04d:%02d:%02d %02d:%02d:%02d" % (rng.randint(2003, 2024), rng.randint(1, 12),
                                               rng.randint(1, 28), rng.randint(0, 23),
                                               rng.randint(0, 59), rng.randint(0, 59))
    exif = {33434: ms.rational_field(*exposure), 33437: ms.rational_field(*f_number),
            34855: ms.short_field(rng.choice(ISOS)), 36867: ms.ascii_field(when),
            # The APEX values as a camera writes them: from the exposure and the F-number.
            37377: ms.rational_field(round(math.log2(exposure[1] / exposure[0]) * 1000), 1000,
                                     ms.SRATIONAL),
            37378: ms.rational_field(round(2 * math.log2(f_number[0] / f_number[1]) * 1000), 1000),
            37386: ms.rational_field(rng.choice(FOCAL_LENGTHS), 1)}
    if rng.random() < 0.2:
        exif[37510] = ms.undefined_field(b"ASCII\0\0\0" + b"holiday %d" % rng.randint(1, 50))
    return ms.jpeg(ifd0, exif)


def make_library(folder, count):
    rng = random.Random(18)
    for i in range(count):
        target = Path(folder) / f"d{i // 100:04}" / f"{i % 100:03}.jpg"
        if i % 100 == 0:
            target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(photo(rng))


def measured(command):
    """Runs the command; returns (wall seconds, CPU seconds, its standard error, peak MiB). The
    peak is GNU time's: the command's own resident set, not that of the Python process that a
    fork of it would start from."""
    with tempfile.NamedTemporaryFile(mode="r") as peak:
        before = os.times()
        started = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, *command],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - started
        after = os.times()
        words = peak.read().split()
        kib = int(words[-1]) if words else 0
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed: {done.stderr}")
    cpu = after.children_user - before.children_user + after.children_system - \
        before.children_system
    return wall, cpu, done.stderr, kib / 1024


def timed(command):
    """Runs the command; returns (wall seconds, CPU seconds, its standard error)."""
    return measured(command)[:3]


def counts(stderr):
    found = SUMMARY.search(stderr)
    return tuple(map(int, found.groups())) if found else None


def as_schema_2(db, copy):
    """A copy of the catalogue as schema 2 left it: no capture time (its texts as they are)."""
    for suffix in ("", "-wal", "-shm"):
        Path(str(copy) + suffix).unlink(missing_ok=True)
    with closing(sqlite3.connect(db)) as source, closing(sqlite3.connect(copy)) as target:
        source.backup(target)
        target.executescript("DROP INDEX file_taken; ALTER TABLE file DROP COLUMN taken; "
                             "PRAGMA user_version = 2;")


def drop_caches():
    subprocess.run(["sync"], check=True)
    Path("/proc/sys/vm/drop_caches").write_text("3\n")


def warm_rounds(tool, library, index, floor, fresh, files, jobs, rounds):
    """The first index against --json and the unchanged one against the stat floor, round by
    round, with each one's peak memory; the medians of the ratios taken within each round."""
    j = ["-j", str(jobs)] if jobs else []
    json_run = [tool, "-r", "--json", *j, str(library)]
    first_run = index + j + ["-r", str(library)]
    measured(json_run)
    fresh()
    measured(first_run)
    print(f"-j {jobs or 'default'}:")
    print(f"{'round':6} {'--json s':>9} {'index 1 s':>10} {'ratio':>6} {'index 2 s':>10} "
          f"{'floor s':>8} {'ratio':>6}   peak MiB: --json, index 1, index 2")
    ratios = ([], [])
    for i in range(1, rounds + 1):
        json = measured(json_run)
        fresh()
        first = measured(first_run)
        second = measured(index + j)
        if counts(second[2]) != (0, files, 0, 0):
            sys.exit(f"the second index read something: {second[2]}")
        stat = measured(floor)
        ratios[0].append(first[0] / json[0])
        ratios[1].append(second[0] / stat[0])
        print(f"{i:<6} {json[0]:9.2f} {first[0]:10.2f} {ratios[0][-1]:6.2f} {second[0]:10.3f} "
              f"{stat[0]:8.3f} {ratios[1][-1]:6.2f}   {json[3]:.1f}, {first[3]:.1f}, "
              f"{second[3]:.1f}")
    print(f"median: first index {statistics.median(ratios[0]):.2f} x --json, unchanged index "
          f"{statistics.median(ratios[1]):.2f} x the stat floor")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool")
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--folder", help="a folder of photos to use instead of fresh ones")
    parser.add_argument("--jobs", action="append", type=int,
                        help="-j of the tool and the index in the warm rounds (repeatable; "
                        "default: their defaults)")
    parser.add_argument("--no-cold", action="store_true", help="leave out the cold-cache runs")
    args = parser.parse_args()
    tool = args.tool

    work = Path(tempfile.mkdtemp(prefix="exifac-catalogue-bench-"))
    try:
        library = Path(args.folder) if args.folder else work / "library"
        if not args.folder:
            print(f"making {args.files} JPEGs in {library}", flush=True)
            make_library(library, args.files)
        files = sum(1 for p in library.rglob("*") if p.suffix.lower() in PHOTO_SUFFIXES)
        db = work / "catalogue.db"

        def fresh():
            for path in work.glob("catalogue.db*"):
                path.unlink()

        json_run = [tool, "-r", "--json", str(library)]
        index = [tool, "index", "--db", str(db)]
        floor = ["find", str(library), "-type", "f", "-printf", "%s %T@\\n"]
        print(f"{files} files in {sum(1 for p in library.iterdir())} folders, "
              f"{len(os.sched_getaffinity(0))} cores, load average {os.getloadavg()[0]:.1f}")
        for jobs in args.jobs or [None]:
            warm_rounds(tool, library, index, floor, fresh, files, jobs, args.rounds)

        size = db.stat().st_size
        print(f"catalogue: {size} bytes, {size / files:.0f} bytes per file")

        if shutil.which("strace"):
            log = work / "strace.log"
            subprocess.run(["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", str(log)] +
                           index, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            opened = [line for line in log.read_text(errors="replace").splitlines()
                      if ".jpg\"" in line]
            print(f"second index under strace: {len(opened)} JPEG files opened")

        changed = sorted(library.rglob("*.jpg"))[::100]
        for path in changed:
            stat = path.stat()
            os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns + 10**9))
        wall, cpu, err = timed(index)
        print(f"after changing {len(changed)} files: index {wall:.3f} s (CPU {cpu:.3f} s), "
              f"summary {counts(err)}")

        condition = "Exif\\カメラ名=Canon EOS 40D"
        year = ["date=2010"]  # a twenty-second of the files
        mixed = year + ["camera=Canon EOS 40D,NIKON D70", "iso=..400"]
        queries = (("find", "find", [], [condition]), ("tree", "tree", [], []),
                   ("find date=2010", "find", [], year),
                   ("find --sort date date=2010", "find", ["--sort", "date"], year),
                   ("find --sort date --limit 20", "find", ["--sort", "date", "--limit", "20"], []),
                   ("find " + " ".join(mixed), "find", [], mixed))
        for name, verb, options, conditions in queries:
            command = [tool, verb, "--db", str(db), *options, "--", *conditions]
            if verb == "find":
                found = subprocess.run(command, capture_output=True, text=True).stdout
                name += f" ({len(found.splitlines())} files)"
            timed(command)
            runs = [timed(command) for _ in range(9)]
            walls = sorted(r[0] for r in runs)
            cpus = sorted(r[1] for r in runs)
            print(f"{name}: wall median {statistics.median(walls) * 1000:.1f} ms, fastest "
                  f"{walls[0] * 1000:.1f} ms; CPU median {statistics.median(cpus) * 1000:.1f} ms")

        older = work / "schema2.db"
        upgrades = []
        for _ in range(3):
            as_schema_2(db, older)
            upgrades.append(timed([tool, "index", "--db", str(older)]))
        unchanged = [timed(index) for _ in range(3)]
        wall = statistics.median(u[0] for u in upgrades)
        print(f"index upgrading schema 2: wall median {wall:.2f} s (CPU "
              f"{statistics.median(u[1] for u in upgrades):.2f} s), an unchanged index "
              f"{statistics.median(u[0] for u in unchanged):.2f} s; summary {counts(upgrades[0][2])}")

        if args.no_cold:
            return
        if os.geteuid() != 0:
            print("cold runs left out: drop_caches needs root")
            return
        print("cold page cache (sync; echo 3 > /proc/sys/vm/drop_caches before each):")
        drop_caches()
        wall, cpu, _ = timed(json_run)
        print(f"  exifac -r --json: {wall:.2f} s (CPU {cpu:.2f} s)")
        for jobs in (1, 2, 8, 16):
            fresh()
            drop_caches()
            wall, cpu, _ = timed(index + ["-j", str(jobs), "-r", str(library)])
            print(f"  first index -j {jobs:<2}: {wall:.2f} s (CPU {cpu:.2f} s)")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
