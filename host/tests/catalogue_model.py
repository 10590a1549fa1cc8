"""What `exifac index` must leave in the catalogue, worked out from the files on disk and the
catalogue before it, by the rule of held roots (docs/catalogue.md): the model that
catalogue_model_test.py holds the tool to.

Paths here are relative to the library's folder, '/'-separated. A file's record is its bytes less
the pauses (W lines), which the stand-in plug-in reads as no part of the record."""

import os
import stat as stat_module
from dataclasses import dataclass, field

GALLERY_MARKER = ".exifac-gallery"
PHOTO_EXTENSIONS = ("jpg", "jpeg", "jpe", "jfif")
FAILED = None  # the record of a file that could not be read: a row, never listed


class Undefined(Exception):
    """A situation the rule leaves open: a sequence that comes to one says nothing."""


@dataclass(frozen=True)
class Root:
    path: str
    folder: bool
    recursive: bool

    def covers(self, path):
        """Whether `path` is in the root's scope, by its path alone."""
        if not self.folder:
            return path == self.path
        if not path.startswith(self.path + "/"):
            return False
        parts = path[len(self.path) + 1:].split("/")
        if not self.recursive:
            return len(parts) == 1
        return not any(part.startswith(".") for part in parts[:-1])

    def holds_root(self, other):
        """Whether the other root lies in this one's scope (a root nested in it)."""
        return other.path != self.path and self.covers(
            other.path + "/x.jpg" if other.folder else other.path)


@dataclass
class FileOnDisk:
    stat: tuple  # size, mtime, ctime, inode: what tells the index that a file changed
    locked: bool
    record: bytes = None


@dataclass
class Disk:
    """The library as the test's own look finds it; a locked folder is not looked into."""
    files: dict = field(default_factory=dict)
    folders: dict = field(default_factory=dict)  # path -> locked
    marked: set = field(default_factory=set)  # folders holding the gallery marker

    @staticmethod
    def scan(library):
        disk = Disk(folders={"": False})
        pending = [""]
        while pending:
            folder = pending.pop()
            with os.scandir(os.path.join(library, folder)) as entries:
                for entry in entries:
                    path = f"{folder}/{entry.name}" if folder else entry.name
                    status = entry.stat(follow_symlinks=False)
                    locked = stat_module.S_IMODE(status.st_mode) == 0
                    if entry.name == GALLERY_MARKER:
                        disk.marked.add(folder)
                    elif entry.is_dir(follow_symlinks=False):
                        disk.folders[path] = locked
                        if not locked:
                            pending.append(path)
                    else:
                        disk.files[path] = FileOnDisk(
                            (status.st_size, status.st_mtime_ns, status.st_ctime_ns,
                             status.st_ino), locked, None if locked else record_of(entry.path))
        return disk

    def children(self, folder):
        prefix = folder + "/" if folder else ""
        return [p for p in self.folders if p.startswith(prefix) and "/" not in p[len(prefix):]
                and p != folder]

    def files_in(self, folder):
        prefix = folder + "/"
        return [p for p in self.files if p.startswith(prefix) and "/" not in p[len(prefix):]]


def record_of(path):
    with open(path, "rb") as f:
        return b"".join(line for line in f.read().splitlines(keepends=True)
                        if not line.startswith(b"W"))


def walk_takes(path):
    """Whether a folder's walk takes the file: a photo's name in any ASCII case, never hidden."""
    name = path.rsplit("/", 1)[-1]
    return not name.startswith(".") and "." in name and \
        name.rsplit(".", 1)[1].lower() in PHOTO_EXTENSIONS


def listing_key(path):
    """The order the tool lists files in: a folder's files at its place, '/' before any byte."""
    return path.encode().replace(b"/", b"\0")


@dataclass
class Look:
    """What the walk of one root finds."""
    status: str  # ok, missing, unexaminable (a folder above it locked), unlistable
    found: set = field(default_factory=set)  # its files there, as files the walk takes
    passed: set = field(default_factory=set)  # its files there that the walk passes over
    blocked: set = field(default_factory=set)  # folders in its scope that cannot be listed
    galleries: set = field(default_factory=set)  # folders in its scope passed over


def look(root, disk, galleries):
    parts = root.path.split("/")
    for depth in range(1, len(parts)):
        above = "/".join(parts[:depth])
        if above not in disk.folders:
            return Look("missing")
        if disk.folders[above]:
            return Look("unexaminable")
    if root.path in (disk.files if root.folder else disk.folders):
        raise Undefined(f"{root.path} changed between file and folder")
    if not root.folder:
        return Look("ok", {root.path}) if root.path in disk.files else Look("missing")
    if root.path not in disk.folders:
        return Look("missing")
    if disk.folders[root.path]:
        return Look("unlistable")
    if galleries and root.path in disk.marked:
        raise Undefined(f"{root.path} holds a gallery's marker")
    seen = Look("ok")
    pending = [root.path]
    while pending:
        folder = pending.pop()
        for path in disk.files_in(folder):
            (seen.found if walk_takes(path) else seen.passed).add(path)
        if not root.recursive:
            continue
        for child in disk.children(folder):
            if child.rsplit("/", 1)[-1].startswith("."):
                continue
            if disk.folders[child]:
                seen.blocked.add(child)
            elif galleries and child in disk.marked:
                seen.galleries.add(child)
            else:
                pending.append(child)
    return seen


