#!/usr/bin/env python3
"""End-to-end tests of the exifac tool: run the built program and check what it prints.

Most cases drive the stand-in plug-in, whose records are written in the fixture files themselves
(see fake_plugin.cpp), so that any record, valid or odd, can be shown to the tool. The stand-in
also aborts on any breach of the host's side of the contract and counts records never released,
so every run through it checks that too. The rest run the real plug-in, built beside the tool,
on the sample photo, on built JPEGs and on the shared corpus.

Usage: host_cli_test.py GROUP, with the paths in EXIFAC_TOOL, EXIFAC_PLUGIN, FAKE_PLUGIN,
FAKE_PLUGIN_WITHOUT_RELEASE and EXIFAC_SAMPLES; the shared corpus is EXIFAC_CORPUS, else
../shared/corpus, a relative path taken from the project's root."""

import csv
import io
import json
import os
import pty
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from collections import Counter
from pathlib import Path

TOOL = os.environ.get("EXIFAC_TOOL", "")
FAKE = os.environ.get("FAKE_PLUGIN", "")
FAKE_WITHOUT_RELEASE = os.environ.get("FAKE_PLUGIN_WITHOUT_RELEASE", "")
SAMPLES = Path(os.environ.get("EXIFAC_SAMPLES", ""))
CORPUS = SAMPLES.parent / (os.environ.get("EXIFAC_CORPUS") or "../shared/corpus")

sys.path.insert(0, str(SAMPLES))
import make_sample  # noqa: E402  (the JPEG/Exif builder that also makes the sample photo)

YAMADA = "山田".encode("cp932")
TABLE = "表".encode("cp932")  # 0x95 0x5C: a backslash as the second byte
ZO = "ゾ".encode("cp932")  # 0x83 0x5D: a closing bracket as the second byte
# The time left in each of its forms: how long it is depends on the machine's pace.
TIME_LEFT = r"(\d+ s|\d+ min \d\d s|\d+ h \d\d min) left"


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

    def run_tool(self, *args, plugin=FAKE, tool=TOOL, stderr=subprocess.PIPE, stdin=None):
        """Runs the tool, with `stdin` bytes as its input; returns (exit code, stdout bytes,
        stderr text)."""
        command = [tool] + (["--plugin", plugin] if plugin else []) + [str(a) for a in args]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=stderr, timeout=120,
                              input=stdin)
        err = done.stderr.decode("utf-8", "replace") if done.stderr is not None else ""
        self.assertNotIn("fake plug-in", err, "the host broke its side of the contract")
        return done.returncode, done.stdout, err

    def text(self, *args, **kwargs):
        code, out, err = self.run_tool(*args, **kwargs)
        return code, out.decode("utf-8"), err

    def json(self, *args, **kwargs):
        code, out, err = self.run_tool("--json", *args, **kwargs)
        return code, json.loads(out.decode("utf-8")), err

    def csv(self, *args, **kwargs):
        code, out, err = self.run_tool("--csv", *args, **kwargs)
        return code, list(csv.reader(io.StringIO(out.decode("utf-8"), newline=""))), err

    def on_terminal(self, *args, output_too=False):
        """Runs the tool with standard error, and with `output_too` standard output as well, on
        a terminal; returns (exit code, stdout bytes, what the terminal got)."""
        controller, terminal = pty.openpty()
        try:
            command = [TOOL, "--plugin", FAKE] + [str(a) for a in args]
            running = subprocess.Popen(command, stderr=terminal,
                                       stdout=terminal if output_too else subprocess.PIPE)
            os.close(terminal)
            terminal = None
            shown = b""
            try:
                while chunk := os.read(controller, 4096):
                    shown += chunk
            except OSError:
                pass  # the terminal's other side is closed
            out = running.stdout.read() if running.stdout else b""
            code = running.wait(timeout=120)
        finally:
            if terminal is not None:
                os.close(terminal)
            os.close(controller)
        return code, out, shown


