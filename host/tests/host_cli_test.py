#!/usr/bin/env python3
"""End-to-end tests of the exifac tool: run the built program and check what it prints.

Most cases drive the stand-in plug-in, whose records are written in the fixture files themselves
(see fake_plugin.cpp), so that any record, valid or odd, can be shown to the tool. The stand-in
also aborts on any breach of the host's side of the contract and counts records never released,
so every run through it checks that too. The rest run the real plug-in, built beside the tool,
on the sample photo, on built JPEGs and on the shared corpus.

Usage: host_cli_test.py GROUP, with the paths in EXIFAC_TOOL, EXIFAC_PLUGIN, FAKE_PLUGIN,
FAKE_PLUGIN_WITHOUT_RELEASE, EXIFAC_SAMPLES and EXIFAC_CORPUS."""

import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from collections import Counter
from pathlib import Path

TOOL = os.environ.get("EXIFAC_TOOL", "")
FAKE = os.environ.get("FAKE_PLUGIN", "")
FAKE_WITHOUT_RELEASE = os.environ.get("FAKE_PLUGIN_WITHOUT_RELEASE", "")
SAMPLES = Path(os.environ.get("EXIFAC_SAMPLES", ""))
CORPUS = Path(os.environ.get("EXIFAC_CORPUS", ""))

sys.path.insert(0, str(SAMPLES))
import make_sample  # noqa: E402  (the JPEG/Exif builder that also makes the sample photo)

YAMADA = "山田".encode("cp932")
TABLE = "表".encode("cp932")  # 0x95 0x5C: a backslash as the second byte


def directives(*lines):
    """A fixture for the stand-in plug-in: one directive per line."""
    return b"".join(line + b"\n" for line in lines)


class ToolTest(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.dir = Path(self._folder.name)

    def tearDown(self):
        self._folder.cleanup()

    def write(self, name, content):
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return str(path)

    def run_tool(self, *args, plugin=FAKE, tool=TOOL, stderr=subprocess.PIPE):
        """Runs the tool; returns (exit code, stdout bytes, stderr text)."""
        command = [tool] + (["--plugin", plugin] if plugin else []) + [str(a) for a in args]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=stderr, timeout=120)
        err = done.stderr.decode("utf-8", "replace") if done.stderr is not None else ""
        self.assertNotIn("fake plug-in", err, "the host broke its side of the contract")
        return done.returncode, done.stdout, err

    def text(self, *args, **kwargs):
        code, out, err = self.run_tool(*args, **kwargs)
        return code, out.decode("utf-8"), err

    def json(self, *args, **kwargs):
        code, out, err = self.run_tool("--json", *args, **kwargs)
        return code, json.loads(out.decode("utf-8")), err


