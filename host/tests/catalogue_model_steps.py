"""The steps of catalogue_model_test.py's sequences: changes to a small photo library, made on
disk, told in words, and drawn at random from a seed.

A step is a JSON list, so that a sequence can be printed and replayed: ["write", PATH, LABELS,
HOW], ["index", PATHS or null, RECURSIVE, PRUNE, KILL or null, BATCH, JOBS], and so on (APPLY's
keys). Paths are relative to the library; some file names are no photo's, or hidden, so that a
walk passes them over, and a file named as a root may have one."""

import os
import shutil
import stat as stat_module

from catalogue_model import GALLERY_MARKER, Disk, Root

# The stand-in plug-in's directives (fake_plugin.cpp), each under a short label: attributes from a
# small pool so that files share pairs and the tree's counts matter, comments, and pauses.
def capture_time(*pieces):
    """The six attributes of a capture time as the plug-in writes them, one directive a line."""
    units = ["年", "月", "日", "時", "分", "秒"]
    return b"\n".join(b"A(Exif)[" + "撮影時刻".encode("cp932") + b"]:" + (value + unit).encode(
        "cp932") + b"\t" + f"Exif\\撮影時刻\\{unit}".encode("cp932")
        for value, unit in zip(pieces, units))


DIRECTIVES = {
    "Canon": b"A(Exif)[cam]:Canon\tExif\\cam",
    "Nikon": b"A(Exif)[cam]:Nikon\tExif\\cam",
    "2008": b"A(Exif)[year]:2008\tExif\\date\\year",
    "2010": b"A(Exif)[year]:2010\tExif\\date\\year",
    "iso200": b"A(Exif)[iso]:200\tExif\\iso",
    "plain": b"Aplain",
    "other": b"Aother\tOther",
    "t2008": capture_time("2008", "05", "30", "15", "56", "01"),
    "t13": capture_time("2008", "13", "30", "15", "56", "01"),  # no real date
    "artist": b"A(Exif)[artist]:" + "山田花子".encode() + b"\tExif\\artist",  # UTF-8
    "C1": b"Cfirst words",
    "C2": b"Csecond words",
    "C3": b"C" + "Café".encode(),
}
# The capture time of a record whose first capture time is that of the label: file.taken.
TAKEN = {"t2008": "2008-05-30T15:56:01", "t13": None}
ATTRIBUTES = ["Canon", "Nikon", "2008", "2010", "iso200", "plain", "other", "t2008", "t13",
              "artist"]
PAUSES = ["W3", "W8", "W15"]
FOLDER_NAMES = ["a", "b", "a.b", "in", ".h"]
PHOTO_NAMES = ["a.jpg", "p1.jpg", "p2.JPG", "p3.jpeg", "q.jpe", "r.jfif"]
PASSED_NAMES = ["n.txt", "._p1.jpg"]  # names a walk passes over
ROOT_FILES = ["r0/f.jpg", "f.jpg", "r0/f.bin", "r0/.f.jpg"]  # the files a root may name
FILE_NAMES = PHOTO_NAMES + PASSED_NAMES + sorted({os.path.basename(f) for f in ROOT_FILES})
MTIME_BASE = 1_500_000_000 * 10**9  # every write and touch a new time: no change goes unseen


def content(labels):
    return b"".join((DIRECTIVES.get(label) or label.encode()) + b"\n" for label in labels)


def describe(step):
    op, *args = step
    if op == "index":
        paths, recursive, prune, kill, batch, jobs = args
        words = ["index"] + ["-r"] * bool(recursive and paths) + ["--prune"] * prune
        words += list(paths) if paths else ["(the roots it holds)"]
        how = [f"--batch {batch}"] * bool(batch) + [f"-j {jobs}"] * bool(jobs)
        if kill:
            how.append(f"killed after {kill[1]} commits" if kill[0] == "commit" else
                       f"killed after {kill[1]} ms")
        return " ".join(words) + (f"  [{', '.join(how)}]" if how else "")
    texts = {
        "write": lambda path, labels, how: f"write {path} [{' '.join(labels)}]" + (
            " (a new inode)" if how == "replace" else ""),
        "remove": lambda path: f"remove {path}",
        "touch": lambda path: f"touch {path} (mtime only)",
        "move": lambda source, target: f"move {source} -> {target}",
        "mkdir": lambda path: f"mkdir {path}",
        "rmtree": lambda path: f"rm -r {path}",
        "empty": lambda root, slot, keep: f"empty {root} into stash {slot}" + (
            f", keeping {root}/{keep}" if keep else ""),
        "refill": lambda root, slot: f"move stash {slot} back into {root}",
        "replace": lambda root, slot: f"replace {root} by an empty folder (it to stash {slot})",
        "take": lambda root, slot: f"take {root} away (to stash {slot})",
        "restore": lambda root, slot: f"put {root} back from stash {slot}",
        "lock": lambda path: f"chmod 000 {path}",
        "unlock": lambda path: f"chmod back {path}",
        "mark": lambda path: f"mark {path} a gallery",
        "unmark": lambda path: f"unmark {path}",
    }
    return texts[op](*args)


