#!/usr/bin/env python3
"""A model-based random test of the catalogue: seeded random sequences of changes to a small photo
library, with indexes among them (some killed with SIGKILL), and after every index that ran to its
end the catalogue's answers (find -0, find --json, tree --raw) and each file's capture time
(file.taken) held to the model's (catalogue_model.py: the files on disk and the roots held back),
and where nothing is held back or unlistable to a fresh read of the same roots. A failing sequence is printed with its seed,
its steps and the first divergence, then shrunk to fewer steps that still fail.

Usage: catalogue_model_test.py [--seed N | --replay STEPS] [--sequences N] [--steps N]
       [--seconds S] [--jobs N] [--campaign] [--shrink-seconds S] [--verbose]
With no option: fixed seeds, then random ones from a printed seed, until EXIFAC_MODEL_SECONDS (120
under CI=true, else 20) from the start; the fixed seeds run whole however short the time. As many
sequences at a time as EXIFAC_MODEL_JOBS says (1), unless --jobs. Paths in EXIFAC_TOOL and
FAKE_PLUGIN."""

import argparse
import atexit
import difflib
import json
import multiprocessing
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter
from contextlib import closing
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from catalogue_model import Command, FAILED, Model, Undefined, listing_key  # noqa: E402
from catalogue_model_steps import (DIRECTIVES, TAKEN, Generator, Library, describe,  # noqa
                                   remove_tree)

TOOL = os.environ.get("EXIFAC_TOOL", "")
FAKE = os.environ.get("FAKE_PLUGIN", "")
IN_CI = os.environ.get("CI") == "true"
FIXED_SEEDS = list(range(1, 9))
SUMMARY = re.compile(r"^exifac: (\d+) read, (\d+) unchanged, (\d+) removed, (\d+) failed$", re.M)
COMMITTED = re.compile(r"^exifac: committed \d+ files")
CONDITION = "Exif\\cam=Canon"
CATEGORY = b"\tExif\\cam"  # the path of CONDITION, as a record's line ends with it
CANON = DIRECTIVES["Canon"] + b"\n"
NOBODY = 65534


class Divergence(Exception):
    def __init__(self, what, expected, got):
        super().__init__(f"{what}\n    expected: {expected}\n    got:      {got}")


@dataclass
class Abilities:
    """What this machine and this build allow, found once: whether a locked file or folder
    stops the tool (root runs it as another user), whether the index and the tool's own walk
    (-r) pass over a gallery, and whether the index can check a catalogue."""
    lock: bool
    galleries: bool
    fresh_galleries: bool
    check: bool
    note: str = ""

    def __str__(self):
        said = [("chmod steps", self.lock), ("galleries", self.galleries),
                ("galleries in fresh reads", self.fresh_galleries), ("index --check", self.check)]
        return ", ".join(what + ("" if able else " (no)") for what, able in said)


class Tool:
    """The tool and the stand-in plug-in, run as a user whom chmod 000 stops."""

    def __init__(self, folder):
        self.user, self.tool, self.fake = {}, TOOL, FAKE
        if os.geteuid() == 0:
            self.tool, self.fake = shutil.copy(TOOL, folder), shutil.copy(FAKE, folder)
            self.user = dict(user=NOBODY, group=NOBODY, extra_groups=[])

    def run(self, *args, timeout=120):
        done = subprocess.run([self.tool, *map(str, args)], capture_output=True,
                              timeout=timeout, **self.user)
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")

    def start(self, *args):
        return subprocess.Popen([self.tool, *map(str, args)], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, errors="replace", **self.user)

    def abilities(self, work):
        note, lock = "", True
        if self.user:
            try:
                self.run("--version")
            except (OSError, subprocess.SubprocessError) as error:
                if IN_CI:
                    raise
                self.user, lock = {}, False
                note = f"chmod steps left out: the tool cannot run as uid {NOBODY} ({error})"
        probe = os.path.join(work, "probe")
        os.makedirs(os.path.join(probe, "gallery"))
        for name in ("gallery/.exifac-gallery", "gallery/x.jpg", "y.jpg"):
            with open(os.path.join(probe, name), "wb") as f:
                f.write(b"Aa\n")
        os.chmod(work, 0o777)
        db = os.path.join(work, "probe.db")
        self.run("index", "--plugin", self.fake, "--db", db, "-r", probe)
        _, indexed, _ = self.run("find", "--db", db)
        _, read, _ = self.run("--plugin", self.fake, "--json", "-r", probe)
        _, usage, _ = self.run("index", "--help")
        os.chmod(work, 0o755)
        return Abilities(lock, b"x.jpg" not in indexed, b"x.jpg" not in read, b"--check" in usage,
                         note)