class CommandLine(ToolTest):
    def test_help_and_version(self):
        code, out, err = self.text("--help", plugin=None)
        self.assertEqual((code, err), (0, ""))
        for option in ("--json", "--tree", "--raw", "--memory", "--info", "--plugin", "-r", "-j"):
            self.assertIn(option, out)
        self.assertIn("Exit codes", out)
        self.assertRegex(out, r"\nExample:\n  exifac [^\n]+\n$")
        code, out, _ = self.text("--version", plugin=None)
        self.assertEqual((code, out), (0, "exifac 0.0.0.4\n"))

    def test_manual_page_describes_every_option(self):
        _, help_text, _ = self.text("--help", plugin=None)
        manual = (SAMPLES.parent / "docs" / "exifac.1").read_text(encoding="utf-8")
        options = set(re.findall(r"(?<![\w-])--?[a-z][a-z-]*", help_text))
        self.assertGreater(len(options), 8)
        for option in sorted(options):
            with self.subTest(option=option):
                roff = re.escape(option.replace("-", "\\-"))
                self.assertRegex(manual, rf"(?<!-){roff}(?![a-z-])")

    def test_usage_errors_exit_2_with_nothing_on_stdout(self):
        photo = self.write("a.jpg", directives(b"Ax"))
        cases = [
            ([], "FILE is required"),
            (["--json", "--tree", photo], "excludes"),
            (["--raw", "--json", photo], "excludes"),
            (["-j", "0", photo], "-j"),
            (["--info", photo], "--info"),
            (["--frobnicate", photo], "--frobnicate"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = self.text(*args)
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)
                self.assertIn("--help", err)

    def test_info_shows_version_summary_and_mask(self):
        code, out, err = self.text("--info")
        self.assertEqual((code, err), (0, ""))
        self.assertIn("version:      9.9\n", out)
        self.assertIn("summary:      テスト用\n", out)
        self.assertIn("requirements: 35 (0x23)\n", out)
        _, raw, _ = self.run_tool("--info", "--raw")
        self.assertIn("テスト用".encode("cp932"), raw)

    def test_default_plugin_is_the_library_beside_the_tool(self):
        tool = shutil.copy(TOOL, self.dir / "exifac")
        code, out, err = self.text("--info", tool=tool, plugin=None)
        self.assertEqual((code, out), (2, ""))
        self.assertIn(f"cannot load plug-in {self.dir}/libexifac.so", err)
        shutil.copy(FAKE, self.dir / "libexifac.so")
        code, out, _ = self.text("--info", tool=tool, plugin=None)
        self.assertEqual(code, 0)
        self.assertIn("version:      9.9", out)

    def test_installed_tool_finds_the_library_in_its_library_folder(self):
        # An install tree of its own: the tool in bin/, the library where the error says it looked.
        tool = self.dir / "bin" / "exifac"
        tool.parent.mkdir()
        shutil.copy(TOOL, tool)
        code, _, err = self.text("--info", tool=tool, plugin=None)
        self.assertEqual(code, 2)
        places = re.findall(r"^  nor (.+?)(?: in the loader's search path)?: ", err, re.M)
        self.assertEqual(len(places), 2, err)
        installed, searched = Path(places[0]), places[1]
        self.assertEqual(installed.name, searched)
        self.assertTrue(installed.is_relative_to(self.dir), err)
        installed.parent.mkdir(parents=True)
        shutil.copy(FAKE, installed)
        code, out, _ = self.text("--info", tool=tool, plugin=None)
        self.assertEqual(code, 0)
        self.assertIn(f"plug-in:      {installed}\n", out)


class Errors(ToolTest):
    def test_plugin_that_cannot_be_used_exits_2(self):
        not_a_library = self.write("notes.txt", b"not a library")
        cases = [
            (not_a_library, f"cannot load plug-in {not_a_library}"),
            (str(self.dir / "missing.so"), f"cannot load plug-in {self.dir}/missing.so"),
            (FAKE_WITHOUT_RELEASE,
             f"plug-in {FAKE_WITHOUT_RELEASE} lacks the entry point acReleaseAC"),
        ]
        photo = self.write("a.jpg", directives(b"Ax"))
        for plugin, message in cases:
            with self.subTest(plugin=plugin):
                code, out, err = self.text(photo, plugin=plugin)
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)

    def test_each_unreadable_file_is_named_with_its_cause_and_the_rest_still_read(self):
        first = self.write("first.jpg", directives(b"Afirst"))
        last = self.write("last.jpg", directives(b"Alast"))
        os.mkfifo(self.dir / "pipe")
        big = self.dir / "big.jpg"
        with open(big, "wb") as f:
            f.truncate(1 << 32)  # sparse: 4 GiB cannot be described in a 32-bit size
        self.write("folder/sub/x.jpg", directives(b"Ax"))
        cases = [
            (self.dir / "missing.jpg", "no such file"),
            (self.dir / "pipe", "not a regular file"),
            (big, "too large"),
            (self.dir / "folder", None),  # the sub-folder without -r
        ]
        for target, message in cases:
            with self.subTest(target=target):
                code, out, err = self.text(first, target, last)
                self.assertEqual(code, 1)
                self.assertIn("first", out)
                self.assertIn("last", out)
                name = target if message else self.dir / "folder" / "sub"
                cause = message or "is a directory (use -r to read it)"
                self.assertEqual(err.count("\n"), 1)
                self.assertTrue(err.startswith(f"exifac: {name}: {cause}"), err)

    @unittest.skipUnless(os.geteuid() == 0, "needs to run the tool as another user")
    def test_file_without_read_permission(self):
        photo = self.write("secret.jpg", directives(b"Ax"))
        os.chmod(photo, 0)
        os.chmod(self.dir, 0o755)
        command = [TOOL, "--plugin", FAKE, photo]
        if subprocess.run(command[:3] + ["--info"], capture_output=True, user=65534).returncode:
            self.skipTest("the built tool is out of reach of another user")
        done = subprocess.run(command, capture_output=True, timeout=60, user=65534)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(),
                         f"exifac: {photo}: not readable: Permission denied\n")

    def test_no_record_is_not_an_error(self):
        code, out, err = self.text(self.write("plain.jpg", b"no directives here"),
                                   self.write("empty.jpg", b""))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out.count("(no record)"), 2)


