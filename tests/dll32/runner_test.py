"""Tests of the emulated Windows process itself: that it relocates, serves path mode through the
file functions, and stops with a clear message on the breaches that it catches.

Usage: runner_test.py DLL SAMPLE_JPEG"""

import struct
import sys
import unittest

import kernel32_functions
import pe_loader
from machine import EmulationError
from process import OpenFile
from run_dll32 import Plugin

DLL, SAMPLE = sys.argv[1], sys.argv[2].encode()
FILE_FUNCTIONS = ["CreateFileA", "GetFileSizeEx", "CreateFileMappingA", "MapViewOfFile",
                  "UnmapViewOfFile", "CloseHandle"]


def sample_bytes():
    with open(SAMPLE, "rb") as file:
        return file.read()


class RunnerTest(unittest.TestCase):
    def test_loads_away_from_its_preferred_base_and_answers_alike_at_two_bases(self):
        results = []
        for base in (pe_loader.IMAGE_BASE, pe_loader.IMAGE_BASE + 0x01230000):
            plugin = Plugin(DLL, base)
            self.assertEqual(plugin.dll.base, base)
            self.assertNotEqual(plugin.dll.pe.OPTIONAL_HEADER.ImageBase, base)
            results.append(plugin.describe(SAMPLE, None))
            plugin.unload()
        self.assertEqual(results[0], results[1])
        self.assertTrue(results[0][0])

    def test_path_mode_goes_through_the_file_functions_and_memory_mode_does_not(self):
        plugin = Plugin(DLL)
        calls = plugin.dll.stubs.calls
        in_memory = plugin.describe(SAMPLE, sample_bytes())
        self.assertEqual([calls[f"KERNEL32.dll!{f}"] for f in FILE_FUNCTIONS], [0] * 6)
        by_path = plugin.describe(SAMPLE, None)
        self.assertEqual([calls[f"KERNEL32.dll!{f}"] for f in FILE_FUNCTIONS], [1, 1, 1, 1, 1, 2])
        self.assertEqual(in_memory, by_path)

    def test_path_mode_maps_only_what_the_request_may_read(self):
        plugin = Plugin(DLL)
        length = len(sample_bytes())
        whole = plugin.describe(SAMPLE, None)
        self.assertTrue(whole)
        for size in (length - 1, length, length + 1, 0xFFFFFFFF):
            with self.subTest(size=size):
                self.assertEqual(plugin.describe(SAMPLE, None, size), whole)
        self.assertEqual(plugin.process.view_lengths_asked,
                         [length, length - 1, length, length, length])

    def test_an_access_outside_mapped_memory_names_its_address(self):
        plugin = Plugin(DLL)
        with self.assertRaisesRegex(EmulationError,
                                    r"acGetAttNum: read of unmapped memory at 0x00000010"):
            plugin.call("acGetAttNum", 0x10)

    def test_releasing_null_does_nothing(self):
        plugin = Plugin(DLL)
        heap_before = plugin.process.heap.live_bytes()
        plugin.call("acReleaseAC", 0)
        self.assertEqual(plugin.process.heap.live_bytes(), heap_before)

    def test_a_wrong_count_of_removed_bytes_is_reported(self):
        plugin = Plugin(DLL)
        with self.assertRaisesRegex(EmulationError,
                                    r"acGetVersion removed 0 bytes from the stack, expected 4"):
            plugin.dll.call("acGetVersion", [0], 4)

    def test_an_import_that_the_runner_lacks_is_named_when_called(self):
        def without_map_view_of_file():
            functions = kernel32_functions.functions()
            del functions["MapViewOfFile"]
            return functions

        saved = pe_loader.SYSTEM_DLLS["kernel32.dll"]
        pe_loader.SYSTEM_DLLS["kernel32.dll"] = (without_map_view_of_file,) + saved[1:]
        try:
            plugin = Plugin(DLL)
            self.assertTrue(plugin.describe(SAMPLE, sample_bytes()))
            with self.assertRaisesRegex(EmulationError,
                                        "acGetAC: the DLL called KERNEL32.dll!MapViewOfFile, which "
                                        "the runner does not provide"):
                plugin.describe(SAMPLE, None)
        finally:
            pe_loader.SYSTEM_DLLS["kernel32.dll"] = saved

    def test_a_read_past_the_hosts_buffer_stops_the_run(self):
        plugin = Plugin(DLL)
        data = sample_bytes()
        cut = data[:data.index(b"exifac sample camera") + 4]
        with self.assertRaisesRegex(EmulationError,
                                    r"acGetAC: msvcrt.dll!memchr: read of unmapped memory at 0x"):
            plugin.describe(SAMPLE, cut, len(data))

    def test_a_write_to_constant_data_a_stray_free_and_a_file_left_open_are_reported(self):
        plugin = Plugin(DLL)
        machine, process = plugin.process.machine, plugin.process
        version = plugin.call("acGetVersion")
        code = 0x00020000  # mov [version], eax; ret
        machine.map(code, 1, "rx")
        machine.write(code, b"\xa3" + struct.pack("<I", version) + b"\xc3")
        with self.assertRaisesRegex(EmulationError,
                                    f"write to read-only memory at 0x{version:08X}"):
            machine.call("a writer", code, [], 0)
        with self.assertRaisesRegex(EmulationError, "free of 0x00001234, which is not a live"):
            process.heap.release(0x1234)
        process.open_handle(OpenFile(b""))
        with self.assertRaisesRegex(EmulationError, "1 file handles and 0 views still open"):
            process.end_request()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