class CommandLine(ToolTest):
    def test_help_and_version(self):
        code, out, err = self.text("--help", plugin=None)
        self.assertEqual((code, err), (0, ""))
        for option in ("--json", "--tree", "--csv", "--raw", "--memory", "--info", "--plugin", "-r",
                       "-j", "-q", "--records-only", "--files-from", "-0", "--null"):
            self.assertIn(option, out)
        for topic in ("Exit codes", "RFC 4180", "files a second", "could not be written"):
            self.assertIn(topic, out)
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
            (["-j", "0", photo], "--jobs: N must be a whole number from 1 to 256"),
            (["-j", "257", photo], "from 1 to 256"),
            (["--csv", "--raw", photo], "excludes"),
            (["--csv", "--tree", photo], "excludes"),
            (["-0", photo], "-0: needs --files-from"),
            (["--info", photo], "--info"),
            (["--frobnicate", photo], "--frobnicate"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = self.text(*args)
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)
                self.assertIn("--help", err)

    def in_folder(self, *args):
        """Runs the tool in the test's folder with `args` first; returns (exit code, stdout text,
        stderr text)."""
        done = subprocess.run([TOOL, *map(str, args)], cwd=self.dir, capture_output=True,
                              timeout=60)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def test_help_leads_to_the_commands(self):
        _, out, _ = self.text("--help", plugin=None)
        first = out.splitlines()[:15]
        options = out.splitlines().index("Options:")
        for command in ("index", "find", "tree", "html", "help"):
            with self.subTest(command=command):
                lines = [i for i, line in enumerate(first) if line.lstrip().startswith(f"exifac {command} ")]
                self.assertEqual(len(lines), 1, first)
                self.assertLess(lines[0], options)
        self.assertIn("read as ./help", "\n".join(first[:options]))
        self.assertEqual(self.in_folder("help"), (0, out, ""))
        self.assertEqual(self.in_folder("help", "help"), self.in_folder("help", "--help"))
        code, out, err = self.in_folder("help", "helpp")
        self.assertEqual((code, out), (2, ""))
        self.assertEqual(err, "exifac: help: no topic named helpp; the topics: index, find, "
                              "tree, html, help, conditions\n")

    def test_a_mistyped_command_reads_nothing(self):
        self.write("lib/a.jpg", directives(b"Aa"))
        cases = [("indx", "index"), ("idnex", "index"), ("idnx", "index"), ("fnd", "find"),
                 ("tre", "tree"), ("htm", "html"), ("hlep", "help"), ("photos", None),
                 ("x", None)]
        for word, meant in cases:
            with self.subTest(word=word):
                code, out, err = self.in_folder(word, "-r", "lib", "--plugin", FAKE)
                if meant:
                    self.assertEqual((code, out), (2, ""))
                    self.assertEqual(err, f"exifac: {word} is neither a command nor a file; did "
                                          f"you mean exifac {meant}? (a file of that name is read "
                                          f"as ./{word})\n")
                else:  # a file that is missing, the others read
                    self.assertEqual((code, err), (1, f"exifac: {word}: no such file\n"))
                    self.assertIn("attribute: a", out)
        # An option two edits from a command is the option still.
        code, out, _ = self.in_folder("--tree", "-r", "lib", "--plugin", FAKE)
        self.assertEqual((code, out.splitlines()[0]), (0, "1 file, 1 with a record"))

    def test_a_file_named_like_a_command_or_near_one_is_read(self):
        self.write("help", directives(b"Aa file named help"))
        self.write("indx", directives(b"Aa file named indx"))
        for name, args in (("help", ["./help", "--plugin", FAKE]),
                           ("help", ["--plugin", FAKE, "--", "help"]),
                           ("indx", ["indx", "--plugin", FAKE])):
            with self.subTest(args=args):
                code, out, err = self.in_folder(*args)
                self.assertEqual((code, err), (0, ""))
                self.assertIn(f"attribute: a file named {name}", out)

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
        cases = [
            (self.dir / "missing.jpg", "no such file"),
            (self.dir / "pipe", "not a regular file"),
            (big, "too large"),
        ]
        for (target, message), mode in [(c, m) for c in cases for m in ([], ["--memory"])]:
            with self.subTest(target=target, mode=mode):
                code, out, err = self.text(*mode, first, target, last)
                self.assertEqual(code, 1)
                self.assertIn("first", out)
                self.assertIn("last", out)
                self.assertEqual(err.count("\n"), 1)
                self.assertTrue(err.startswith(f"exifac: {target}: {message}"), err)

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
                     "c.jpg", ".dotfile.jpg", "sub2/x.jpg", "notes.txt", "sub/raw.bin"):
            self.write(name, directives(b"A" + name.encode()))
        os.symlink(self.dir / "sub", self.dir / "link-to-sub")
        os.symlink(self.dir / "a.jpg", self.dir / "link-to-a.jpg")
        os.mkfifo(self.dir / "pipe")

        _, listing, _ = self.json("-r", self.dir)
        self.assertEqual([Path(f["SourceFile"]).relative_to(self.dir).as_posix() for f in listing],
                         ["a.jpg", "b.jpg", "c.jpg", "link-to-a.jpg", "sub/deeper/y.jpg",
                          "sub/z.jpg", "sub2/x.jpg"])

        # Without -r the sub-folders are passed over: every photo of the folder was read.
        code, flat, err = self.json(self.dir)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([Path(f["SourceFile"]).name for f in flat],
                         ["a.jpg", "b.jpg", "c.jpg", "link-to-a.jpg"])

        # A file or folder named is read whatever its name.
        code, named, _ = self.json(self.dir / ".hidden", self.dir / "c.jpg",
                                   self.dir / ".dotfile.jpg", self.dir / "notes.txt")
        self.assertEqual(code, 0)
        self.assertEqual([f["SourceFile"] for f in named],
                         [f"{self.dir}/.hidden/h.jpg", f"{self.dir}/c.jpg",
                          f"{self.dir}/.dotfile.jpg", f"{self.dir}/notes.txt"])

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
        name = "caf\xe9-\x1b-\u009b[2J.jpg".encode("utf-8").replace(b"\xc3\xa9", b"\xe9")
        path = self.dir / os.fsdecode(name)
        path.write_bytes(directives(b"Ax"))
        _, out, _ = self.text(path)
        # U+009B, a C1 control that some terminals take for the start of a control sequence
        self.assertIn(f"{self.dir}/caf\\xE9-\\x1B-\\xC2\\x9B[2J.jpg\n", out)

    def test_names_that_reorder_or_hide_text_show_escaped_on_a_terminal_and_as_data_in_json(self):
        # U+202E turns "gpj.exe" into what reads as "exe.jpg"; U+200B shows as nothing.
        path = self.dir / "photo\u202egpj.exe\u200b.jpg"
        path.write_bytes(directives(b"Ax"))
        _, out, _ = self.text(path)
        self.assertIn(f"{self.dir}/photo\\xE2\\x80\\xAEgpj.exe\\xE2\\x80\\x8B.jpg\n", out)
        _, files, _ = self.json(path)
        self.assertEqual(files[0]["SourceFile"], str(path))

    def test_names_that_look_alike_print_apart_and_map_back(self):
        """A name with a backslash and "xFF" in it, one with the byte 0xFF, and one whose
        backslashes read as no escape, in every form but --raw."""
        names = [b"lit\\xFF.jpg", b"lit\xff.jpg", b"D:\\photos\\a.jpg"]
        paths = []
        for n, name in enumerate(names):
            paths.append(self.dir / os.fsdecode(name))
            paths[-1].write_bytes(directives(b"A%d" % n))
        exact = [os.fsencode(path) for path in paths]

        def unescaped(shown):
            return re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m[1], 16)]),
                          shown.encode())

        _, out, _ = self.text(*paths)
        shown = [block.split("\n")[0] for block in out.split("\n\n")]
        self.assertEqual(shown[0], f"{self.dir}/lit\\x5CxFF.jpg")
        self.assertEqual(shown[1], f"{self.dir}/lit\\xFF.jpg")
        self.assertEqual(shown[2], str(paths[2]))
        self.assertEqual([unescaped(s) for s in shown], exact)

        _, files, _ = self.json(*paths)
        self.assertEqual([f["SourceFile"] for f in files], shown)
        self.assertEqual([unescaped(f["SourceFile"]) for f in files], exact)
        self.assertEqual([bytes.fromhex(f["SourceFileHex"]) for f in files[:2]], exact[:2])
        self.assertNotIn("SourceFileHex", files[2])

        _, rows, _ = self.csv(*paths)
        self.assertEqual(rows[0][:2], ["SourceFile", "SourceFileHex"])
        self.assertEqual([row[0] for row in rows[1:]], shown)
        self.assertEqual([bytes.fromhex(row[1]) for row in rows[1:3]], exact[:2])
        self.assertEqual(rows[3][1], "")

        _, raw, _ = self.run_tool("--raw", *paths)
        self.assertEqual([block.split(b"\n")[0] for block in raw.split(b"\n\n")], exact)


