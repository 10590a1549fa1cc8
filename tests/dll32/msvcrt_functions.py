"""The msvcrt.dll functions that the DLL calls, written for the runner: the heap, the memory and
string functions, and the C runtime's start-up hooks. Each entry: name -> (number of 32-bit
arguments, function(process, *arguments)); all cdecl, the caller removes the arguments.
`_initterm` calls back into the DLL and is x86 code (see pe_loader.py); `_iob` and
`__mb_cur_max` are data."""

from machine import EmulationError

MASK = 0xFFFFFFFF


def order(a, b):
    """-1, 0 or 1 as an int result of C, for byte strings compared as unsigned bytes."""
    return ((a > b) - (a < b)) & MASK


def calloc(process, count, size):
    total = count * size
    if total > MASK:
        return 0
    address = process.heap.allocate(total)
    if address:
        process.machine.write(address, bytes(total))
    return address


def realloc(process, address, size):
    if address == 0:
        return process.heap.allocate(size)
    old = process.heap.size_of(address)
    if size == 0:
        process.heap.release(address)
        return 0
    moved = process.heap.allocate(size)
    if moved:
        process.machine.write(moved, process.machine.read(address, min(old, size)))
        process.heap.release(address)
    return moved


def memcpy(process, target, source, count):
    process.machine.write(target, process.machine.read(source, count))
    return target


def memset(process, target, value, count):
    process.machine.write(target, bytes([value & 0xFF]) * count)
    return target


def memchr(process, address, value, count):
    """Reads no further than the byte found, as the C function may."""
    offset = 0
    for chunk in process.machine.read_chunks(address, count):
        found = chunk.find(value & 0xFF)
        if found >= 0:
            return address + offset + found
        offset += len(chunk)
    return 0


def memcmp(process, first, second, count):
    a, b = process.machine.read(first, count), process.machine.read(second, count)
    return order(a, b)


def strcmp(process, first, second):
    a, b = process.machine.read_text(first), process.machine.read_text(second)
    return order(a, b)


def strncmp(process, first, second, count):
    a, b = process.machine.read_text(first)[:count], process.machine.read_text(second)[:count]
    return order(a, b)


def strchr(process, address, value):
    text = process.machine.read_text(address) + b"\0"
    found = text.find(value & 0xFF)
    return address + found if found >= 0 else 0


def stop(what):
    def stopped(process, *arguments):
        raise EmulationError(f"the DLL called {what}")
    return stopped


def functions():
    return {
        "malloc": (1, lambda process, size: process.heap.allocate(size)),
        "calloc": (2, calloc),
        "realloc": (2, realloc),
        "free": (1, lambda process, address: process.heap.release(address)),
        "memcpy": (3, memcpy),
        "memmove": (3, memcpy),
        "memset": (3, memset),
        "memchr": (3, memchr),
        "memcmp": (3, memcmp),
        "strlen": (1, lambda process, address: len(process.machine.read_text(address))),
        "wcslen": (1, lambda process, address: len(process.machine.read_text(address, 2)) // 2),
        "strcmp": (2, strcmp),
        "strncmp": (3, strncmp),
        "strchr": (2, strchr),
        "_errno": (0, lambda process: process.errno),
        "_lock": (1, lambda process, lock: None),
        "_unlock": (1, lambda process, lock: None),
        "__setusermatherr": (1, lambda process, handler: None),
        "abort": (0, stop("abort")),
        "_amsg_exit": (1, stop("_amsg_exit, the C runtime's fatal error")),
        "_assert": (3, lambda process, message, file, line: stop(
            f"_assert: {process.machine.read_text(message)!r} at "
            f"{process.machine.read_text(file)!r}:{line}")(process)),
    }


# Sizes of the data the DLL imports: three FILE records of 32 bytes, and one int.
DATA = {"_iob": bytes(3 * 32), "__mb_cur_max": (1).to_bytes(4, "little")}
