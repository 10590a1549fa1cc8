#!/usr/bin/env python3
"""Times `exifac html`: thumbnails a second on the real corpus and on camera-sized photos (12 to
24 megapixels, drawn and encoded with tjCompress2 by exifac_make_photos in a temporary folder,
removed at the end), against decoding them whole (exifac_gallery_bench, in memory, one thread);
then the tool end to end, on one thread and on every core, and a second run over the same
gallery, which must make no thumbnail. Then the files made to cost the decoder most
(exifac_make_photos costly): the CPU time of each one's thumbnail; and the peak memory of
`exifac html -j 8` over four progressive files of 250 MiB of coefficients each and over four
files of 256 MB.

Then `exifac html -j 1` against `VIPS_CONCURRENCY=1 vipsthumbnail` on the same camera-sized
photos (24 by default), each whole process pinned to one core, a new output folder each run: the
thumbnails alone (--display-size 0 against -s 320) and the default run, display copies and
thumbnails (against -s 2048 at quality 85). One warm-up round, then rounds taking the contenders
in turn, the first moving each round; CPU (user and system) and peak resident set from wait4,
and of each round the ratio of exifac's to vipsthumbnail's, given as the median with the
min-max. Then an unchanged rerun of a gallery of some 2,000 photos (the library of
exifac_make_photos set hard-linked into many folders), which must write no file; and the disk
each photo takes, thumbnails, display copies and pages apart.

With --before BIN, the bin folder of another build (an earlier commit's, say, with this tree's
exifac_gallery_bench built in it), every figure is taken of both builds in the same run, one
after the other, with the ratio of this build's to the other's.

Usage: gallery_bench.py BIN [--before BIN] [--camera N] [--rounds R] [--corpus DIR]
                            [--only PART...] [--vips-photos N] [--pairs N] [--cpu N]
                            [--rerun-folders N]"""

import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# A file's thumbnail is stopped after this much CPU time: an earlier build may take minutes.
CPU_CAP_SECONDS = 60

PARTS = ("in-memory", "end-to-end", "costly", "peak", "vips", "rerun")


class HtmlRun:
    """What one `exifac html` run took and made."""

    def __init__(self, seconds, usage, summary):
        self.seconds = seconds
        self.cpu = usage.ru_utime + usage.ru_stime
        self.peak_mb = usage.ru_maxrss * 1024 / 1e6
        made = re.search(r"thumbnails: (\d+) made", summary)
        self.made = int(made.group(1)) if made else None
        photos = re.match(r"(\d+) photos", summary)
        self.photos = int(photos.group(1)) if photos else None


