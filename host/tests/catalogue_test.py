#!/usr/bin/env python3
"""End-to-end tests of the catalogue: `exifac index`, `find` and `tree` run as a user runs them.

Most cases drive the stand-in plug-in (fake_plugin.cpp), whose records are written in the fixture
files; its P directive holds a run at a file until the test makes a flag file, so that a test acts
at a point the tool reports (a committed batch) and never after a delay. The catalogue is checked
against what the tool itself prints for the same files (`--json`, `--tree`), and with SQLite's own
integrity check. Cases that mount a small file system need root; under CI=true they must run.

Usage: catalogue_test.py GROUP, with the paths in EXIFAC_TOOL, EXIFAC_PLUGIN, FAKE_PLUGIN,
EXIFAC_SAMPLES and EXIFAC_CORPUS."""

import json
import os
import pwd
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
from contextlib import closing
from pathlib import Path

TOOL = os.environ.get("EXIFAC_TOOL", "")
REAL = os.environ.get("EXIFAC_PLUGIN", "")
FAKE = os.environ.get("FAKE_PLUGIN", "")
SAMPLES = Path(os.environ.get("EXIFAC_SAMPLES", ""))
CORPUS = SAMPLES.parent / (os.environ.get("EXIFAC_CORPUS") or "../shared/corpus")
IN_CI = os.environ.get("CI") == "true"

SUMMARY = re.compile(r"^exifac: (\d+) read, (\d+) unchanged, (\d+) removed, (\d+) failed$", re.M)
COMMITTED = re.compile(r"^exifac: committed (\d+) files \((\d+) so far\)$")


def cp(text):
    return text.encode("cp932")


def directives(*lines):
    """A fixture for the stand-in plug-in: one directive per line."""
    return b"".join(line + b"\n" for line in lines)


def attribute(category, label, value):
    """An attribute as the plug-in writes it, "(Exif)[label]:value", filed under `category`."""
    return b"A(Exif)[" + cp(label) + b"]:" + cp(value) + b"\t" + cp(category)


def has_shell():
    """Whether the sqlite3 shell is there (the stage installs it)."""
    if shutil.which("sqlite3"):
        return True
    if IN_CI:
        raise AssertionError("the sqlite3 shell is missing")
    return False


def can_mount():
    if os.geteuid() == 0:
        return True
    if IN_CI:
        raise AssertionError("CI runs as root, so that the mount cases run")
    return False


