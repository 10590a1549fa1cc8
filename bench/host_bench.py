#!/usr/bin/env python3
"""Times the exifac tool on many warm files: one thread against the default number, text and
JSON, beside exiftool's `-fast2 -j -r` (its JSON output) where exiftool is installed.

The files are copies of the corpus photos, made once in a temporary folder (removed at the end)
unless --folder names one that is already there. Copies, not links: links share one file's
pages, which threads then fight over as distinct files never make them. Each command runs once
to warm up, then the commands take turns, round after round, so that a busy moment of the
machine falls on all alike; the median and the fastest of the rounds are shown. exiftool, some
hundred times slower, runs its own rounds after them.

Usage: host_bench.py TOOL [--files N] [--rounds R] [--peer-rounds R] [--corpus DIR]
                          [--folder DIR]"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def make_copies(corpus, count, folder):
    photos = sorted(p for p in Path(corpus).rglob("*") if p.is_file())
    if not photos:
        sys.exit(f"no files in {corpus}")
    per_folder = len(photos)
    for i in range(count):
        photo = photos[i % per_folder]
        target = Path(folder) / f"d{i // per_folder:03}" / f"{i % per_folder:03}{photo.suffix}"
        target.parent.mkdir(exist_ok=True)
        shutil.copyfile(photo, target)


def seconds(command):
    started = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--peer-rounds", type=int, default=1)
    root = Path(__file__).resolve().parents[1]
    corpus = root / (os.environ.get("EXIFAC_CORPUS") or "../shared/corpus")
    parser.add_argument("--corpus", default=str(corpus / "real"))
    parser.add_argument("--folder", help="a folder of photos to use instead of fresh copies")
    args = parser.parse_args()

    made = None
    folder = args.folder
    if not folder:
        made = tempfile.mkdtemp(prefix="exifac-host-bench-")
        folder = made
        print(f"copying {args.files} files of {args.corpus} into {folder}", flush=True)
        make_copies(args.corpus, args.files, folder)
    try:
        files = sum(1 for p in Path(folder).rglob("*") if p.is_file())
        commands = {
            "exifac -j 1 -r": [args.tool, "-j", "1", "-r", folder],
            "exifac -r": [args.tool, "-r", folder],
            "exifac --json -j 1 -r": [args.tool, "--json", "-j", "1", "-r", folder],
            "exifac --json -r": [args.tool, "--json", "-r", folder],
        }
        for command in commands.values():
            seconds(command)
        times = {name: [] for name in commands}
        for _ in range(args.rounds):
            for name, command in commands.items():
                times[name].append(seconds(command))
        # Far slower: timed in rounds of its own, on files the runs above have warmed.
        if not shutil.which("exiftool"):
            print("exiftool is not installed: left out")
        elif args.peer_rounds > 0:
            peer = ["exiftool", "-fast2", "-j", "-r", folder]
            times["exiftool -fast2 -j -r"] = [seconds(peer) for _ in range(args.peer_rounds)]

        print(f"{files} files, {args.rounds} rounds ({args.peer_rounds} of exiftool), "
              f"{os.cpu_count()} cores")
        print(f"{'command':24} {'median s':>9} {'fastest s':>10} {'files/s':>9} {'x -j 1':>7}")
        base = statistics.median(times["exifac -j 1 -r"])
        for name, taken in times.items():
            median = statistics.median(taken)
            print(f"{name:24} {median:9.3f} {min(taken):10.3f} {files / median:9.0f} "
                  f"{base / median:7.2f}")
        for text, one, many in (("text", "exifac -j 1 -r", "exifac -r"),
                                ("JSON", "exifac --json -j 1 -r", "exifac --json -r")):
            median = statistics.median(times[one]) / statistics.median(times[many])
            fastest = min(times[one]) / min(times[many])
            print(f"default -j against -j 1, {text}: {median:.2f}x faster (median), "
                  f"{fastest:.2f}x (fastest)")
    finally:
        if made:
            shutil.rmtree(made)


if __name__ == "__main__":
    main()