class Folders(ToolTest):
    def test_folder_order_recursion_and_hidden_folders(self):
        for name in ("b.jpg", "a.jpg", "sub/z.jpg", "sub/deeper/y.jpg", ".hidden/h.jpg",
                     "c.jpg", ".dotfile.jpg", "sub2/x.jpg"):
            self.write(name, directives(b"A" + name.encode()))
        os.symlink(self.dir / "sub", self.dir / "link-to-sub")
        os.symlink(self.dir / "a.jpg", self.dir / "link-to-a.jpg")
        os.mkfifo(self.dir / "pipe")

        _, listing, _ = self.json("-r", self.dir)
        self.assertEqual([Path(f["SourceFile"]).relative_to(self.dir).as_posix() for f in listing],
                         [".dotfile.jpg", "a.jpg", "b.jpg", "c.jpg", "link-to-a.jpg",
                          "sub/deeper/y.jpg", "sub/z.jpg", "sub2/x.jpg"])

        code, flat, err = self.json(self.dir)
        self.assertEqual(code, 1)
        self.assertEqual(len(flat), 5)
        self.assertEqual(err, f"exifac: {self.dir}/sub: is a directory (use -r to read it)\n"
                              f"exifac: {self.dir}/sub2: is a directory (use -r to read it)\n")

        code, named, _ = self.json(self.dir / ".hidden", self.dir / "c.jpg")
        self.assertEqual(code, 0)
        self.assertEqual([f["SourceFile"] for f in named],
                         [f"{self.dir}/.hidden/h.jpg", f"{self.dir}/c.jpg"])

    def test_current_folder_with_r(self):
        self.write("p/q.jpg", directives(b"Aq"))
        done = subprocess.run([TOOL, "--plugin", FAKE, "--json", "-r", "."], cwd=self.dir,
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0)
        self.assertEqual([f["SourceFile"] for f in json.loads(done.stdout)], ["./p/q.jpg"])


class TextOutput(ToolTest):
    def test_attributes_categories_and_comment(self):
        photo = self.write("a.jpg", directives(
            b"A" + YAMADA + b"\tExif\\" + YAMADA, b"Awithout category", b"Cfirst", b"C" + YAMADA))
        code, out, err = self.text(photo)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, f"{photo}\n"
                              "  attribute: 山田\n"
                              "   category: Exif\\山田\n"
                              "  attribute: without category\n"
                              "    comment: first\n"
                              "             山田\n")

    def test_files_are_separated_and_records_may_be_partial(self):
        only_comment = self.write("c.jpg", directives(b"Cjust a comment"))
        only_attribute = self.write("d.jpg", directives(b"Aname\tcat"))
        nothing = self.write("e.jpg", b"")
        null_name = self.write("f.jpg", directives(b"N", b"Aafter"))
        code, out, _ = self.text(only_comment, only_attribute, nothing, null_name)
        self.assertEqual(code, 0)
        self.assertEqual(out, f"{only_comment}\n    comment: just a comment\n\n"
                              f"{only_attribute}\n  attribute: name\n   category: cat\n\n"
                              f"{nothing}\n  (no record)\n\n"
                              f"{null_name}\n  attribute: \n  attribute: after\n")

    def test_invalid_cp932_and_control_bytes_are_escaped_and_raw_keeps_them(self):
        odd = b"ok \x81\x20 \xff \x80 end\x81"
        photo = self.write("odd.jpg", directives(b"A" + odd + b"\t" + odd, b"C\x1b[31m" + odd))
        _, out, _ = self.text(photo)
        shown = "ok \\x81  \\xFF \\x80 end\\x81"
        self.assertIn(f"  attribute: {shown}\n   category: {shown}\n", out)
        self.assertIn(f"    comment: \\x1B[31m{shown}\n", out)
        _, raw, _ = self.run_tool("--raw", photo)
        self.assertIn(b"  attribute: " + odd + b"\n   category: " + odd + b"\n", raw)
        self.assertIn(b"    comment: \x1b[31m" + odd + b"\n", raw)

    def test_file_names_in_any_bytes(self):
        name = "caf\xe9-\x1b.jpg".encode("latin-1")
        path = self.dir / os.fsdecode(name)
        path.write_bytes(directives(b"Ax"))
        _, out, _ = self.text(path)
        self.assertIn(f"{self.dir}/caf\\xE9-\\x1B.jpg\n", out)


