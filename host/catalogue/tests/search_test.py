#!/usr/bin/env python3
"""Searches on the real corpus held to exiftool and to docs/search.md, and the table of short
names held alike in `exifac find --help`, the manual page and docs/search.md.

Groups: Names (the table's rows), Corpus (the corpus's 88 photos, exiftool beside them)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = os.environ.get("EXIFAC_TOOL", "")
SAMPLES = Path(os.environ.get("EXIFAC_SAMPLES", ""))
DOCS = SAMPLES.parent / "docs"
CORPUS = SAMPLES.parent / (os.environ.get("EXIFAC_CORPUS") or "../shared/corpus")
IN_CI = os.environ.get("CI") == "true"


def run(*args, **kwargs):
    done = subprocess.run([TOOL, *map(str, args)], capture_output=True, **kwargs)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def split_row(name, rest):
    """(name, alias, path, compares as, example) of a row whose text after the name is
    "PATH: COMPARES; EXAMPLE" or, in the help, "PATH\\n COMPARES; EXAMPLE"."""
    found = re.fullmatch(r"(\S+)(?: \((\S+)\))?", name)
    path, rest = (re.split(r"\s*\n\s*", rest, maxsplit=1) if "\n" in rest
                  else rest.split(": ", 1))
    compares, example = rest.rsplit("; ", 1)
    return found[1], found[2] or "", path, compares, example


class Names(unittest.TestCase):
    def help_rows(self):
        code, out, err = run("find", "--help")
        self.assertEqual(code, 0, err)
        table = out.split("Conditions (", 1)[1].split("\n\n", 1)[0]
        rows = re.findall(r"^  (\S+(?: \(\S+\))?) +(\S.*\n {20,}\S.*)$", table, re.M)
        return [split_row(name, rest.strip()) for name, rest in rows]

    def test_the_manual_page_and_search_md_hold_the_tables_rows(self):
        rows = self.help_rows()
        self.assertGreater(len(rows), 10)
        manual = (DOCS / "exifac.1").read_text(encoding="utf-8")
        section = manual.split(".SH CONDITIONS", 1)[1].split(".SH ", 1)[0]
        roff = re.findall(r"^\.TP\n\\fB(\S+?)\\fR(?: \(\\fB(\S+?)\\fR\))?\n(.+)$", section, re.M)
        unescape = lambda text: re.sub(r"\\f[BIR]", "", text).replace("\\e", "\\").replace("\\-", "-")
        manual_rows = [split_row(unescape(n) + (f" ({unescape(a)})" if a else ""), unescape(rest))
                       for n, a, rest in roff]
        self.assertEqual(manual_rows, rows)
        markdown = (DOCS / "search.md").read_text(encoding="utf-8")
        table = re.findall(r"^\| `([^`]+)`(?: \(`([^`]+)`\))? \| `?([^|`]+)`? \| ([^|]+) \| `([^`]+)` \|$",
                           markdown, re.M)
        self.assertEqual([(n, a, p, c, e) for n, a, p, c, e in table], rows)


class Corpus(unittest.TestCase):
    """One catalogue of the corpus, made in the default place as a user's first index makes it."""

    @classmethod
    def setUpClass(cls):
        cls.real = (CORPUS / "real").resolve()  # as the catalogue holds its paths
        if not cls.real.is_dir() or not shutil.which("exiftool"):
            if IN_CI:
                raise AssertionError(f"no corpus at {cls.real} or no exiftool")
            raise unittest.SkipTest(f"no corpus at {cls.real} or no exiftool")
        cls.dir = Path(tempfile.mkdtemp(prefix="exifac-search-"))
        (cls.dir / "bin").mkdir()
        (cls.dir / "bin" / "exifac").symlink_to(TOOL)
        cls.env = {**os.environ, "XDG_DATA_HOME": str(cls.dir / "data"),
                   "PATH": f"{cls.dir / 'bin'}:{os.environ['PATH']}"}
        code, _, err = run("index", "-r", cls.real, env=cls.env)
        assert code == 0, err

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def find(self, *conditions):
        code, out, err = run("find", *conditions, env=self.env)
        self.assertEqual(code, 0, err)
        return sorted(out.splitlines())

    def exiftool(self, *args):
        done = subprocess.run(["exiftool", "-q", "-q", "-r", *args, "-p", "$Directory/$FileName",
                               self.real], capture_output=True, text=True)
        return sorted(done.stdout.splitlines())

    def test_iso_and_a_years_dates_are_exiftools(self):
        iso = self.find("iso=100..400")
        self.assertEqual(len(iso), 22)
        self.assertEqual(iso, self.exiftool("-if", "$EXIF:ISO >= 100 and $EXIF:ISO <= 400"))
        dated = self.find("date=2008-01-01..2008-12-31")
        self.assertEqual(len(dated), 16)
        self.assertEqual(dated, self.exiftool("-if", "$DateTimeOriginal =~ /^2008/"))

    def test_every_year_is_exiftools_but_for_dates_kept_outside_exif(self):
        done = subprocess.run(["exiftool", "-q", "-q", "-r", "-if", "$DateTimeOriginal", "-p",
                               "$Directory/$FileName ${DateTimeOriginal;s/^(\\d{4}).*/$1/}",
                               self.real], capture_output=True, text=True)
        theirs = dict(line.rsplit(" ", 1) for line in done.stdout.splitlines())
        ours = {}
        for year in sorted(set(theirs.values()) | {str(y) for y in range(1990, 2031)}):
            ours.update((path, year) for path in self.find(f"date={year}"))
        self.assertEqual(len(ours), len(self.find("date")))
        differing = {Path(p).name for p in set(theirs) ^ set(ours) | {
            p for p in set(theirs) & set(ours) if theirs[p] != ours[p]}}
        # Their capture times are in maker notes or in blocks the plug-in does not read.
        self.assertEqual(differing, {"Reconyx_HC500_Hyperfire.jpg", "olympus-d320l.jpg",
                                     "sony-powershota5.jpg"})

    def test_sorted_by_date_the_photos_give_exiftool_their_times_in_order(self):
        code, out, err = run("find", "--sort", "date", "-0", "date=2000-01-01..2030-12-31",
                             env=self.env)
        self.assertEqual(code, 0, err)
        paths = [p for p in out.split("\0") if p]
        done = subprocess.run(["exiftool", "-q", "-q", "-p", "$DateTimeOriginal", *paths],
                              capture_output=True, text=True)
        times = done.stdout.splitlines()
        self.assertEqual(len(times), 53)
        self.assertEqual(times, sorted(times))

    def test_a_camera_and_every_other_give_every_camera(self):
        canon = self.find("camera=Canon EOS 40D")
        others = self.find("camera!=Canon EOS 40D")
        self.assertGreaterEqual(len(canon), 1)
        self.assertEqual(sorted(canon + others), self.find("camera"))
        self.assertEqual(len(self.find("camera")), 56)
        for condition, name in (("camera=PENTAX K10D", "Pentax_K10D.jpg"),
                                ("camera=C960Z\\,D460Z", "olympus-c960.jpg")):
            with self.subTest(condition=condition):
                self.assertEqual([Path(p).name for p in self.find(condition)], [name])

    def test_the_searches_of_search_md_find_what_it_says(self):
        markdown = (DOCS / "search.md").read_text(encoding="utf-8")
        searches = re.findall(r"^### (.+)\n\n```sh\n(.+)\n```\n\nFound: (\d+) photos?", markdown,
                              re.M)
        self.assertEqual(len(searches), 10)
        for title, command, count in searches:
            with self.subTest(title=title):
                work = Path(tempfile.mkdtemp(dir=self.dir))
                done = subprocess.run(["bash", "-c", command], cwd=work, env=self.env,
                                      capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                copied = re.search(r"cp -t (\S+)$", command)
                if copied:
                    found = len(os.listdir(work / copied[1]))
                elif command.startswith("exifac html"):
                    found = int(re.search(r"^(\d+) photos", done.stdout, re.M)[1])
                else:
                    found = len(done.stdout.splitlines())
                self.assertEqual(found, int(count))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=1)
