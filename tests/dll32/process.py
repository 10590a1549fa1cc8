"""What the system keeps for the DLL's process: the heap, the handles of open files and mappings,
the mapped views and the buffers that the host hands over."""

from emulated_heap import Heap
from machine import BUFFERS, BUFFERS_LIMIT, PAGE, EmulationError, Machine, page_align

FIRST_HANDLE = 0x100


class OpenFile:
    def __init__(self, data):
        self.data = data


class Mapping:
    def __init__(self, data):
        self.data = data


class Semaphore:
    def __init__(self, count, maximum):
        self.count = count
        self.maximum = maximum


class Process:
    def __init__(self):
        self.machine = Machine()
        self.heap = Heap(self.machine)
        self.errno = self.heap.allocate(4)  # the C runtime's errno of the one thread
        self.handles = {}
        self.views = {}      # address -> mapped length
        self.view_lengths_asked = []  # of MapViewOfFile, call by call
        self.buffers = []    # (address, mapped length) of host buffers
        self._next_handle = FIRST_HANDLE
        self._next_region = BUFFERS

    # Handles.

    def open_handle(self, thing):
        handle = self._next_handle
        self._next_handle += 4
        self.handles[handle] = thing
        return handle

    def handle(self, handle, kind):
        thing = self.handles.get(handle)
        if not isinstance(thing, kind):
            raise EmulationError(f"0x{handle:X} is not the handle of an open {kind.__name__}")
        return thing

    def close_handle(self, handle):
        if self.handles.pop(handle, None) is None:
            raise EmulationError(f"CloseHandle of 0x{handle:X}, which is not open")

    # Regions for views and host buffers: page-aligned, each followed by an unmapped page, so
    # that a read past the end stops the run.

    def _region(self, size, permissions):
        address = self._next_region
        length = page_align(max(size, 1))
        if address + length + PAGE > BUFFERS_LIMIT:
            raise EmulationError(f"no room for {size} bytes of file data")
        self._next_region = address + length + PAGE
        self.machine.map(address, length, permissions)
        return address, length

    def map_view(self, data):
        address, length = self._region(len(data), "r")
        self.machine.write(address, data)  # the runner writes what the DLL may only read
        self.views[address] = length
        return address

    def unmap_view(self, address):
        length = self.views.pop(address, None)
        if length is None:
            raise EmulationError(f"UnmapViewOfFile of 0x{address:08X}, which is not a view")
        self.machine.unmap(address, length)

    def host_buffer(self, data):
        """The host's copy of `data`, ending right at the unmapped page."""
        address, length = self._region(len(data), "rw")
        start = address + length - len(data)
        self.machine.write(start, data)
        self.buffers.append((address, length))
        return start

    def host_text(self, text):
        return self.host_buffer(text + b"\0")

    def end_request(self):
        """Frees the host's buffers; every file and view of the DLL must be released by now."""
        files = [h for h, thing in self.handles.items() if isinstance(thing, (OpenFile, Mapping))]
        if files or self.views:
            raise EmulationError(f"{len(files)} file handles and {len(self.views)} views still "
                                 "open after the call")
        for address, length in self.buffers:
            self.machine.unmap(address, length)
        self.buffers.clear()
        self._next_region = BUFFERS