class JsonOutput(ToolTest):
    def test_objects_hold_attributes_comment_lines_and_record_flag(self):
        photo = self.write("a.jpg", directives(
            b"A" + YAMADA + b"\tExif\\" + YAMADA, b"Anone", b"Cone", b"Ctwo \xff"))
        empty = self.write("b.jpg", b"")
        code, files, err = self.json(photo, empty)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(files, [
            {"SourceFile": photo, "Record": True,
             "Attributes": [{"Name": "山田", "Category": "Exif\\山田"},
                            {"Name": "none", "Category": None}],
             "Comment": "one\r\ntwo \\xFF", "CommentLines": ["one", "two \\xFF"]},
            {"SourceFile": empty, "Record": False, "Attributes": [], "Comment": None,
             "CommentLines": []},
        ])

    def test_always_valid_utf8_with_nothing_dropped(self):
        odd = bytes(range(0x80, 0x100)) + b"\x01\x1f"
        name = os.fsdecode(b"bad-\xff\xfe.jpg")
        photo = self.write(name, directives(b"A" + odd + b"\t" + odd, b"C" + odd))
        code, out, _ = self.run_tool("--json", photo)
        self.assertEqual(code, 0)
        files = json.loads(out.decode("utf-8", "strict"))
        self.assertTrue(files[0]["SourceFile"].endswith("bad-\\xFF\\xFE.jpg"))
        name_shown = files[0]["Attributes"][0]["Name"]
        # Every byte that is no character is there as an escape, in order.
        escapes = re.findall(r"\\x([0-9A-F]{2})", name_shown)
        self.assertIn("80", escapes)
        self.assertIn("FF", escapes)
        self.assertEqual(name_shown, files[0]["Attributes"][0]["Category"])
        self.assertEqual(files[0]["CommentLines"], [name_shown])
        self.assertTrue(name_shown.endswith("\x01\x1f"))

    def test_unread_files_are_left_out_and_an_empty_run_is_an_empty_array(self):
        code, files, err = self.json(self.dir / "missing.jpg")
        self.assertEqual((code, files), (1, []))
        self.assertIn("no such file", err)


class TreeOutput(ToolTest):
    def test_each_path_once_with_values_and_file_counts(self):
        exif = b"Exif\\"
        self.write("1.jpg", directives(b"AF10.0\t" + exif + b"F", b"Ayear 2021\t" + exif + b"T\\Y",
                                       b"AF10.0\t" + exif + b"F", b"Aloose"))
        self.write("2.jpg", directives(b"AF2.8\t" + exif + b"F", b"Ayear 2021\t" + exif + b"T\\Y"))
        self.write("3.jpg", directives(b"AF2.8\t" + exif + b"F",
                                       b"A" + TABLE + b"\t" + exif + TABLE,
                                       b"Amonth 5\t" + exif + b"T\\M"))
        self.write("4.jpg", b"")
        code, out, err = self.text("--tree", self.dir)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "4 files, 3 with records\n"
                              "Exif\n"
                              "  F\n"
                              "    F2.8  (2 files)\n"   # digits compare as numbers
                              "    F10.0  (1 file)\n"   # counted once though given twice
                              "  T\n"
                              "    Y\n"
                              "      year 2021  (2 files)\n"
                              "    M\n"
                              "      month 5  (1 file)\n"
                              "  表\n"                   # not split at its second byte
                              "    表  (1 file)\n"
                              "(no category)\n"
                              "  loose  (1 file)\n")

    def test_raw_tree_keeps_the_bytes(self):
        self.write("1.jpg", directives(b"A\xff" + YAMADA + b"\tExif\\" + YAMADA))
        _, out, _ = self.run_tool("--tree", "--raw", self.dir)
        self.assertEqual(out, b"1 file, 1 with a record\nExif\n  " + YAMADA + b"\n    \xff"
                         + YAMADA + b"  (1 file)\n")