class JsonOutput(ToolTest):
    def test_objects_hold_attributes_comment_lines_and_record_flag(self):
        photo = self.write("a.jpg", directives(
            b"A" + YAMADA + b"\tExif\\" + YAMADA, b"Anone", b"A(Exif)[" + YAMADA + b"]:F2.8",
            b"A(Exif)[" + ZO + b":x]:y", b"Cone", b"Ctwo \xff"))
        empty = self.write("b.jpg", b"")
        code, files, err = self.json(photo, empty)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(files, [
            {"SourceFile": photo, "Record": True,
             "Attributes": [{"Name": "山田", "Value": "山田", "Category": "Exif\\山田"},
                            {"Name": "none", "Value": "none", "Category": None},
                            {"Name": "(Exif)[山田]:F2.8", "Value": "F2.8", "Category": None},
                            # its "]:" is in a character's second byte: the label ends later
                            {"Name": "(Exif)[ゾ:x]:y", "Value": "y", "Category": None}],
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

    def test_levels_keep_the_order_in_which_records_give_them(self):
        time_path = "Exif\\撮影時刻\\".encode("cp932")
        units = "年月日時分秒"
        self.write("1.jpg", directives(*(b"A%d\t" % i + time_path + unit.encode("cp932")
                                         for i, unit in enumerate(units))))
        self.write("2.jpg", directives(b"Azebra\tZ", b"Aapple\tA\\Y", b"Apear\tA\\B"))
        _, out, _ = self.text("--tree", self.dir)
        levels = [line.strip() for line in out.split("\n")[1:] if "(" not in line and line]
        self.assertEqual(levels, ["Exif", "撮影時刻", *units, "Z", "A", "Y", "B"])


class WriteFailures(ToolTest):
    def test_output_that_cannot_be_written_is_an_error(self):
        photo = self.write("a.jpg", directives(b"Ax\tc", b"Cline"))
        cases = [[photo], ["--json", photo], ["--tree", photo], ["--csv", photo], ["--info"],
                 ["--help"], ["--version"],
                 [photo] * 3000]  # more than a buffer holds: it fails while files are still read
        with open("/dev/full", "wb") as full:
            for args in cases:
                with self.subTest(args=args[:2]):
                    done = subprocess.run([TOOL, "--plugin", FAKE] + args, stdout=full,
                                          stderr=subprocess.PIPE, timeout=60)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stderr.decode(),
                                     "exifac: cannot write the output: No space left on device\n")

    def test_a_closed_pipe_ends_the_run_quietly_with_exit_code_0(self):
        """Whether the reader leaves before the first write (its end closed before the run
        starts) or after some output (a long run read for 100 bytes), at any speed."""
        photo = self.write("a.jpg", directives(b"Ax\tc"))
        for args in ([photo], ["--json", photo], ["--csv", photo], ["--help"], [photo] * 20000):
            for read_first in (0, 100):
                with self.subTest(args=args[:2], files=len(args), read_first=read_first):
                    reader, writer = os.pipe()
                    if not read_first:
                        os.close(reader)
                    running = subprocess.Popen([TOOL, "--plugin", FAKE] + args, stdout=writer,
                                               stderr=subprocess.PIPE)
                    os.close(writer)
                    if read_first:
                        os.read(reader, read_first)
                        os.close(reader)
                    err = running.stderr.read()
                    running.stderr.close()
                    self.assertEqual((running.wait(timeout=60), err), (0, b""))


class FileLists(ToolTest):
    def setUp(self):
        super().setUp()
        self.names = ["c.jpg", "a b.jpg", "sub/new\nline.jpg", "b.jpg"]
        for name in self.names:
            self.write(name, directives(b"A" + name.encode().replace(b"\n", b"_")))

    def sources(self, files):
        return [Path(f["SourceFile"]).relative_to(self.dir).as_posix() for f in files]

    def test_a_list_file_one_path_a_line_after_the_files(self):
        listed = [str(self.dir / name) for name in ("c.jpg", "a b.jpg", "sub", "b.jpg")]
        # Lines may end with CR LF; empty lines are skipped; a folder gives its files.
        paths = self.write("list.txt", ("\r\n".join(listed[:2]) + "\n\n" +
                                        "\n".join(listed[2:]) + "\n").encode())
        code, files, err = self.json(self.dir / "b.jpg", "--files-from", paths)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(self.sources(files),
                         ["b.jpg", "c.jpg", "a b.jpg", "sub/new\nline.jpg", "b.jpg"])

    def test_nul_separated_paths_from_standard_input(self):
        command = (f"find {shlex.quote(str(self.dir))} -name '*.jpg' -print0 | "
                   f"{shlex.quote(TOOL)} --plugin {shlex.quote(FAKE)} --json --files-from - -0")
        found = subprocess.run(["find", str(self.dir), "-name", "*.jpg", "-print0"],
                               capture_output=True, check=True).stdout
        done = subprocess.run(command, shell=True, capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        order = [os.fsdecode(p) for p in found.split(b"\0") if p]
        self.assertEqual([f["SourceFile"] for f in json.loads(done.stdout)], order)
        self.assertEqual(sorted(self.sources(json.loads(done.stdout))), sorted(self.names))

    def test_a_list_that_cannot_be_read_is_a_usage_error(self):
        for source in (self.dir / "missing.txt", self.dir / "sub"):
            with self.subTest(source=source):
                code, out, err = self.text("--files-from", source)
                self.assertEqual((code, out), (2, ""))
                self.assertTrue(err.startswith(f"exifac: cannot read the list of files {source}: "))


class CsvOutput(ToolTest):
    def test_a_row_per_file_a_column_per_category_path(self):
        first = self.write("a.jpg", directives(
            b"A(Exif)[x]:1, 2\tExif\\X", b"A(Exif)[y]:say \"hi\"\tExif\\Y", b"Aloose",
            b"A(Exif)[x]:1, 2\tExif\\X", b"A(Exif)[x]:3\tExif\\X", b"Cnot in the table"))
        second = self.write("b.jpg", directives(
            b"A(Exif)[" + YAMADA + b"]:" + YAMADA + b"\xff\tExif\\" + YAMADA,
            b"A(Exif)[y]:one\rtwo\tExif\\Y"))
        empty = self.write("c.jpg", b"")
        code, out, err = self.run_tool("--csv", first, second, empty)
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith("SourceFile,Exif\\X,Exif\\Y,(no category),Exif\\山田\r\n"
                                       .encode()))
        self.assertIn(b',"say ""hi""",', out)
        self.assertTrue(out.endswith(f"{empty},,,,\r\n".encode()))
        rows = list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))
        self.assertEqual(rows, [
            ["SourceFile", "Exif\\X", "Exif\\Y", "(no category)", "Exif\\山田"],
            [first, "1, 2\r\n3", 'say "hi"', "loose", ""],  # a value given twice is there once
            [second, "", "one\rtwo", "", "山田\\xFF"],
            [empty, "", "", "", ""],
        ])

    def test_an_empty_run_is_the_header_alone(self):
        code, out, _ = self.run_tool("--csv", self.dir / "missing.jpg")
        self.assertEqual((code, out), (1, b"SourceFile\r\n"))


