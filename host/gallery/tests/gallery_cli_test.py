#!/usr/bin/env python3
"""End-to-end tests of `exifac html`: run the built tool with the real plug-in on JPEGs built by
samples/make_sample.py and check the folder it writes.

Usage: gallery_cli_test.py, with the paths in EXIFAC_TOOL, EXIFAC_PLUGIN and EXIFAC_SAMPLES."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
from pathlib import Path

TOOL = os.environ.get("EXIFAC_TOOL", "")
PLUGIN = os.environ.get("EXIFAC_PLUGIN", "")
SAMPLES = Path(os.environ.get("EXIFAC_SAMPLES", ""))

sys.path.insert(0, str(SAMPLES))
import make_sample  # noqa: E402  (the JPEG/Exif builder that also makes the sample photo)


def photo(camera):
    """A 16 x 16 JPEG whose camera name is `camera` (code page 932 bytes)."""
    return make_sample.jpeg({272: make_sample.ascii_field(camera)})


class GalleryTest(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.dir = Path(self._folder.name)
        self.site = self.dir / "site"

    def tearDown(self):
        self._folder.cleanup()

    def write(self, name, content):
        path = self.dir / "photos" / os.fsdecode(name)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return path

    def html(self, *args):
        """Runs `exifac html -o SITE ARGS`; returns (exit code, stdout, stderr)."""
        command = [TOOL, "html", "--plugin", PLUGIN, "-o", str(self.site)] + [str(a) for a in args]
        done = subprocess.run(command, capture_output=True, timeout=300)
        return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")

    def thumbnails(self, made, kept, failed, out):
        self.assertRegex(out, rf"thumbnails: {made} made \(\d+ of files that decode in part\), "
                              rf"{kept} kept from earlier runs, {failed} failed")

    def pages(self, folder):
        return sorted(p.name for p in (self.site / folder).iterdir())


class CommandLine(GalleryTest):
    def test_help_names_the_options_and_the_manual_page_each(self):
        done = subprocess.run([TOOL, "html", "--help"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0)
        for shown in ("-o,--output", "-r,--recursive", "-j,--jobs", "--files-from", "-0,--null",
                      "--plugin", "Exit codes", "256 MiB", "250 million pixels", "500 scans",
                      "no script"):
            self.assertIn(shown, done.stdout)
        options = set(re.findall(r"(?<![\w-])--?[a-z][a-z-]*", done.stdout))
        manual = (SAMPLES.parent / "docs" / "exifac.1").read_text(encoding="utf-8")
        self.assertIn(r".B exifac html", manual)
        roff = {option: re.escape(option.replace("-", "\\-")) for option in options}
        unnamed = [o for o in sorted(options) if not re.search(rf"(?<!-){roff[o]}(?![a-z-])", manual)]
        self.assertEqual(unnamed, [])

    def test_usage_errors_exit_2_and_write_nothing(self):
        a = self.write("a.jpg", photo(b"A"))
        occupied = self.dir / "occupied"
        occupied.mkdir()
        (occupied / "keep.txt").write_text("mine")
        cases = [
            ([TOOL, "html", str(a)], "--output is required"),
            ([TOOL, "html", "-o", str(self.site)], f"no catalogue at {self.dir}/exifac/"),
            ([TOOL, "html", "-o", str(self.site), "-0", str(a)], "needs --files-from"),
            ([TOOL, "html", "-o", str(self.site), "-j", "0", str(a)], "1 to 256"),
            ([TOOL, "html", "--plugin", PLUGIN, "-o", str(occupied), str(a)],
             "holds files that are not an earlier gallery"),
            ([TOOL, "html", "--plugin", PLUGIN, "-o", str(a), str(a)], "not a folder"),
        ]
        for command, message in cases:
            with self.subTest(command=command[1:]):
                done = subprocess.run(command, capture_output=True, text=True,
                                      env={**os.environ, "XDG_DATA_HOME": str(self.dir)})
                self.assertEqual((done.returncode, done.stdout), (2, ""))
                self.assertIn(message, done.stderr)
        self.assertFalse(self.site.exists())
        self.assertEqual(sorted(os.listdir(occupied)), ["keep.txt"])


class Runs(GalleryTest):
    def test_the_summary_counts_photos_records_and_failed_thumbnails(self):
        self.write("a.jpg", photo(b"A"))
        self.write("sub/b.jpg", photo(b"B"))
        self.write("c.txt", b"no photo, no record")
        cut = photo(b"C")
        self.write("d.jpg", cut[:len(cut) - 20])
        code, out, err = self.html("-r", self.dir / "photos", self.dir / "missing.jpg")
        self.assertEqual(code, 1)
        self.assertIn("missing.jpg: no such file", err)
        self.assertIn(f"4 photos, 3 with records: {self.site}/index.html", out)
        self.thumbnails(3, 0, 1, out)
        self.assertRegex(out, r"\(1 of files that decode in part\)")
        self.assertEqual(len(self.pages("p")), 4)

    def test_a_rerun_makes_only_what_is_missing_and_removes_what_no_page_uses(self):
        a = self.write("a.jpg", photo(b"A"))
        self.write("b.jpg", photo(b"B"))
        self.write("c.jpg", photo(b"C"))
        self.thumbnails(3, 0, 0, self.html(self.dir / "photos")[1])
        before = self.pages("thumbs")
        _, out, _ = self.html(self.dir / "photos")
        self.thumbnails(0, 3, 0, out)
        self.assertEqual(self.pages("thumbs"), before)

        os.utime(a, ns=(0, 1_000_000_000))  # changed: made again, the old one removed
        (self.dir / "photos" / "c.jpg").unlink()
        code, out, _ = self.html(self.dir / "photos")
        self.assertEqual(code, 0)
        self.thumbnails(1, 1, 0, out)
        # a's old thumbnail; c's thumbnail, page and camera grid.
        self.assertIn("; 4 files no page uses removed", out)
        self.assertEqual(len(self.pages("thumbs")), 2)
        self.assertEqual(len(self.pages("p")), 2)

    def test_a_summary_that_cannot_be_written_is_an_error_and_a_closed_pipe_none(self):
        self.write("a.jpg", photo(b"A"))
        command = [TOOL, "html", "--plugin", PLUGIN, "-o", str(self.site), str(self.dir / "photos")]
        with open("/dev/full", "wb") as full:
            done = subprocess.run(command, stdout=full, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"cannot write the output", done.stderr)
        self.assertTrue((self.site / "index.html").is_file())
        closed = subprocess.run(["bash", "-o", "pipefail", "-c",
                                 " ".join(map(shlex.quote, command)) + " | head -c 0"],
                                capture_output=True, timeout=120)
        self.assertEqual((closed.returncode, closed.stderr), (0, b""))

    def test_a_gallery_inside_the_folder_it_shows_leaves_itself_out(self):
        self.write("a.jpg", photo(b"A"))
        self.site = self.dir / "photos" / "gallery"
        for _ in range(2):
            code, out, _ = self.html("-r", self.dir / "photos")
            self.assertEqual(code, 0)
            self.assertIn("1 photo, 1 with records", out)

    def test_threads_change_nothing_in_the_site(self):
        for i in range(40):
            self.write(f"{i:02}.jpg", photo(b"cam %d" % (i % 3)))
        sites = []
        for jobs in ("1", "4"):
            self.site = self.dir / f"site-{jobs}"
            self.assertEqual(self.html("-j", jobs, self.dir / "photos")[0], 0)
            sites.append({p.relative_to(self.site): p.read_bytes()
                          for p in self.site.rglob("*") if p.is_file()})
        self.assertEqual(sites[0], sites[1])

    def test_links_to_originals_of_any_name_are_relative_and_reach_them(self):
        names = [b"plain.jpg", b"with space #1 %41?.jpg", "写真.jpg".encode(), b"bad \xff.jpg",
                 b"a&b'\"<c>.jpg"]
        for name in names:
            self.write(name, photo(b"X"))
        self.assertEqual(self.html(self.dir / "photos")[0], 0)
        reached = set()
        for page in (self.site / "p").iterdir():
            text = page.read_bytes().decode("utf-8")  # valid UTF-8 whatever the names
            href = re.search(r'<figure><a href="([^"]*)">', text).group(1)
            self.assertTrue(href.startswith("../../photos/"), href)
            self.assertRegex(href, r"^[A-Za-z0-9._~/%-]*$")
            target = os.path.normpath(os.path.join(os.fsencode(page.parent),
                                                   urllib.parse.unquote_to_bytes(href)))
            self.assertTrue(os.path.isfile(target), target)
            reached.add(os.path.basename(target))
        self.assertEqual(reached, set(names))

    def test_where_narrows_the_whole_site(self):
        for i in range(6):
            self.write(f"{i}.jpg", photo(b"cam %d" % (i % 3)))
        code, out, _ = self.html("--where", "Exif\\カメラ名=cam 1", "--where", "Exif\\カメラ名~CAM",
                                 self.dir / "photos")
        self.assertEqual(code, 0)
        self.assertIn("2 photos, 2 with records", out)
        self.assertEqual(len(self.pages("p")), 2)
        index = (self.site / "index.html").read_text(encoding="utf-8")
        self.assertIn('>cam 1</a> <span class="n">2</span>', index)
        self.assertNotIn("cam 0", index)

    def test_files_from_a_list_with_nul_bytes(self):
        paths = [self.write(name, photo(b"L")) for name in ("x.jpg", "line\nbreak.jpg")]
        listed = b"".join(bytes(p) + b"\0" for p in paths)
        command = [TOOL, "html", "--plugin", PLUGIN, "-o", str(self.site), "--files-from", "-",
                   "-0"]
        done = subprocess.run(command, input=listed, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"2 photos, 2 with records", done.stdout)


class Catalogue(GalleryTest):
    def index(self, *args):
        command = [TOOL, "index", "--plugin", PLUGIN, "--db", str(self.dir / "cat.db"), "-r"]
        subprocess.run(command + [str(a) for a in args], check=True, capture_output=True)

    def site_files(self):
        return {p.relative_to(self.site): p.read_bytes() for p in self.site.rglob("*")
                if p.is_file()}

    def test_the_catalogue_gives_the_site_its_files_give(self):
        for i in range(5):
            self.write(f"d{i % 2}/{i}.jpg", photo(b"cam %d" % (i % 2)))
        self.write("broken.jpg", b"\xff\xd8 not a photo")
        photos = (self.dir / "photos").resolve()
        self.index(photos)
        for where in ([], ["--where", "Exif\\カメラ名=cam 1"]):
            with self.subTest(where=where):
                sites = []
                for source in (["--db", self.dir / "cat.db"], ["-r", photos]):
                    self.site = self.dir / f"site-{len(sites)}"
                    code, out, err = self.html(*where, *source)
                    self.assertEqual(code, 0, err)
                    sites.append(self.site_files())
                self.assertEqual(sites[0], sites[1])
                self.assertEqual(len([p for p in sites[0] if p.parts[0] == "p"]),
                                 2 if where else 6)
                for folder in ("site-0", "site-1"):
                    shutil.rmtree(self.dir / folder)

    def test_no_catalogue_and_files_with_db_are_usage_errors(self):
        a = self.write("a.jpg", photo(b"A"))
        cases = [
            (["--db", self.dir / "none.db"], "no catalogue"),
            (["--db", self.dir / "none.db", a], "takes no FILE"),
            (["--where", "=x", a], "names no category path"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = self.html(*args)
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)
        self.assertFalse(self.site.exists())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=1)