def short(text, limit=600):
    text = str(text)
    return text if len(text) <= limit else text[:limit] + " ..."


def compare_lists(what, expected, got):
    if expected == got:
        return
    missing = [p for p in expected if p not in got][:5]
    extra = [p for p in got if p not in expected][:5]
    detail = f"missing {missing}, extra {extra}" if missing or extra else "another order"
    raise Divergence(what + f" ({detail})", short(expected), short(got))


def compare_json(what, expected, got):
    if expected == got:
        return
    for i, (want, have) in enumerate(zip(expected, got)):
        if want != have:
            raise Divergence(f"{what}, file {i + 1}", short(json.dumps(want, ensure_ascii=False)),
                             short(json.dumps(have, ensure_ascii=False)))
    names = lambda files: [f["SourceFile"] for f in files]  # noqa: E731
    raise Divergence(what + ", the files", short(names(expected)), short(names(got)))


def compare_text(what, expected, got):
    if expected == got:
        return
    lines = lambda text: text.decode("cp932", "replace").splitlines()  # noqa: E731
    diff = list(difflib.unified_diff(lines(expected), lines(got), "expected", "got", lineterm="",
                                     n=1))[2:14]
    raise Divergence(what, " | ".join(lines(expected)[:12]), " | ".join(diff))