def is_locked(path):
    return stat_module.S_IMODE(os.lstat(path).st_mode) == 0


class Library:
    """The library on disk, under WORK/lib; what a root is emptied into waits in WORK/stash."""

    def __init__(self, work):
        self.root = os.path.join(work, "lib")
        self.stash = os.path.join(work, "stash")
        self.spare = os.path.join(work, "spare")
        for folder in (self.root, self.stash):
            os.mkdir(folder, 0o755)
        self.clock = 0

    def path(self, relative):
        return os.path.join(self.root, relative) if relative else self.root

    def scan(self):
        return Disk.scan(self.root)

    def reachable(self, relative):
        """Whether the path is there and no folder above it is locked."""
        parts = relative.split("/") if relative else []
        for depth in range(len(parts)):
            above = self.path("/".join(parts[:depth]))
            if not os.path.isdir(above) or is_locked(above):
                return False
        return os.path.lexists(self.path(relative))

    def open_folder(self, relative):
        return self.reachable(relative) and os.path.isdir(self.path(relative)) and not is_locked(
            self.path(relative))

    def free(self, relative):
        """Whether a new entry may be made there."""
        parent = os.path.dirname(relative)
        return self.open_folder(parent) and not os.path.lexists(self.path(relative))

    def file(self, relative):
        return self.reachable(relative) and os.path.isfile(self.path(relative))

    def stamp(self, path):
        self.clock += 1
        when = MTIME_BASE + self.clock * 1_000_000
        os.utime(path, ns=(when, when))

    def apply(self, step):
        """Makes the change; False when it cannot be made as the library is now."""
        op, *args = step
        try:
            return getattr(self, "do_" + op)(*args) is not False
        except OSError:
            return True  # partly made, perhaps: the model reads the library as it is

    def do_write(self, relative, labels, how):
        path = self.path(relative)
        if not (self.free(relative) or self.file(relative) and not is_locked(path)):
            return False
        target = self.spare if how == "replace" else path
        with open(target, "wb") as f:
            f.write(content(labels))
        os.chmod(target, 0o644)
        if how == "replace":
            os.replace(target, path)
        self.stamp(path)

    def do_remove(self, relative):
        if not self.file(relative):
            return False
        os.unlink(self.path(relative))

    def do_touch(self, relative):
        if not self.file(relative):
            return False
        self.stamp(self.path(relative))

    def do_move(self, source, target):
        if not self.reachable(source) or source in ("", target) or (target + "/").startswith(
                source + "/"):
            return False
        folder = os.path.isdir(self.path(source))
        if folder and is_locked(self.path(source)) or not (
                self.free(target) or not folder and self.file(target)):
            return False
        os.rename(self.path(source), self.path(target))

    def do_mkdir(self, relative):
        if not self.free(relative):
            return False
        os.mkdir(self.path(relative), 0o755)

    def do_rmtree(self, relative):
        if not relative or not self.open_folder(relative):
            return False
        remove_tree(self.path(relative))

    def slot(self, name):
        return os.path.join(self.stash, name)

    def do_empty(self, root, slot, keep):
        if not self.open_folder(root) or os.path.lexists(self.slot(slot)):
            return False
        os.mkdir(self.slot(slot))
        for name in sorted(os.listdir(self.path(root))):
            if name != keep:
                os.rename(os.path.join(self.path(root), name), os.path.join(self.slot(slot), name))

    def do_refill(self, root, slot):
        if not self.open_folder(root) or not os.path.isdir(self.slot(slot)):
            return False
        for name in sorted(os.listdir(self.slot(slot))):
            if not os.path.lexists(os.path.join(self.path(root), name)):
                os.rename(os.path.join(self.slot(slot), name), os.path.join(self.path(root), name))
        remove_tree(self.slot(slot))

    def do_replace(self, root, slot):
        if not self.open_folder(root) or os.path.lexists(self.slot(slot)):
            return False
        os.rename(self.path(root), self.slot(slot))
        os.mkdir(self.path(root), 0o755)

    def do_take(self, root, slot):
        if not self.reachable(root) or os.path.lexists(self.slot(slot)):
            return False
        os.rename(self.path(root), self.slot(slot))

    def do_restore(self, root, slot):
        if not os.path.lexists(self.slot(slot)) or not self.open_folder(os.path.dirname(root)):
            return False
        if os.path.isdir(self.path(root)):
            remove_tree(self.path(root))
        elif os.path.lexists(self.path(root)):
            os.unlink(self.path(root))
        os.rename(self.slot(slot), self.path(root))

    def do_lock(self, relative):
        if not relative or not self.reachable(relative) or is_locked(self.path(relative)):
            return False
        os.chmod(self.path(relative), 0)

    def do_unlock(self, relative):
        if not self.reachable(relative) or not is_locked(self.path(relative)):
            return False
        os.chmod(self.path(relative), 0o755 if os.path.isdir(self.path(relative)) else 0o644)

    def do_mark(self, relative):
        if not relative or not self.open_folder(relative):
            return False
        open(os.path.join(self.path(relative), GALLERY_MARKER), "wb").close()

    def do_unmark(self, relative):
        marker = os.path.join(self.path(relative), GALLERY_MARKER)
        if not self.open_folder(relative) or not os.path.exists(marker):
            return False
        os.unlink(marker)


