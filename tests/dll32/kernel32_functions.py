"""The KERNEL32.dll functions that the DLL calls, written for the runner: the read-only file
mapping served from the real file, and what the C runtime's start-up and thread support ask.
Each entry: name -> (number of 32-bit arguments, function(process, *arguments)); all stdcall."""

import struct

from machine import EmulationError
from process import Mapping, OpenFile, Semaphore

GENERIC_READ = 0x80000000
FILE_SHARE_READ = 1
OPEN_EXISTING = 3
PAGE_READONLY = 2
FILE_MAP_READ = 4
INVALID_HANDLE_VALUE = 0xFFFFFFFF
WAIT_OBJECT_0 = 0
TRUE, FALSE = 1, 0

ERROR_FILE_NOT_FOUND = 2
ERROR_ACCESS_DENIED = 5
ERROR_MOD_NOT_FOUND = 126
ERROR_FILE_INVALID = 1006


def require(condition, what):
    if not condition:
        raise EmulationError(f"the runner serves only {what}")


def create_file(process, path, access, share, security, disposition, attributes, template):
    require(access == GENERIC_READ and disposition == OPEN_EXISTING and template == 0,
            "CreateFileA opening an existing file for reading")
    require(share & ~FILE_SHARE_READ == 0, "CreateFileA sharing with readers at most")
    name = process.machine.read_text(path)
    try:
        with open(name, "rb") as file:
            data = file.read()
    except FileNotFoundError:
        process.machine.set_last_error(ERROR_FILE_NOT_FOUND)
        return INVALID_HANDLE_VALUE
    except OSError:
        process.machine.set_last_error(ERROR_ACCESS_DENIED)
        return INVALID_HANDLE_VALUE
    return process.open_handle(OpenFile(data))


def get_file_size_ex(process, handle, size):
    process.machine.write(size, struct.pack("<q", len(process.handle(handle, OpenFile).data)))
    return TRUE


def create_file_mapping(process, handle, security, protect, high, low, name):
    require(protect == PAGE_READONLY and high == low == name == 0,
            "CreateFileMappingA of a whole file, read-only and unnamed")
    data = process.handle(handle, OpenFile).data
    if not data:
        process.machine.set_last_error(ERROR_FILE_INVALID)
        return 0
    return process.open_handle(Mapping(data))


def map_view_of_file(process, handle, access, high, low, length):
    """A view from the file's start of `length` bytes, or with 0 of the whole mapping, as Windows
    maps it; the length asked for is kept for the tests."""
    require(access == FILE_MAP_READ and high == low == 0,
            "MapViewOfFile for reading from the mapping's start")
    data = process.handle(handle, Mapping).data
    if length > len(data):
        process.machine.set_last_error(ERROR_ACCESS_DENIED)
        return 0
    process.view_lengths_asked.append(length)
    return process.map_view(data[:length] if length else data)


def unmap_view_of_file(process, address):
    process.unmap_view(address)
    return TRUE


def close_handle(process, handle):
    process.close_handle(handle)
    return TRUE


def set_last_error(process, code):
    process.machine.set_last_error(code)


def module_not_found(process, name):
    """No other module is loaded: the C runtime looks for its shared helpers and goes on."""
    process.machine.set_last_error(ERROR_MOD_NOT_FOUND)
    return 0


class ThreadSlots:
    """TlsAlloc and its kin, for the one thread."""

    def __init__(self):
        self.values = {}

    def alloc(self, process):
        slot = len(self.values)
        self.values[slot] = 0
        return slot

    def get(self, process, slot):
        return self.values[slot]

    def set(self, process, slot, value):
        self.values[slot] = value
        return TRUE

    def free(self, process, slot):
        return TRUE if self.values.pop(slot, None) is not None else FALSE


def create_semaphore(process, security, initial, maximum, name):
    require(name == 0, "unnamed semaphores")
    return process.open_handle(Semaphore(initial, maximum))


def wait_for_single_object(process, handle, timeout):
    semaphore = process.handle(handle, Semaphore)
    if semaphore.count == 0:
        raise EmulationError("the one thread waits for a semaphore that nobody can release")
    semaphore.count -= 1
    return WAIT_OBJECT_0


def release_semaphore(process, handle, count, previous):
    semaphore = process.handle(handle, Semaphore)
    if semaphore.count + count > semaphore.maximum:
        return FALSE
    if previous:
        process.machine.write_u32(previous, semaphore.count)
    semaphore.count += count
    return TRUE


def nothing(process, *arguments):
    """For the locks of a process with one thread."""


def functions():
    slots = ThreadSlots()
    return {
        "CreateFileA": (7, create_file),
        "GetFileSizeEx": (2, get_file_size_ex),
        "CreateFileMappingA": (6, create_file_mapping),
        "MapViewOfFile": (5, map_view_of_file),
        "UnmapViewOfFile": (1, unmap_view_of_file),
        "CloseHandle": (1, close_handle),
        "GetLastError": (0, lambda process: process.machine.last_error()),
        "SetLastError": (1, set_last_error),
        "GetCurrentThreadId": (0, lambda process: 0x104),
        "GetModuleHandleA": (1, module_not_found),
        "GetModuleHandleW": (1, module_not_found),
        "LoadLibraryA": (1, module_not_found),
        "CreateSemaphoreW": (4, create_semaphore),
        "WaitForSingleObject": (2, wait_for_single_object),
        "ReleaseSemaphore": (3, release_semaphore),
        "InitializeCriticalSection": (1, nothing),
        "DeleteCriticalSection": (1, nothing),
        "EnterCriticalSection": (1, nothing),
        "LeaveCriticalSection": (1, nothing),
        "TlsAlloc": (0, slots.alloc),
        "TlsGetValue": (1, slots.get),
        "TlsSetValue": (2, slots.set),
        "TlsFree": (1, slots.free),
    }
