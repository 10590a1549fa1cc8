"""Loads a 32-bit PE DLL into the emulated process as the Windows loader does: sections mapped
with their protections, base relocations applied, imports bound, the static TLS block set up,
then the TLS callbacks and the entry point called with DLL_PROCESS_ATTACH.

An import is bound to the runner's own function when it has one. One it lacks is bound to a stub
that stops the run naming it when called: the C runtime imports functions for paths that a
plug-in call never takes (threads, diagnostics), and the run proves which ones are taken."""

import struct
from collections import Counter

import pefile

import kernel32_functions as kernel32
import msvcrt_functions as msvcrt
from machine import IMAGE_BASE, PAGE, RETURN_TO_HOST, STUBS, TLS_ARRAY, EmulationError

DLL_PROCESS_DETACH, DLL_PROCESS_ATTACH = 0, 1
IMAGE_REL_BASED_ABSOLUTE, IMAGE_REL_BASED_HIGHLOW = 0, 3
SCN_EXECUTE, SCN_WRITE = 0x20000000, 0x80000000

# _initterm(begin, end): calls every non-null function pointer in [begin, end), cdecl.
#   push esi; push edi; mov esi, [esp+12]; mov edi, [esp+16]
#   next: cmp esi, edi; jae done; mov eax, [esi]; test eax, eax; jz skip; call eax
#   skip: add esi, 4; jmp next
#   done: pop edi; pop esi; ret
INITTERM_CODE = bytes.fromhex("5657 8b74240c 8b7c2410 39fe 730d 8b06 85c0 7402 ffd0 83c604 ebef"
                              " 5f 5e c3")
INITTERM = STUBS + PAGE - 64
STUB_SIZE = 4
STUB_LIMIT = INITTERM

# Per DLL: a new table of its functions for each process, stdcall or not, its data.
SYSTEM_DLLS = {"kernel32.dll": (kernel32.functions, True, {}),
               "msvcrt.dll": (msvcrt.functions, False, msvcrt.DATA)}


class Import:
    def __init__(self, dll, name, provided):
        self.label = f"{dll}!{name}"
        self.argument_count, self.function = provided or (0, None)


