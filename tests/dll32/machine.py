"""A 32-bit x86 machine in Unicorn with one Windows thread: memory, the thread's starting state
(TEB at FS, stack limits, x87 and SSE control words as Windows sets them), and stdcall calls
whose stack and callee-saved registers are checked on return."""

import struct

from unicorn import (UC_ARCH_X86, UC_HOOK_CODE, UC_HOOK_MEM_INVALID, UC_MEM_FETCH_PROT,
                     UC_MEM_FETCH_UNMAPPED, UC_MEM_READ_PROT, UC_MEM_READ_UNMAPPED,
                     UC_MEM_WRITE_PROT, UC_MEM_WRITE_UNMAPPED, UC_MODE_32, UC_PROT_ALL,
                     UC_PROT_EXEC, UC_PROT_READ, UC_PROT_WRITE, Uc, UcError)
from unicorn.x86_const import (UC_X86_REG_EAX, UC_X86_REG_EBP, UC_X86_REG_EBX, UC_X86_REG_EDI,
                               UC_X86_REG_EIP, UC_X86_REG_ESI, UC_X86_REG_ESP, UC_X86_REG_FPCW,
                               UC_X86_REG_FS, UC_X86_REG_GDTR, UC_X86_REG_MXCSR, UC_X86_REG_SS)

PAGE = 0x1000

# Where things live in the emulated address space.
STUBS = 0x00010000          # import stubs, _initterm's code, the return address of host calls
STACK_BOTTOM = 0x00100000
STACK_TOP = 0x00200000      # 1 MiB, as the default reserve of a Windows thread
THREAD = 0x00300000         # TEB, PEB, GDT and the static TLS array, one page each
HEAP = 0x01000000
HEAP_LIMIT = 0x30000000
IMAGE_BASE = 0x40000000     # never a DLL's preferred base here, so relocations must be applied
BUFFERS = 0x50000000        # file views and the host's copies of files
BUFFERS_LIMIT = 0x7F000000

RETURN_TO_HOST = STUBS + PAGE - 4

TEB, PEB, GDT, TLS_ARRAY = (THREAD + i * PAGE for i in range(4))
TEB_LAST_ERROR = 0x34
FS_SELECTOR = (1 << 3) | 3  # GDT entry 1, ring 3: the TEB
SS_SELECTOR = 2 << 3        # GDT entry 2, ring 0 as the emulator runs: the flat 32-bit stack

# Windows' values: 53-bit x87 precision, round to nearest, every exception masked.
X87_CONTROL_WORD = 0x027F
MXCSR = 0x1F80

CALLEE_SAVED = {"ebx": UC_X86_REG_EBX, "esi": UC_X86_REG_ESI, "edi": UC_X86_REG_EDI,
                "ebp": UC_X86_REG_EBP}

ACCESS_KINDS = {
    UC_MEM_READ_UNMAPPED: "read of unmapped memory",
    UC_MEM_WRITE_UNMAPPED: "write to unmapped memory",
    UC_MEM_FETCH_UNMAPPED: "execution of unmapped memory",
    UC_MEM_READ_PROT: "read of protected memory",
    UC_MEM_WRITE_PROT: "write to read-only memory",
    UC_MEM_FETCH_PROT: "execution of non-executable memory",
}

PERMISSIONS = {"r": UC_PROT_READ, "rw": UC_PROT_READ | UC_PROT_WRITE,
               "rx": UC_PROT_READ | UC_PROT_EXEC, "rwx": UC_PROT_ALL}


class EmulationError(Exception):
    """The DLL did what a Windows process would not survive, or broke its contract."""


def page_align(size):
    return (size + PAGE - 1) & ~(PAGE - 1)


def segment_descriptor(base, limit, ring, page_granular=False):
    """A present 32-bit writable data segment."""
    access = 0x92 | ring << 5
    flags = 0x40 | (0x80 if page_granular else 0)
    return struct.pack("<HHBBBB", limit & 0xFFFF, base & 0xFFFF, (base >> 16) & 0xFF, access,
                       (limit >> 16) & 0x0F | flags, base >> 24)