class CatalogueTest(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.dir = Path(os.path.realpath(self._folder.name))
        self.photos = self.dir / "photos"
        self.photos.mkdir()
        self.db = self.dir / "catalogue.db"

    def tearDown(self):
        for path in self.dir.rglob("*"):
            if path.is_dir() and not path.is_symlink():
                os.chmod(path, 0o755)
        self._folder.cleanup()

    def write(self, name, content):
        path = self.photos / name if isinstance(name, str) else Path(os.fsdecode(
            bytes(self.photos) + b"/" + name))
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return path

    def run_tool(self, *args, plugin=FAKE, stdin=None, env=None):
        command = [TOOL] + [os.fsencode(a) if isinstance(a, (str, Path)) else a for a in args]
        if plugin and args and args[0] == "index":
            command[2:2] = ["--plugin", plugin]
        done = subprocess.run(command, capture_output=True, timeout=300, input=stdin,
                              env=env)
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")

    def index(self, *args, **kwargs):
        """Runs an index; returns (exit code, the summary's counts, standard error)."""
        code, _, err = self.run_tool("index", "--db", self.db, *args, **kwargs)
        found = SUMMARY.search(err)
        counts = dict(zip(("read", "unchanged", "removed", "failed"),
                          map(int, found.groups()))) if found else None
        return code, counts, err

    def find(self, *conditions):
        code, out, err = self.run_tool("find", "--db", self.db, "-0", "--", *conditions)
        self.assertEqual((code, err), (0, ""))
        return [p for p in out.split(b"\0") if p]

    def names(self, *conditions):
        return [os.path.relpath(os.fsdecode(p), self.photos) for p in self.find(*conditions)]

    def assert_catalogue_says_what_the_tool_says(self, plugin=FAKE):
        """find --json and tree equal the tool's --json and --tree over the same files, and
        the counts kept beside the rows are those the rows give."""
        self.assertEqual(self.run_tool("index", "--db", self.db, "--check")[:2], (0, b""))
        code, found, err = self.run_tool("find", "--db", self.db, "--json")
        self.assertEqual((code, err), (0, ""))
        _, listed, _ = self.run_tool("--plugin", plugin, "--json", "-r", self.photos)
        self.assertEqual(json.loads(found), json.loads(listed))
        _, tree, _ = self.run_tool("tree", "--db", self.db, "--raw")
        _, expected, _ = self.run_tool("--plugin", plugin, "--tree", "--raw", "-r", self.photos)
        self.assertEqual(tree, expected)

    def query(self, sql):
        with closing(sqlite3.connect(f"file:{self.db}?mode=ro", uri=True)) as db:
            return db.execute(sql).fetchall()

    def integrity(self):
        return self.query("PRAGMA integrity_check")[0][0]

    def stored_files(self):
        return self.query("SELECT count(*) FROM file")[0][0]

    def start_index(self, *args):
        """Starts an index whose standard error the test reads line by line."""
        running = subprocess.Popen([TOOL, "index", "--plugin", FAKE, "--db", str(self.db),
                                    *map(str, args)], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        self.addCleanup(running.stderr.close)
        self.addCleanup(lambda: running.poll() is None and running.kill())
        return running

    def start_index_holding_the_lock(self):
        """Starts an index that holds the lock, paused at its second file until the test makes
        the flag file; returns the run and the flag."""
        flag = self.dir / "go on"
        self.write("a.jpg", directives(b"Aa"))
        self.write("b.jpg", directives(b"P" + bytes(flag), b"Ab"))
        running = self.start_index("--batch", "1", "-v", "-j", "1", self.photos)
        self.wait_for_commit(running)
        return running, flag

    def wait_for_commit(self, running):
        """Reads the index's messages up to its first committed batch; returns its count."""
        for line in running.stderr:
            if found := COMMITTED.match(line.rstrip("\n")):
                return int(found[2])
        self.fail("the index ended without committing a batch")


class Changes(CatalogueTest):
    """A second index reads exactly the files that changed and removes those that went."""

    def make(self):
        for name in ("a.jpg", "b.JPEG", "sub/c.jpe", "sub/deeper/d.jfif"):
            self.write(name, directives(b"A" + name.encode() + b"\tname", b"Cabout " +
                                        name.encode()))

    def test_each_change_is_read_or_removed_and_the_rest_left_alone(self):
        def touch(path, ns):
            os.utime(path, ns=(ns, ns))

        def rewrite_keeping_time(path):
            stat = path.stat()
            path.write_bytes(directives(b"Arewritten\tname"))
            touch(path, stat.st_mtime_ns)

        def new_inode_same_size_and_time(path):
            stat = path.stat()
            copy = path.with_name("copy")
            copy.write_bytes(path.read_bytes())
            touch(copy, stat.st_mtime_ns)
            os.replace(copy, path)

        a = lambda: self.photos / "a.jpg"  # noqa: E731
        cases = [
            ("nothing", lambda: None, 0, 0),
            ("a new time, same size", lambda: touch(a(), a().stat().st_mtime_ns + 10**9), 1, 0),
            ("a new size", lambda: a().write_bytes(a().read_bytes() + b"Cmore\n"), 1, 0),
            ("new bytes, the time put back", lambda: rewrite_keeping_time(a()), 1, 0),
            ("a new inode, same size and time", lambda: new_inode_same_size_and_time(a()), 1, 0),
            ("a file deleted", lambda: a().unlink(), 0, 1),
            ("a file renamed", lambda: a().rename(self.photos / "sub" / "e.jpg"), 1, 1),
            ("a folder deleted", lambda: shutil.rmtree(self.photos / "sub" / "deeper"), 0, 1),
            ("a file added", lambda: self.write("f.jpeg", directives(b"Anew\tname")), 1, 0),
        ]
        for what, change, read, removed in cases:
            with self.subTest(what):
                shutil.rmtree(self.photos)
                self.db.unlink(missing_ok=True)
                self.make()
                code, first, _ = self.index("-r", self.photos)
                self.assertEqual((code, first), (0, dict(read=4, unchanged=0, removed=0,
                                                         failed=0)))
                change()
                code, second, err = self.index()  # no PATH: the roots it holds
                self.assertEqual(code, 0, err)
                self.assertEqual((second["read"], second["removed"]), (read, removed))
                files = [p for p in self.photos.rglob("*") if p.is_file()]
                self.assertEqual(second["unchanged"], len(files) - read)
                self.assert_catalogue_says_what_the_tool_says()

    def test_without_r_sub_folders_are_passed_over_and_kept(self):
        self.make()
        self.write("notes.txt", directives(b"Anot a JPEG name"))
        self.index("-r", self.photos)
        code, counts, _ = self.index(self.photos)
        self.assertEqual((code, counts), (0, dict(read=0, unchanged=2, removed=0, failed=0)))
        self.assertEqual(sorted(self.names()),
                         ["a.jpg", "b.JPEG", "sub/c.jpe", "sub/deeper/d.jfif"])

    def test_a_file_named_and_in_a_folder_listed_is_read_once(self):
        self.make()
        code, counts, _ = self.index("-r", self.photos, self.photos / "a.jpg")
        self.assertEqual((code, counts["read"]), (0, 4))
        self.assert_catalogue_says_what_the_tool_says()

    def test_a_file_that_cannot_be_read_is_tried_again(self):
        self.write("a.jpg", directives(b"Aa"))
        big = self.photos / "big.jpg"
        with open(big, "wb") as f:
            f.truncate(1 << 32)  # sparse: too large to describe to the plug-in
        for _ in range(2):
            code, counts, err = self.index(self.photos)
            self.assertEqual((code, counts["failed"], counts["read"]), (1, 1, counts["read"]))
            self.assertIn(f"exifac: {big}: too large", err)
        os.truncate(big, 0)
        code, counts, _ = self.index(self.photos)
        self.assertEqual((code, counts), (0, dict(read=1, unchanged=1, removed=0, failed=0)))

    def test_another_plug_in_reads_everything_again(self):
        self.make()
        self.index("-r", self.photos)
        for plugin, read in ((REAL, 4), (REAL, 0), (FAKE, 4)):
            code, counts, _ = self.index(plugin=plugin)
            self.assertEqual((code, counts["read"]), (0, read))
        versions = self.query("SELECT version_text FROM plugin ORDER BY id")
        self.assertEqual(versions, [("9.9",), ("0.0.0.4",)])


class Roots(CatalogueTest):
    """A root or folder that cannot be trusted to be whole removes nothing, unless --prune."""

    def make(self):
        self.write("a/x.jpg", directives(b"Ax"))
        self.write("b/y.jpg", directives(b"Ay"))
        code, _, _ = self.index("-r", self.photos)
        self.assertEqual(code, 0)

    def test_missing_root(self):
        self.make()
        self.photos.rename(self.dir / "elsewhere")
        code, counts, err = self.index()
        self.assertEqual((code, counts["removed"]), (1, 0))
        self.assertIn(f"exifac: {self.photos}: missing; held back: its 2 files are kept, nothing "
                      "under it is read (--prune removes them)\n", err)
        self.assertEqual(len(self.find()), 2)
        code, counts, _ = self.index("--prune")
        self.assertEqual((code, counts["removed"]), (0, 2))
        self.assertEqual(self.find(), [])
        self.assertEqual(self.run_tool("tree", "--db", self.db)[1], b"0 files, 0 with records\n")

    def test_a_relative_root_where_the_current_folder_is_gone_is_not_there(self):
        gone = self.dir / "gone"
        gone.mkdir()
        done = subprocess.run(["sh", "-c", 'cd "$1" && rmdir "$1" && shift && exec "$@"', "sh",
                               gone, TOOL, "index", "--plugin", FAKE, "--db", self.db, "photos"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("exifac: photos: no such file or folder\n", done.stderr)

    def test_root_whose_every_file_is_gone(self):
        self.make()
        for photo in self.photos.rglob("*.jpg"):
            photo.unlink()
        code, counts, err = self.index()
        self.assertEqual((code, counts["removed"]), (1, 0))
        self.assertIn("every file indexed under it is gone; held back: its 2 files are kept", err)
        self.assertEqual(len(self.find()), 2)
        self.assertEqual(self.index("--prune")[1]["removed"], 2)

    def test_folder_that_cannot_be_listed_keeps_its_files(self):
        # Root reads any folder: the index then runs as another user, from copies it can reach.
        tools = self.dir / "tools"
        tools.mkdir()
        tool, fake = shutil.copy(TOOL, tools), shutil.copy(FAKE, tools)
        self.write("a/x.jpg", directives(b"Ax"))
        self.write("b/y.jpg", directives(b"Ay"))
        self.write("b/z.jpg", directives(b"Az"))
        for path in [self.dir, tools, *self.photos.rglob("*"), self.photos]:
            os.chmod(path, 0o777 if path.is_dir() else 0o666)
        user = {"user": 65534} if os.geteuid() == 0 else {}

        def index():
            done = subprocess.run([tool, "index", "--plugin", fake, "--db", self.db],
                                  capture_output=True, text=True, timeout=120, **user)
            return done.returncode, done.stderr

        done = subprocess.run([tool, "index", "--plugin", fake, "--db", self.db, "-r",
                               self.photos], capture_output=True, text=True, timeout=120, **user)
        self.assertEqual(done.returncode, 0, done.stderr)
        os.chmod(self.photos / "a", 0)
        (self.photos / "b" / "y.jpg").unlink()
        code, err = index()
        self.assertEqual(code, 1)
        self.assertIn(f"exifac: {self.photos}/a: cannot list the folder: Permission denied; "
                      "the files indexed in it are kept", err)
        self.assertEqual(SUMMARY.search(err).groups(), ("0", "1", "1", "0"))
        self.assertEqual(sorted(self.names()), ["a/x.jpg", "b/z.jpg"])

    def test_empty_mount_point_in_place_of_a_root(self):
        if not can_mount():
            self.skipTest("mounting a file system needs root")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", self.photos],
                       check=True)
        try:
            self.write("x.jpg", directives(b"Ax"))
            self.assertEqual(self.index("-r", self.photos)[0], 0)
        finally:
            subprocess.run(["umount", self.photos], check=True)
        code, counts, err = self.index()
        self.assertEqual((code, counts["removed"]), (1, 0))
        self.assertIn(f"exifac: {self.photos}: on another device than when it was indexed", err)
        self.assertEqual(self.names(), ["x.jpg"])
        self.assertEqual(self.index("--prune")[1]["removed"], 1)


class HeldRoots(CatalogueTest):
    """A root none of whose files is at its place keeps every row that belongs to it, folders
    too, index after index, until one of its files is back or --prune is given."""

    def make(self, *more_roots):
        self.write("a/x.jpg", directives(attribute("Exif\\カメラ名", "カメラ名", "X")))
        self.write("a/y.jpg", directives(attribute("Exif\\カメラ名", "カメラ名", "Y"), b"Cy"))
        code, _, err = self.index("-r", self.photos, *more_roots)
        self.assertEqual(code, 0, err)

    def rows(self):
        """Every row of the catalogue but the hold in the root's row."""
        tables = ("folder", "file", "attribute", "attribute_file", "comment", "totals")
        rows = {table: self.query(f"SELECT * FROM {table} ORDER BY 1, 2") for table in tables}
        rows["root"] = self.query("SELECT path, device, recursive FROM root ORDER BY path")
        return rows

    def held(self):
        return self.query("SELECT path, held_why FROM root WHERE held_since IS NOT NULL")

    def move(self, source, target):
        (self.dir / target).parent.mkdir(parents=True, exist_ok=True)
        os.rename(self.dir / source, self.dir / target)

    def assert_held(self, root, files):
        """Two indexes in a row hold `root` back with its files, and change no row."""
        before = self.rows()
        for _ in range(2):
            code, counts, err = self.index()
            self.assertEqual((code, counts["read"], counts["removed"]), (1, 0, 0), err)
            self.assertEqual(self.rows(), before)
            self.assertIn(f"exifac: {root}: every file indexed under it is gone; held back: its "
                          f"{files} files are kept, nothing under it is read (--prune removes "
                          "them)\n", err)
            self.assertEqual(self.held(), [(str(root).encode(),
                                            "every file indexed under it is gone")])

    def test_a_root_none_of_whose_files_is_there_is_held_until_one_is_back(self):
        new = lambda: self.write("new.jpg", directives(b"Anew\tc"))  # noqa: E731
        cases = [
            ("emptied", lambda: self.move("photos/a", "away/a"),
             lambda: self.move("away/a", "photos/a")),
            ("replaced by an empty folder",
             lambda: (self.move("photos", "away"), self.photos.mkdir()),
             lambda: (self.photos.rmdir(), self.move("away", "photos"))),
            ("its only sub-folder renamed", lambda: self.move("photos/a", "photos/b"),
             lambda: self.move("photos/b", "photos/a")),
            ("its only sub-folder removed", lambda: shutil.rmtree(self.photos / "a"),
             lambda: self.make()),
            ("holding one new file", lambda: (self.move("photos/a", "away/a"), new()),
             lambda: self.move("away/a", "photos/a")),
        ]
        for what, change, undo in cases:
            with self.subTest(what):
                shutil.rmtree(self.photos)
                shutil.rmtree(self.dir / "away", ignore_errors=True)
                self.db.unlink(missing_ok=True)
                self.make()
                change()
                self.assert_held(self.photos, 2)
                self.assertEqual(self.names(), ["a/x.jpg", "a/y.jpg"])
                undo()
                code, counts, err = self.index()
                self.assertEqual(code, 0, err)
                self.assertEqual(self.held(), [])
                self.assert_catalogue_says_what_the_tool_says()

    def test_prune_releases_a_held_root_and_takes_it_as_it_is(self):
        self.make()
        self.move("photos/a", "photos/b")
        self.assert_held(self.photos, 2)
        code, counts, err = self.index("--prune")
        self.assertEqual((code, counts["read"], counts["removed"]), (0, 2, 2), err)
        self.assertEqual(self.held(), [])
        self.assert_catalogue_says_what_the_tool_says()

    def test_a_nested_root_emptied_keeps_its_files_while_the_outer_root_is_indexed(self):
        self.write("b/z.jpg", directives(b"Az\tc"))
        self.make(self.photos / "a")
        self.move("photos/a", "away/a")
        (self.photos / "a").mkdir()
        self.write("b/w.jpg", directives(b"Aw\tc"))
        for args in ([], ["-r", self.photos]):  # every root, or the outer one named
            with self.subTest(args=args):
                code, counts, err = self.index(*args)
                self.assertEqual((code, counts["removed"]), (1, 0), err)
                self.assertIn(f"exifac: {self.photos}/a: every file indexed under it is gone; "
                              "held back: its 2 files are kept", err)
                self.assertEqual(self.names(), ["a/x.jpg", "a/y.jpg", "b/w.jpg", "b/z.jpg"])
        os.rmdir(self.photos / "a")
        self.move("away/a", "photos/a")
        self.assertEqual(self.index()[0], 0)
        self.assertEqual(self.held(), [])
        self.assert_catalogue_says_what_the_tool_says()


class Walk(CatalogueTest):
    """The index walks folders as they are: never through a link, never into a gallery."""

    def test_a_link_put_in_place_of_a_folder_as_it_is_opened_is_not_followed(self):
        self.write("sub/x.jpg", directives(b"Ax\tc"))
        self.write("y.jpg", directives(b"Ay\tc"))
        outside = self.dir / "outside"
        outside.mkdir()
        (outside / "secret.jpg").write_bytes(directives(b"Asecret\tc"))
        self.assertEqual(self.index("-r", self.photos)[0], 0)
        env = dict(os.environ, LD_PRELOAD=os.environ["SWAP_FOLDER"],
                   EXIFAC_SWAP_FOLDER=str(self.photos / "sub"), EXIFAC_SWAP_TO=str(outside))
        code, counts, err = self.index(env=env)
        if not (self.photos / "sub.moved").is_dir():
            # A sanitizer's own open comes before a preloaded one: nothing to see in its builds.
            self.skipTest("the tool's opens cannot be taken over in this build")
        self.assertEqual(self.names(), ["sub/x.jpg", "y.jpg"])
        self.assertEqual((code, counts["read"], counts["removed"]), (1, 0, 0), err)
        self.assertIn(f"exifac: {self.photos}/sub: cannot list the folder: ", err)

    def test_a_folder_holding_the_gallery_marker_is_passed_over(self):
        self.write("a/x.jpg", directives(b"Ax\tc"))
        self.write("y.jpg", directives(b"Ay\tc"))
        self.write("gallery/thumbs/t.jpg", directives(b"At\tc"))
        self.write("gallery/.exifac-gallery", b"")
        code, counts, err = self.index("-r", self.photos)
        self.assertEqual((code, counts["read"]), (0, 2), err)
        self.assertEqual(self.names(), ["a/x.jpg", "y.jpg"])
        # One written into a folder already indexed takes it out of the catalogue.
        self.write("a/.exifac-gallery", b"")
        self.write("b/z.jpg", directives(b"Az\tc"))
        code, counts, err = self.index()
        self.assertEqual((code, counts["read"], counts["removed"]), (0, 1, 1), err)
        self.assertEqual(self.names(), ["b/z.jpg", "y.jpg"])

    def test_roots_under_a_gallery_keep_their_files_while_the_outer_walk_passes_it_over(self):
        self.write("y.jpg", directives(b"Ay\tc"))
        self.write("g/in/x.jpg", directives(b"Ax\tc"))
        self.write("g/f.jpg", directives(b"Af\tc"))
        roots = (self.photos, self.photos / "g/in", self.photos / "g/f.jpg")
        self.assertEqual(self.index("-r", *roots)[0], 0)
        self.write("g/.exifac-gallery", b"")
        self.write("g/in/new.jpg", directives(b"Anew\tc"))
        for expected in ((1, 0), (0, 0)):  # the new file read, then nothing to do
            code, counts, err = self.index()
            self.assertEqual((code, counts["read"], counts["removed"]), (0, *expected), err)
            self.assertEqual(self.names(), ["g/f.jpg", "g/in/new.jpg", "g/in/x.jpg", "y.jpg"])
            self.assertEqual(self.run_tool("index", "--check", "--db", self.db)[0], 0)

    def test_a_root_under_a_gallery_takes_in_no_sub_folder_for_the_outer_root(self):
        self.write("g/in/x.jpg", directives(b"Ax\tc"))
        self.write("g/.exifac-gallery", b"")
        self.assertEqual(self.index("-r", self.photos)[0], 0)
        self.assertEqual(self.index(self.photos / "g/in")[0], 0)  # without -r: x.jpg alone
        self.write("g/in/sub/y.jpg", directives(b"Ay\tc"))
        code, counts, err = self.index()
        self.assertEqual((code, counts["read"]), (0, 0), err)
        self.assertEqual(self.names(), ["g/in/x.jpg"])

    def test_a_sub_folder_gone_from_a_root_nested_without_r_goes_for_the_outer_root(self):
        self.write("in/x.jpg", directives(b"Ax\tc"))
        self.write("in/b/y.jpg", directives(b"Ay\tc"))
        self.write("z.jpg", directives(b"Az\tc"))  # so that the outer root is not held
        self.assertEqual(self.index("-r", self.photos)[0], 0)
        self.assertEqual(self.index(self.photos / "in")[0], 0)
        os.rename(self.photos / "in/b", self.photos / "b")
        code, counts, err = self.index()
        self.assertEqual((code, counts["read"], counts["removed"]), (0, 1, 1), err)
        self.assertEqual(self.names(), ["b/y.jpg", "in/x.jpg", "z.jpg"])

    def test_the_walk_takes_photo_names_and_each_file_named_as_a_root_whatever_its_name(self):
        for name in ("a.jpg", "b.JPEG", "c.bin", ".x.jpg", "d.txt", "sub/e.jfif"):
            self.write(name, directives(b"A" + name.encode() + b"\tc"))
        roots = (self.photos, self.photos / "c.bin", self.photos / ".x.jpg")
        for expected in (dict(read=5, unchanged=0), dict(read=0, unchanged=5)):
            code, counts, err = self.index("-r", *roots)
            self.assertEqual((code, counts), (0, dict(expected, removed=0, failed=0)), err)
            self.assertEqual(self.names(), [".x.jpg", "a.jpg", "b.JPEG", "c.bin", "sub/e.jfif"])

    def test_files_the_walk_no_longer_takes_are_removed_and_hold_no_root_back(self):
        self.write("a.jpg", directives(b"Aa\tc"))
        for name in ("mac/IMG_1.JPG", "mac/IMG_2.JPG"):
            self.write(name, directives(b"A" + name.encode() + b"\tc"))
        self.assertEqual(self.index("-r", self.photos, self.photos / "mac")[0], 0)
        # As an earlier exifac left them: it took the files another system hides beside photos.
        with closing(sqlite3.connect(self.db)) as db:
            for table in ("file", "attribute_file"):
                db.execute(f"UPDATE {table} SET name = CAST('._' || name AS BLOB) "
                           "WHERE substr(name, 1, 4) = CAST('IMG_' AS BLOB)")
            db.commit()
        for name in ("IMG_1.JPG", "IMG_2.JPG"):
            os.rename(self.photos / "mac" / name, self.photos / "mac" / ("._" + name))
        code, counts, err = self.index()
        self.assertEqual((code, counts), (0, dict(read=0, unchanged=1, removed=2, failed=0)), err)
        self.assertNotIn("held back", err)
        self.assertEqual(self.names(), ["a.jpg"])
        self.assertEqual(self.run_tool("index", "--check", "--db", self.db)[0], 0)


class Check(CatalogueTest):
    """index --check recounts what is kept beside the rows from the rows; --repair rewrites it."""

    def check(self, *args):
        code, out, err = self.run_tool("index", "--db", self.db, "--check", *args)
        return code, out.decode("utf-8", "replace").splitlines(), err

    def make(self):
        for i, camera in enumerate(["A", "B", "A", "C"]):
            taken = capture_time("2008", "05", "30", "15", "56", "01") if i == 0 else []
            self.write(f"{'sub/' if i % 2 else ''}{i}.jpg", directives(
                attribute("Exif\\カメラ名", "カメラ名", camera), b"Aplain\tc", b"C%d" % i, *taken))
        self.write("none.jpg", b"no record")
        self.assertEqual(self.index("-r", self.photos)[0], 0)

    def test_what_an_index_writes_checks_out(self):
        self.make()
        steps = [
            ("the first index", lambda: None),
            ("the first file of each pair removed", lambda: (self.photos / "0.jpg").unlink()),
            ("a record changed", lambda: self.write("2.jpg", directives(b"Anew\tc"))),
            ("a folder removed", lambda: shutil.rmtree(self.photos / "sub")),
            ("the root held back", lambda: [p.unlink() for p in self.photos.glob("*.jpg")]),
            ("the held root pruned", lambda: self.index("--prune")),
        ]
        for what, change in steps:
            with self.subTest(what):
                change()
                self.index()
                self.assertEqual(self.check(), (0, [], ""))

    def test_a_count_that_differs_from_the_rows_is_found_and_repaired(self):
        a = "(SELECT id FROM attribute WHERE value_text = 'A')"
        first = "CAST(name AS TEXT) = '0.jpg'"
        cases = [
            ("a files count raised by one", f"UPDATE attribute SET files = files + 1 WHERE id = {a}",
             "files is 3, and 2 files carry it"),
            ("a carrier gone", f"DELETE FROM attribute_file WHERE attribute = {a} AND file = 1",
             "and no attribute_file row says so"),
            ("a first file wrong", f"UPDATE attribute SET first_file = 3 WHERE id = {a}",
             "first_file is 3, and the first file carrying it is file 1"),
            ("a first place wrong", f"UPDATE attribute SET first_position = 1 WHERE id = {a}",
             "first_position is 1, and its place in file 1"),
            ("a count that is no number", f"UPDATE attribute SET files = 'x' WHERE id = {a}",
             "files is 'x', and 2 files carry it"),
            ("the totals", "UPDATE totals SET records = 9", "totals: files 5, records 9;"),
            ("a second totals row", "INSERT INTO totals VALUES(1, 1)", "totals: 2 rows, not one"),
            ("a parent wrong", "UPDATE folder SET parent = id WHERE CAST(path AS TEXT) LIKE '%/sub'",
             ", not the folder that holds it"),
            ("a comment of no file", "INSERT INTO comment VALUES(99, x'41', 'A')",
             "comment of file 99: no such file row"),
            ("a capture time gone", f"UPDATE file SET taken = NULL WHERE {first}",
             "taken is NULL, and its record's capture time is '2008-05-30T15:56:01'"),
            ("a capture time its record lacks", f"UPDATE file SET taken = '2008' WHERE NOT {first}",
             "taken is '2008', and its record's capture time is none"),
        ]
        for what, sql, message in cases:
            with self.subTest(what):
                shutil.rmtree(self.photos)
                self.photos.mkdir()
                self.db.unlink(missing_ok=True)
                self.make()
                with closing(sqlite3.connect(self.db)) as db, db:
                    db.execute(sql)
                code, lines, err = self.check()
                self.assertEqual((code, err), (1, ""))
                self.assertTrue(any(message in line for line in lines), lines)
                code, out, err = self.run_tool("index", "--db", self.db, "--repair")
                self.assertEqual(code, 0, err)
                self.assertRegex(err, r"^exifac: \d+ differences mended, 0 left\n$")
                self.assertEqual(self.check(), (0, [], ""))
                self.assertEqual(self.integrity(), "ok")
                self.assert_catalogue_says_what_the_tool_says()

    def test_rows_that_make_no_sense_are_differences_that_stay(self):
        self.make()
        with closing(sqlite3.connect(self.db)) as db, db:
            for sql in ("UPDATE file SET attributes = '[1,,x]' WHERE id = 1",
                        "UPDATE file SET attributes = '[99999999999999999999999]' WHERE id = 2",
                        "UPDATE file SET state = 7 WHERE id = 3",
                        "UPDATE file SET folder = 'zz' WHERE id = 4",
                        "INSERT INTO folder(parent, path, device) VALUES(x'00', 'relative', 1)",
                        "INSERT INTO folder(parent, path, device) VALUES(2.5, '/elsewhere', 1)",
                        "INSERT INTO attribute_file VALUES('q', x'01', 1, 'n')"):
                db.execute(sql)
        code, lines, _ = self.check()
        self.assertEqual(code, 1)
        for message in ("file 1 (", "are no list of ids", "its state 7 is none of 0, 1, 2",
                        "its folder 'zz' and name", "its path 'relative' is no absolute path",
                        "(/elsewhere): parent '2.5' is no folder id",
                        "attribute_file ('q', '\\x01'): no attribute id and file id"):
            self.assertTrue(any(message in line for line in lines), (message, lines))
        code, out, err = self.run_tool("index", "--db", self.db, "--repair")
        self.assertEqual(code, 1)
        printed = out.decode("utf-8", "replace").splitlines()
        self.assertEqual(printed[:len(lines)], lines)
        left = printed[len(lines):]
        self.assertTrue(left and all(line.startswith("not mended: ") for line in left), left)
        self.assertEqual(self.check(), (1, [line[len("not mended: "):] for line in left], ""))

    def test_a_check_waits_for_an_index_and_refuses_what_is_no_catalogue(self):
        running, flag = self.start_index_holding_the_lock()
        checking = subprocess.Popen([TOOL, "index", "--db", str(self.db), "--check"],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(checking.stderr.readline(), f"exifac: {self.db} is being indexed by "
                                                     f"process {running.pid}; waiting for it\n")
        flag.touch()
        self.assertEqual(running.wait(timeout=120), 0)
        self.assertEqual(checking.communicate(timeout=120), ("", ""))
        self.assertEqual(checking.returncode, 0)
        (self.dir / "random.db").write_bytes(os.urandom(4096))
        for args, message in [(["--db", self.dir / "none.db", "--check"], "no catalogue at"),
                              (["--db", self.dir / "random.db", "--repair"], "not an SQLite"),
                              (["--db", self.db, "--check", self.photos], "exclude PATH"),
                              (["--db", self.db, "--repair", "--prune"], "exclude PATH"),
                              (["--db", self.db, "--check", "--repair"], "excludes --repair")]:
            with self.subTest(args=args):
                code, out, err = self.run_tool("index", *args)
                self.assertEqual((code, out), (2, b""))
                self.assertIn(message, err)
        self.assertFalse((self.dir / "none.db").exists())


def capture_time(year, month, day, hour, minute, second):
    """The six attributes of a capture time as the plug-in writes them."""
    pieces = [("年", year), ("月", month), ("日", day), ("時", hour), ("分", minute),
              ("秒", second)]
    return [attribute(f"Exif\\撮影時刻\\{unit}", "撮影時刻", value + unit)
            for unit, value in pieces]


class Upgrade(CatalogueTest):
    """A catalogue of an earlier schema is brought to this one by an index, from its rows alone."""

    ARTIST = "(Exif)[作者名]:山田花子"
    NINES = "9" * 400

    def make_schema(self, version):
        """A catalogue as exifac wrote schema `version` (1 or 2): no capture time, and texts and
        numbers derived as that exifac derived them."""
        artist = b"A" + cp("(Exif)[作者名]:") + "山田花子".encode() + b"\t" + cp("Exif\\作者名")
        self.write("a.jpg", directives(b"Aa\tc", artist, *capture_time("2008", "05", "30", "15",
                                                                       "56", "01")))
        self.write("sub/b.jpg", directives(b"Ab\tc", b"Cb", b"C" + "Müller".encode(),
                                           attribute("Exif\\ISO感度", "ISO感度", self.NINES)))
        self.assertEqual(self.index("-r", self.photos)[0], 0)
        mojibake = "山田花子".encode().decode("cp932", "replace")
        steps = [f"UPDATE attribute SET name_text = '(Exif)[作者名]:{mojibake}', "
                 f"value_text = '{mojibake}' WHERE category_text = 'Exif\\作者名'",
                 "UPDATE attribute SET number = 0 WHERE number > 1e308",
                 "UPDATE comment SET text = 'b' || char(13, 10) || 'M?ller'",
                 "DROP INDEX file_taken", "ALTER TABLE file DROP COLUMN taken"]
        if version == 1:
            steps += ["ALTER TABLE root DROP COLUMN held_since",
                      "ALTER TABLE root DROP COLUMN held_why"]
        with closing(sqlite3.connect(self.db)) as db:
            db.executescript("; ".join(steps) + f"; PRAGMA user_version = {version};")

    def version(self):
        return self.query("PRAGMA user_version")[0][0]

    def test_readers_refuse_it_and_an_index_upgrades_it_reading_no_photo(self):
        message = (f"{self.db}: made by an earlier exifac: run exifac index once to bring it up "
                   "to date (no photo is read again)\n")
        for version in (1, 2):
            with self.subTest(schema=version):
                shutil.rmtree(self.photos)
                self.db.unlink(missing_ok=True)
                self.make_schema(version)
                before = self.db.read_bytes()
                for command in (["find"], ["tree"], ["html", "-o", self.dir / "site"]):
                    code, out, err = self.run_tool(command[0], "--db", self.db, *command[1:])
                    self.assertEqual((code, out, err), (2, b"", "exifac: " + message), command)
                self.assertEqual(self.db.read_bytes(), before)
                self.assertEqual(self.run_tool("index", "--db", self.db, "--check")[0], 0)
                self.assertEqual(self.version(), version)
                code, counts, err = self.index()
                self.assertEqual((code, counts), (0, dict(read=0, unchanged=2, removed=0,
                                                          failed=0)), err)
                self.assertEqual(self.version(), 3)
                self.assertEqual(self.query("SELECT held_since, held_why FROM root"),
                                 [(None, None)])
                self.assertEqual(self.query(
                    "SELECT name_text, value_text FROM attribute WHERE category_text = "
                    "'Exif\\作者名'"), [(self.ARTIST, "山田花子")])
                self.assertEqual(self.query("SELECT text FROM comment"), [("b\r\nMüller",)])
                self.assertEqual(self.query(
                    f"SELECT number FROM attribute WHERE value_text = '{self.NINES}'"),
                    [(float("inf"),)])
                self.assertEqual(self.query(
                    "SELECT CAST(file.name AS TEXT), taken FROM file ORDER BY 1"),
                    [("a.jpg", "2008-05-30T15:56:01"), ("b.jpg", None)])
                self.assert_catalogue_says_what_the_tool_says()

    def test_an_upgrade_that_fails_leaves_the_older_schema_whole(self):
        self.make_schema(1)
        with closing(sqlite3.connect(self.db)) as db:
            db.execute("ALTER TABLE root ADD COLUMN held_why TEXT")  # the second step fails
        code, counts, err = self.index()
        self.assertEqual((code, counts), (1, None))
        self.assertIn("duplicate column name: held_why", err)
        self.assertEqual(self.version(), 1)
        columns = [row[1] for row in self.query("PRAGMA table_info(root)")]
        self.assertNotIn("held_since", columns)

    def test_a_kill_during_the_upgrade_leaves_the_older_schema_whole(self):
        self.make_schema(2)
        before = self.query("SELECT * FROM attribute ORDER BY id")
        for delay in range(0, 400, 4):  # ms: killed ever later until one upgrade is done
            running = subprocess.Popen([TOOL, "index", "--plugin", FAKE, "--db", str(self.db)],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay / 1000)
            running.kill()
            running.wait(timeout=120)
            self.assertEqual(self.integrity(), "ok")
            if self.version() == 3:
                break
            self.assertEqual(self.query("SELECT * FROM attribute ORDER BY id"), before)
            self.assertNotIn("taken", [row[1] for row in self.query("PRAGMA table_info(file)")])
        self.assertEqual(self.index()[0], 0)
        self.assertEqual(self.version(), 3)
        self.assert_catalogue_says_what_the_tool_says()


class Interruption(CatalogueTest):
    def test_kill_right_after_a_committed_batch_keeps_it_and_the_rerun_reads_the_rest(self):
        flag = self.dir / "go on"
        for i in range(6):
            # The third file holds the run there, after the first batch of two.
            self.write(f"f{i}.jpg", directives(b"A%d" % i, b"P" + bytes(flag) if i == 2 else b""))
        running = self.start_index("--batch", "2", "-v", "-j", "1", "-r", self.photos)
        committed = self.wait_for_commit(running)
        running.send_signal(signal.SIGKILL)
        running.wait(timeout=60)
        self.assertEqual(self.integrity(), "ok")
        kept = self.stored_files()
        self.assertGreaterEqual(kept, committed)
        flag.touch()
        code, counts, _ = self.index()
        self.assertEqual((code, counts["read"], counts["unchanged"]), (0, 6 - kept, kept))
        self.assert_catalogue_says_what_the_tool_says()


class Concurrency(CatalogueTest):
    def test_readers_get_answers_while_an_index_writes(self):
        flag = self.dir / "go on"
        for i in range(40):
            self.write(f"f{i:02}.jpg", directives(b"Avalue %d\tc" % i, b"P" + bytes(flag)
                                                  if i == 3 else b""))
        running = self.start_index("--batch", "1", "-v", "-j", "2", "-r", self.photos)
        self.wait_for_commit(running)
        shell = ["sqlite3", "-cmd", ".timeout 10000", self.db, "SELECT count(*) FROM file"]
        if not has_shell():
            shell = [sys.executable, "-c", "import sqlite3, sys; print(sqlite3.connect("
                     "sys.argv[1], timeout=10).execute(sys.argv[2]).fetchone()[0])", *shell[3:]]
        counts, rounds = [], 0
        while running.poll() is None or rounds < 3:
            rounds += 1
            if rounds == 3:
                flag.touch()  # the index goes on while the readers keep asking
            code, out, err = self.run_tool("find", "--db", self.db, "c")
            self.assertEqual((code, err), (0, ""))
            code, tree, err = self.run_tool("tree", "--db", self.db)
            self.assertEqual((code, err), (0, ""))
            done = subprocess.run(shell, capture_output=True, text=True, timeout=60)
            self.assertEqual((done.returncode, done.stderr), (0, ""))
            counts.append(int(done.stdout))
        running.stderr.read()
        self.assertEqual(running.wait(timeout=120), 0)
        self.assertEqual(counts, sorted(counts))
        self.assertEqual(len(self.find()), 40)

    def test_a_reader_in_a_transaction_never_stops_the_index(self):
        if not has_shell():
            self.skipTest("no sqlite3 shell")
        self.write("a.jpg", directives(b"Aa"))
        self.index(self.photos)
        shell = subprocess.Popen(["sqlite3", "-cmd", ".timeout 10000", self.db],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            shell.stdin.write("BEGIN;\nSELECT count(*) FROM file;\n")
            shell.stdin.flush()
            self.assertEqual(shell.stdout.readline(), "1\n")  # its snapshot is taken
            for i in range(30):
                self.write(f"n{i}.jpg", directives(b"An"))
            code, counts, err = self.index(self.photos, "--batch", "5")
            self.assertEqual((code, counts["read"]), (0, 30), err)
            shell.stdin.write("SELECT count(*) FROM file;\nCOMMIT;\nSELECT count(*) FROM file;\n")
            shell.stdin.close()
            self.assertEqual(shell.stdout.read(), "1\n31\n")
        finally:
            shell.wait(timeout=60)
            shell.stdout.close()

    def test_a_second_index_waits_for_the_first_and_names_it(self):
        first, flag = self.start_index_holding_the_lock()
        second = self.start_index(self.photos)
        waiting = second.stderr.readline()
        self.assertEqual(waiting, f"exifac: {self.db} is being indexed by process {first.pid}; "
                                  "waiting for it\n")
        flag.touch()
        self.assertEqual(first.wait(timeout=120), 0)
        rest = second.stderr.read()
        self.assertEqual(second.wait(timeout=120), 0)
        self.assertEqual(rest, "exifac: 0 read, 2 unchanged, 0 removed, 0 failed\n")


class FullDisk(CatalogueTest):
    def test_a_full_file_system_is_one_error_and_the_last_commit_kept(self):
        if not can_mount():
            self.skipTest("mounting a file system needs root")
        small = self.dir / "small"
        small.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", small], check=True)
        try:
            self.db = small / "catalogue.db"
            for i in range(80):
                # Each comment some 100 KB, kept twice (its bytes and its UTF-8): 4 MiB fills.
                self.write(f"f{i:02}.jpg", directives(b"A%d" % i, b"C" + b"%02d" % i * 50000))
            code, counts, err = self.index("--batch", "3", "-v", "-j", "1", self.photos)
            self.assertEqual((code, counts), (1, None))
            lines = err.splitlines()
            errors = [line for line in lines if not COMMITTED.match(line)]
            self.assertEqual(len(errors), 1, err)
            self.assertRegex(errors[0], r"^exifac: cannot write the catalogue .*: database or "
                                        r"disk is full$")
            committed = [int(COMMITTED.match(line)[2]) for line in lines if COMMITTED.match(line)]
            self.assertTrue(committed, "no batch fit: the file system is too small for the test")
            self.assertEqual(self.integrity(), "ok")
            self.assertEqual(self.stored_files(), committed[-1])
        finally:
            subprocess.run(["umount", small], check=True)


class NotACatalogue(CatalogueTest):
    def test_other_files_are_refused_and_left_untouched(self):
        other = self.dir / "other.db"
        with closing(sqlite3.connect(other)) as db:
            db.execute("PRAGMA journal_mode = WAL")
            db.execute("CREATE TABLE notes(text)")
        newer = self.dir / "newer.db"
        with closing(sqlite3.connect(newer)) as db:
            db.execute("PRAGMA application_id = 1163411779")  # ours: "EXAC"
            db.execute("PRAGMA user_version = 99")
            db.execute("CREATE TABLE later(x)")
        cases = [
            (self.write("random.db", os.urandom(4096)), "not an SQLite database"),
            (other, "an SQLite database of another program (application id 0x00000000)"),
            (newer, "a catalogue of a newer exifac (schema 99, this one knows 3)"),
        ]
        self.write("a.jpg", directives(b"Aa"))
        for path, message in cases:
            with self.subTest(message):
                before = (path.read_bytes(), path.stat().st_mtime_ns, sorted(self.dir.iterdir()))
                for command in (["index", self.photos], ["find"], ["tree"]):
                    code, out, err = self.run_tool(command[0], "--db", path, *command[1:])
                    self.assertEqual((code, out), (2, b""))
                    self.assertIn(message, err)
                    self.assertIn("left untouched", err)
                self.assertEqual((path.read_bytes(), path.stat().st_mtime_ns,
                                  sorted(self.dir.iterdir())), before)

    def test_no_catalogue_yet(self):
        code, out, err = self.run_tool("find", "--db", self.db)
        self.assertEqual((code, out), (2, b""))
        self.assertIn(f"no catalogue at {self.db} (exifac index makes it)", err)
        self.assertFalse(self.db.exists())
        code, _, err = self.run_tool("index", "--db", self.db)
        self.assertEqual(code, 2)
        self.assertIn("no PATH given, and the catalogue", err)


class Hostile(CatalogueTest):
    def test_paths_and_texts_are_data_kept_byte_for_byte(self):
        odd = b"it's \"so\"; DROP TABLE file;--\xff\x81"
        names = [b"it's; DROP TABLE file;--.jpg", b"new\nline.jpg", b"bad-\xff\xfe.jpg",
                 b"quote\".jpg", b"sub'; --/x.jpg"]
        for i, name in enumerate(names):
            self.write(name, directives(b"A(Exif)[x]:" + odd + b"%d\tExif\\" % i + odd,
                                        b"C" + odd, b"Aplain"))
        code, counts, err = self.index("-r", self.photos)
        self.assertEqual((code, counts["read"]), (0, len(names)), err)
        self.assertEqual(sorted(self.find()), sorted(bytes(self.photos) + b"/" + n for n in names))
        self.assert_catalogue_says_what_the_tool_says()
        shown = "it's \"so\"; DROP TABLE file;--\\xFF\\x81"  # odd as --json shows it
        condition = "Exif\\" + shown + "=" + shown + "2"
        self.assertEqual(self.find(condition), [bytes(self.photos) + b"/" + names[2]])
        self.assertEqual(self.query("SELECT DISTINCT bytes FROM comment"), [(odd,)])


class Links(CatalogueTest):
    """Whoever else may write in the catalogue's folder: a link beside the catalogue is never
    followed, and the lock is never written."""

    def test_a_link_in_place_of_a_file_beside_the_catalogue_is_refused_never_followed(self):
        self.write("a.jpg", directives(b"Aa"))
        victim = self.dir / "victim"
        # The name planted, whether there is a catalogue already, and the command that meets it:
        # a reader writes the shared-memory file of a WAL catalogue too.
        index = ("index", "-r", self.photos)
        find = ("find", "-0")
        cases = [("catalogue.db.lock", False, index), ("catalogue.db.lock", True, index),
                 ("catalogue.db-wal", True, index), ("catalogue.db-shm", True, index),
                 ("catalogue.db-journal", True, index), ("catalogue.db.new", False, index),
                 ("catalogue.db.new-journal", False, index), ("catalogue.db-wal", True, find),
                 ("catalogue.db-shm", True, find)]
        for name, made, (command, *args) in cases:
            with self.subTest(name=name, made=made, command=command):
                for path in self.dir.glob("catalogue.db*"):
                    path.unlink()
                if made:
                    self.assertEqual(self.index(self.photos)[0], 0)
                    (self.dir / name).unlink(missing_ok=True)
                victim.write_bytes(b"the user's own")
                os.utime(victim, ns=(1, 1))
                (self.dir / name).symlink_to(victim)
                code, out, err = self.run_tool(command, "--db", self.db, *args)
                self.assertEqual((code, out), (2, b""), err)
                self.assertIn(f"{self.dir / name}: a symbolic link", err)
                self.assertIn("left untouched", err)
                self.assertTrue((self.dir / name).is_symlink())
                self.assertEqual((victim.read_bytes(), victim.stat().st_mtime_ns),
                                 (b"the user's own", 1))

    def test_a_stale_lock_keeps_no_one_waiting_and_no_lock_is_written(self):
        self.write("a.jpg", directives(b"Aa"))
        lock = Path(f"{self.db}.lock")
        lock.write_bytes(b"999999999\n")  # a process long gone
        os.utime(lock, ns=(1, 1))
        for _ in range(2):
            code, counts, err = self.index(self.photos)
            self.assertEqual(code, 0, err)
            self.assertNotIn("waiting", err)
            self.assertEqual((lock.read_bytes(), lock.stat().st_mtime_ns), (b"999999999\n", 1))

    def test_a_catalogue_named_through_a_link_is_made_where_the_link_leads(self):
        self.write("a.jpg", directives(b"Aa"))
        real = self.dir / "kept" / "real.db"
        real.parent.mkdir()
        named = self.dir / "named.db"
        named.symlink_to("kept/real.db")  # nothing there yet
        for counts in ({"read": 1, "unchanged": 0}, {"read": 0, "unchanged": 1}):
            code, found, err = self.run_tool("index", "--db", named, self.photos)
            self.assertEqual(code, 0, err)
            self.assertIn(f"{counts['read']} read, {counts['unchanged']} unchanged", err)
        self.assertTrue(named.is_symlink())
        self.db = real
        self.assertEqual(self.names(), ["a.jpg"])
        self.assertEqual(self.integrity(), "ok")


class Find(CatalogueTest):
    def setUp(self):
        super().setUp()
        fields = [("Exif\\カメラ名", "カメラ名"), ("Exif\\撮影時刻\\年", "撮影時刻"),
                  ("Exif\\絞り値", "絞り値"), ("Exif\\シャッタースピード", "シャッタースピード"),
                  ("Exif\\ISO感度", "ISO感度"), ("Exif\\絞り値(APEX)", "絞り値(APEX)")]
        photos = {"1.jpg": ("Canon EOS 40D", "2008年", "F2.8", "1/125秒", "1600",
                            "5.63 (換算値 F7.0)"),
                  "2.jpg": ("NIKON D70", "2010年", "F10.0", "1/60秒", "200",
                            "-1.00 (換算値 F0.7)")}
        for name, values in photos.items():
            self.write(name, directives(*(attribute(category, label, value)
                                          for (category, label), value in zip(fields, values))))
        self.write("3.jpg", b"no record")
        self.assertEqual(self.index(self.photos)[0], 0)

    def test_conditions(self):
        cases = [
            ([], ["1.jpg", "2.jpg", "3.jpg"]),
            (["Exif\\撮影時刻"], ["1.jpg", "2.jpg"]),  # a level takes the levels below it
            (["Exif\\撮影時刻\\年=2008"], ["1.jpg"]),
            (["Exif\\撮影時刻\\年=2008年"], ["1.jpg"]),
            (["Exif\\撮影時刻\\年>2008"], ["2.jpg"]),
            (["Exif\\絞り値=2.8"], ["1.jpg"]),
            (["Exif\\絞り値<5"], ["1.jpg"]),
            (["Exif\\絞り値>=10"], ["2.jpg"]),
            (["Exif\\絞り値>F9"], ["2.jpg"]),  # no number: the tree's order, F10.0 after F9
            (["Exif\\絞り値~換算"], []),  # Exif\絞り値(APEX) is not under Exif\絞り値
            (["Exif\\シャッタースピード=0.008"], ["1.jpg"]),
            (["Exif\\シャッタースピード>1/100"], ["2.jpg"]),
            (["Exif\\ISO感度>=1600"], ["1.jpg"]),
            (["Exif\\カメラ名~canon"], ["1.jpg"]),
            (["Exif\\カメラ名=canon eos 40d"], []),  # = is the exact value
            (["Exif\\絞り値(APEX)<0"], ["2.jpg"]),  # an APEX value shows its first number
            (["Exif\\カメラ名~N", "Exif\\ISO感度<1000"], ["2.jpg"]),
            (["Exif\\カメラ名=Canon EOS 40D", "Exif\\ISO感度<1000"], []),
        ]
        for conditions, expected in cases:
            with self.subTest(conditions=conditions):
                self.assertEqual(self.names(*conditions), expected)

    def test_an_artist_in_utf8_or_code_page_932_is_one_text(self):
        artists = {"4.jpg": "山田花子".encode(), "5.jpg": cp("山田花子"),
                   "6.jpg": "ﾄｱ".encode("cp932")}  # also the UTF-8 of "ı": taken as written
        for name, artist in artists.items():
            self.write(name, directives(b"A" + cp("(Exif)[作者名]:") + artist + b"\t" +
                                        cp("Exif\\作者名")))
        self.assertEqual(self.index(self.photos)[0], 0)
        self.assertEqual(self.names("Exif\\作者名=山田花子"), ["4.jpg", "5.jpg"])
        self.assertEqual(self.names("Exif\\作者名=ﾄｱ"), ["6.jpg"])
        self.assertEqual(self.query("SELECT name_text, value_text FROM attribute WHERE "
                                    "category_text = 'Exif\\作者名' ORDER BY 1"),
                         sorted([("(Exif)[作者名]:山田花子", "山田花子")] * 2 +
                                [("(Exif)[作者名]:ﾄｱ", "ﾄｱ")]))
        self.assert_catalogue_says_what_the_tool_says()

    def test_a_number_beyond_a_doubles_range_is_infinite(self):
        nines = "9" * 400
        self.write("4.jpg", directives(attribute("Exif\\カメラ名", "カメラ名", nines)))
        self.assertEqual(self.index(self.photos)[0], 0)
        cases = [("Exif\\カメラ名>=1", ["1.jpg", "2.jpg", "4.jpg"]),
                 ("Exif\\カメラ名=0", []),
                 ("Exif\\カメラ名>" + "9" * 300, ["4.jpg"])]
        for condition, expected in cases:
            with self.subTest(condition=condition):
                self.assertEqual(self.names(condition), expected)
        self.assertEqual(self.query(f"SELECT number FROM attribute WHERE value_text = '{nines}'"),
                         [(float("inf"),)])

    def test_output_forms_are_the_tools(self):
        code, out, _ = self.run_tool("find", "--db", self.db, "Exif\\絞り値")
        self.assertEqual((code, out), (0, f"{self.photos}/1.jpg\n{self.photos}/2.jpg\n".encode()))
        for form in ("--json", "--csv"):
            _, found, _ = self.run_tool("find", "--db", self.db, form, "Exif\\ISO感度>=1600")
            _, direct, _ = self.run_tool("--plugin", FAKE, form, self.photos / "1.jpg")
            self.assertEqual(found, direct)
        _, tree, _ = self.run_tool("tree", "--db", self.db, "Exif\\ISO感度>=1600")
        _, direct, _ = self.run_tool("--plugin", FAKE, "--tree", self.photos / "1.jpg")
        self.assertEqual(tree, direct)

    def test_sort_reverse_and_limit_in_every_form(self):
        dated = {"a/IMG_10.jpg": ("2009", "01", "01", "00", "00", "00"),
                 "a/IMG_2.jpg": ("2010", "05", "05", "10", "00", "00"),
                 "b/IMG_1.jpg": ("2009", "01", "01", "00", "00", "00")}  # a tie with IMG_10
        for name, time in dated.items():
            self.write(name, directives(*capture_time(*time)))
        self.assertEqual(self.index("-r", self.photos)[0], 0)
        by_size = sorted(["1.jpg", "2.jpg", "3.jpg", *dated],
                         key=lambda name: ((self.photos / name).stat().st_size, name))
        undated = ["1.jpg", "2.jpg", "3.jpg"]  # last in both directions, by path
        cases = [([], ["1.jpg", "2.jpg", "3.jpg", "a/IMG_10.jpg", "a/IMG_2.jpg", "b/IMG_1.jpg"]),
                 (["--reverse"], ["b/IMG_1.jpg", "a/IMG_2.jpg", "a/IMG_10.jpg", "3.jpg", "2.jpg",
                                  "1.jpg"]),
                 (["--sort", "date"], ["a/IMG_10.jpg", "b/IMG_1.jpg", "a/IMG_2.jpg", *undated]),
                 (["--sort", "date", "--reverse"],
                  ["a/IMG_2.jpg", "a/IMG_10.jpg", "b/IMG_1.jpg", *undated]),
                 (["--sort", "date", "--limit", "2"], ["a/IMG_10.jpg", "b/IMG_1.jpg"]),
                 (["--sort", "date", "--limit", "1"], ["a/IMG_10.jpg"]),  # first of a tie
                 (["--sort", "date", "--limit", "5"],
                  ["a/IMG_10.jpg", "b/IMG_1.jpg", "a/IMG_2.jpg", "1.jpg", "2.jpg"]),
                 (["--sort", "date", "--reverse", "--limit", "4"],
                  ["a/IMG_2.jpg", "a/IMG_10.jpg", "b/IMG_1.jpg", "1.jpg"]),
                 (["--sort", "date", "--limit", "2", "date=2009"],
                  ["a/IMG_10.jpg", "b/IMG_1.jpg"]),
                 (["--sort", "name"], ["1.jpg", "2.jpg", "3.jpg", "b/IMG_1.jpg", "a/IMG_2.jpg",
                                       "a/IMG_10.jpg"]),
                 (["--sort", "size"], by_size),
                 (["--limit", "99"], ["1.jpg", "2.jpg", "3.jpg", "a/IMG_10.jpg", "a/IMG_2.jpg",
                                      "b/IMG_1.jpg"])]
        for options, expected in cases:
            with self.subTest(options=options):
                code, out, err = self.run_tool("find", "--db", self.db, "-0", *options)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual([os.path.relpath(os.fsdecode(p), self.photos)
                                  for p in out.split(b"\0") if p], expected)
        # JSON and CSV give the same files in the same order as the tool does for them.
        for form in ("--json", "--csv"):
            _, found, _ = self.run_tool("find", "--db", self.db, form, "--sort", "date",
                                        "--limit", "3", "date")
            _, direct, _ = self.run_tool("--plugin", FAKE, form, *(self.photos / name for name in
                                         ["a/IMG_10.jpg", "b/IMG_1.jpg", "a/IMG_2.jpg"]))
            self.assertEqual(found, direct)

    def test_a_capture_time_exifac_never_writes_is_refused(self):
        self.write("a/IMG_1.jpg", directives(*capture_time("2009", "01", "01", "00", "00", "00")))
        self.assertEqual(self.index("-r", self.photos)[0], 0)
        with sqlite3.connect(self.db) as db:
            db.execute("UPDATE file SET taken = '2009-13-01T00:00:00\x1b' WHERE taken IS NOT NULL")
        code, out, err = self.run_tool("find", "--db", self.db, "--sort", "date")
        self.assertEqual((code, out), (2, b""))
        self.assertIn("taken '2009-13-01T00:00:00\\x1B' is no capture time", err)

    def test_usage_errors(self):
        cases = [(["find", "=x"], "names no short name or category path"),
                 (["find", "Nothing"], "exifac find: no short name or category Nothing"),
                 (["tree", "--not", "iso=100..4O0"], "exifac tree: 'iso=100..4O0', character 10 "),
                 (["find", "Exif\\ISO>=1600"], "the nearest: Exif\\ISO感度 (iso)"),
                 (["find", "--json", "--csv"], "excludes"),
                 (["tree", "--frobnicate"], "--frobnicate"),
                 (["index", "-0"], "-0: needs --files-from"),
                 (["find", "--sort", "taken"], "exifac find: --sort: no key named taken; the "
                                               "keys: date, path, name, size"),
                 (["find", "--limit", "0"], "exifac find: --limit: 0 is no whole number"),
                 (["find", "--limit", "-3"], "--limit: -3 is no whole number from 1 up")]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = self.run_tool(args[0], "--db", self.db, *args[1:])
                self.assertEqual((code, out), (2, b""))
                self.assertIn(message, err)


class RealPlugin(CatalogueTest):
    def test_the_corpus_tree_and_records_after_the_first_files_go(self):
        real = CORPUS / "real"
        if not real.is_dir():
            if IN_CI:
                raise AssertionError(f"the corpus is missing: {real}")
            self.skipTest(f"no corpus at {real}")
        for photo in real.rglob("*"):
            if photo.is_file():
                target = self.photos / photo.relative_to(real)
                target.parent.mkdir(parents=True, exist_ok=True)
                os.link(photo, target)
        self.assertEqual(self.index("-r", self.photos, plugin=REAL)[0], 0)
        self.assert_catalogue_says_what_the_tool_says(REAL)
        # The first files in listing order carry many values first: the levels keep their order.
        for photo in sorted(self.photos.glob("*.jpg"))[:3]:
            photo.unlink()
        self.assertEqual(self.index(plugin=REAL)[1]["removed"], 3)
        self.assert_catalogue_says_what_the_tool_says(REAL)


class CommandLine(CatalogueTest):
    def test_each_command_has_help_and_the_manual_page_names_its_options(self):
        manual = (SAMPLES.parent / "docs" / "exifac.1").read_text(encoding="utf-8")
        for command in ("index", "find", "tree"):
            code, out, err = self.run_tool(command, "--help", plugin=None)
            self.assertEqual((code, err), (0, ""))
            text = out.decode()
            self.assertIn(f"exifac {command}", text)
            for option in set(re.findall(r"(?<![\w-])--?[a-z][a-z-]*", text)):
                with self.subTest(command=command, option=option):
                    roff = re.escape(option.replace("-", "\\-"))
                    self.assertTrue(re.search(rf"(?<!-){roff}(?![a-z-])", manual),
                                    "the manual page does not name it")

    def test_help_of_each_command_and_of_the_conditions(self):
        for command in ("index", "find", "tree", "html"):
            with self.subTest(command=command):
                self.assertEqual(self.run_tool("help", command, plugin=None),
                                 self.run_tool(command, "--help", plugin=None))
        code, conditions, err = self.run_tool("help", "conditions", plugin=None)
        self.assertEqual((code, err), (0, ""))
        self.assertGreater(len(conditions.splitlines()), 3)
        for command in ("find", "tree"):
            with self.subTest(command=command):
                self.assertIn(conditions.strip(), self.run_tool(command, "--help")[1])

    def test_a_file_named_like_a_command(self):
        (self.dir / "index").write_bytes(directives(b"Aa file named index"))
        for args in (["--", "index"], ["./index"]):
            done = subprocess.run([TOOL, "--plugin", FAKE, *args], cwd=self.dir,
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("attribute: a file named index", done.stdout)

    def test_default_catalogue_under_xdg_data_home(self):
        self.write("a.jpg", directives(b"Aa"))
        env = dict(os.environ, XDG_DATA_HOME=str(self.dir / "data"))
        self.assertEqual(self.run_tool("index", self.photos, env=env)[0], 0)
        code, out, _ = self.run_tool("find", env=env)
        self.assertEqual((code, out), (0, f"{self.photos}/a.jpg\n".encode()))
        self.assertTrue((self.dir / "data" / "exifac" / "catalogue.db").is_file())


    def test_a_failure_is_told_once_and_its_kind_gives_the_exit_code(self):
        """A catalogue not written exits 1; none, one not ours or damaged, and a usage error, 2;
        each said once, after the tool's name alone."""
        self.write("a.jpg", directives(b"Aa"))
        self.assertEqual(self.index(self.photos)[0], 0)
        with closing(sqlite3.connect(self.db)) as db, db:
            db.execute("UPDATE file SET attributes = 'x'")
        (self.dir / "a file").write_bytes(b"")
        under_a_file = dict(os.environ, XDG_DATA_HOME=str(self.dir / "a file" / "data"))
        none = self.dir / "none.db"
        cases = [
            (["index", "--db", self.db, self.photos], None, 2,
             "damaged catalogue: file: attributes is not a JSON array of positive ids (byte 0: "
             f"'[' expected) (in {self.db})\n"),
            (["index", self.photos], under_a_file, 1,
             f"cannot open the catalogue {self.dir}/a file/data/exifac/catalogue.db: "
             "Not a directory\n"),
            (["find", "--db", none], None, 2, f"no catalogue at {none} (exifac index makes it)\n"),
            (["tree", "--db", none], None, 2, f"no catalogue at {none} (exifac index makes it)\n"),
        ] + [([command, "--bogus"], None, 2,
              "The following argument was not expected: --bogus\n"
              "Run with --help for more information.\n") for command in ("index", "find", "tree")]
        for args, env, code, message in cases:
            with self.subTest(args=args[:2]):
                self.assertEqual(self.run_tool(*args, env=env), (code, b"", "exifac: " + message))
        # html reading a catalogue says what find says of it, in the same words.
        code, _, err = self.run_tool("html", "--db", none, "-o", self.dir / "site")
        self.assertEqual(code, 2)
        self.assertTrue(err.endswith(f": no catalogue at {none} (exifac index makes it)\n"), err)


class Damaged(CatalogueTest):
    """A catalogue arranged by someone else: each value out of range makes every command that
    reads it exit 2 with a message that names the table and the row, never die of a signal."""

    EVERY = ("find", "find --json", "tree", "html")

    def setUp(self):
        super().setUp()
        # Files 1 and 2 carry pairs 1 (a:1) and 2 (b:x), and 3 (a:3) and 4 (c:y); eight files
        # without a record make pair 2 rare enough that find looks up its carriers.
        self.write("1.jpg", directives(attribute("Exif\\a", "a", "1"),
                                       attribute("Exif\\b", "b", "x"), b"Cnote"))
        self.write("2.jpg", directives(attribute("Exif\\a", "a", "3"),
                                       attribute("Exif\\c", "c", "y")))
        for i in range(8):
            self.write(f"n{i}.jpg", b"no record")
        self.assertEqual(self.index(self.photos)[0], 0)
        self.site = self.dir / "site"

    def damaged(self, sql):
        """A copy of the catalogue changed by `sql`."""
        copy = self.dir / "damaged.db"
        for leftover in self.dir.glob("damaged.db*"):
            leftover.unlink()
        shutil.copyfile(self.db, copy)
        with closing(sqlite3.connect(copy)) as db:
            db.executescript(sql)
        return copy

    def command(self, kind, db, condition=None):
        where = [condition] if condition else []
        if kind == "html":
            args = ["html", "-o", self.site, "--db", db] + (["--where", *where] if where else [])
        else:
            args = [*kind.split(), "--db", db, "--", *where]
        shutil.rmtree(self.site, ignore_errors=True)
        return self.run_tool(*args)

    def test_values_out_of_range(self):
        reading = ("tree", "html")  # the commands that read each pair's first file
        carriers = ("find --json", "tree", "html")  # those that read a carrier's file row
        sizes = ("find", "find --json", "html")  # those that read a file's size
        every = [  # read by every command
            ("UPDATE attribute SET id = -1 WHERE id = 1",
             "attribute row -1: id -1 is not a positive id"),
            ("UPDATE attribute SET files = -3 WHERE id = 2",
             "attribute row 2: files -3 is out of range (1 to 2)"),
            (f"UPDATE attribute SET files = {2**62} WHERE id = 2",
             f"attribute row 2: files {2**62} is out of range (1 to 2)"),
            ("UPDATE totals SET files = 9000000000000000000",
             "totals row 1: files 9000000000000000000 is out of range (0 to 10)"),
            ("UPDATE totals SET records = -1",
             "totals row 1: records -1 is out of range (0 to 10)"),
            ("UPDATE attribute SET name = 5 WHERE id = 1",
             "attribute row 1: name is INTEGER, not BLOB"),
            ("UPDATE attribute SET number = 'many' WHERE id = 1",
             "attribute row 1: number is TEXT, not REAL"),
            ("UPDATE attribute SET name = X'41004243' WHERE id = 1",
             "attribute row 1: name holds a zero byte"),
            ("UPDATE file SET attributes = '[1,99,2]' WHERE id = 1",
             "file row 1: attributes names attribute 99, which has no row"),
            ("UPDATE file SET attributes = '[1,2' WHERE id = 1",
             "file row 1: attributes is not a JSON array of positive ids (byte 4: ',' or ']' "
             "expected)"),
            ("UPDATE file SET attributes = '[1,-2]' WHERE id = 1",
             "file row 1: attributes is not a JSON array of positive ids (byte 3: a positive id "
             "expected)"),
            ("UPDATE file SET attributes = '{\"1\": 2}' WHERE id = 1",
             "file row 1: attributes is not a JSON array of positive ids (byte 0: '[' expected)"),
            ("UPDATE file SET state = 7 WHERE id = 1",
             "file row 1: state 7 is out of range (0 to 2)"),
            ("DELETE FROM totals", "totals: no row"),
            ("UPDATE file SET folder = 99 WHERE id = 1",
             "file row 1: folder 99 has no row"),
            ("UPDATE file SET name = CAST('a/b.jpg' AS BLOB) WHERE id = 1",
             "file row 1: name is not the name of an entry in a folder"),
            ("UPDATE folder SET path = CAST('photos' AS BLOB)",
             "folder row 1: path is not an absolute path without empty, . or .. levels"),
            ("UPDATE folder SET path = CAST(path || '/..' AS BLOB)",
             "folder row 1: path is not an absolute path without empty, . or .. levels"),
            ("DROP TABLE totals; CREATE VIEW totals(files, records) AS SELECT 1, 1",
             "sqlite_schema row {totals}: the table totals is not as exifac makes it"),
        ]
        cases = [(sql, message, self.EVERY, None) for sql, message in every] + [
            ("UPDATE attribute SET first_position = 50 WHERE id = 2",
             "attribute row 2: first_position 50 is past the record of file 1 (2 attributes)",
             reading, None),
            ("UPDATE attribute SET first_position = 0 WHERE id = 2",
             "attribute row 2: first_position 0 of file 1 holds attribute 1", reading, None),
            ("UPDATE attribute SET first_file = 99 WHERE id = 2",
             "attribute row 2: first_file 99 has no row", reading, None),
            ("UPDATE file SET size = -1 WHERE id = 1",
             f"file row 1: size -1 is out of range (0 to {2**63 - 1})", sizes, None),
            ("UPDATE attribute_file SET folder = 99 WHERE attribute = 2",
             "attribute_file row (2, 1): folder 99 has no row", self.EVERY, "Exif\\b"),
            ("UPDATE attribute_file SET file = 99 WHERE attribute = 2",
             "attribute_file row (2, 99): file 99 has no row", carriers, "Exif\\b"),
        ]
        for sql, message, kinds, condition in cases:
            db = self.damaged(sql)
            with closing(sqlite3.connect(db)) as copy:
                totals = copy.execute("SELECT rowid FROM sqlite_schema WHERE name = 'totals'")
                totals = totals.fetchone()[0]
            expected = re.escape(f"damaged catalogue: {message.format(totals=totals)} (in {db})")
            for kind in kinds:
                with self.subTest(sql=sql, command=kind):
                    code, out, err = self.command(kind, db, condition)
                    self.assertEqual((code, out), (2, b""))
                    self.assertRegex(err, rf"^exifac(?: html)?: {expected}\n$")

    def test_far_apart_ids_take_no_memory_of_their_size(self):
        before = {kind: self.command(kind, self.db)[:2] for kind in self.EVERY if kind != "html"}
        self.assertTrue(all(code == 0 for code, _ in before.values()))
        for id in (200_000_000, 2**63 - 1):
            db = self.damaged(f"UPDATE attribute SET id = {id} WHERE id = 1; "
                              f"UPDATE attribute_file SET attribute = {id} WHERE attribute = 1; "
                              f"UPDATE file SET attributes = '[{id},2]' WHERE id = 1")
            for kind, (code, out) in before.items():
                with self.subTest(id=id, command=kind):
                    found = self.measured(TOOL, *kind.split(), "--db", db)
                    self.assertEqual(found[:2], (code, out))
                    self.assertLess(found[2], 200 << 20, "peak resident memory")

    def measured(self, *command):
        """Runs a command; returns its exit code, its output and its peak resident bytes."""
        with tempfile.TemporaryFile() as out:
            running = subprocess.Popen([os.fsencode(c) for c in command], stdout=out,
                                       stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(running.pid, 0)
            running.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            return running.returncode, out.read(), usage.ru_maxrss * 1024


class ReadOnly(CatalogueTest):
    """A reader who may read the catalogue but not write to its folder, as another user of a
    shared photo library: SQLite's read-only WAL where the -shm is there, the file alone as
    immutable where no -wal holds commits, and a clear refusal while one does."""

    KINDS = ("find", "find --json", "tree", "html")

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            if IN_CI:
                raise AssertionError("CI runs as root, so that the case can drop to nobody")
            self.skipTest("dropping to another user needs root")
        self.user = pwd.getpwnam("nobody")
        os.chmod(self.dir, 0o755)
        self.write("1.jpg", directives(attribute("Exif\\a", "a", "1"), b"Cnote"))
        self.write("2.jpg", directives(attribute("Exif\\a", "a", "2")))
        self.shelf = self.dir / "shelf"
        self.shelf.mkdir(mode=0o755)
        self.db = self.shelf / "catalogue.db"
        self.assertEqual(self.index(self.photos)[0], 0)
        os.remove(self.shelf / "catalogue.db.lock")
        # The tool where the other user reaches it, wherever the build tree is.
        self.tool = self.dir / "exifac"
        shutil.copy(TOOL, self.tool)
        self.site = self.dir / "site"

    def run_as(self, kind, nobody):
        shutil.rmtree(self.site, ignore_errors=True)
        self.site.mkdir()
        os.chown(self.site, self.user.pw_uid, self.user.pw_gid)
        args = ["html", "-o", self.site] if kind == "html" else kind.split()

        def drop():
            os.setgroups([])
            os.setgid(self.user.pw_gid)
            os.setuid(self.user.pw_uid)

        done = subprocess.run([self.tool, *args, "--db", self.db], capture_output=True,
                              timeout=120, preexec_fn=drop if nobody else None)
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")

    def shelf_state(self):
        return {p.name: p.read_bytes() for p in self.shelf.iterdir()}

    def test_reads_what_the_owner_reads_and_makes_nothing_beside_it(self):
        # First as the index left it, with no -wal and no -shm; then with the empty -wal and the
        # -shm that the owner's reader leaves.
        for state in ("closed", "a reader's -wal and -shm"):
            before = self.shelf_state()
            found = {kind: self.run_as(kind, nobody=True) for kind in self.KINDS}
            self.assertEqual(self.shelf_state(), before, state)
            owners = {kind: self.run_as(kind, nobody=False) for kind in self.KINDS}
            for kind in self.KINDS:
                with self.subTest(state=state, command=kind):
                    self.assertEqual(found[kind], owners[kind])
                    # The photos are no JPEGs: the gallery is written, none of them shown.
                    self.assertEqual(found[kind][0], 1 if kind == "html" else 0, found[kind][2])
            self.assertIn("catalogue.db-shm", self.shelf_state())

    def test_a_catalogue_mid_write(self):
        # An index that stopped right after a commit, with nothing copied into the file yet.
        stopped = ("import os, sqlite3, sys\n"
                   "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                   "db.execute('PRAGMA wal_autocheckpoint = 0')\n"
                   "db.execute(\"UPDATE file SET name = CAST('3.jpg' AS BLOB) WHERE id = 2\")\n"
                   "os._exit(0)\n")
        subprocess.run([sys.executable, "-c", stopped, self.db], check=True)
        self.assertGreater((self.shelf / "catalogue.db-wal").stat().st_size, 32)
        # With the -shm there SQLite reads the -wal's commits for a reader who cannot write it.
        code, out, err = self.run_as("find", nobody=True)
        self.assertEqual((code, out, err), (0, b"%s/1.jpg\n%s/3.jpg\n" % (
            bytes(self.photos), bytes(self.photos)), ""))
        # Without it they cannot be read safely: the file alone is not the catalogue.
        os.remove(self.shelf / "catalogue.db-shm")
        before = self.shelf_state()
        for kind in self.KINDS:
            with self.subTest(command=kind):
                code, out, err = self.run_as(kind, nobody=True)
                self.assertEqual((code, out), (2, b""))
                self.assertIn(f"cannot read the catalogue {self.db} now: it is being written "
                              f"({self.db}-wal holds commits not in it yet)", err)
        self.assertEqual(self.shelf_state(), before)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