class Delivery(ToolTest):
    def test_pistate_in_path_and_memory_mode(self):
        content = directives(b"S", b"Aname\tcat")
        photo = self.write("a.jpg", content)
        size = len(content)
        _, path_mode, _ = self.json(photo)
        _, memory_mode, _ = self.json("--memory", photo)
        self.assertEqual(path_mode[0]["CommentLines"], [f"flags=3 size={size} data=none"])
        self.assertEqual(memory_mode[0]["CommentLines"], [f"flags=3 size={size} data=memory"])
        self.assertEqual(path_mode[0]["Attributes"], memory_mode[0]["Attributes"])


class Threads(ToolTest):
    def test_output_order_never_depends_on_threads(self):
        count = 16
        for i in range(count):
            # Later files finish first, so that the workers' order is the reverse of the input.
            self.write(f"f{i:02}.jpg", directives(b"W%d" % (2 * (count - i)), b"Afile %d" % i,
                                                  b"Cline %d" % i))
        outputs = {}
        for jobs in ("1", "4", "32"):
            for mode in ([], ["--json"], ["--tree"], ["--memory"]):
                code, out, err = self.run_tool("-j", jobs, *mode, self.dir)
                self.assertEqual((code, err), (0, ""))
                outputs.setdefault(tuple(mode), set()).add(out)
        for mode, seen in outputs.items():
            self.assertEqual(len(seen), 1, mode)
        files = json.loads(next(iter(outputs[("--json",)])))
        self.assertEqual([f["Attributes"][0]["Name"] for f in files],
                         [f"file {i}" for i in range(count)])

    def test_progress_bar_only_on_a_terminal(self):
        for i in range(6):
            self.write(f"slow{i}.jpg", directives(b"W200", b"Ax"))
        _, _, err = self.run_tool("-j", "1", self.dir)
        self.assertEqual(err, "")
        controller, terminal = pty.openpty()
        try:
            code, out, _ = self.run_tool("-j", "1", self.dir, stderr=terminal)
            os.close(terminal)
            terminal = None
            shown = b""
            try:
                while chunk := os.read(controller, 4096):
                    shown += chunk
            except OSError:
                pass  # the terminal's other side is closed
        finally:
            if terminal is not None:
                os.close(terminal)
            os.close(controller)
        self.assertEqual(code, 0)
        self.assertEqual(out.decode().count("attribute: x"), 6)
        self.assertRegex(shown.decode(), r"\r\[#*\.*\] \d/6 files")
        self.assertTrue(shown.endswith(b"\r"), "the bar is erased at the end")


class RealPlugin(ToolTest):
    def photo(self, name, ifd0, exif=None):
        return self.write(name, make_sample.jpeg(ifd0, exif))

    def test_sample_photo_is_what_its_script_makes_and_reads_in_japanese(self):
        made = self.dir / "sample.jpg"
        subprocess.run([sys.executable, str(SAMPLES / "make_sample.py"), str(made)], check=True)
        self.assertEqual(made.read_bytes(), (SAMPLES / "sample.jpg").read_bytes())
        code, files, err = self.json(SAMPLES / "sample.jpg", plugin=None)
        self.assertEqual((code, err), (0, ""))
        names = [a["Name"] for a in files[0]["Attributes"]]
        self.assertIn("山田 花子", "\n".join(names))
        self.assertIn("exifac sample camera", "\n".join(names))
        self.assertTrue(any(line.endswith("]:山田 花子") for line in files[0]["CommentLines"]))
        # Nine fields give attributes, each under a category of its own; the user comment
        # goes into the comment only.
        levels = [a["Category"].split("\\") for a in files[0]["Attributes"]]
        self.assertEqual({level[0] for level in levels}, {"Exif"})
        self.assertEqual(len({level[1] for level in levels}), 9)
        self.assertIn("Four squares, for exifac", files[0]["CommentLines"])

    def test_file_text_that_is_not_cp932_is_escaped(self):
        photo = self.photo("odd.jpg", {272: make_sample.ascii_field(b"Cam \x81\x20\xff" + YAMADA)})
        code, out, _ = self.text(photo, plugin=None)
        self.assertEqual(code, 0)
        self.assertIn(":Cam \\x81 \\xFF山田\n", out)
        code, files, _ = self.json(photo, plugin=None)
        self.assertTrue(files[0]["Attributes"][0]["Name"].endswith(":Cam \\x81 \\xFF山田"))
        _, raw, _ = self.run_tool("--raw", photo, plugin=None)
        self.assertIn(b":Cam \x81\x20\xff" + YAMADA + b"\n", raw)

    def test_memory_mode_gives_what_path_mode_gives(self):
        photos = [self.photo("a.jpg", {272: make_sample.ascii_field(b"A")}),
                  self.photo("b.jpg", {315: make_sample.ascii_field(YAMADA)}),
                  self.write("short.jpg", b"\xff\xd8\xff\xd9"),
                  str(SAMPLES / "sample.jpg")]
        for mode in ([], ["--json"], ["--tree"]):
            path_mode = self.run_tool(*mode, *photos, plugin=None)
            self.assertEqual(self.run_tool("--memory", *mode, *photos, plugin=None), path_mode)