def remove_tree(path):
    """Removes a folder with whatever is locked in it."""
    os.chmod(path, 0o755)
    for folder, folders, _ in os.walk(path):
        for name in folders:
            os.chmod(os.path.join(folder, name), 0o755)
    shutil.rmtree(path)


class Generator:
    """Draws a sequence's steps: a few roots (each -r or not for the whole sequence, some nested,
    perhaps a file named as a root), files in them, the first index, then random steps."""

    def __init__(self, rng, galleries, can_lock):
        self.rng = rng
        self.galleries = galleries
        self.can_lock = can_lock
        self.roots = self.draw_roots()
        self.slots = {}  # stash slot -> (what put it there, the root)
        self.moves = []

    def draw_roots(self):
        rng = self.rng
        roots = [Root("r0", True, rng.random() < 0.7)]
        if rng.random() < 0.5:
            roots.append(Root("r1", True, rng.random() < 0.7))
        if roots[0].recursive and rng.random() < 0.6:
            roots.append(Root(rng.choice(["r0/in", "r0/a/in"]), True, rng.random() < 0.5))
        if rng.random() < 0.35:
            roots.append(Root(rng.choice(ROOT_FILES), False, rng.random() < 0.5))
        return roots

    def labels(self):
        rng = self.rng
        if rng.random() < 0.1:
            return []
        labels = [rng.choice(ATTRIBUTES) for _ in range(rng.randint(1, 3))]
        if rng.random() < 0.4:
            labels.append(rng.choice(["C1", "C2", "C3"]))
        if rng.random() < 0.2:
            labels.insert(0, rng.choice(PAUSES))
        return labels

    def setup(self):
        """The library's first files, and the first index: outer roots first, one command for
        each run of roots of one -r."""
        rng, steps = self.rng, [["mkdir", "out"]]
        made = {""}
        for root in sorted(self.roots, key=lambda r: r.path.count("/")):
            parent = os.path.dirname(root.path)
            if parent not in made:
                steps.append(["mkdir", parent])
                made.add(parent)
            if not root.folder:
                steps.append(["write", root.path, self.labels(), "inplace"])
                continue
            steps.append(["mkdir", root.path])
            made.add(root.path)
            names = rng.sample(PHOTO_NAMES + PASSED_NAMES, rng.randint(1, 3))
            steps += [["write", f"{root.path}/{name}", self.labels(), "inplace"] for name in names]
            if root.recursive:
                for folder in rng.sample(["a", "b", ".h"], rng.randint(0, 2)):
                    if f"{root.path}/{folder}" not in made:
                        steps.append(["mkdir", f"{root.path}/{folder}"])
                        made.add(f"{root.path}/{folder}")
                    steps.append(["write", f"{root.path}/{folder}/p1.jpg", self.labels(),
                                  "inplace"])
        groups = []
        for root in sorted(self.roots, key=lambda r: r.path.count("/")):
            if groups and groups[-1][0] == root.recursive:
                groups[-1][1].append(root.path)
            else:
                groups.append((root.recursive, [root.path]))
        return steps + [self.index_step(paths, recursive, False) for recursive, paths in groups]

    def index_step(self, paths, recursive, prune):
        rng = self.rng
        kill, batch = None, rng.choice([None, None, 1, 3])
        if rng.random() < 0.2:
            kill = ["commit", rng.randint(1, 3)] if rng.random() < 0.5 else [
                "delay", rng.randint(2, 40)]
            batch = rng.randint(1, 2)
        return ["index", paths, recursive, prune, kill, batch, rng.choice([None, 1, 2, 3])]

    def rerun(self, step, attempts):
        """The same index again after it was killed, perhaps killed again."""
        again = self.index_step(step[1], step[2], step[3])
        return again if attempts < 3 else again[:4] + [None] + again[5:]

    def draw(self, model, disk, valid):
        """One random step; `valid` tells whether the model can judge an index step."""
        ops = [(30, self.draw_index), (10, self.draw_new_file), (6, self.draw_rewrite),
               (4, self.draw_touch), (5, self.draw_remove), (5, self.draw_move_file),
               (2, self.draw_mkdir), (5, self.draw_move_folder), (3, self.draw_move_back),
               (3, self.draw_rmtree), (4, self.draw_empty), (3, self.draw_replace_or_take),
               (12, self.draw_bring_back)]
        if self.can_lock:
            ops += [(3, self.draw_lock), (5, self.draw_unlock)]
        if self.galleries:
            ops += [(2, self.draw_mark)]
        while True:
            draw = self.rng.choices([op for _, op in ops], [w for w, _ in ops])[0]
            step = draw(model, disk, valid) if draw == self.draw_index else draw(disk)
            if step:
                return step

    def final(self):
        return ["index", None, False, False, None, None, None]

    # Index steps: the roots it holds, or some of one -r with every root nested in them.
    def draw_index(self, model, disk, valid):
        rng = self.rng
        stored = sorted(model.roots.values(), key=lambda r: r.path)
        paths, recursive = None, False
        if stored and rng.random() < 0.45:
            recursive = rng.choice(sorted({r.recursive for r in stored}))
            same = [r for r in stored if r.recursive == recursive]
            chosen = set(rng.sample(same, rng.randint(1, len(same))))
            while True:
                inner = {s for r in chosen for s in stored if r.holds_root(s)} - chosen
                if not inner:
                    break
                chosen |= {s for s in inner if s.recursive == recursive}
                chosen -= {r for r in chosen for s in inner if r.holds_root(s)
                           and s.recursive != recursive}
            paths = sorted(r.path for r in chosen) or None
        step = self.index_step(paths, recursive and bool(paths), rng.random() < 0.2)
        for variant in (step, step[:3] + [False] + step[4:], ["index", None, False, False] +
                        step[4:]):
            if valid(variant):
                return variant
        return None

    # Changes to files and folders; candidates sorted, so that a seed draws the same steps.
    def pick(self, items):
        items = sorted(items)
        return self.rng.choice(items) if items else None

    def open_folders(self, disk):
        return [f for f, locked in disk.folders.items() if not locked]

    def root_folders(self, disk):
        return [r.path for r in self.roots if r.folder and disk.folders.get(r.path) is False]

    def only_sub_folders(self, disk):
        """Sub-folders that are all a root holds."""
        only = []
        for root in self.root_folders(disk):
            children = disk.children(root)
            if len(children) == 1 and not disk.files_in(root):
                only += children
        return only

    def draw_new_file(self, disk):
        folders = self.open_folders(disk)
        roots = self.root_folders(disk)
        folder = self.pick(roots if roots and self.rng.random() < 0.3 else folders)
        names = [n for n in FILE_NAMES if join(folder, n) not in disk.files
                 and join(folder, n) not in disk.folders]
        name = self.pick(names)
        return name and ["write", join(folder, name), self.labels(), "inplace"]

    def draw_rewrite(self, disk):
        path = self.pick(p for p, f in disk.files.items() if not f.locked)
        return path and ["write", path, self.labels(), self.rng.choice(["inplace", "replace"])]

    def draw_touch(self, disk):
        path = self.pick(disk.files)
        return path and ["touch", path]

    def draw_remove(self, disk):
        path = self.pick(disk.files)
        return path and ["remove", path]

    def draw_move_file(self, disk):
        source = self.pick(disk.files)
        if not source:
            return None
        folder = os.path.dirname(source) if self.rng.random() < 0.5 else self.pick(
            self.open_folders(disk))
        target = join(folder, self.rng.choice(FILE_NAMES))
        return target != source and target not in disk.folders and ["move", source, target]

    def draw_mkdir(self, disk):
        path = join(self.pick(self.open_folders(disk)), self.rng.choice(FOLDER_NAMES))
        return path not in disk.folders and path not in disk.files and ["mkdir", path]

    def some_folder(self, disk):
        only = self.only_sub_folders(disk)
        if only and self.rng.random() < 0.5:
            return self.pick(only)
        return self.pick(f for f, locked in disk.folders.items() if f and not locked)

    def draw_move_folder(self, disk):
        source = self.some_folder(disk)
        if not source:
            return None
        parent = os.path.dirname(source) if self.rng.random() < 0.5 else self.pick(
            f for f in self.open_folders(disk) if not (f + "/").startswith(source + "/"))
        name = os.path.basename(source) if parent != os.path.dirname(source) and \
            self.rng.random() < 0.5 else self.rng.choice(FOLDER_NAMES)
        target = join(parent, name)
        if target in disk.folders or target in disk.files:
            return None
        self.moves.append((source, target))
        return ["move", source, target]

    def draw_move_back(self, disk):
        if not self.moves:
            return None
        source, target = self.moves.pop(self.rng.randrange(len(self.moves)))
        return ["move", target, source]

    def draw_rmtree(self, disk):
        folder = self.some_folder(disk)
        return folder and ["rmtree", folder]

    def new_slot(self, what, root):
        slot = f"s{len(self.slots) + 1}"
        self.slots[slot] = (what, root)
        return slot

    def draw_empty(self, disk):
        root = self.pick(self.root_folders(disk))
        if not root:
            return None
        keep = self.pick(os.path.basename(c) for c in disk.children(root)) \
            if self.rng.random() < 0.4 else None
        return ["empty", root, self.new_slot("empty", root), keep]

    def draw_replace_or_take(self, disk):
        what = self.rng.choice(["replace", "take"])
        roots = self.root_folders(disk) if what == "replace" else [
            r.path for r in self.roots if r.path in disk.folders or r.path in disk.files]
        root = self.pick(roots)
        return root and [what, root, self.new_slot(what, root)]

    def draw_bring_back(self, disk):
        slot = self.pick(self.slots)
        if not slot:
            return None
        what, root = self.slots.pop(slot)
        return ["refill" if what == "empty" else "restore", root, slot]

    def draw_lock(self, disk):
        roots = [r.path for r in self.roots if r.path in disk.folders or r.path in disk.files]
        every = [p for p, f in disk.files.items() if not f.locked] + [
            f for f, locked in disk.folders.items() if f and not locked]
        path = self.pick(roots if roots and self.rng.random() < 0.3 else every)
        return path and ["lock", path]

    def draw_unlock(self, disk):
        path = self.pick([p for p, f in disk.files.items() if f.locked] + [
            f for f, locked in disk.folders.items() if locked])
        return path and ["unlock", path]

    def draw_mark(self, disk):
        roots = {r.path for r in self.roots}
        if disk.marked and self.rng.random() < 0.6:
            return ["unmark", self.pick(disk.marked)]
        folder = self.pick(f for f, locked in disk.folders.items()
                           if f and not locked and f not in roots and f not in disk.marked)
        return folder and ["mark", folder]


def join(folder, name):
    return f"{folder}/{name}" if folder else name
