"""Runs the 32-bit exifac.dll under CPU emulation as a host application does, and prints what
`exifac --raw [--memory] FILE...` prints, from the DLL's answers.

Usage: run_dll32.py DLL [--memory] [--info] FILE_OR_FOLDER...

Every call of an export is checked as a Windows caller would see it: the bytes that it removed
from the stack and the callee-saved registers. After each file, the DLL must have closed every
handle, unmapped every view and freed every heap block of the record. A breach stops the run
with exit code 3 and a message that names it."""

import os
import stat
import struct
import sys

from machine import EmulationError
from machine import IMAGE_BASE
from pe_loader import DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH, LoadedDll
from process import Process

# Bytes that each export removes from the stack: its arguments, 32 bits each (stdcall).
ARGUMENT_BYTES = {"acGetAC": 8, "acGetAttName": 8, "acGetAttNum": 4, "acGetCatPath": 8,
                  "acGetComment": 4, "acGetRequireOfPIState": 0, "acGetSummary": 0,
                  "acGetVersion": 0, "acReleaseAC": 4}
PI_FLAG_PATH, PI_FLAG_SIZE = 1, 2
ALL_READ, SOME_NOT_READ, USAGE_ERROR, BREACH = 0, 1, 2, 3


class Plugin:
    def __init__(self, dll_path, base=IMAGE_BASE):
        self.process = Process()
        self.dll = LoadedDll(self.process, dll_path, base)
        self.dll.notify(DLL_PROCESS_ATTACH)
        read = self.process.machine.read_text
        self.version = read(self.call("acGetVersion"))
        self.summary = read(self.call("acGetSummary"))
        self.requirements = self.call("acGetRequireOfPIState")

    def call(self, name, *arguments):
        return self.dll.call(name, list(arguments), ARGUMENT_BYTES[name])

    def unload(self):
        self.dll.notify(DLL_PROCESS_DETACH)

    def describe(self, path, data, size=None):
        """(attributes as (name, category or None), comment or None), or None without a record.
        `data` is the file's bytes for memory mode, None for path mode; `size` is the file's."""
        process = self.process
        heap_before = process.heap.live_bytes()
        size = os.path.getsize(path) if size is None else size
        state = struct.pack("<III32sI", PI_FLAG_PATH | PI_FLAG_SIZE, process.host_text(path), size,
                            bytes(32), process.host_buffer(data) if data is not None else 0)
        record = self.call("acGetAC", process.host_buffer(state), 0)
        result = self._copy(record) if record else None
        if record:
            self.call("acReleaseAC", record)
        process.end_request()
        leaked = process.heap.live_bytes() - heap_before
        if leaked:
            raise EmulationError(f"{leaked} bytes of heap not freed after the record's release")
        return result

    def _copy(self, record):
        read = self.process.machine.read_text
        attributes = []
        for i in range(self.call("acGetAttNum", record)):
            name = self.call("acGetAttName", record, i)
            category = self.call("acGetCatPath", record, i)
            attributes.append((read(name) if name else b"", read(category) if category else None))
        comment = self.call("acGetComment", record)
        return attributes, read(comment) if comment else None


def raw_report(path, result):
    """The text that `exifac --raw` writes for one file."""
    lines = [path]
    if result is None:
        lines.append(b"  (no record)")
    else:
        attributes, comment = result
        for name, category in attributes:
            lines.append(b"  attribute: " + name)
            if category is not None:
                lines.append(b"   category: " + category)
        if comment is not None:
            label = b"    comment: "
            for line in comment.split(b"\r\n"):
                lines.append(label + line)
                label = b" " * len(label)
    return b"\n".join(lines) + b"\n"


def list_inputs(operands):
    """(path, error) per file, as the tool lists them without -r: a folder gives its files."""
    inputs = []
    for operand in operands:
        if not os.path.isdir(operand):
            inputs.append((operand, None))
            continue
        try:
            entries = sorted(os.path.join(operand, name) for name in os.listdir(operand))
        except OSError as error:
            inputs.append((operand, "cannot list the folder: " + error.strerror))
            continue
        for entry in entries:
            if stat.S_ISDIR(os.lstat(entry).st_mode):
                if not os.path.basename(entry).startswith(b"."):
                    inputs.append((entry, "is a directory (use -r to read it)"))
            elif os.path.isfile(entry):
                inputs.append((entry, None))
    return inputs


def read_error(path):
    """Why the file cannot be handed to the plug-in, as the tool says it; None when it can."""
    try:
        status = os.stat(path)
    except FileNotFoundError:
        return "no such file"
    except OSError as error:
        return "cannot access: " + error.strerror
    if not stat.S_ISREG(status.st_mode):
        return "not a regular file"
    if status.st_size > 0xFFFFFFFF:
        return "too large: a file of 4 GiB or more cannot be described to the plug-in"
    if not os.access(path, os.R_OK):
        return "not readable: Permission denied"
    return None


def main(arguments):
    dll, *rest = arguments
    options = {a for a in rest if a.startswith("--")}
    operands = [os.fsencode(a) for a in rest if not a.startswith("--")]
    if options - {"--memory", "--info"} or not (operands or "--info" in options):
        print("usage: run-dll32.sh [--memory] [--info] FILE...", file=sys.stderr)
        return USAGE_ERROR
    out = sys.stdout.buffer
    try:
        plugin = Plugin(dll)
        if "--info" in options:
            out.write(b"plug-in:      " + os.fsencode(dll) + b"\nversion:      " + plugin.version
                      + b"\nsummary:      " + plugin.summary
                      + f"\nrequirements: {plugin.requirements} (0x{plugin.requirements:x})\n"
                      .encode())
            plugin.unload()
            return ALL_READ
        all_read, first = True, True
        for path, error in list_inputs(operands):
            error = error or read_error(path)
            if error:
                out.flush()
                print(f"run-dll32: {os.fsdecode(path)}: {error}", file=sys.stderr)
                all_read = False
                continue
            data = open(path, "rb").read() if "--memory" in options else None
            out.write((b"" if first else b"\n") + raw_report(path, plugin.describe(path, data)))
            first = False
        plugin.unload()
        return ALL_READ if all_read else SOME_NOT_READ
    except EmulationError as error:
        out.flush()
        print(f"run-dll32: {error}", file=sys.stderr)
        return BREACH


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