class Corpus(ToolTest):
    @classmethod
    def setUpClass(cls):
        cls.real = CORPUS / "real"
        if not cls.real.is_dir():
            if os.environ.get("CI") == "true":
                raise AssertionError(f"the corpus is missing: {cls.real}")
            raise unittest.SkipTest(f"no corpus at {cls.real}")
        done = subprocess.run([TOOL, "--json", "-r", str(cls.real)], capture_output=True,
                              timeout=300)
        cls.code, cls.files = done.returncode, json.loads(done.stdout)

    def test_every_real_photo_is_read_and_its_record_is_consistent(self):
        expected = sorted(p for p in self.real.rglob("*") if p.is_file())
        self.assertEqual(self.code, 0)
        self.assertEqual(sorted(Path(f["SourceFile"]) for f in self.files), expected)
        self.assertEqual(len(self.files), 88)
        self.assertGreater(sum(f["Record"] for f in self.files), 40)
        for f in self.files:
            with self.subTest(file=f["SourceFile"]):
                if not f["Record"]:
                    self.assertEqual((f["Attributes"], f["Comment"]), ([], None))
                    continue
                self.assertTrue(f["Attributes"] or f["Comment"])
                lines = f["Comment"].split("\r\n") if f["Comment"] is not None else []
                self.assertEqual(f["CommentLines"], lines)
                for attribute in f["Attributes"]:
                    self.assertTrue(attribute["Name"].startswith("(Exif)["), attribute)
                    self.assertTrue(attribute["Category"].startswith("Exif\\"), attribute)

    def test_text_and_tree_say_what_json_says(self):
        _, text, _ = self.text("-r", self.real, plugin=None)
        blocks = text.split("\n\n")
        self.assertEqual(len(blocks), len(self.files))
        for block, f in zip(blocks, self.files):
            self.assertEqual(block.split("\n")[0], f["SourceFile"])
            self.assertEqual(re.findall(r"^  attribute: (.*)$", block, re.M),
                             [a["Name"] for a in f["Attributes"]])

        counts = Counter()
        for f in self.files:
            counts.update({(a["Category"], a["Name"]) for a in f["Attributes"]})
        _, tree, _ = self.text("--tree", "-r", self.real, plugin=None)
        records = sum(f["Record"] for f in self.files)
        self.assertEqual(tree.split("\n")[0], f"{len(self.files)} files, {records} with records")
        shown, path = Counter(), []
        for line in tree.split("\n")[1:-1]:
            depth = (len(line) - len(line.lstrip(" "))) // 2
            value = re.fullmatch(r" *(.*)  \((\d+) files?\)", line)
            if value:
                category = "\\".join(path[:depth])
                key = (None if category == "(no category)" else category, value[1])
                shown[key] += int(value[2])
            else:
                path[depth:] = [line.strip()]
        self.assertEqual(shown, counts)

    def test_memory_mode_and_threads_change_nothing(self):
        outputs = set()
        for args in (["-j", "1"], ["-j", "4"], ["-j", "4", "--memory"]):
            code, out, err = self.run_tool("--json", "-r", *args, self.real, plugin=None)
            self.assertEqual((code, err), (0, ""))
            outputs.add(out)
        self.assertEqual(len(outputs), 1)
        self.assertEqual(json.loads(outputs.pop()), self.files)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
