#!/usr/bin/env python3
"""End-to-end tests of `exifac html`: run the built tool with the real plug-in on JPEGs built by
samples/make_sample.py and check the folder it writes.

Usage: gallery_cli_test.py, with the paths in EXIFAC_TOOL, EXIFAC_PLUGIN and EXIFAC_SAMPLES."""

import base64
import fcntl
import hashlib
import json
import os
import re
import resource
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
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


def broken_links(site):
    """The links of the site's pages that lead to no file, as (page, link) pairs."""
    broken = []
    for page in site.rglob("*.html"):
        for href in re.findall(r'(?:href|src)="([^"]*)"', page.read_text(encoding="utf-8")):
            path = href.split("#")[0]
            target = os.path.join(os.fsencode(page.parent), urllib.parse.unquote_to_bytes(path))
            if not os.path.isfile(os.path.normpath(target)):
                broken.append((page.name, href))
    return broken


def frame_size(path):
    """(width, height) of the JPEG at `path`, from its baseline or progressive frame header."""
    data = path.read_bytes()
    at = 2
    while data[at + 1] not in (0xC0, 0xC1, 0xC2):
        at += 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
    height, width = struct.unpack(">HH", data[at + 5:at + 9])
    return width, height


def contrast(fore, back):
    """The WCAG contrast ratio of two colours written #rgb or #rrggbb."""
    def luminance(colour):
        digits = colour[1:] if len(colour) == 7 else "".join(c * 2 for c in colour[1:])
        channels = [int(digits[i:i + 2], 16) / 255 for i in (0, 2, 4)]
        linear = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    lighter, darker = sorted((luminance(fore), luminance(back)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def snapshot(folder):
    """Every entry under `folder`, and the folder itself, as a write of any kind changes it."""
    entries = {}
    for path in [folder, *folder.rglob("*")]:
        status = path.lstat()
        entries[path.relative_to(folder)] = (status.st_ino, status.st_size, status.st_mtime_ns,
                                             status.st_ctime_ns)
    return entries


def lock_holder(path):
    """The process holding a record lock on the file at `path`, or None."""
    layout = "=hh4xqqi4x"  # struct flock on Linux: type, whence, start, length, pid
    try:
        fd = os.open(path, os.O_RDONLY)
    except FileNotFoundError:
        return None
    try:
        asked = struct.pack(layout, fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
        kind, _, _, _, pid = struct.unpack(layout, fcntl.fcntl(fd, fcntl.F_GETLK, asked))
        return None if kind == fcntl.F_UNLCK else pid
    finally:
        os.close(fd)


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

    def thumbnails(self, made, kept, not_shown, out):
        self.assertRegex(out, rf"thumbnails: {made} made, {kept} kept from earlier runs; "
                              rf"\d+ shown in part, {not_shown} not shown")

    def pages(self, folder):
        return sorted(p.name for p in (self.site / folder).iterdir())


class CommandLine(GalleryTest):
    def test_help_names_the_options_and_the_manual_page_each(self):
        done = subprocess.run([TOOL, "html", "--help"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0)
        for shown in ("-o,--output", "-r,--recursive", "-j,--jobs", "--files-from", "-0,--null",
                      "--plugin", "Exit codes", "256 MiB", "250 million pixels", "500 scans",
                      "no script", "The summary", '"exifac html: PATH: not shown: CAUSE"',
                      '"exifac html: PATH: shown in part: CAUSE"'):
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
        for value in ("lnk", "", "Copy"):
            cases.append(([TOOL, "html", "-o", str(self.site), "--originals", value, str(a)],
                          "--originals: link, copy or none"))
        for value in ("639", "4097", "1e3", "2048px", "00640x"):
            cases.append(([TOOL, "html", "-o", str(self.site), "--display-size", value, str(a)],
                          "--display-size: 0 or 640 to 4096"))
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
        self.write("c.jpg", b"no photo, no record")
        cut = photo(b"C")
        self.write("d.jpg", cut[:len(cut) - 20])
        code, out, err = self.html("-r", self.dir / "photos", self.dir / "missing.jpg")
        self.assertEqual(code, 1)
        self.assertIn("missing.jpg: no such file", err)
        self.assertIn(f"4 photos, 3 with records, 0 dated: {self.site}/index.html", out)
        self.thumbnails(3, 0, 1, out)
        self.assertIn("; 1 shown in part, 1 not shown;", out)
        self.assertEqual(len(self.pages("p")), 4)

    def test_photos_not_shown_or_shown_in_part_are_named_in_gallery_order_on_every_run(self):
        taken = {36867: make_sample.ascii_field(b"2008:05:30 15:56:01")}
        self.write("b.jpg", make_sample.jpeg({272: make_sample.ascii_field(b"B")}, taken))
        self.write("a.jpg", photo(b"A"))
        cut = photo(b"C")
        self.write("c.jpg", cut[:len(cut) - 20])
        self.write("d\x1b<i>.jpg", b"no photo <b>")
        photos = self.dir / "photos"
        cause = "not a JPEG: no start-of-image marker"
        in_part = f"exifac html: {photos}/c.jpg: shown in part: "
        not_shown = f"exifac html: {photos}/d\\x1B<i>.jpg: not shown: {cause}\n"
        errors = []
        for run in ("first", "rerun"):  # the rerun keeps both pictures and names both again
            with self.subTest(run):
                code, out, err = self.html(photos)
                self.assertEqual(code, 1, err)
                lines = err.splitlines(keepends=True)
                self.assertEqual(len(lines), 2, err)
                self.assertTrue(lines[0].startswith(in_part), err)
                self.assertGreater(len(lines[0]), len(in_part) + 1, err)
                self.assertEqual(lines[1], not_shown)
                self.assertIn("; 1 shown in part, 1 not shown;", out)
                errors.append(err)
        self.assertIn("thumbnails: 0 made, 3 kept", out)
        self.assertEqual(errors[0], errors[1])
        grid = (self.site / "v" / "all.html").read_text(encoding="utf-8")
        cells = re.findall(r'<li id="p-\w+"><a href="../p/(\w+).html">(.*?)</a></li>', grid)
        names = [re.search(r'<span class="name">(.*?)</span>', c).group(1) for _, c in cells]
        self.assertEqual(names, ["b.jpg", "a.jpg", "c.jpg", "d\\x1B&lt;i&gt;.jpg"])
        placeholder = f"表示できません: {cause}<"
        self.assertEqual([placeholder in c for _, c in cells], [False, False, False, True])
        page = (self.site / "p" / (cells[3][0] + ".html")).read_text(encoding="utf-8")
        self.assertIn(f'<p class="none">{placeholder}', page)
        self.assertNotIn("<img", page)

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
        # a's old thumbnail and display copy; c's thumbnail, display copy, page and camera grid.
        self.assertIn("; 6 files no page uses removed", out)
        self.assertEqual(len(self.pages("thumbs")), 2)
        self.assertEqual(len(self.pages("p")), 2)

    def test_a_photo_added_rewrites_its_neighbours_pages_alone(self):
        def taken(name, second):
            when = make_sample.ascii_field(b"2008:05:30 15:56:%02d" % second)
            self.write(name, make_sample.jpeg({272: make_sample.ascii_field(b"A")}, {36867: when}))
        for second, name in enumerate(["a.jpg", "b.jpg", "c.jpg", "d.jpg"]):
            taken(name, 10 * second)
        self.assertEqual(self.html(self.dir / "photos")[0], 0)
        page = {re.search(r"<h1>(.*?)</h1>", p.read_text(encoding="utf-8")).group(1): p
                for p in (self.site / "p").iterdir()}
        before = {name: path.stat() for name, path in page.items()}
        pictures = {**snapshot(self.site / "thumbs"), **snapshot(self.site / "display")}
        taken("x.jpg", 15)  # between b and c
        code, out, _ = self.html(self.dir / "photos")
        self.assertEqual(code, 0)
        self.thumbnails(1, 4, 0, out)
        changed = {name for name, path in page.items()
                   if (path.stat().st_ino, path.stat().st_mtime_ns)
                   != (before[name].st_ino, before[name].st_mtime_ns)}
        self.assertEqual(changed, {"b.jpg", "c.jpg"})
        after = {**snapshot(self.site / "thumbs"), **snapshot(self.site / "display")}
        self.assertEqual({p: after[p] for p in pictures if p != Path(".")},
                         {p: v for p, v in pictures.items() if p != Path(".")})

    def test_a_gallery_folder_that_cannot_be_made_is_a_gallery_not_written(self):
        a = self.write("a.jpg", photo(b"A"))
        self.site = a / "deeper"
        code, out, err = self.html(a)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, f"exifac: cannot make the folder {self.site}: Not a directory\n")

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

    def test_a_copy_of_the_gallery_moved_away_from_the_photos_shows_every_picture(self):
        for name in ("a.jpg", "b c#.jpg"):
            self.write(name, photo(b"A"))
        for originals in ("link", "copy", "none"):
            with self.subTest(originals):
                self.site = self.dir / f"site-{originals}"
                self.assertEqual(self.html("--originals", originals, self.dir / "photos")[0], 0)
                moved = self.dir / "elsewhere" / originals
                shutil.copytree(self.site, moved)
                os.rename(self.dir / "photos", self.dir / "photos-away")
                outside, missing = [], []
                for page in moved.rglob("*.html"):
                    text = page.read_text(encoding="utf-8")
                    links = re.findall(r'<img src="([^"]*)"', text)
                    if originals != "link":
                        links += re.findall(r'href="([^"#]*)', text)
                    for link in links:
                        target = os.path.normpath(page.parent / urllib.parse.unquote(link))
                        if not target.startswith(str(moved) + os.sep):
                            outside.append(link)
                        elif not os.path.isfile(target):
                            missing.append(link)
                os.rename(self.dir / "photos-away", self.dir / "photos")
                self.assertEqual((outside, missing), ([], []))
                self.assertEqual(len(list((moved / "display").iterdir())), 2)
                copies = list((moved / "originals").iterdir())
                self.assertEqual([c.read_bytes() for c in copies],
                                 [photo(b"A")] * (2 if originals == "copy" else 0))

    def test_a_new_display_size_remakes_the_display_copies_and_removes_the_old(self):
        self.write("a.jpg", photo(b"A"))
        self.write("b.jpg", photo(b"B"))
        self.html(self.dir / "photos")
        before = self.pages("display")
        thumbs = snapshot(self.site / "thumbs")
        code, out, _ = self.html("--display-size", "1600", self.dir / "photos")
        self.assertEqual(code, 0)
        self.assertIn("; 2 files no page uses removed", out)
        after = self.pages("display")
        self.assertEqual((len(after), set(after) & set(before)), (2, set()))
        self.assertEqual(snapshot(self.site / "thumbs"), thumbs)
        for page in (self.site / "p").iterdir():
            image = re.search(r'<img src="../(display/\w+.jpg)" width="(\d+)" height="(\d+)"',
                              page.read_text(encoding="utf-8"))
            self.assertEqual((int(image.group(2)), int(image.group(3))),
                             frame_size(self.site / image.group(1)))
        code, out, _ = self.html("--display-size", "0", self.dir / "photos")
        self.assertEqual((code, self.pages("display")), (0, []))

    def test_a_display_copy_keeps_a_large_profile_and_is_kept_on_a_rerun(self):
        profile = b""
        for part in (1, 2):  # 130 KB in two segments, past the first bytes a rerun reads
            payload = b"ICC_PROFILE\0" + bytes([part, 2]) + bytes(65_000)
            profile += b"\xff\xe2" + struct.pack(">H", len(payload) + 2) + payload
        jpeg = photo(b"A")
        self.write("a.jpg", jpeg[:2] + profile + jpeg[2:])
        self.thumbnails(1, 0, 0, self.html(self.dir / "photos")[1])
        [display] = (self.site / "display").iterdir()
        self.assertIn(profile, display.read_bytes())
        before = snapshot(self.site)
        self.thumbnails(0, 1, 0, self.html(self.dir / "photos")[1])
        self.assertEqual(snapshot(self.site), before)

    def test_an_original_copy_that_does_not_fit_is_named_and_left_in_no_part(self):
        big = self.write("big.jpg", photo(b"A") + bytes(200_000))  # data after EOI is ignored
        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (100_000, 100_000))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write too long fails, as on a full disk
        command = [TOOL, "html", "--plugin", PLUGIN, "-o", str(self.site), "--originals", "copy",
                   str(big)]
        done = subprocess.run(command, capture_output=True, text=True, preexec_fn=small_files)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("originals/", done.stderr)
        self.assertEqual(list((self.site / "originals").iterdir()), [])
        done = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([c.read_bytes() for c in (self.site / "originals").iterdir()],
                         [big.read_bytes()])

    def test_a_rerun_copies_only_the_originals_missing(self):
        for name in ("a.jpg", "b.jpg"):
            self.write(name, photo(name.encode()))
        self.assertEqual(self.html("--originals", "copy", self.dir / "photos")[0], 0)
        first, second = sorted((self.site / "originals").iterdir())
        kept = first.stat()
        gone = second.read_bytes()
        second.unlink()
        self.assertEqual(self.html("--originals", "copy", self.dir / "photos")[0], 0)
        self.assertEqual((first.stat().st_ino, first.stat().st_mtime_ns),
                         (kept.st_ino, kept.st_mtime_ns))
        self.assertEqual(second.read_bytes(), gone)
        self.assertFalse(any(c.is_symlink() for c in (self.site / "originals").iterdir()))

    def test_links_to_originals_of_any_name_are_relative_and_reach_them(self):
        names = [b"plain.jpg", b"with space #1 %41?.jpg", "写真.jpg".encode(), b"bad \xff.jpg",
                 b"a&b'\"<c>.jpg"]
        for name in names:
            self.write(name, photo(b"X"))
        self.assertEqual(self.html(self.dir / "photos")[0], 0)
        reached = set()
        for page in (self.site / "p").iterdir():
            text = page.read_bytes().decode("utf-8")  # valid UTF-8 whatever the names
            href = re.search(r'<figure><a class="original" href="([^"]*)">', text).group(1)
            self.assertTrue(href.startswith("../../photos/"), href)
            self.assertRegex(href, r"^[A-Za-z0-9._~/%-]*$")
            target = os.path.normpath(os.path.join(os.fsencode(page.parent),
                                                   urllib.parse.unquote_to_bytes(href)))
            self.assertTrue(os.path.isfile(target), target)
            reached.add(os.path.basename(target))
        self.assertEqual(reached, set(names))

    def test_a_new_folder_and_photos_named_relatively_get_links_that_reach_the_photos(self):
        self.write("a.jpg", photo(b"A"))
        command = [TOOL, "html", "--plugin", PLUGIN, "-o", "site", "photos"]
        for _ in range(2):  # new, then an earlier gallery
            done = subprocess.run(command, cwd=self.dir, capture_output=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(broken_links(self.site), [])

    def test_grid_images_carry_their_thumbnails_size_made_or_kept(self):
        self.write("wide.jpg", photo(b"A"))
        self.write("cut.jpg", photo(b"B")[:-20])
        for run in ("made", "kept"):
            with self.subTest(run):
                self.html(self.dir / "photos")
                grid = (self.site / "v" / "all.html").read_text(encoding="utf-8")
                images = re.findall(r'<img src="../(thumbs/\w+.jpg)" width="(\d+)" '
                                    r'height="(\d+)" loading="lazy"', grid)
                self.assertEqual(len(images), 2, grid)
                for thumb, width, height in images:
                    self.assertEqual((int(width), int(height)), frame_size(self.site / thumb))

    def test_the_stylesheet_reads_in_light_and_dark_and_on_narrow_screens(self):
        self.write("a.jpg", photo(b"A"))
        self.html(self.dir / "photos")
        css = (self.site / "style.css").read_text(encoding="utf-8")
        self.assertIn("@media (max-width: 40em)", css)
        light = dict(re.findall(r"--([a-z-]+): (#[0-9a-f]{3,6})", css.split("@media")[0]))
        dark_block = re.search(r"@media \(prefers-color-scheme: dark\) \{(.*?)\n\}", css, re.S)
        dark = {**light, **dict(re.findall(r"--([a-z-]+): (#[0-9a-f]{3,6})", dark_block.group(1)))}
        pairs = [("text", "page"), ("text", "bar"), ("muted", "bar"), ("count", "page"),
                 ("link", "page"), ("link", "bar"), ("well-text", "well")]
        for name, scheme in (("light", light), ("dark", dark)):
            for fore, back in pairs:
                with self.subTest(scheme=name, pair=(fore, back)):
                    self.assertGreaterEqual(contrast(scheme[fore], scheme[back]), 4.5)
        index = (self.site / "index.html").read_text(encoding="utf-8")
        self.assertIn('<meta name="color-scheme" content="light dark">', index)

    def test_every_page_inlines_the_keys_script_allowed_by_its_digest_alone(self):
        self.write("a.jpg", photo(b"A"))
        self.write("b.jpg", photo(b"B"))
        self.html(self.dir / "photos")
        keys = (SAMPLES.parent / "host" / "gallery" / "keys.js").read_bytes()
        digest = base64.b64encode(hashlib.sha256(keys).digest()).decode()
        pages = list(self.site.rglob("*.html"))
        self.assertGreater(len(pages), 5)
        for page in pages:
            text = page.read_bytes()
            self.assertEqual(re.findall(rb"<script>(.*?)</script>", text, re.S), [keys], page)
            policy = re.search(rb'Content-Security-Policy" content="([^"]*)"', text).group(1)
            self.assertEqual(re.findall(rb"script-src ([^;]*);", policy),
                             [f"'sha256-{digest}'".encode()], page)

    def test_a_file_named_more_than_once_is_one_photo(self):
        a = self.write("a.jpg", photo(b"A"))
        (self.dir / "alias").symlink_to(self.dir / "photos")
        code, out, err = self.html(a, a, self.dir / "photos" / "." / "a.jpg",
                                   self.dir / "alias" / "a.jpg")
        self.assertEqual(code, 0, err)
        self.assertIn("1 photo, 1 with records", out)
        self.assertEqual(len(self.pages("p")), 1)
        index = (self.site / "index.html").read_text(encoding="utf-8")
        self.assertIn('>A</a> <span class="n">1</span>', index)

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


class Folders(GalleryTest):
    """Whoever else may write in the gallery's folder: nothing there is followed, and nothing that
    the gallery's runs did not write is written over or removed."""

    MARKER = ".exifac-gallery"
    FIRST_VERSION = b"An exifac gallery: exifac html may replace what is here.\n"

    def users_files(self):
        """A folder of the user's beside the gallery, with names the gallery gives its own."""
        victim = self.dir / "victim"
        victim.mkdir(exist_ok=True)
        for name in ("0a1b2c.jpg", "0a1b2c.html", "notes.txt"):
            (victim / name).write_bytes(b"the user's own " + name.encode())
        return victim

    def heading(self):
        return (self.site / self.MARKER).read_bytes().split(b"\n")[0] + b"\n"

    def test_a_link_in_place_of_a_folder_or_file_of_the_gallery_is_refused_never_followed(self):
        self.write("a.jpg", photo(b"A"))
        victim = self.users_files()

        def folder_link(name):
            shutil.rmtree(self.site / name)
            (self.site / name).symlink_to(victim, target_is_directory=True)

        def file_link(name):
            (self.site / name).unlink(missing_ok=True)
            (self.site / name).symlink_to(victim / "notes.txt")

        def thumbnail_link():  # the thumbnail is missing, so it is made again
            thumbnail = next((self.site / "thumbs").glob("*.jpg"))
            thumbnail.unlink()
            file_link(f"thumbs/{thumbnail.name}.tmp")
            return f"thumbs/{thumbnail.name}.tmp"

        cases = [
            ("thumbs", lambda: folder_link("thumbs") or "thumbs"),
            ("p", lambda: folder_link("p") or "p"),
            ("index.html.tmp", lambda: file_link("index.html.tmp") or "index.html.tmp"),
            ("a thumbnail's temporary file", thumbnail_link),
            ("the lock", lambda: file_link(self.MARKER + ".lock") or self.MARKER + ".lock"),
            ("the marker", lambda: file_link(self.MARKER) or self.MARKER),
        ]
        for i, (case, plant) in enumerate(cases):
            with self.subTest(case):
                self.site = self.dir / f"site-{i}"
                (self.dir / "photos" / "b.jpg").unlink(missing_ok=True)
                self.assertEqual(self.html(self.dir / "photos")[0], 0)
                name = plant()
                self.write("b.jpg", photo(b"B"))  # the tree page changes: written again
                before = snapshot(victim)
                code, out, err = self.html(self.dir / "photos")
                self.assertEqual((code, out), (2, ""), err)
                self.assertIn(f"{self.site}/{name}: a symbolic link", err)
                self.assertTrue((self.site / name).is_symlink())
                self.assertEqual(snapshot(victim), before)

    def test_a_marker_that_is_no_manifest_is_refused_and_nothing_there_touched(self):
        self.write("a.jpg", photo(b"A"))
        self.html(self.dir / "photos")
        heading = self.heading()
        markers = [b"", b"garbage\n", heading + b"../../victim/notes.txt\n",
                   heading + b"thumbs/0a1b2c.jpg", self.FIRST_VERSION + b"thumbs/0a1b2c.jpg\n",
                   heading + b"thumbs/0a1b2c.jpg.tmp\n"]
        for marker in markers:
            with self.subTest(marker=marker):
                taken = self.dir / "taken"
                shutil.rmtree(taken, ignore_errors=True)
                for name in ("thumbs/0a1b2c.jpg", "p/0a1b2c.html", "notes.txt"):
                    (taken / name).parent.mkdir(parents=True, exist_ok=True)
                    (taken / name).write_bytes(b"the user's own")
                (taken / self.MARKER).write_bytes(marker)
                before = snapshot(taken)
                self.site = taken
                code, out, err = self.html(self.dir / "photos")
                self.assertEqual((code, out), (2, ""))
                self.assertIn(f"{taken}/{self.MARKER}: not the manifest of a gallery", err)
                self.assertEqual(snapshot(taken), before)

    def test_a_first_version_gallery_is_listed_once_then_only_its_manifest_counts(self):
        self.write("a.jpg", photo(b"A"))
        self.write("b.jpg", b"\xff\xd8 no photo")
        self.assertEqual(self.html(self.dir / "photos")[0], 1)  # b.jpg is not shown
        victim = self.users_files()
        (self.site / self.MARKER).write_bytes(self.FIRST_VERSION)
        stale = ["thumbs/dead.jpg", "thumbs/dead.none", "p/dead.html", "v/dead-2.html",
                 "thumbs/dead.jpg.tmp"]
        users = ["thumbs/Mine.jpg", "p/notes.txt", "notes.txt"]
        for name in stale + users:
            (self.site / name).write_bytes(b"written before")
        (self.site / "thumbs" / "link.jpg").symlink_to(victim / "0a1b2c.jpg")
        before = snapshot(victim)
        code, out, err = self.html(self.dir / "photos")
        self.assertEqual(code, 1, err)
        self.assertIn("; 5 files no page uses removed", out)
        for name in stale:
            self.assertFalse((self.site / name).exists(), name)
        for name in users:
            self.assertEqual((self.site / name).read_bytes(), b"written before")
        self.assertTrue((self.site / "thumbs" / "link.jpg").is_symlink())
        self.assertEqual(snapshot(victim), before)
        # The marker is a manifest now: the files of the site, and none of the user's.
        lines = (self.site / self.MARKER).read_bytes().decode().splitlines()
        site = {str(p.relative_to(self.site)) for p in self.site.rglob("*")
                if p.is_file() and not p.is_symlink() and not p.name.startswith(self.MARKER)}
        self.assertEqual(set(lines[1:]), site - set(users))
        self.assertEqual(lines[1:], sorted(lines[1:]))

        (self.site / "thumbs" / "late.jpg").write_bytes(b"not listed")
        code, out, err = self.html(self.dir / "photos")
        self.assertEqual(code, 1, err)
        self.assertIn("; 0 files no page uses removed", out)
        self.assertTrue((self.site / "thumbs" / "late.jpg").exists())

    def test_its_own_folder_is_never_read_however_its_path_is_spelled(self):
        for name in ("a.jpg", "b.jpg", "sub/c.jpg"):
            self.write(name, photo(b"A"))
        photos = str(self.dir / "photos")
        (self.dir / "photos" / "alias").symlink_to("g-alias")
        for spelling in ("g-slash/", "./g-dot", "sub/../g-up", "alias"):
            with self.subTest(spelling):
                command = [TOOL, "html", "--plugin", PLUGIN, "-r", "-o", f"{photos}/{spelling}",
                           photos]
                for _ in range(3):
                    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertIn("3 photos, 3 with records", done.stdout)
        # The tool's own walk passes over every gallery too.
        done = subprocess.run([TOOL, "--plugin", PLUGIN, "--json", "-r", photos],
                              capture_output=True, timeout=120)
        self.assertEqual(len(json.loads(done.stdout)), 3)

    def test_a_second_run_on_one_folder_waits_for_the_first_and_names_it(self):
        for i in range(20):
            self.write(f"{i:02}.jpg", photo(b"cam %d" % (i % 3)))
        command = [TOOL, "html", "--plugin", PLUGIN, "-o", str(self.site), self.dir / "photos"]
        # The first run's summary waits on a full pipe, so it holds the folder until the test
        # reads: the second run comes while it writes, whatever the speed of the machine.
        summary, full = os.pipe()
        fcntl.fcntl(full, fcntl.F_SETPIPE_SZ, 4096)
        os.set_blocking(full, False)
        try:
            while True:
                os.write(full, b"\n" * 4096)
        except BlockingIOError:
            pass
        os.set_blocking(full, True)
        first = subprocess.Popen(command, stdout=full, stderr=subprocess.PIPE)
        self.addCleanup(first.kill)
        os.close(full)
        with open(summary, "rb") as pending:
            deadline = time.monotonic() + 60
            while lock_holder(self.site / (self.MARKER + ".lock")) != first.pid:
                self.assertIsNone(first.poll(), "the first run ended before its summary")
                self.assertLess(time.monotonic(), deadline, "the first run took no lock")
                time.sleep(0.01)
            second = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True)
            self.assertEqual(second.stderr.readline(),
                             f"exifac: {self.site} is being written by process {first.pid}; "
                             "waiting for it\n")
            self.assertIn(b"20 photos", pending.read())
        self.assertEqual(first.wait(timeout=120), 0)
        out, err = second.communicate(timeout=120)
        first.stderr.close()
        self.assertEqual((second.returncode, err), (0, ""))
        self.thumbnails(0, 20, 0, out)
        self.assertEqual(broken_links(self.site), [])

    def test_a_dotdot_after_a_link_names_the_photo_the_record_came_from(self):
        self.write("a.jpg", photo(b"beside the link"))
        read = self.write("elsewhere/a.jpg", photo(b"where the link leads"))
        (self.dir / "photos" / "elsewhere" / "deep").mkdir()
        (self.dir / "photos" / "link").symlink_to("elsewhere/deep")
        code, _, err = self.html(f"{self.dir}/photos/link/../a.jpg")
        self.assertEqual(code, 0, err)
        [page] = (self.site / "p").iterdir()
        text = page.read_text(encoding="utf-8")
        self.assertIn("where the link leads", text)
        href = re.search(r'<figure><a class="original" href="([^"]*)">', text).group(1)
        self.assertEqual(os.path.normpath(os.path.join(page.parent, urllib.parse.unquote(href))),
                         str(read))
        self.assertEqual(broken_links(self.site), [])

    def test_an_unchanged_rerun_writes_no_file(self):
        for i in range(4):
            self.write(f"{i}.jpg", photo(b"cam %d" % (i % 2)))
        self.write("broken.jpg", b"\xff\xd8 no photo")
        self.write("cut.jpg", photo(b"cam 0")[:-20])
        code, _, first = self.html(self.dir / "photos")
        self.assertEqual(code, 1)  # broken.jpg is not shown, cut.jpg shown in part
        before = snapshot(self.site)
        code, out, err = self.html(self.dir / "photos")
        self.assertEqual(code, 1, err)
        self.thumbnails(0, 5, 1, out)
        self.assertEqual((snapshot(self.site), err), (before, first))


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
        # The pages, and the exit code: 1 while the broken photo is in the site, not shown.
        pages = {(): (6, 1), ("--where", "Exif\\カメラ名=cam 1"): (2, 0),
                 ("--where-not", "camera=cam 1"): (4, 1)}  # the broken photo fails it
        for where, (count, expected) in pages.items():
            with self.subTest(where=where):
                sites = []
                for source in (["--db", self.dir / "cat.db"], ["-r", photos]):
                    self.site = self.dir / f"site-{len(sites)}"
                    code, out, err = self.html(*where, *source)
                    self.assertEqual(code, expected, err)
                    sites.append(self.site_files())
                self.assertEqual(sites[0], sites[1])
                self.assertEqual(len([p for p in sites[0] if p.parts[0] == "p"]), count)
                for folder in ("site-0", "site-1"):
                    shutil.rmtree(self.dir / folder)

    def test_an_original_gone_since_cataloguing_is_not_shown_on_every_run_until_back(self):
        self.write("a.jpg", photo(b"A"))
        b = self.write("b.jpg", photo(b"B"))
        self.index(self.dir / "photos")
        db = ["--db", self.dir / "cat.db"]
        self.assertEqual(self.html(*db)[0], 0)
        whole = self.site_files()
        away = self.dir / "away.jpg"
        os.rename(b, away)  # a drive not mounted, say: its pictures were kept by the first run
        gone = f"exifac html: {b}: not shown: not readable: No such file or directory\n"
        sites = []
        for run in ("rerun", "rerun", "new folder"):
            with self.subTest(run):
                if run == "new folder":
                    shutil.rmtree(self.site)
                code, _, err = self.html(*db)
                self.assertEqual((code, err), (1, gone))
                sites.append(self.site_files())
                listed = sites[-1][Path(".exifac-gallery")].decode().splitlines()[1:]
                self.assertEqual([f for f in listed if Path(f) not in sites[-1]], [])
        self.assertEqual(sites, [sites[2]] * 3)
        os.rename(away, b)
        code, _, err = self.html(*db)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(self.site_files(), whole)

    def test_every_command_takes_the_same_files_of_a_folder(self):
        """The tool's walk, the index and the gallery: photo names in any case, -r for
        sub-folders, a file named read whatever its name, a .jpg holding no JPEG no record."""
        self.write("a.jpg", photo(b"A"))
        self.write("sub/b.JPEG", photo(b"B"))
        c = self.write("c.bin", photo(b"C"))
        self.write("d.txt", b"no photo")
        photos = self.dir / "photos"
        db = self.dir / "cat.db"

        def counts(*named, shown=True):
            """With -r: the first line of --tree, of tree after an index, and html's count;
            html exits 1 unless every photo is `shown`."""
            operands = ["-r", photos, *named]
            tool = subprocess.run([TOOL, "--plugin", PLUGIN, "--tree", *map(str, operands)],
                                  capture_output=True, text=True, check=True).stdout
            db.unlink(missing_ok=True)
            self.index(photos, *named)
            tree = subprocess.run([TOOL, "tree", "--db", str(db)], capture_output=True,
                                  text=True, check=True).stdout
            code, out, err = self.html(*operands)
            self.assertEqual(code, 0 if shown else 1, err)
            shutil.rmtree(self.site)
            return (tool.splitlines()[0], tree.splitlines()[0],
                    re.search(r"^\d+ photos, \d+ with records", out, re.M)[0])

        self.assertEqual(counts(), ("2 files, 2 with records",) * 2 +
                         ("2 photos, 2 with records",))
        self.write("._a.jpg", photo(b"D"))  # left beside a photo by another system
        self.write("e.jpg", b"no photo either")  # a file without a record, and not shown
        self.assertEqual(counts(c, shown=False), ("4 files, 3 with records",) * 2 +
                         ("4 photos, 3 with records",))

    def test_no_catalogue_and_files_with_db_are_usage_errors(self):
        a = self.write("a.jpg", photo(b"A"))
        cases = [
            (["--db", self.dir / "none.db"], "no catalogue"),
            (["--db", self.dir / "none.db", a], "takes no FILE"),
            (["--where", "=x", a], "names no short name or category path"),
            (["--where", "iso=100..4O0", a], "exifac html: 'iso=100..4O0', character 10 "),
            (["--db", self.dir / "cat.db", "--where-not", "camra"],
             "exifac html: no short name or category camra; the nearest: camera"),
        ]
        self.index(a.parent)
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = self.html(*args)
                self.assertEqual((code, out), (2, ""))
                self.assertIn(message, err)
        self.assertFalse(self.site.exists())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=1)