@dataclass
class Command:
    paths: tuple = None  # the roots named; None: the roots the catalogue holds
    recursive: bool = False
    prune: bool = False


@dataclass
class Outcome:
    """What an index must do and leave: the catalogue after it, and what it reports."""
    catalogue: dict
    roots: dict
    held: set
    absent: dict = field(default_factory=dict)  # root held back -> the files it holds
    exit: int = 0
    read: int = 0
    removed: int = 0
    failed: int = 0
    blocked: set = field(default_factory=set)
    kept: set = field(default_factory=set)  # roots --prune could not look at, kept whole
    clean: set = field(default_factory=set)  # roots taken whole: a fresh read of them agrees
    galleried: set = field(default_factory=set)  # roots whose walk passed over a gallery


@dataclass
class Model:
    """The catalogue as the rule says it must be: file -> (record or FAILED, stat when read)."""
    catalogue: dict = field(default_factory=dict)
    roots: dict = field(default_factory=dict)
    held: set = field(default_factory=set)  # roots held back at their last index

    def owner(self, path, roots):
        covering = [r for r in roots.values() if r.covers(path)]
        return max(covering, key=lambda r: len(r.path)).path if covering else None

    def named_roots(self, command, disk):
        if command.paths is None:
            return list(self.roots.values())
        named = []
        for path in command.paths:
            root = self.roots.get(path)
            if root and root.recursive != command.recursive:
                raise Undefined(f"{path} named with another -r than it is held with")
            if root is None:
                if path not in disk.folders and path not in disk.files:
                    raise Undefined(f"{path} named before it is there")
                root = Root(path, path in disk.folders, command.recursive)
            named.append(root)
        return named

    def predict(self, command, disk, galleries):
        if command.paths is None and not self.roots:
            return Outcome(self.catalogue, self.roots, self.held, exit=2)
        named = self.named_roots(command, disk)
        roots = dict(self.roots, **{r.path: r for r in named})
        names = {r.path for r in named}
        for root in named:
            for other in roots.values():
                if other.path not in names and root.holds_root(other):
                    raise Undefined(f"{root.path} named without {other.path} inside it")
        owners = {path: self.owner(path, roots) for path in self.catalogue}
        after = Outcome(dict(self.catalogue), dict(roots), set(self.held))
        for root in named:
            seen = look(root, disk, galleries)
            seen.found = {p for p in seen.found if self.owner(p, roots) == root.path}
            seen.passed = {p for p in seen.passed if self.owner(p, roots) == root.path}
            held = {p for p, owner in owners.items() if owner == root.path}
            self.refresh(root, seen, held, disk, command.prune, after)
        after.exit = 1 if after.absent or after.blocked or after.failed or after.kept else 0
        return after

    def refresh(self, root, seen, held, disk, prune, after):
        """Applies the rule to one root: held back whole, or taken as the walk finds it. A file
        it holds that the walk passes over is there, though it goes."""
        found = seen.found
        gone = held and not held & (found | seen.passed)
        new = root.path not in self.roots
        if new and (seen.status != "ok" or gone):
            raise Undefined(f"{root.path} named anew where it cannot be told whole")
        if prune and seen.status in ("unexaminable", "unlistable"):
            after.kept.add(root.path)  # no root is held, and none is taken unseen
            return
        if not prune and (seen.status != "ok" or gone):
            after.absent[root.path] = len(held)
            after.held.add(root.path)
            return
        after.held.discard(root.path)
        if seen.status == "missing":
            del after.roots[root.path]
        after.blocked |= seen.blocked
        if seen.status == "ok" and not seen.blocked:
            after.clean.add(root.path)
        if seen.galleries:
            after.galleried.add(root.path)
        for path in held - found:
            if not any(path.startswith(folder + "/") for folder in seen.blocked):
                del after.catalogue[path]
                after.removed += 1
        for path in found:
            self.take(path, disk.files[path], after)

    def take(self, path, file, after):
        before = self.catalogue.get(path)
        if file.locked:
            after.failed += 1
            after.catalogue[path] = (FAILED, file.stat)
            return
        if before is None or before[0] is FAILED or before[1] != file.stat:
            after.read += 1
        after.catalogue[path] = (file.record, file.stat)

    def accept(self, outcome):
        self.catalogue, self.roots, self.held = outcome.catalogue, outcome.roots, outcome.held

    def listed(self):
        """The files find lists, in its order."""
        return sorted((p for p, (record, _) in self.catalogue.items() if record is not FAILED),
                      key=listing_key)