def html_once(tool, site, photos, jobs):
    """Runs `exifac html` once over the folder `photos`."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        started = time.perf_counter()
        child = subprocess.Popen([str(tool), "html", "-o", str(site), "-j", str(jobs), "-r",
                                  str(photos)], stdout=out, stderr=err)
        _, child.returncode, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - started
        out.seek(0)
        err.seek(0)
        run = HtmlRun(seconds, usage, out.read().decode())
        if run.made is None:
            sys.exit(f"exifac html failed: {err.read().decode()}")
    return run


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


def in_memory_part(args, builds, sets):
    print("\nin memory, one thread (CPU time, median of the rounds):", flush=True)
    figures = in_memory(builds, args.rounds, sets)
    if args.before:
        for s, _ in sets:
            print(f"{s}: thumbnails a second, this build / before:"
                  f" {ratio(figures['this build'][s], figures['before'][s])}")


def end_to_end_part(args, builds, sets, work):
    print("\nexifac html end to end (the page cache warm; CPU time is user and system):")
    print(f"{'build':10} {'set':8} {'jobs':>4} {'made':>5} {'wall s':>7} {'per wall s':>10}"
          f" {'CPU ms each':>11} {'rerun wall s':>12} {'rerun made':>10}")
    for s, photos in sets:
        for jobs in (1, len(os.sched_getaffinity(0))):
            cpu_each = {}
            for name, bin_dir in builds:
                site = work / f"site-{s}-{jobs}"
                html_once(bin_dir / "exifac", work / "warm-up", photos, jobs)
                shutil.rmtree(work / "warm-up")
                first = html_once(bin_dir / "exifac", site, photos, jobs)
                again = html_once(bin_dir / "exifac", site, photos, jobs)
                shutil.rmtree(site)
                cpu_each[name] = 1000 * first.cpu / first.made
                print(f"{name:10} {s:8} {jobs:>4} {first.made:>5} {first.seconds:>7.2f}"
                      f" {first.made / first.seconds:>10.1f} {cpu_each[name]:>11.1f}"
                      f" {again.seconds:>12.2f} {again.made:>10}", flush=True)
                if again.made:
                    sys.exit("the second run made thumbnails")
            if args.before:
                print(f"{'':10} CPU a thumbnail, this build / before:"
                      f" {ratio(cpu_each['this build'], cpu_each['before'])}")


def costly_part(builds, costly):
    print(f"\nthe costliest files, one thread (CPU time of one thumbnail, stopped at"
          f" {CPU_CAP_SECONDS} s):")
    for name, bin_dir in builds:
        print(f"[{name}]")
        for path in sorted(costly.iterdir()):
            print(each_file(bin_dir, path), flush=True)


def peak_part(builds, heavy, large, work):
    print("\npeak memory of exifac html -j 8:")
    print(f"{'build':10} {'set':30} {'made':>5} {'wall s':>7} {'CPU s':>6} {'peak MB':>8}")
    for s, photos in (("4 x 250 MiB of coefficients", heavy), ("4 files of 256 MB", large)):
        for name, bin_dir in builds:
            site = work / "site-memory"
            run = html_once(bin_dir / "exifac", site, photos, 8)
            shutil.rmtree(site)
            print(f"{name:10} {s:30} {run.made:>5} {run.seconds:>7.2f} {run.cpu:>6.2f}"
                  f" {run.peak_mb:>8.0f}", flush=True)


def disk_bytes(folder):
    """The disk each entry of `folder` takes with all it holds: {name: bytes}."""
    use = {}
    for entry in folder.iterdir():
        files = [entry] if not entry.is_dir() else [Path(d) / f for d, _, names in
                                                     os.walk(entry) for f in names]
        use[entry.name] = sum(f.lstat().st_blocks * 512 for f in files)
    return use


def pinned_run(argv, cpu, env):
    """Runs argv to its end on the core `cpu`; returns (CPU seconds, peak MiB)."""
    with tempfile.TemporaryFile() as err:
        child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=err, env=env,
                                 preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode:
            err.seek(0)
            sys.exit(f"{argv[0]} failed: {err.read().decode()}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def rounds_of(contenders, rounds, cpu, work, photos):
    """One warm-up round, then `rounds` rounds of every contender (name, argv for an output
    folder, environment, the folder of its pictures inside it), the first moving each round;
    returns {name: [(CPU s, peak MiB)]} and {name: disk of its last output by entry}."""
    figures = {name: [] for name, *_ in contenders}
    disk = {}
    for r in range(rounds + 1):
        turn = contenders[r % len(contenders):] + contenders[:r % len(contenders)]
        for name, argv, env, pictures in turn:
            out = work / "out"
            out.mkdir()
            figure = pinned_run(argv(out), cpu, env)
            made = len(list((out / pictures).iterdir()))
            disk[name] = disk_bytes(out)
            shutil.rmtree(out)
            if made != len(photos):
                sys.exit(f"{name} made {made} pictures of {len(photos)}")
            if r:
                figures[name].append(figure)
    return figures, disk


def spread(values, digits=2):
    """The median with the min-max."""
    return (f"{statistics.median(values):.{digits}f}"
            f" ({min(values):.{digits}f}–{max(values):.{digits}f})")


def vips_versus(args, builds, camera, work):
    """Prints the table of exifac html -j 1 against vipsthumbnail and returns the disk each
    contender's output took in the default run."""
    vips = shutil.which("vipsthumbnail")
    if not vips:
        sys.exit("no vipsthumbnail (Debian: libvips-tools)")
    version = subprocess.run([vips, "--vips-version"], capture_output=True, text=True,
                             check=True).stdout.strip()
    photos = [str(p) for p in sorted(camera.iterdir())]
    megapixels = sum(jpeg_pixels(Path(p)) for p in photos) / len(photos) / 1e6
    print(f"\nexifac html -j 1 against VIPS_CONCURRENCY=1 vipsthumbnail ({version}), each pinned"
          f" to core {args.cpu}; {len(photos)} camera-sized photos of {megapixels:.1f} megapixels"
          f" on average; {args.pairs} rounds after one warm-up; load average"
          f" {os.getloadavg()[0]:.1f}:", flush=True)
    vips_env = dict(os.environ, VIPS_CONCURRENCY="1")
    runs = (("(a) thumbnails", ["--display-size", "0"], ["-s", "320", "-o", "{}/%s.jpg"],
             0.85, 1.0),
            ("(b) display copies 2048 and thumbnails", [],
             ["-s", "2048", "-o", "{}/%s.jpg[Q=85]"], 1.0, 1.0))
    print("| run | exifac CPU s | vipsthumbnail CPU s | CPU ratio (target) | exifac peak MiB"
          " | vipsthumbnail peak MiB | peak ratio (target) |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    disk = {}
    for run, html_options, vips_options, cpu_target, peak_target in runs:
        contenders = [(name, lambda out, b=bin_dir: [str(b / "exifac"), "html", "-j", "1", "-o",
                                                     str(out)] + html_options + photos,
                       None, "thumbs") for name, bin_dir in builds]
        contenders.append(("vipsthumbnail", lambda out: [vips] + [o.format(out) for o in
                                                                  vips_options] + photos,
                           vips_env, "."))
        figures, disk[run] = rounds_of(contenders, args.pairs, args.cpu, work, photos)
        theirs = figures["vipsthumbnail"]
        for name, _ in builds:
            ours = figures[name]
            cpu_ratios = [o[0] / t[0] for o, t in zip(ours, theirs)]
            peak_ratios = [o[1] / t[1] for o, t in zip(ours, theirs)]
            label = run if len(builds) == 1 else f"{run}, {name}"
            print(f"| {label} | {spread([o[0] for o in ours])} | {spread([t[0] for t in theirs])}"
                  f" | {spread(cpu_ratios)} (≤ {cpu_target:.2f}) | {spread([o[1] for o in ours], 1)}"
                  f" | {spread([t[1] for t in theirs], 1)} | {spread(peak_ratios)}"
                  f" (≤ {peak_target:.2f}) |", flush=True)
        if args.before:
            mine = [o[0] / b[0] for o, b in zip(figures["this build"], figures["before"])]
            print(f"{run}: CPU, this build / before, round by round: {spread(mine)}")
    return disk["(b) display copies 2048 and thumbnails"]


def jpeg_pixels(path):
    """Width × height from a JPEG's first SOFn header."""
    data = path.read_bytes()[:1 << 16]
    at = 2
    while at + 9 < len(data):
        marker, length = data[at + 1], int.from_bytes(data[at + 2:at + 4], "big")
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            return (int.from_bytes(data[at + 5:at + 7], "big")
                    * int.from_bytes(data[at + 7:at + 9], "big"))
        at += 2 + length
    return 0


def file_states(site):
    """{relative path: (inode, mtime, size)} of every file the gallery holds, hidden ones too."""
    return {str(Path(d, f).relative_to(site)): (s.st_ino, s.st_mtime_ns, s.st_size)
            for d, _, names in os.walk(site) for f in names
            for s in [os.lstat(os.path.join(d, f))]}


def rerun_part(args, builds, make, work):
    """A library of `--rerun-folders` copies of exifac_make_photos set (hard links), a gallery
    of it made once, then 5 unchanged reruns: wall, CPU and the files written; returns the disk
    of the gallery and its photo count."""
    library, one = work / "rerun-library", work / "rerun-set"
    one.mkdir()
    subprocess.run([str(make), "set", str(one)], check=True)
    for i in range(args.rerun_folders):
        folder = library / f"{i + 1:03}"
        folder.mkdir(parents=True)
        for f in one.iterdir():
            os.link(f, folder / f.name)
    jobs = len(os.sched_getaffinity(0))
    print(f"\nan unchanged rerun, -j {jobs} (the {len(list(one.iterdir()))} files of"
          f" exifac_make_photos set, hard-linked into {args.rerun_folders} folders):")
    print("| build | photos | first run: wall s | rerun: wall s | rerun: CPU s | files written |")
    print("|---|---:|---:|---:|---:|---:|")
    disk = None
    for name, bin_dir in builds:
        site = work / "site-rerun"
        first = html_once(bin_dir / "exifac", site, library, jobs)
        walls, cpus, written = [], [], 0
        for _ in range(5):
            before = file_states(site)
            again = html_once(bin_dir / "exifac", site, library, jobs)
            after = file_states(site)
            written += sum(before.get(f) != state for f, state in after.items())
            written += len(before.keys() - after.keys())
            walls.append(again.seconds)
            cpus.append(again.cpu)
        print(f"| {name} | {first.photos} | {first.seconds:.2f} | {spread(walls)} |"
              f" {spread(cpus)} | {written} |", flush=True)
        disk = (disk_bytes(site), first.photos) if disk is None else disk
        shutil.rmtree(site)
    return disk


def disk_table(galleries):
    """Prints the disk a photo takes, by kind of file, of each (label, {entry: bytes}, photos)."""
    print("\ndisk a photo (4 KiB blocks counted whole):")
    print("| gallery | thumbnails KiB | display copies KiB | pages and style KiB | all KiB |")
    print("|---|---:|---:|---:|---:|")
    for label, use, photos in galleries:
        use = dict(use)
        thumbs, display = use.pop("thumbs", 0), use.pop("display", 0)
        pages = sum(use.values())
        cells = [b / 1024 / photos for b in (thumbs, display, pages, thumbs + display + pages)]
        print(f"| {label} | " + " | ".join(f"{c:.1f}" for c in cells) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bin", type=Path)
    parser.add_argument("--before", type=Path)
    parser.add_argument("--camera", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", nargs="+", choices=PARTS, default=PARTS)
    parser.add_argument("--vips-photos", type=int, default=24)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=min(os.sched_getaffinity(0)))
    parser.add_argument("--rerun-folders", type=int, default=143)
    root = Path(__file__).resolve().parents[1]
    corpus = root / (os.environ.get("EXIFAC_CORPUS") or "../shared/corpus")
    parser.add_argument("--corpus", default=str(corpus / "real"))
    args = parser.parse_args()
    builds = [("this build", args.bin)] + ([("before", args.before)] if args.before else [])

    work = Path(tempfile.mkdtemp(prefix="exifac-gallery-bench-"))
    make = args.bin / "exifac_make_photos"
    try:
        camera, costly, heavy, large = (work / n for n in ("camera", "costly", "heavy", "large"))
        wanted = set(args.only)
        print(f"the photos drawn into {work}", flush=True)
        if wanted & {"in-memory", "end-to-end"}:
            subprocess.run([str(make), "camera", str(camera), str(args.camera)], check=True)
        if wanted & {"costly", "peak"}:
            subprocess.run([str(make), "costly", str(costly)], check=True)
        sets = (("corpus", args.corpus), ("camera", camera))
        galleries = []
        if "in-memory" in wanted:
            in_memory_part(args, builds, sets)
        if "end-to-end" in wanted:
            end_to_end_part(args, builds, sets, work)
        if "costly" in wanted:
            costly_part(builds, costly)
        if "peak" in wanted:
            subprocess.run([str(make), "heavy", str(heavy), "4"], check=True)
            large.mkdir()
            for i in range(4):
                os.link(costly / "refinement-data.jpg", large / f"large-{i + 1}.jpg")
            peak_part(builds, heavy, large, work)
        if "vips" in wanted:
            many = work / "camera-vips"
            subprocess.run([str(make), "camera", str(many), str(args.vips_photos)], check=True)
            disk = vips_versus(args, builds, many, work)
            galleries += [(f"{args.vips_photos} camera-sized, exifac html", disk[builds[0][0]],
                           args.vips_photos),
                          (f"{args.vips_photos} camera-sized, vipsthumbnail -s 2048 Q=85",
                           {"display": sum(disk["vipsthumbnail"].values())}, args.vips_photos)]
        if "rerun" in wanted:
            use, photos = rerun_part(args, builds, make, work)
            galleries.append((f"{photos} small photos, exifac html", use, photos))
        if galleries:
            disk_table(galleries)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