class Run:
    """One sequence: the library, the catalogue, the model, and the checks after each index."""

    def __init__(self, work, tool, able):
        self.work, self.tool, self.able = work, tool, able
        self.lib = Library(work)
        os.mkdir(os.path.join(work, "db"))
        os.chmod(os.path.join(work, "db"), 0o777)
        self.db = os.path.join(work, "db", "catalogue.db")
        self.model = Model()
        self.pending = None  # an index killed, run again before anything else
        self.counts_known = True  # the model knows each row's stat: no kill since
        self.clean = set()  # roots whose catalogue a fresh read of them must equal
        self.stats = Counter()
        self.shadows = {}

    def valid(self, step):
        try:
            self.model.predict(command_of(step), self.lib.scan(), self.able.galleries)
            return True
        except Undefined:
            return False

    def step(self, step):
        if self.pending and not (step[0] == "index" and step[1:4] == self.pending[1:4]):
            self.index(self.pending[:4] + [None] + self.pending[5:])
        self.stats["steps"] += 1
        if step[0] == "index":
            self.index(step)
        elif self.lib.apply(step):
            self.clean.clear()

    def index(self, step):
        _, paths, recursive, prune, kill, batch, jobs = step
        command = command_of(step)
        outcome = self.model.predict(command, self.lib.scan(), self.able.galleries)
        named = set(paths) if paths else set(self.model.roots)
        args = ["index", "--plugin", self.tool.fake, "--db", self.db] + ["--prune"] * prune
        args += ["--batch", batch] * bool(batch) + ["-j", jobs] * bool(jobs) + ["-v"] * bool(kill)
        args += ["-r"] * command.recursive + ["--"] + [self.lib.path(p) for p in paths or []]
        self.stats["indexes"] += 1
        code, err = self.run_index(args, kill)
        if code is None:
            self.stats["kills"] += 1
            if os.path.exists(self.db) and (answer := self.integrity()) != "ok":
                raise Divergence("the catalogue's integrity after the kill", "ok", answer)
            self.pending, self.counts_known = step, False
            return
        if self.pending and named - set(outcome.roots) and code == (
                1 if paths else None if outcome.roots else 2):
            outcome.exit = code  # the index killed had removed them: named, no such file; or none
        self.check_index(outcome, code, err)
        self.model.accept(outcome)
        self.pending, self.counts_known = None, True
        clean = outcome.clean - (set() if self.able.fresh_galleries else outcome.galleried)
        self.clean = ((self.clean - named) | clean) & set(outcome.roots)
        if os.path.exists(self.db):
            self.check_catalogue(set(self.model.roots) <= self.clean)

    def run_index(self, args, kill):
        """The index's exit code and standard error; None for the code when it was killed."""
        if not kill:
            code, _, err = self.tool.run(*args)
            return code, err
        process = self.tool.start(*args)
        watchdog = threading.Timer(120, process.kill)
        watchdog.start()
        lines, commits = [], 0
        if kill[0] == "commit":
            for line in process.stderr:
                lines.append(line)
                commits += bool(COMMITTED.match(line))
                if commits == kill[1]:
                    process.kill()
                    break
        else:
            time.sleep(kill[1] / 1000)
            process.kill()
        lines.append(process.stderr.read())
        process.stderr.close()
        code = process.wait()
        watchdog.cancel()
        return (None if code == -signal.SIGKILL else code), "".join(lines)

    def integrity(self):
        return self.query("PRAGMA integrity_check")[0][0].decode()

    def query(self, sql):
        """The rows of a query of a copy: the test's user must not make the catalogue's
        shared-memory file, which the tool's user could not open then. Texts come as bytes."""
        copy = os.path.join(self.work, "copy.db")
        for suffix in ("", "-wal"):
            if os.path.exists(self.db + suffix):
                shutil.copyfile(self.db + suffix, copy + suffix)
        try:
            with closing(sqlite3.connect(copy)) as db:
                db.text_factory = bytes
                return db.execute(sql).fetchall()
        finally:
            for suffix in ("", "-wal", "-shm"):
                if os.path.exists(copy + suffix):
                    os.unlink(copy + suffix)

    def check_index(self, outcome, code, err):
        if code != outcome.exit:
            raise Divergence("the index's exit code", outcome.exit, f"{code}; {short(err, 300)}")
        for root, files in sorted(outcome.absent.items()):
            line = re.search(f"^exifac: {re.escape(self.lib.path(root))}: .*$", err, re.M)
            if not line:
                raise Divergence("the root held back named on standard error", root,
                                 short(err, 300))
            told = re.search(r"\b(\d+|no) files?\b", line[0])
            if told and told[1] != (str(files) if files else "no"):
                raise Divergence(f"the files {root} holds, as its line tells", files, line[0])
        if self.counts_known and outcome.exit != 2:
            found = SUMMARY.search(err)
            got = found and tuple(int(found[i]) for i in (1, 3, 4))
            expected = (outcome.read, outcome.removed, outcome.failed)
            if got != expected:
                raise Divergence("the summary's read, removed, failed", expected, got)

    def ask(self, *args):
        code, out, err = self.tool.run(*args[:1], "--db", self.db, *args[1:])
        if code != 0 or err and not self.model.held:
            raise Divergence(f"exifac {' '.join(args)}", "exit 0, nothing on standard error",
                             f"exit {code}: {short(err, 300)}")
        return out

    def check_catalogue(self, fresh):
        listed = self.model.listed()
        paths = [os.fsencode(self.lib.path(p)) for p in listed]
        compare_lists("find -0", paths, [p for p in self.ask("find", "-0").split(b"\0") if p])
        files, tree = self.shadow(listed)
        found = json.loads(self.ask("find", "--json"))
        compare_json("find --json", files, found)
        got_tree = self.ask("tree", "--raw")
        compare_text("tree --raw", tree, got_tree)
        self.check_condition(listed)
        self.check_taken()
        if fresh:
            fresh_files, fresh_tree = self.fresh_read()
            compare_json("find --json against a fresh read (exifac --json)", fresh_files, found)
            compare_text("tree --raw against a fresh read (exifac --tree)", fresh_tree, got_tree)
            self.stats["fresh reads"] += 1
        if self.able.check:
            code, _, err = self.tool.run("index", "--check", "--db", self.db)
            if code != 0:
                raise Divergence("exifac index --check", 0, f"{code}: {short(err, 300)}")
        self.stats["checks"] += 1

    def check_taken(self):
        """Each file's capture time is the first one its record gives."""
        def taken(record):
            found = [(record.find(DIRECTIVES[label]), time) for label, time in TAKEN.items()
                     if record is not FAILED and DIRECTIVES[label] in record]
            return min(found, key=lambda place: place[0])[1] if found else None
        expected = {self.lib.path(p): taken(record) for p, (record, _) in
                    self.model.catalogue.items()}
        got = {os.fsdecode(path): time and time.decode() for path, time in self.query(
            "SELECT path, taken FROM file_path JOIN file ON file.id = file_path.file")}
        if got != expected:
            wrong = sorted(p for p in expected.keys() | got.keys() if expected.get(p) != got.get(p))
            raise Divergence(f"file.taken of {short(wrong[:3])}",
                             short({p: expected.get(p) for p in wrong[:3]}),
                             short({p: got.get(p) for p in wrong[:3]}))
        self.stats["capture times"] += len(expected)

    def check_condition(self, listed):
        """CONDITION finds the files with a Canon; its category path is an error while no file
        carries it."""
        if not any(CATEGORY in self.model.catalogue[p][0] for p in listed):
            for command in ("find", "tree"):
                code, out, err = self.tool.run(command, "--db", self.db, "--", CONDITION)
                if (code, out) != (2, b"") or "no short name or category Exif\\cam" not in err:
                    raise Divergence(f"exifac {command} {CONDITION} with no file carrying it",
                                     "exit 2 naming it", f"exit {code}: {short(err, 300)}")
            return
        canon = [p for p in listed if CANON in self.model.catalogue[p][0].splitlines(True)]
        compare_lists("find -0 " + CONDITION, [os.fsencode(self.lib.path(p)) for p in canon],
                      [p for p in self.ask("find", "-0", "--", CONDITION).split(b"\0") if p])
        compare_text("tree --raw " + CONDITION, self.shadow(canon)[1],
                     self.ask("tree", "--raw", "--", CONDITION))

    def read_list(self, paths, form):
        listing = os.path.join(self.work, "list")
        with open(listing, "wb") as f:
            f.write(b"".join(os.fsencode(p) + b"\0" for p in paths))
        return self.tool.run("--plugin", self.tool.fake, form, *["--raw"] * (form == "--tree"),
                             "-0", "--files-from", listing)[1]

    def shadow(self, listed):
        """What a fresh read of the catalogue's records gives: --json (with the library's paths)
        and --tree --raw of a copy of each listed file as the catalogue must hold it."""
        key = tuple((p, self.model.catalogue[p][0]) for p in listed)
        if key not in self.shadows:
            shadow = os.path.join(self.work, "shadow")
            if os.path.exists(shadow):
                remove_tree(shadow)
            for path, record in key:
                os.makedirs(os.path.dirname(os.path.join(shadow, path)), exist_ok=True)
                with open(os.path.join(shadow, path), "wb") as f:
                    f.write(record)
            copies = [os.path.join(shadow, p) for p in listed]
            files = json.loads(self.read_list(copies, "--json"))
            for file in files:
                file["SourceFile"] = self.lib.root + file["SourceFile"][len(shadow):]
            self.shadows[key] = (files, self.read_list(copies, "--tree"))
        return self.shadows[key]

    def fresh_read(self):
        """`exifac --json` of each root (-r as it is held), one list in the tool's order, and
        `exifac --tree` of those files."""
        files = {}
        for root in self.model.roots.values():
            _, out, _ = self.tool.run("--plugin", self.tool.fake, "--json",
                                      *["-r"] * (root.folder and root.recursive), "--",
                                      self.lib.path(root.path))
            files.update((f["SourceFile"], f) for f in json.loads(out))
        order = sorted(files, key=listing_key)
        return [files[p] for p in order], self.read_list(order, "--tree")


