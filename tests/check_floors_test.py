#!/usr/bin/env python3
"""The floors check fails on each kind of include it forbids, planted in a small tree, and passes
the same tree without it."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("check_floors.py")
# A tree that keeps its floors: a file of each kind of include the check allows.
ALLOWED = {
    "include/exifac.h": "",
    "record/value.h": '#include "exifac.h"\n',
    "plugin/entry.cpp": '#include "record/value.h"\n',
    "host/core/bytes.h": '#include "exifac.h"\n',
    "host/core/bytes.cpp": '#include "bytes.h"\n',
    "host/report/text.cpp": '#include "core/bytes.h"\n',
    "host/cli/main.cpp": '#include "report/text.h"\n#include "core/bytes.h"\n',
    "host/core/tests/bytes_test.cpp": '#include "cli/main.h"\n',
}
# (file, its include, what the check must say of it)
PLANTED = [
    ("host/core/bytes.cpp", "cli/options.h", "core/ includes cli/, which is not below it"),
    ("host/report/text.cpp", "thumbnail/image.h", "report/ includes thumbnail/, which is not"),
    ("host/core/bytes.cpp", "record/value.h", "includes the plug-in's record/"),
    ("host/cli/main.cpp", "lib/x.h", "cli/ includes lib/, no wing of the host"),
    ("host/cli/main.cpp", "bytes.h", 'includes "bytes.h" by a bare name'),
    ("record/value.h", "plugin/entry.h", "record/ includes plugin/, which is not below it"),
]


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def check(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


class Floors(unittest.TestCase):
    def test_a_tree_on_its_floors_passes(self):
        with tempfile.TemporaryDirectory() as folder:
            write_tree(pathlib.Path(folder), ALLOWED)
            run = check(folder)
            self.assertEqual(run.returncode, 0, run.stdout)

    def test_each_planted_include_fails_and_is_named(self):
        for name, include, said in PLANTED:
            with self.subTest(name=name, include=include), tempfile.TemporaryDirectory() as folder:
                files = dict(ALLOWED)
                files[name] += f'#include "{include}"\n'
                write_tree(pathlib.Path(folder), files)
                run = check(folder)
                self.assertEqual(run.returncode, 1, run.stdout)
                self.assertIn(f"{name}:", run.stdout)
                self.assertIn(said, run.stdout)


if __name__ == "__main__":
    unittest.main()