class ImportStubs:
    """One `ret` per import in the stub page; a code hook runs the runner's function first."""

    def __init__(self, process):
        self.process = process
        self.imports = []
        self.calls = Counter()  # label -> times called
        process.machine.write(INITTERM, INITTERM_CODE)
        process.machine.write(RETURN_TO_HOST, b"\xf4")  # hlt: never reached, emulation stops
        process.machine.hook_code(STUBS, STUB_LIMIT, self._on_stub)

    def add(self, dll, name, provided, stdcall):
        address = STUBS + STUB_SIZE * len(self.imports)
        if address >= STUB_LIMIT:
            raise EmulationError("too many imports for the stub page")
        entry = Import(dll, name, provided)
        self.imports.append(entry)
        popped = 4 * entry.argument_count if stdcall else 0
        ret = struct.pack("<BH", 0xC2, popped) if popped else b"\xc3"
        self.process.machine.write(address, ret)
        return address

    def _on_stub(self, uc, address, size, user_data):
        entry = self.imports[(address - STUBS) // STUB_SIZE]
        machine = self.process.machine
        self.calls[entry.label] += 1
        if entry.function is None:
            machine.fail(EmulationError(f"the DLL called {entry.label}, which the runner does not "
                                        "provide"))
            return
        try:
            arguments = machine.stack_arguments(entry.argument_count)
            result = entry.function(self.process, *arguments)
            if result is not None:
                machine.set_result(result)
        except Exception as error:  # noqa: BLE001: any failure of a stub ends the run with it
            machine.fail(EmulationError(f"{entry.label}: {error}"))


class LoadedDll:
    def __init__(self, process, path, base=IMAGE_BASE):
        self.process = process
        self.machine = process.machine
        self.pe = pefile.PE(path)
        self.base = base
        if self.pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
            raise EmulationError(f"{path} is not a 32-bit x86 image")
        self.stubs = ImportStubs(process)
        self._map_sections()
        self._relocate()
        self._bind_imports()
        self._protect_sections()
        self.exports = {symbol.name.decode(): base + symbol.address
                        for symbol in self.pe.DIRECTORY_ENTRY_EXPORT.symbols if symbol.name}
        self.tls_callbacks = self._set_up_tls()

    def rva(self, rva):
        return self.base + rva

    def _map_sections(self):
        size = self.pe.OPTIONAL_HEADER.SizeOfImage
        self.machine.map(self.base, size, "rw")
        self.machine.write(self.base, self.pe.header[:self.pe.OPTIONAL_HEADER.SizeOfHeaders])
        for section in self.pe.sections:
            data = section.get_data()[:section.Misc_VirtualSize]
            self.machine.write(self.rva(section.VirtualAddress), data)

    def _relocate(self):
        delta = (self.base - self.pe.OPTIONAL_HEADER.ImageBase) & 0xFFFFFFFF
        for block in getattr(self.pe, "DIRECTORY_ENTRY_BASERELOC", []):
            for entry in block.entries:
                if entry.type == IMAGE_REL_BASED_ABSOLUTE:
                    continue
                if entry.type != IMAGE_REL_BASED_HIGHLOW:
                    raise EmulationError(f"relocation of type {entry.type} at 0x{entry.rva:X}")
                at = self.rva(entry.rva)
                self.machine.write_u32(at, self.machine.read_u32(at) + delta)

    def _bind_imports(self):
        for dll in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", []):
            dll_name = dll.dll.decode()
            if dll_name.lower() not in SYSTEM_DLLS:
                raise EmulationError(f"the DLL imports {dll_name}, which the runner does not have")
            new_functions, stdcall, data = SYSTEM_DLLS[dll_name.lower()]
            functions = new_functions()
            for symbol in dll.imports:
                if symbol.name is None:
                    raise EmulationError(f"import by ordinal {symbol.ordinal} from {dll_name}")
                name = symbol.name.decode()
                slot = self.rva(symbol.address - self.pe.OPTIONAL_HEADER.ImageBase)
                if name in data:
                    target = self.process.heap.allocate(len(data[name]))
                    self.machine.write(target, data[name])
                elif name == "_initterm":
                    target = INITTERM
                else:
                    target = self.stubs.add(dll_name, name, functions.get(name), stdcall)
                self.machine.write_u32(slot, target)

    def _protect_sections(self):
        self.machine.protect(self.base, self.pe.OPTIONAL_HEADER.SizeOfHeaders, "r")
        for section in self.pe.sections:
            flags = section.Characteristics
            permissions = "r" + ("w" if flags & SCN_WRITE else "") + (
                "x" if flags & SCN_EXECUTE else "")
            self.machine.protect(self.rva(section.VirtualAddress),
                                 max(section.Misc_VirtualSize, 1), permissions)

    def _set_up_tls(self):
        """The thread's copy of the TLS template in slot 0 of its array; the callbacks to call."""
        directory = self.pe.OPTIONAL_HEADER.DATA_DIRECTORY[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_TLS"]]
        if directory.Size == 0:
            return []
        start, end, index, callbacks, zero_fill = struct.unpack(
            "<5I", self.machine.read(self.rva(directory.VirtualAddress), 20))
        block = self.process.heap.allocate(end - start + zero_fill)
        self.machine.write(block, self.machine.read(start, end - start) + bytes(zero_fill))
        self.machine.write_u32(TLS_ARRAY, block)
        self.machine.write_u32(index, 0)
        found = []
        while callbacks and self.machine.read_u32(callbacks + 4 * len(found)):
            found.append(self.machine.read_u32(callbacks + 4 * len(found)))
        return found

    def notify(self, reason):
        """The TLS callbacks, then the entry point, as the loader calls them for `reason`."""
        entry = self.rva(self.pe.OPTIONAL_HEADER.AddressOfEntryPoint)
        names = ["TLS callback"] * len(self.tls_callbacks) + ["DllMain"]
        for name, address in zip(names, self.tls_callbacks + [entry]):
            result = self.machine.call(f"{name} ({reason_name(reason)})", address,
                                       [self.base, reason, 0], popped=12)
            if name == "DllMain" and result == 0:
                raise EmulationError(f"DllMain returned FALSE for {reason_name(reason)}")

    def call(self, name, arguments, popped):
        if name not in self.exports:
            raise EmulationError(f"the DLL does not export {name}")
        return self.machine.call(name, self.exports[name], arguments, popped)


def reason_name(reason):
    return {DLL_PROCESS_ATTACH: "DLL_PROCESS_ATTACH", DLL_PROCESS_DETACH: "DLL_PROCESS_DETACH"}[
        reason]