def command_of(step):
    _, paths, recursive, prune = step[:4]
    return Command(tuple(paths) if paths else None, bool(recursive and paths), prune)


def generated(seed, run, steps, able):
    """The steps drawn from the seed, each drawn as the library and the catalogue are then."""
    generator = Generator(random.Random(seed), able.galleries, able.lock)
    queue = generator.setup()
    drawn, attempts, last = 0, 0, None
    while True:
        if run.pending:
            attempts += 1
            step = generator.rerun(last, attempts)
        elif queue:
            step = queue.pop(0)
        elif drawn < steps:
            drawn += 1
            step = generator.draw(run.model, run.lib.scan(), run.valid)
        elif drawn == steps and run.valid(generator.final()):
            drawn += 1
            step = generator.final()
        else:
            return
        attempts = attempts if run.pending else 0
        last = step if step[0] == "index" else last
        yield step


STATE = {}  # per process: the tools' copies and what they can do


def prepare():
    if "able" not in STATE:
        os.umask(0o022)
        folder = tempfile.mkdtemp(prefix="exifac-model-tools-")
        atexit.register(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        STATE["tool"] = tool = Tool(folder)
        STATE["able"] = tool.abilities(folder)
    return STATE["tool"], STATE["able"]


def play(seed=None, steps=30, replay=None):
    """Runs one sequence: (its counts, the steps run, the divergence or None)."""
    tool, able = prepare()
    work = os.path.realpath(tempfile.mkdtemp(prefix="exifac-model-"))
    os.chmod(work, 0o755)
    run, done = Run(work, tool, able), []
    try:
        for step in replay if replay is not None else generated(seed, run, steps, able):
            done.append(step)
            run.step(step)
        return run.stats, done, None
    except Divergence as divergence:
        return run.stats, done, divergence
    except Undefined as undefined:
        if replay is None:
            raise
        return run.stats, done, undefined
    finally:
        remove_tree(work)


def shrink(steps, seconds):
    """Fewer steps that still diverge, found by leaving out runs of steps, within `seconds`."""
    deadline, best = time.monotonic() + seconds, steps
    size = max(1, len(best) // 2)
    while time.monotonic() < deadline:
        changed, i = False, 0
        while i < len(best) and time.monotonic() < deadline:
            _, done, failure = play(replay=best[:i] + best[i + size:])
            if isinstance(failure, Divergence):
                best, changed = done, True
            else:
                i += size
        if size == 1 and not changed:
            break
        size = max(1, size // 2) if not changed or size > 1 else 1
    return best


def listing(steps):
    return "\n".join(f"    {i:3}  {describe(step)}" for i, step in enumerate(steps, 1))


def report(seed, done, divergence, shrink_seconds):
    text = [f"FAIL seed {seed}: after step {len(done)} ({describe(done[-1])}): {divergence}",
            f"  the steps (replay: --seed {seed}):", listing(done)]
    if shrink_seconds > 0:
        fewer = shrink(done, shrink_seconds)
        if len(fewer) < len(done):
            _, _, again = play(replay=fewer)
            text += [f"  shrunk to {len(fewer)} steps, diverging as: {again}",
                     listing(fewer), f"  replay: --replay '{json.dumps(fewer)}'"]
    return "\n".join(text)


def work(task):
    seed, steps, deadline, shrink_seconds = task
    if deadline and time.time() > deadline:
        return seed, None, None
    stats, done, divergence = play(seed, steps)
    return seed, stats, divergence and report(seed, done, divergence, shrink_seconds)


def campaign(seeds, options, untimed=0):
    """Runs the sequences of `seeds`, in parallel processes, until done or out of time; the first
    `untimed` of them whatever the time."""
    deadline = time.time() + options.seconds
    totals, failures, started = Counter(), [], time.monotonic()

    def timed():
        for i, seed in enumerate(seeds):
            if i >= untimed and time.time() > deadline:
                return
            yield seed, options.steps, deadline if i >= untimed else None, options.shrink_seconds

    tasks = timed()

    def take(result):
        seed, stats, failure = result
        if stats is None:
            return False
        totals.update(stats)
        totals["sequences"] += 1
        if failure:
            failures.append(seed)
            print(failure, flush=True)
        elif options.verbose:
            print(f"seed {seed}: {dict(stats)}", flush=True)
        return True

    if options.jobs == 1:
        for task in tasks:
            if not take(work(task)):
                break
    else:
        with multiprocessing.Pool(options.jobs) as pool:
            running, tasks = [], iter(tasks)
            while True:
                # A few sequences queued at a time, so that the run stops soon after its deadline.
                while len(running) < 2 * options.jobs and (task := next(tasks, None)):
                    running.append(pool.apply_async(work, (task,)))
                if not running:
                    break
                for result in [r for r in running if r.ready()] or time.sleep(0.05) or []:
                    running.remove(result)
                    take(result.get())
    seconds = time.monotonic() - started
    print(f"model test: {totals['sequences']} sequences, {totals['steps']} steps, "
          f"{totals['indexes']} indexes ({totals['kills']} killed), {totals['checks']} checks "
          f"({totals['fresh reads']} with a fresh read), {len(failures)} diverging"
          f"{' (seeds ' + ' '.join(map(str, sorted(failures))) + ')' if failures else ''}, "
          f"{seconds:.0f} s", flush=True)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, help="replay one sequence, its steps printed")
    parser.add_argument("--replay", help="run these steps (JSON, as a failure prints them)")
    parser.add_argument("--sequences", type=int, help="how many sequences at most")
    parser.add_argument("--steps", type=int, default=30, help="random steps in a sequence")
    parser.add_argument("--seconds", type=float, help="stop starting sequences after this")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("EXIFAC_MODEL_JOBS", 1)),
                        help="sequences run at the same time")
    parser.add_argument("--first-seed", type=int, help="the first random seed")
    parser.add_argument("--campaign", action="store_true",
                        help="10,000 sequences in parallel processes (--jobs 4 unless told)")
    parser.add_argument("--shrink-seconds", type=float, default=60,
                        help="time to look for fewer steps that fail (0: none)")
    parser.add_argument("--verbose", action="store_true")
    options = parser.parse_args()
    if not (TOOL and FAKE):
        parser.error("EXIFAC_TOOL and FAKE_PLUGIN name the tool and the stand-in plug-in")
    _, able = prepare()
    print(f"with: {able}" + (f"; {able.note}" if able.note else ""), flush=True)
    if options.replay or options.seed is not None:
        stats, done, failure = play(options.seed, options.steps, options.replay and json.loads(
            options.replay))
        if isinstance(failure, Divergence):
            print(report(options.seed, done, failure, options.shrink_seconds))
        else:
            print(f"{listing(done)}\n{failure or 'no divergence'}")
        print(dict(stats))
        return 1 if failure else 0
    if options.campaign:
        options.sequences = options.sequences or 10_000
        options.jobs = options.jobs if options.jobs > 1 else 4
    if options.seconds is None:
        default = 10**9 if options.campaign else 120 if IN_CI else 20
        options.seconds = float(os.environ.get("EXIFAC_MODEL_SECONDS", default))
    first = options.first_seed or random.SystemRandom().randrange(10**6, 10**9)
    print(f"seeds: {'' if options.campaign else 'fixed ' + str(FIXED_SEEDS) + ', then '}"
          f"from {first} (--first-seed {first})", flush=True)
    seeds = ([] if options.campaign else FIXED_SEEDS) + list(range(first, first + 10**6))
    return campaign(seeds[:options.sequences] if options.sequences else seeds, options,
                    0 if options.campaign else len(FIXED_SEEDS))


if __name__ == "__main__":
    sys.exit(main())
