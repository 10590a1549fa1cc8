#!/usr/bin/env python3
"""Times `exifac html`: thumbnails a second on the real corpus and on camera-sized photos (12 to
24 megapixels, drawn and encoded with tjCompress2 by exifac_make_photos in a temporary folder,
removed at the end), against decoding them whole (exifac_gallery_bench, in memory, one thread);
then the tool end to end, on one thread and on every core, and a second run over the same
gallery, which must make no thumbnail. Then the files made to cost the decoder most
(exifac_make_photos costly): the CPU time of each one's thumbnail; and the peak memory of
`exifac html -j 8` over four progressive files of 250 MiB of coefficients each and over four
files of 256 MB.

With --before BIN, the bin folder of another build (an earlier commit's, say, with this tree's
exifac_gallery_bench built in it), every figure is taken of both builds in the same run, one
after the other, with the ratio of this build's to the other's.

Usage: gallery_bench.py BIN [--before BIN] [--camera N] [--rounds R] [--corpus DIR]"""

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

# A file's thumbnail is stopped after this much CPU time: an earlier build may take minutes.
CPU_CAP_SECONDS = 60


def html_once(tool, site, photos, jobs):
    """Runs `exifac html` once; returns (wall seconds, CPU seconds, made, peak RSS in MB)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        started = time.perf_counter()
        child = subprocess.Popen([str(tool), "html", "-o", str(site), "-j", str(jobs), "-r",
                                  str(photos)], stdout=out, stderr=err)
        _, child.returncode, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - started
        out.seek(0)
        err.seek(0)
        made = re.search(r"thumbnails: (\d+) made", out.read().decode())
        if not made:
            sys.exit(f"exifac html failed: {err.read().decode()}")
    return (seconds, usage.ru_utime + usage.ru_stime, int(made.group(1)),
            usage.ru_maxrss * 1024 / 1e6)


def ratio(after, before):
    return f"{after / before:.2f}" if before else "-"


def in_memory(builds, rounds, sets):
    """exifac_gallery_bench of each build on the sets, the builds taking turns three times where
    there are two; prints each build's median line of each set and returns {build: {set:
    thumbnails a second}}."""
    lines = {name: {} for name, _ in builds}
    header = ""
    for _ in range(3 if len(builds) > 1 else 1):
        for name, bin_dir in builds:
            done = subprocess.run([str(bin_dir / "exifac_gallery_bench"), "--rounds", str(rounds)]
                                  + [f"{s}={folder}" for s, folder in sets],
                                  capture_output=True, text=True, check=True)
            header, *rows = done.stdout.splitlines()
            for row in rows:
                lines[name].setdefault(row.split()[0], []).append(row)
    figures = {}
    for name, by_set in lines.items():
        print(f"[{name}]\n{header}")
        figures[name] = {}
        for s, rows in by_set.items():
            rows.sort(key=lambda row: float(row.split()[3]))
            median = rows[len(rows) // 2]
            print(median)
            figures[name][s] = float(median.split()[3])
    return figures


def each_file(bin_dir, path):
    """The line exifac_gallery_bench --each prints for one file, stopped at the CPU cap."""
    def cap():
        resource.setrlimit(resource.RLIMIT_CPU, (CPU_CAP_SECONDS, CPU_CAP_SECONDS + 5))
    done = subprocess.run([str(bin_dir / "exifac_gallery_bench"), "--each", str(path)],
                          capture_output=True, text=True, preexec_fn=cap, check=False)
    if done.returncode != 0:
        return f"{path.name:28} {'':>10} {'>' + str(CPU_CAP_SECONDS):>8}  stopped"
    return done.stdout.splitlines()[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bin", type=Path)
    parser.add_argument("--before", type=Path)
    parser.add_argument("--camera", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=5)
    root = Path(__file__).resolve().parents[1]
    corpus = root / (os.environ.get("EXIFAC_CORPUS") or "../shared/corpus")
    parser.add_argument("--corpus", default=str(corpus / "real"))
    args = parser.parse_args()
    builds = [("this build", args.bin)] + ([("before", args.before)] if args.before else [])

    work = Path(tempfile.mkdtemp(prefix="exifac-gallery-bench-"))
    make = args.bin / "exifac_make_photos"
    try:
        camera, costly, heavy, large = (work / n for n in ("camera", "costly", "heavy", "large"))
        print(f"drawing {args.camera} camera-sized photos, the costly files and the heavy ones"
              f" into {work}", flush=True)
        subprocess.run([str(make), "camera", str(camera), str(args.camera)], check=True)
        subprocess.run([str(make), "costly", str(costly)], check=True)
        subprocess.run([str(make), "heavy", str(heavy), "4"], check=True)
        large.mkdir()
        for i in range(4):
            os.link(costly / "refinement-data.jpg", large / f"large-{i + 1}.jpg")

        print("\nin memory, one thread (CPU time, median of the rounds):", flush=True)
        sets = (("corpus", args.corpus), ("camera", camera))
        figures = in_memory(builds, args.rounds, sets)
        if args.before:
            for s, _ in sets:
                print(f"{s}: thumbnails a second, this build / before:"
                      f" {ratio(figures['this build'][s], figures['before'][s])}")

        print("\nexifac html end to end (the page cache warm; CPU time is user and system):")
        print(f"{'build':10} {'set':8} {'jobs':>4} {'made':>5} {'wall s':>7} {'per wall s':>10}"
              f" {'CPU ms each':>11} {'rerun wall s':>12} {'rerun made':>10}")
        for s, photos in sets:
            for jobs in (1, os.cpu_count() or 1):
                cpu_each = {}
                for name, bin_dir in builds:
                    site = work / f"site-{s}-{jobs}"
                    html_once(bin_dir / "exifac", work / "warm-up", photos, jobs)
                    shutil.rmtree(work / "warm-up")
                    seconds, cpu, made, _ = html_once(bin_dir / "exifac", site, photos, jobs)
                    again, _, remade, _ = html_once(bin_dir / "exifac", site, photos, jobs)
                    shutil.rmtree(site)
                    cpu_each[name] = 1000 * cpu / made
                    print(f"{name:10} {s:8} {jobs:>4} {made:>5} {seconds:>7.2f}"
                          f" {made / seconds:>10.1f} {cpu_each[name]:>11.1f} {again:>12.2f}"
                          f" {remade:>10}", flush=True)
                    if remade:
                        sys.exit("the second run made thumbnails")
                if args.before:
                    print(f"{'':10} CPU a thumbnail, this build / before:"
                          f" {ratio(cpu_each['this build'], cpu_each['before'])}")

        print(f"\nthe costliest files, one thread (CPU time of one thumbnail, stopped at"
              f" {CPU_CAP_SECONDS} s):")
        for name, bin_dir in builds:
            print(f"[{name}]")
            for path in sorted(costly.iterdir()):
                print(each_file(bin_dir, path), flush=True)

        print("\npeak memory of exifac html -j 8:")
        print(f"{'build':10} {'set':30} {'made':>5} {'wall s':>7} {'CPU s':>6} {'peak MB':>8}")
        for s, photos in (("4 x 250 MiB of coefficients", heavy), ("4 files of 256 MB", large)):
            for name, bin_dir in builds:
                site = work / "site-memory"
                seconds, cpu, made, peak = html_once(bin_dir / "exifac", site, photos, 8)
                shutil.rmtree(site)
                print(f"{name:10} {s:30} {made:>5} {seconds:>7.2f} {cpu:>6.2f} {peak:>8.0f}",
                      flush=True)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
