#!/usr/bin/env python3
"""Times `exifac html`: thumbnails a second on the real corpus and on camera-sized photos (12 to
24 megapixels, drawn and encoded with tjCompress2 by exifac_make_photos in a temporary folder,
removed at the end), against decoding them whole (exifac_gallery_bench, in memory, one thread);
then the tool end to end, on one thread and on every core, and a second run over the same
gallery, which must make no thumbnail.

Usage: gallery_bench.py BIN [--camera N] [--rounds R] [--corpus DIR]"""

import argparse
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_html(tool, site, photos, jobs):
    """Runs `exifac html` once; returns (wall seconds, CPU seconds, thumbnails made)."""
    started, cpu = time.perf_counter(), cpu_of_children()
    done = subprocess.run([str(tool), "html", "-o", str(site), "-j", str(jobs), "-r", str(photos)],
                          capture_output=True, text=True, check=False)
    seconds, cpu = time.perf_counter() - started, cpu_of_children() - cpu
    made = re.search(r"thumbnails: (\d+) made", done.stdout)
    if not made:
        sys.exit(f"exifac html failed: {done.stderr}")
    return seconds, cpu, int(made.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bin", type=Path)
    parser.add_argument("--camera", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=5)
    root = Path(__file__).resolve().parents[1]
    corpus = root / (os.environ.get("EXIFAC_CORPUS") or "../shared/corpus")
    parser.add_argument("--corpus", default=str(corpus / "real"))
    args = parser.parse_args()

    work = Path(tempfile.mkdtemp(prefix="exifac-gallery-bench-"))
    try:
        camera = work / "camera"
        print(f"drawing {args.camera} camera-sized photos into {camera}", flush=True)
        subprocess.run([str(args.bin / "exifac_make_photos"), "camera", str(camera),
                        str(args.camera)], check=True)
        print("\nin memory, one thread (CPU time, median of the rounds):", flush=True)
        subprocess.run([str(args.bin / "exifac_gallery_bench"), "--rounds", str(args.rounds),
                        f"corpus={args.corpus}", f"camera={camera}"], check=True)

        print("\nexifac html end to end (the page cache warm; CPU time is user and system):")
        print(f"{'set':8} {'jobs':>4} {'made':>5} {'wall s':>7} {'per wall s':>10}"
              f" {'CPU ms each':>11} {'rerun wall s':>12} {'rerun made':>10}")
        for name, photos in (("corpus", args.corpus), ("camera", camera)):
            for jobs in (1, os.cpu_count() or 1):
                site = work / f"site-{name}-{jobs}"
                run_html(args.bin / "exifac", work / "warm-up", photos, jobs)
                shutil.rmtree(work / "warm-up")
                seconds, cpu, made = run_html(args.bin / "exifac", site, photos, jobs)
                again, _, remade = run_html(args.bin / "exifac", site, photos, jobs)
                print(f"{name:8} {jobs:>4} {made:>5} {seconds:>7.2f} {made / seconds:>10.1f}"
                      f" {1000 * cpu / made:>11.1f} {again:>12.2f} {remade:>10}", flush=True)
                if remade:
                    sys.exit("the second run made thumbnails")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