class RecordsOnly(ToolTest):
    def test_files_without_a_record_are_left_out_of_every_form(self):
        photo = self.write("a.jpg", directives(b"Ax\tc"))
        self.write("b.jpg", b"")
        self.write("c.jpg", b"no directives")
        cases = [
            ([], f"{photo}\n  attribute: x\n   category: c\n"),
            (["--tree"], "1 file, 1 with a record\nc\n  x  (1 file)\n"),
            (["--csv"], f"SourceFile,c\r\n{photo},x\r\n"),
        ]
        for args, expected in cases:
            for option in ("-q", "--records-only"):
                with self.subTest(args=args, option=option):
                    self.assertEqual(self.text(option, *args, self.dir), (0, expected, ""))
        _, files, _ = self.json("-q", self.dir)
        self.assertEqual([f["SourceFile"] for f in files], [photo])
        self.assertEqual(self.text("-q", self.dir / "b.jpg"), (0, "", ""))
        self.assertEqual(self.json("-q", self.dir / "b.jpg"), (0, [], ""))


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

    def test_batches_keep_the_order_in_every_form(self):
        for i in range(700):
            record = directives(b"Afile %d\tc\\%d" % (i, i % 7)) if i % 5 else b""
            self.write(f"f{i:03}.jpg", record)
        for mode in ([], ["--json"], ["--tree"], ["--csv"], ["-q"]):
            outputs = {self.run_tool("-j", jobs, *mode, self.dir) for jobs in ("1", "2", "7")}
            self.assertEqual(len(outputs), 1, mode)
        _, files, _ = self.json("-j", "3", self.dir)
        self.assertEqual([Path(f["SourceFile"]).name for f in files],
                         [f"f{i:03}.jpg" for i in range(700)])

    def test_progress_bar_only_on_a_terminal(self):
        for i in range(6):
            self.write(f"slow{i}.jpg", directives(b"W200", b"Ax"))
        _, _, err = self.run_tool("-j", "1", self.dir)
        self.assertEqual(err, "")
        code, out, shown = self.on_terminal("-j", "1", self.dir)
        self.assertEqual(code, 0)
        self.assertEqual(out.decode().count("attribute: x"), 6)
        self.assertRegex(shown.decode(), rf"\r\[#*\.*\] \d/6 files, \d+ files/s, {TIME_LEFT}")
        self.assertTrue(shown.endswith(b"\r"), "the bar is erased at the end")

    def test_progress_is_redrawn_at_most_ten_times_a_second(self):
        for i in range(400):
            self.write(f"f{i:03}.jpg", directives(b"W4", b"Ax"))
        # With the output on the terminal too, every file's lines take the bar's line.
        started = time.monotonic()
        code, _, shown = self.on_terminal("-j", "1", self.dir, output_too=True)
        elapsed = time.monotonic() - started
        self.assertEqual(code, 0)
        self.assertEqual(shown.count(b"attribute: x"), 400)
        draws = shown.count(b"\r[")
        self.assertGreaterEqual(draws, 3)
        self.assertLessEqual(draws, (elapsed - 0.5) * 10 + 2)
        self.assertRegex(shown.decode(), rf"\d+/400 files, \d+ files/s, {TIME_LEFT}")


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

    def test_an_artist_in_utf8_or_code_page_932_shows_the_same_in_every_form(self):
        # The plug-in copies the text's bytes; its label and category stay code page 932.
        for artist in ("山田花子".encode(), "山田花子".encode("cp932")):
            photo = self.photo("a.jpg", {315: make_sample.ascii_field(artist)})
            with self.subTest(artist=artist):
                _, out, _ = self.text(photo, plugin=None)
                self.assertIn("  attribute: (Exif)[作者名]:山田花子\n", out)
                _, files, _ = self.json(photo, plugin=None)
                attribute = files[0]["Attributes"][0]
                self.assertEqual((attribute["Name"], attribute["Value"], attribute["Category"]),
                                 ("(Exif)[作者名]:山田花子", "山田花子", "Exif\\作者名"))
                self.assertIn("(Exif)[作者名]:山田花子", files[0]["CommentLines"])
                self.assertEqual(self.csv(photo, plugin=None)[1][1][1], "山田花子")
                self.assertIn("\n    (Exif)[作者名]:山田花子  (1 file)\n",
                              self.text("--tree", photo, plugin=None)[1])
                _, raw, _ = self.run_tool("--raw", photo, plugin=None)
                self.assertIn(b":" + artist + b"\n", raw)

    def test_capture_time_levels_in_the_record_order_and_values_in_the_table(self):
        sample = SAMPLES / "sample.jpg"
        _, tree, _ = self.text("--tree", sample, plugin=None)
        lines = tree.split("\n")
        start = lines.index("  撮影時刻")
        self.assertEqual([line.strip() for line in lines[start + 1:start + 13:2]],
                         ["年", "月", "日", "時", "分", "秒"])
        _, rows, _ = self.csv(sample, plugin=None)
        _, files, _ = self.json(sample, plugin=None)
        table = dict(zip(rows[0], rows[1]))
        self.assertEqual(table["Exif\\作者名"], "山田 花子")
        self.assertEqual(table["Exif\\撮影時刻\\年"], "2024年")
        self.assertEqual(table, {"SourceFile": str(sample), **{
            a["Category"]: a["Value"] for a in files[0]["Attributes"]}})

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
                raise AssertionError(f"the corpus is missing: {cls.real}, and CI needs it")
            raise unittest.SkipTest(f"no corpus at {cls.real} (EXIFAC_CORPUS names its folder)")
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

    def test_csv_says_what_json_says(self):
        _, rows, _ = self.csv("-r", self.real, plugin=None)
        columns = rows[0][1:]
        self.assertEqual(len(rows) - 1, len(self.files))
        met = []
        for row, f in zip(rows[1:], self.files):
            cells = {}
            for a in f["Attributes"]:
                values = cells.setdefault(a["Category"], [])
                if a["Value"] not in values:
                    values.append(a["Value"])
                if a["Category"] not in met:
                    met.append(a["Category"])
            self.assertEqual(row[0], f["SourceFile"])
            self.assertEqual(row[1:], ["\r\n".join(cells.get(c, [])) for c in columns])
        self.assertEqual(columns, met)

    def test_an_artist_that_exiftool_writes_in_utf8_shows_as_written(self):
        if not shutil.which("exiftool"):
            if os.environ.get("CI") == "true":
                raise AssertionError("exiftool is missing, and CI needs it")
            self.skipTest("no exiftool")
        photo = self.dir / "Canon_40D.jpg"
        shutil.copy(self.real / "Canon_40D.jpg", photo)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-Artist=山田花子", str(photo)],
                       check=True)
        _, files, _ = self.json(photo, plugin=None)
        artists = [a["Value"] for a in files[0]["Attributes"] if a["Category"] == "Exif\\作者名"]
        self.assertEqual(artists, ["山田花子"])

    def test_a_library_of_many_folders_reads_as_its_folders_one_at_a_time(self):
        # More files than the readers keep in hand or the walk lists ahead, in folders of
        # folders, so that the whole run streams: it must print what its folders print alone.
        photos = sorted(p for p in self.real.rglob("*") if p.is_file())
        folders = [self.dir / "lib" / str(a) / f"{b:02}" for a in range(6) for b in range(10)]
        for folder in folders:
            folder.mkdir(parents=True)
            for photo in photos:
                (folder / photo.name).symlink_to(photo)
        lib, first = str(self.dir / "lib"), str(folders[0])

        for form in ([], ["--json"], ["--csv"]):
            code, out, err = self.run_tool(*form, "-r", "-j", "4", lib, plugin=None)
            self.assertEqual((code, err), (0, ""))
            alone = self.run_tool(*form, "-j", "1", first, plugin=None)[1].decode()
            parts = [alone.replace(first + os.sep, str(folder) + os.sep) for folder in folders]
            if form == ["--json"]:
                expected = json.dumps([f for part in parts for f in json.loads(part)])
                self.assertEqual(json.dumps(json.loads(out)), expected)
            elif form == ["--csv"]:
                header = parts[0].split("\r\n", 1)[0] + "\r\n"
                self.assertEqual(out.decode(), header + "".join(p[len(header):] for p in parts))
            else:
                self.assertEqual(out.decode(), "\n".join(parts))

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
