"""The C runtime's heap, in emulated memory, kept by the runner. Blocks are filled with 0xCD when
allocated and 0xDD when freed, so that a read of memory never written or already freed shows in
the output; freeing what is not a live block stops the run."""

from machine import HEAP, HEAP_LIMIT, EmulationError

ALIGNMENT = 16
GROWTH = 1 << 20
FRESH, FREED = 0xCD, 0xDD


def rounded(size):
    return max(ALIGNMENT, (size + ALIGNMENT - 1) & ~(ALIGNMENT - 1))


class Heap:
    def __init__(self, machine):
        self.machine = machine
        self.live = {}    # address -> size asked for
        self.spare = {}   # rounded size -> addresses of freed blocks
        self.top = HEAP
        self.mapped_end = HEAP

    def live_bytes(self):
        return sum(self.live.values())

    def allocate(self, size):
        """A new block of `size` bytes, or 0 when the heap is spent, as malloc gives."""
        block = rounded(size)
        reused = self.spare.get(block)
        if reused:
            address = reused.pop()
        else:
            if self.top + block > HEAP_LIMIT:
                return 0
            address = self.top
            self.top += block
            while self.top > self.mapped_end:
                self.machine.map(self.mapped_end, GROWTH, "rw")
                self.mapped_end += GROWTH
        self.live[address] = size
        self.machine.write(address, bytes([FRESH]) * size)
        return address

    def release(self, address):
        if address == 0:
            return
        size = self.live.pop(address, None)
        if size is None:
            raise EmulationError(f"free of 0x{address:08X}, which is not a live heap block")
        self.machine.write(address, bytes([FREED]) * size)
        self.spare.setdefault(rounded(size), []).append(address)

    def size_of(self, address):
        if address not in self.live:
            raise EmulationError(f"resize of 0x{address:08X}, which is not a live heap block")
        return self.live[address]