class Machine:
    def __init__(self):
        self.uc = Uc(UC_ARCH_X86, UC_MODE_32)
        self.failure = None
        self.uc.hook_add(UC_HOOK_MEM_INVALID, self._on_bad_access)
        self.map(STUBS, PAGE, "rx")
        self.map(STACK_BOTTOM, STACK_TOP - STACK_BOTTOM, "rw")
        self.map(THREAD, 4 * PAGE, "rw")
        self._start_thread()

    def _start_thread(self):
        self.write(TEB, struct.pack("<III", 0xFFFFFFFF, STACK_TOP, STACK_BOTTOM))
        self.write_u32(TEB + 0x18, TEB)
        self.write(TEB + 0x20, struct.pack("<II", 0x100, 0x104))  # process and thread ids
        self.write_u32(TEB + 0x2C, TLS_ARRAY)
        self.write_u32(TEB + 0x30, PEB)
        self.write(GDT + 8, segment_descriptor(TEB, PAGE - 1, ring=3))
        self.write(GDT + 16, segment_descriptor(0, 0xFFFFF, ring=0, page_granular=True))
        self.uc.reg_write(UC_X86_REG_GDTR, (0, GDT, 3 * 8 - 1, 0))
        self.uc.reg_write(UC_X86_REG_FS, FS_SELECTOR)
        self.uc.reg_write(UC_X86_REG_SS, SS_SELECTOR)
        self.uc.reg_write(UC_X86_REG_FPCW, X87_CONTROL_WORD)
        self.uc.reg_write(UC_X86_REG_MXCSR, MXCSR)

    # Memory.

    def map(self, address, size, permissions):
        self.uc.mem_map(address, page_align(size), PERMISSIONS[permissions])

    def protect(self, address, size, permissions):
        self.uc.mem_protect(address, page_align(size), PERMISSIONS[permissions])

    def unmap(self, address, size):
        self.uc.mem_unmap(address, page_align(size))

    def read(self, address, size):
        try:
            return bytes(self.uc.mem_read(address, size)) if size else b""
        except UcError:
            raise EmulationError(self._outside("read of", address, size)) from None

    def write(self, address, data):
        try:
            if data:
                self.uc.mem_write(address, bytes(data))
        except UcError:
            raise EmulationError(self._outside("write to", address, len(data))) from None

    def _outside(self, access, address, size):
        """Names the first page of [address, address + size) that is not mapped."""
        mapped = [(begin, end) for begin, end, _ in self.uc.mem_regions()]
        page = address & ~(PAGE - 1)
        while any(begin <= page <= end for begin, end in mapped):
            page += PAGE
        first = max(page, address)
        return f"{access} unmapped memory at 0x{first:08X} ({size} bytes from 0x{address:08X})"

    def read_chunks(self, address, size=None, largest=PAGE):
        """The bytes from `address` on, `largest` or less at a time and never across a page
        boundary, up to `size` bytes if given."""
        offset = 0
        while size is None or offset < size:
            step = min(largest, PAGE - (address + offset) % PAGE)
            if size is not None:
                step = min(step, size - offset)
            yield self.read(address + offset, step)
            offset += step

    def read_u32(self, address):
        return struct.unpack("<I", self.read(address, 4))[0]

    def write_u32(self, address, value):
        self.write(address, struct.pack("<I", value & 0xFFFFFFFF))

    def read_text(self, address, unit=1):
        """The zero-terminated text at `address` (bytes, or 2-byte units for `unit` 2)."""
        out = bytearray()
        for chunk in self.read_chunks(address, largest=256):
            checked = len(out) - len(out) % unit
            out += chunk
            if unit == 1:
                end = out.find(0, checked)
            else:
                end = next((i for i in range(checked, len(out) - 1, 2)
                            if out[i] == out[i + 1] == 0), -1)
            if end >= 0:
                return bytes(out[:end])

    def set_last_error(self, code):
        self.write_u32(TEB + TEB_LAST_ERROR, code)

    def last_error(self):
        return self.read_u32(TEB + TEB_LAST_ERROR)

    # Execution.

    def fail(self, error):
        """Stops the emulation from inside a hook; `call` raises `error`."""
        if self.failure is None:
            self.failure = error
        self.uc.emu_stop()

    def _on_bad_access(self, uc, access, address, size, value, user_data):
        eip = uc.reg_read(UC_X86_REG_EIP)
        kind = ACCESS_KINDS.get(access, "invalid access")
        self.failure = self.failure or EmulationError(
            f"{kind} at 0x{address:08X} ({size} bytes), instruction at 0x{eip:08X}")
        return False

    def hook_code(self, begin, end, callback):
        self.uc.hook_add(UC_HOOK_CODE, callback, begin=begin, end=end - 1)

    def set_result(self, value):
        self.uc.reg_write(UC_X86_REG_EAX, value & 0xFFFFFFFF)

    def stack_arguments(self, count):
        """The first `count` 4-byte arguments above the return address, read at once: the stubs
        take most of the emulated run's time."""
        esp = self.uc.reg_read(UC_X86_REG_ESP)
        return struct.unpack(f"<{count}I", self.read(esp + 4, 4 * count))

    def call(self, name, address, arguments, popped, timeout_seconds=60):
        """Calls the function at `address` as a Windows caller does: arguments pushed from last
        to first, the return address on top. Checks that it returned, that it removed `popped`
        bytes of arguments and that it kept the callee-saved registers. Returns EAX."""
        frame = STACK_TOP - 0x100 - 4 * (len(arguments) + 1)
        self.write(frame, struct.pack(f"<{len(arguments) + 1}I", RETURN_TO_HOST, *arguments))
        saved = {reg: 0x5AFE0000 + 0x100 * i for i, reg in enumerate(CALLEE_SAVED.values())}
        for reg, value in saved.items():
            self.uc.reg_write(reg, value)
        self.uc.reg_write(UC_X86_REG_ESP, frame)
        self.failure = None
        try:
            self.uc.emu_start(address, RETURN_TO_HOST, timeout=timeout_seconds * 1000000)
        except UcError as e:
            if self.failure is None:
                eip = self.uc.reg_read(UC_X86_REG_EIP)
                self.failure = EmulationError(f"{e} at instruction 0x{eip:08X}")
        if self.failure is not None:
            raise EmulationError(f"{name}: {self.failure}")
        if self.uc.reg_read(UC_X86_REG_EIP) != RETURN_TO_HOST:
            raise EmulationError(f"{name} did not return within {timeout_seconds} s")
        removed = self.uc.reg_read(UC_X86_REG_ESP) - (frame + 4)
        if removed != popped:
            raise EmulationError(
                f"{name} removed {removed} bytes from the stack, expected {popped}")
        for (label, reg), value in zip(CALLEE_SAVED.items(), saved.values()):
            if self.uc.reg_read(reg) != value:
                raise EmulationError(f"{name} did not keep the caller's {label}")
        return self.uc.reg_read(UC_X86_REG_EAX)
