"""A 32-bit Windows process, emulated in-process, that loads hyprop.dll and calls its exports.

The machines that run the continuous integration have kernels without 32-bit support, so no 32-bit
program (wine's loader included) can start on them. This module runs the DLL on an emulated x86
processor instead (unicorn), with a loader and a small system of its own:

- the image is mapped at a base other than its preferred one, so its base relocations are applied,
  and each section gets the protection its header asks for;
- each import is bound to a stub: the routines the DLL's start-up code and the property routines call
  (allocator, critical sections, thread-local storage, C string and output routines) are implemented
  here in Python, `_initterm` is real x86 code that calls the DLL's constructors, and any other import
  stops the call with a message naming it;
- the FS segment comes from a descriptor-table entry whose base is a small thread block (fs:[0x18]
  points to the block itself), beside flat 32-bit code, data and stack segments;
- the TLS callbacks and the entry point run with DLL_PROCESS_ATTACH, as the Windows loader runs them;
- exports are bound by name from the export table and called with the standard convention of a 32-bit
  DLL (__stdcall): arguments pushed right to left, the callee removes them; doubles come back in the
  x87 register ST0, integers in EAX. After every call the harness checks that the callee removed
  exactly its arguments, kept EBX, ESI, EDI and EBP and a clear direction flag, and left the x87
  stack empty apart from a double result, which is stored and popped so the stack never overflows.

What the DLL writes to standard output or standard error through the C runtime is captured per stream.

Floating point: each call starts with the x87 control word and MXCSR a Windows thread starts with
(0x027F: 53-bit precision, exceptions masked; 0x1F80). The emulator's own reset values are 0, which
for the x87 unit means 24-bit precision: the 32-bit C runtime's exp and pow, which run on the x87
unit, then lose about half their digits (exp(0.5) off by 3.2e-8). With the Windows control word they
are good to a few units in the last place, and SSE2 arithmetic, on which the DLL's own code runs, is
exact.
"""

import bisect
import math
import re
import struct
import time

import pefile
from unicorn import (
    UC_ARCH_X86,
    UC_HOOK_CODE,
    UC_HOOK_INTR,
    UC_HOOK_MEM_FETCH_UNMAPPED,
    UC_HOOK_MEM_READ_UNMAPPED,
    UC_HOOK_MEM_WRITE_UNMAPPED,
    UC_HOOK_MEM_FETCH_PROT,
    UC_HOOK_MEM_READ_PROT,
    UC_HOOK_MEM_WRITE_PROT,
    UC_MEM_FETCH_PROT,
    UC_MEM_FETCH_UNMAPPED,
    UC_MEM_READ_PROT,
    UC_MEM_READ_UNMAPPED,
    UC_MEM_WRITE_PROT,
    UC_MEM_WRITE_UNMAPPED,
    UC_MODE_32,
    UC_PROT_ALL,
    UC_PROT_EXEC,
    UC_PROT_NONE,
    UC_PROT_READ,
    UC_PROT_WRITE,
    Uc,
    UcError,
)
from unicorn.x86_const import (
    UC_X86_REG_CS,
    UC_X86_REG_DS,
    UC_X86_REG_EAX,
    UC_X86_REG_EBP,
    UC_X86_REG_EBX,
    UC_X86_REG_ECX,
    UC_X86_REG_EDI,
    UC_X86_REG_EDX,
    UC_X86_REG_EFLAGS,
    UC_X86_REG_EIP,
    UC_X86_REG_ES,
    UC_X86_REG_ESI,
    UC_X86_REG_ESP,
    UC_X86_REG_FPCW,
    UC_X86_REG_FPSW,
    UC_X86_REG_FPTAG,
    UC_X86_REG_FS,
    UC_X86_REG_GDTR,
    UC_X86_REG_GS,
    UC_X86_REG_MXCSR,
    UC_X86_REG_SS,
)

PAGE = 0x1000

# Address space of the emulated process (all below the image, which goes to IMAGE_BASE).
THUNKS = 0x00010000  # one 4-byte stub per import, run by the import hook
CODE = 0x00011000  # x86 code of the harness: _initterm and the return stubs
GDT = 0x00012000  # global descriptor table
TEB = 0x00013000  # thread environment block, FS's base
PEB = 0x00014000  # process environment block (zeros)
DATA = 0x00015000  # runtime data: _iob, lconv, errno, strings, TLS pointer array, the result slot
DATA_SIZE = 0x3000
STACK = 0x00100000  # 1 MiB of stack, growing down from STACK + STACK_SIZE
STACK_SIZE = 0x00100000
HEAP = 0x01000000  # malloc's arena
HEAP_SIZE = 0x02000000
IMAGE_BASE = 0x10000000  # not the DLL's preferred base, so the relocations are exercised

THUNK_SIZE = 4
THREAD_ID = 0x104
PROCESS_ID = 0x100

# Offsets in the thread environment block.
TEB_EXCEPTION_LIST = 0x00
TEB_STACK_BASE = 0x04
TEB_STACK_LIMIT = 0x08
TEB_SELF = 0x18
TEB_PROCESS_ID = 0x20
TEB_THREAD_ID = 0x24
TEB_TLS_POINTER = 0x2C
TEB_PEB = 0x30
TEB_LAST_ERROR = 0x34
TEB_TLS_SLOTS = 0xE10
TLS_SLOT_COUNT = 64

# Processor state at a call: Windows starts threads with the x87 unit at 53-bit precision, all
# exceptions masked, and SSE at its reset value.
X87_CONTROL_WORD = 0x027F
MXCSR = 0x1F80
X87_TAGS_EMPTY = 0xFFFF
DIRECTION_FLAG = 0x400

# Values the callee-saved registers hold at a call, checked on return.
CALLEE_SAVED = {UC_X86_REG_EBX: 0x0B0B0B0B, UC_X86_REG_ESI: 0x05105105, UC_X86_REG_EDI: 0x0D10D10D,
                UC_X86_REG_EBP: 0x0BB0BB00}
REGISTER_NAMES = {UC_X86_REG_EBX: "EBX", UC_X86_REG_ESI: "ESI", UC_X86_REG_EDI: "EDI",
                  UC_X86_REG_EBP: "EBP"}

DLL_PROCESS_ATTACH = 1

# Section header characteristics.
SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_READ = 0x40000000
SCN_MEM_WRITE = 0x80000000

REL_BASED_ABSOLUTE = 0
REL_BASED_HIGHLOW = 3

# x86 code of the harness, placed at CODE.
# _initterm(first, last): calls every non-null function pointer in [first, last), as msvcrt does; it
# runs the DLL's C and C++ initialisers.
INITTERM = bytes([
    0x56,                    # push esi
    0x57,                    # push edi
    0x8B, 0x74, 0x24, 0x0C,  # mov esi, [esp+12]    first
    0x8B, 0x7C, 0x24, 0x10,  # mov edi, [esp+16]    last
    0x39, 0xFE,              # next: cmp esi, edi
    0x73, 0x0D,              # jae done
    0x8B, 0x06,              # mov eax, [esi]
    0x85, 0xC0,              # test eax, eax
    0x74, 0x02,              # jz skip
    0xFF, 0xD0,              # call eax
    0x83, 0xC6, 0x04,        # skip: add esi, 4
    0xEB, 0xEF,              # jmp next
    0x5F,                    # done: pop edi
    0x5E,                    # pop esi
    0xC3,                    # ret
])
INITTERM_AT = CODE
# Return address of a call with a double result: fstp qword [RESULT_SLOT], then the stop address.
RETURN_DOUBLE_AT = CODE + 0x40
RETURN_DOUBLE_STOP = RETURN_DOUBLE_AT + 6
# Return address (and stop address) of a call with an integer result or none.
RETURN_PLAIN_AT = CODE + 0x60
HLT = 0xF4

# Runtime data, at fixed offsets in DATA.
IOB = DATA + 0x000  # msvcrt's _iob: stdin, stdout, stderr (FILE is 32 bytes)
FILE_SIZE = 32
STREAM_NAMES = {IOB + FILE_SIZE * 0: "stdin", IOB + FILE_SIZE * 1: "stdout", IOB + FILE_SIZE * 2: "stderr"}
MB_CUR_MAX = DATA + 0x100  # int: 1, single-byte code page
ERRNO = DATA + 0x104
LCONV = DATA + 0x140  # struct lconv: decimal point "." and empty strings
STRINGS = DATA + 0x200  # static strings returned by setlocale and strerror
TLS_POINTERS = DATA + 0x400  # ThreadLocalStoragePointer: the one TLS block of the DLL
RESULT_SLOT = DATA + 0x500  # where the return stub stores ST0
TLS_BLOCK = DATA + 0x1000  # the thread's copy of the DLL's TLS template
TLS_BLOCK_SIZE = 0x2000

CALL_TIMEOUT_US = 300_000_000  # a call that runs longer than this is reported as not returning


class EmulationError(Exception):
    """The DLL did something a Windows process would not survive, or broke the calling convention."""


def _c_string(uc, address, limit=1 << 16):
    out = bytearray()
    while len(out) < limit:
        chunk = bytes(uc.mem_read(address + len(out), 64))
        end = chunk.find(b"\0")
        if end >= 0:
            out += chunk[:end]
            return bytes(out)
        out += chunk
    raise EmulationError(f"string at 0x{address:08x} longer than {limit} bytes")


def _wide_string(uc, address, limit=1 << 15):
    out = []
    while len(out) < limit:
        (c,) = struct.unpack("<H", uc.mem_read(address + 2 * len(out), 2))
        if c == 0:
            return "".join(out)
        out.append(chr(c))
    raise EmulationError(f"wide string at 0x{address:08x} longer than {limit} characters")


def _descriptor(base, limit, access, flags):
    """One 8-byte segment descriptor of the global descriptor table."""
    d = limit & 0xFFFF
    d |= (base & 0xFFFFFF) << 16
    d |= (access & 0xFF) << 40
    d |= ((limit >> 16) & 0xF) << 48
    d |= (flags & 0xF) << 52
    d |= ((base >> 24) & 0xFF) << 56
    return struct.pack("<Q", d)


# Descriptor access bytes (present, ring 0, code or data) and flags (4 KiB granularity, 32-bit).
ACCESS_CODE = 0x9B  # execute/read, accessed
ACCESS_DATA = 0x93  # read/write, accessed
FLAGS_FLAT = 0xC
FLAGS_BYTES_32 = 0x4
SELECTOR_CODE = 1 << 3
SELECTOR_DATA = 2 << 3
SELECTOR_STACK = 3 << 3
SELECTOR_TEB = 4 << 3


class EmulatedDll:
    """hyprop.dll loaded into an emulated 32-bit Windows process.

    path: the DLL. missing_imports: names of imports to leave unbound (a test of the trap).
    After construction the DLL is initialised (TLS callbacks and entry point have run);
    `exports` maps each exported name to its address, `ordinals` each name to its ordinal.
    """

    def __init__(self, path, base=IMAGE_BASE, missing_imports=()):
        self.path = str(path)
        self.base = base
        self.output = {"stdout": bytearray(), "stderr": bytearray()}
        self.calls = 0  # calls of exports and start-up routines
        self.slowest = (0.0, "")  # seconds and description of the slowest call
        self.import_calls = {}  # name -> number of calls, for every import the DLL used
        self._heap_next = HEAP
        self._heap_blocks = {}  # address -> size of every live malloc block
        self._critical_sections = {}  # address -> depth of entry
        self._tls_slots_used = set()
        self._handles = 0x200
        self._fault = None
        self._missing = set(missing_imports)

        self.pe = pefile.PE(self.path, fast_load=True)
        self.pe.parse_data_directories(directories=[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_TLS"],
        ])
        if self.pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
            raise EmulationError(f"{self.path}: not a 32-bit x86 image")
        if not self.pe.is_dll():
            raise EmulationError(f"{self.path}: not a DLL")

        self.uc = Uc(UC_ARCH_X86, UC_MODE_32)
        self._map_system()
        self._map_image()
        self._bind_imports()
        self._protect_image()
        self._bind_exports()
        self._read_routines()
        self._hook_faults()
        self._attach()

    # ---------------------------------------------------------------- memory and processor set-up

    def _map_system(self):
        uc = self.uc
        # The import stubs can be executed but not read: an import that is data to the DLL but a routine
        # here is caught when the DLL reads it.
        for address, size, perms in ((THUNKS, PAGE, UC_PROT_EXEC),
                                      (CODE, PAGE, UC_PROT_READ | UC_PROT_EXEC),
                                      (GDT, PAGE, UC_PROT_READ | UC_PROT_WRITE),
                                      (TEB, PAGE, UC_PROT_READ | UC_PROT_WRITE),
                                      (PEB, PAGE, UC_PROT_READ | UC_PROT_WRITE),
                                      (DATA, DATA_SIZE, UC_PROT_READ | UC_PROT_WRITE),
                                      (STACK, STACK_SIZE, UC_PROT_READ | UC_PROT_WRITE),
                                      (HEAP, HEAP_SIZE, UC_PROT_READ | UC_PROT_WRITE)):
            uc.mem_map(address, size, perms)  # zero-filled

        code = bytearray([HLT]) * PAGE
        code[0:len(INITTERM)] = INITTERM
        off = RETURN_DOUBLE_AT - CODE
        code[off:off + 6] = b"\xDD\x1D" + struct.pack("<I", RESULT_SLOT)  # fstp qword [RESULT_SLOT]
        uc.mem_write(CODE, bytes(code))  # the loader writes past the protection

        # Segments: flat 32-bit code, data and stack; FS based at the thread block.
        gdt = bytes(8)
        gdt += _descriptor(0, 0xFFFFF, ACCESS_CODE, FLAGS_FLAT)
        gdt += _descriptor(0, 0xFFFFF, ACCESS_DATA, FLAGS_FLAT)
        gdt += _descriptor(0, 0xFFFFF, ACCESS_DATA, FLAGS_FLAT)
        gdt += _descriptor(TEB, PAGE - 1, ACCESS_DATA, FLAGS_BYTES_32)
        uc.mem_write(GDT, gdt)
        uc.reg_write(UC_X86_REG_GDTR, (0, GDT, len(gdt) - 1, 0))
        uc.reg_write(UC_X86_REG_CS, SELECTOR_CODE)
        uc.reg_write(UC_X86_REG_SS, SELECTOR_STACK)
        for reg in (UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_GS):
            uc.reg_write(reg, SELECTOR_DATA)
        uc.reg_write(UC_X86_REG_FS, SELECTOR_TEB)
        # The x87 unit as a new thread finds it: all eight registers empty.
        uc.reg_write(UC_X86_REG_FPSW, 0)
        uc.reg_write(UC_X86_REG_FPTAG, X87_TAGS_EMPTY)

        teb = bytearray(PAGE)
        for offset, value in ((TEB_EXCEPTION_LIST, 0xFFFFFFFF), (TEB_STACK_BASE, STACK + STACK_SIZE),
                              (TEB_STACK_LIMIT, STACK), (TEB_SELF, TEB), (TEB_PROCESS_ID, PROCESS_ID),
                              (TEB_THREAD_ID, THREAD_ID), (TEB_TLS_POINTER, TLS_POINTERS),
                              (TEB_PEB, PEB)):
            struct.pack_into("<I", teb, offset, value)
        uc.mem_write(TEB, bytes(teb))

        data = bytearray(DATA_SIZE)
        for i in range(3):
            struct.pack_into("<I", data, IOB - DATA + FILE_SIZE * i + 16, i)  # FILE._file
        struct.pack_into("<i", data, MB_CUR_MAX - DATA, 1)
        self._static_strings = {}
        strings_at = STRINGS
        for text in (b".", b"", b"C"):
            self._static_strings[text] = strings_at
            data[strings_at - DATA:strings_at - DATA + len(text) + 1] = text + b"\0"
            strings_at += len(text) + 1
        self._strings_next = strings_at
        # struct lconv: decimal_point, thousands_sep, grouping, then the monetary strings; the char
        # fields after them are CHAR_MAX (unavailable).
        lconv = [self._static_strings[b"."]] + [self._static_strings[b""]] * 9
        struct.pack_into("<10I", data, LCONV - DATA, *lconv)
        data[LCONV - DATA + 40:LCONV - DATA + 48] = b"\x7f" * 8
        uc.mem_write(DATA, bytes(data))

    def _map_image(self):
        pe, uc = self.pe, self.uc
        opt = pe.OPTIONAL_HEADER
        if opt.SectionAlignment % PAGE:
            raise EmulationError(f"{self.path}: section alignment 0x{opt.SectionAlignment:x}")
        size = (opt.SizeOfImage + PAGE - 1) & ~(PAGE - 1)
        uc.mem_map(self.base, size, UC_PROT_READ | UC_PROT_WRITE)
        self.image_size = size
        uc.mem_write(self.base, pe.get_data(0, opt.SizeOfHeaders)[:opt.SizeOfHeaders])
        self.sections = []
        for s in pe.sections:
            vsize = s.Misc_VirtualSize or s.SizeOfRawData
            raw = s.get_data()[:min(s.SizeOfRawData, vsize)]
            uc.mem_write(self.base + s.VirtualAddress, raw)
            self.sections.append((s.Name.rstrip(b"\0").decode(), s.VirtualAddress, vsize, s.Characteristics))

        # Base relocations: every 32-bit absolute address in the image moves by the difference of the
        # bases.
        delta = (self.base - opt.ImageBase) & 0xFFFFFFFF
        self.relocations = 0
        for block in getattr(pe, "DIRECTORY_ENTRY_BASERELOC", []):
            for entry in block.entries:
                if entry.type == REL_BASED_ABSOLUTE:
                    continue
                if entry.type != REL_BASED_HIGHLOW:
                    raise EmulationError(f"{self.path}: relocation type {entry.type} at RVA 0x{entry.rva:x}")
                at = self.base + entry.rva
                (value,) = struct.unpack("<I", uc.mem_read(at, 4))
                uc.mem_write(at, struct.pack("<I", (value + delta) & 0xFFFFFFFF))
                self.relocations += 1
        if delta and self.relocations == 0:
            raise EmulationError(f"{self.path}: no base relocations, cannot be loaded at 0x{self.base:08x}")

    def _protect_image(self):
        """Gives the headers and each section the protection its header asks for, once the loader has
        written the relocations and the import address table."""
        uc = self.uc
        uc.mem_protect(self.base, PAGE, UC_PROT_READ)
        for _, rva, vsize, characteristics in self.sections:
            perms = UC_PROT_NONE
            if characteristics & SCN_MEM_READ:
                perms |= UC_PROT_READ
            if characteristics & SCN_MEM_WRITE:
                perms |= UC_PROT_WRITE
            if characteristics & SCN_MEM_EXECUTE:
                perms |= UC_PROT_EXEC | UC_PROT_READ
            uc.mem_protect(self.base + rva, (vsize + PAGE - 1) & ~(PAGE - 1), perms)

    # ---------------------------------------------------------------- imports

    def _bind_imports(self):
        uc = self.uc
        preferred = self.pe.OPTIONAL_HEADER.ImageBase
        self._thunks = {}  # thunk address -> (qualified name, handler or None)
        stubs = bytearray([HLT]) * PAGE
        slot = 0
        self.imports = []
        for entry in getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", []):
            dll = entry.dll.decode()
            table = IMPORTS.get(dll.lower(), {})
            for imp in entry.imports:
                name = imp.name.decode() if imp.name else f"#{imp.ordinal}"
                qualified = f"{dll}!{name}"
                self.imports.append(qualified)
                iat = imp.address - preferred + self.base
                if name in DATA_IMPORTS and name not in self._missing:
                    uc.mem_write(iat, struct.pack("<I", DATA_IMPORTS[name]))
                    continue
                if name == "_initterm" and name not in self._missing:
                    uc.mem_write(iat, struct.pack("<I", INITTERM_AT))
                    continue
                if slot * THUNK_SIZE >= PAGE:
                    raise EmulationError(f"{self.path}: more than {PAGE // THUNK_SIZE} imports")
                thunk = THUNKS + slot * THUNK_SIZE
                slot += 1
                known = table.get(name) if name not in self._missing else None
                if known is None:
                    self._thunks[thunk] = (qualified, None)
                else:
                    argc, handler = known
                    # __stdcall routines remove their arguments (ret n), __cdecl ones leave them (ret).
                    off = thunk - THUNKS
                    if argc is None:
                        stubs[off] = 0xC3
                    else:
                        stubs[off:off + 3] = b"\xC2" + struct.pack("<H", 4 * argc)
                    self._thunks[thunk] = (qualified, handler)
                uc.mem_write(iat, struct.pack("<I", thunk))
        uc.mem_write(THUNKS, bytes(stubs))
        uc.hook_add(UC_HOOK_CODE, self._on_import, begin=THUNKS, end=THUNKS + PAGE - 1)
        uc.hook_add(UC_HOOK_CODE, self._on_initterm, begin=INITTERM_AT, end=INITTERM_AT)

    def _on_initterm(self, uc, address, size, user_data):
        self.import_calls["msvcrt.dll!_initterm"] = self.import_calls.get("msvcrt.dll!_initterm", 0) + 1

    def _on_import(self, uc, address, size, user_data):
        entry = self._thunks.get(address)
        if entry is None:
            raise EmulationError(f"jump into the import stubs at 0x{address:08x}, which is no import")
        qualified, handler = entry
        self.import_calls[qualified] = self.import_calls.get(qualified, 0) + 1
        if handler is None:
            (ret,) = struct.unpack("<I", uc.mem_read(uc.reg_read(UC_X86_REG_ESP), 4))
            raise EmulationError(f"the DLL called {qualified}, which this emulated process does not "
                                 f"provide (called from {self.where(ret)})")
        result = handler(self, _Args(uc))
        if result is not None:
            uc.reg_write(UC_X86_REG_EAX, result & 0xFFFFFFFF)

    # ---------------------------------------------------------------- exports

    def _bind_exports(self):
        directory = getattr(self.pe, "DIRECTORY_ENTRY_EXPORT", None)
        if directory is None:
            raise EmulationError(f"{self.path}: no export table")
        self.exports = {}
        self.ordinals = {}
        self.export_names_in_table_order = []
        for symbol in directory.symbols:
            if symbol.name is None:
                continue
            name = symbol.name.decode()
            if symbol.forwarder:
                raise EmulationError(f"{self.path}: {name} is forwarded to {symbol.forwarder.decode()}")
            self.exports[name] = self.base + symbol.address
            self.ordinals[name] = symbol.ordinal
            self.export_names_in_table_order.append(name)

    def is_code(self, address):
        """True when address lies in an executable section of the image."""
        for _, rva, vsize, characteristics in self.sections:
            if characteristics & SCN_MEM_EXECUTE and self.base + rva <= address < self.base + rva + vsize:
                return True
        return False

    def where(self, address):
        """An address as a reader can look it up: the routine it lies in (from the image's symbol table,
        or else the nearest export below it) and its RVA."""
        if not self.base <= address < self.base + self.image_size:
            return f"0x{address:08x} (outside the image)"
        rva = address - self.base
        at = bisect.bisect_right(self._routine_rvas, rva) - 1
        if at < 0:
            return f"RVA 0x{rva:x}"
        start, name = self._routines[at]
        return f"{name}+0x{rva - start:x} (RVA 0x{rva:x})"

    def _read_routines(self):
        """Start and name of each routine: the function symbols of the COFF symbol table when the image
        keeps one, the exports otherwise."""
        routines = {address - self.base: name for name, address in self.exports.items()}
        header = self.pe.FILE_HEADER
        table, count = header.PointerToSymbolTable, header.NumberOfSymbols
        data = self.pe.__data__
        if table and count and table + 18 * count + 4 <= len(data):
            strings = table + 18 * count
            i = 0
            while i < count:
                raw, value, section, kind, _, aux = struct.unpack_from("<8sIhHBB", data, table + 18 * i)
                i += 1 + aux
                if kind != 0x20 or not 0 < section <= len(self.pe.sections):  # functions only
                    continue
                if raw[:4] == b"\0\0\0\0":
                    (offset,) = struct.unpack("<I", raw[4:])
                    name = bytes(data[strings + offset:data.find(b"\0", strings + offset)])
                else:
                    name = raw.rstrip(b"\0")
                routines[self.pe.sections[section - 1].VirtualAddress + value] = name.decode("latin-1")
        self._routines = sorted(routines.items())
        self._routine_rvas = [rva for rva, _ in self._routines]

    # ---------------------------------------------------------------- faults

    def _hook_faults(self):
        self.uc.hook_add(UC_HOOK_MEM_READ_UNMAPPED | UC_HOOK_MEM_WRITE_UNMAPPED | UC_HOOK_MEM_FETCH_UNMAPPED |
                         UC_HOOK_MEM_READ_PROT | UC_HOOK_MEM_WRITE_PROT | UC_HOOK_MEM_FETCH_PROT,
                         self._on_bad_access)
        self.uc.hook_add(UC_HOOK_INTR, self._on_interrupt)

    def _on_bad_access(self, uc, access, address, size, value, user_data):
        what = {UC_MEM_READ_UNMAPPED: "read of unmapped", UC_MEM_WRITE_UNMAPPED: "write to unmapped",
                UC_MEM_FETCH_UNMAPPED: "execution of unmapped", UC_MEM_READ_PROT: "read of unreadable",
                UC_MEM_WRITE_PROT: "write to read-only", UC_MEM_FETCH_PROT: "execution of non-code"}.get(
                    access, f"access {access} to")
        self._fault = (f"{what} memory at 0x{address:08x} ({size} bytes) from "
                       f"{self.where(uc.reg_read(UC_X86_REG_EIP))}")
        stub = self._thunks.get(address & ~(THUNK_SIZE - 1))
        if access != UC_MEM_FETCH_PROT and stub is not None:
            self._fault = (f"{stub[0]} read as data from {self.where(uc.reg_read(UC_X86_REG_EIP))}: "
                           "this emulated process provides it as a routine")
        return False

    def _on_interrupt(self, uc, number, user_data):
        names = {0: "divide error", 3: "breakpoint", 4: "overflow", 6: "invalid opcode",
                 13: "general protection"}
        raise EmulationError(f"processor exception {number} ({names.get(number, 'interrupt')}) at "
                             f"{self.where(uc.reg_read(UC_X86_REG_EIP))}")

    # ---------------------------------------------------------------- calls

    def _run(self, address, args, double_result, what):
        """Calls the code at address with __stdcall and the packed argument bytes args."""
        uc = self.uc
        ret = RETURN_DOUBLE_AT if double_result else RETURN_PLAIN_AT
        stop = RETURN_DOUBLE_STOP if double_result else RETURN_PLAIN_AT
        top = STACK + STACK_SIZE - 64
        esp = (top - 4 - len(args)) & ~0xF
        uc.mem_write(esp, struct.pack("<I", ret) + args)
        uc.reg_write(UC_X86_REG_ESP, esp)
        for reg, value in CALLEE_SAVED.items():
            uc.reg_write(reg, value)
        for reg in (UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX):
            uc.reg_write(reg, 0xCCCCCCCC)
        uc.reg_write(UC_X86_REG_EFLAGS, 0x202)
        # Each call starts from the floating-point state of a new Windows thread (a call that failed may
        # have left anything behind).
        uc.reg_write(UC_X86_REG_FPCW, X87_CONTROL_WORD)
        uc.reg_write(UC_X86_REG_FPSW, 0)
        uc.reg_write(UC_X86_REG_FPTAG, X87_TAGS_EMPTY)
        uc.reg_write(UC_X86_REG_MXCSR, MXCSR)
        self._fault = None
        self.calls += 1
        started = time.perf_counter()
        try:
            uc.emu_start(address, stop, timeout=CALL_TIMEOUT_US)
        except UcError as e:
            raise EmulationError(f"{what}: {self._fault or e}") from None
        except EmulationError as e:
            raise EmulationError(f"{what}: {e}") from None
        seconds = time.perf_counter() - started
        if seconds > self.slowest[0]:
            self.slowest = (seconds, what)
        eip = uc.reg_read(UC_X86_REG_EIP)
        if eip != stop:
            raise EmulationError(f"{what}: did not return within {CALL_TIMEOUT_US // 1_000_000} s "
                                 f"(stopped at {self.where(eip)})")
        # The callee removes its own arguments: ESP stands just above them after the return.
        removed = uc.reg_read(UC_X86_REG_ESP) - esp - 4
        if removed != len(args):
            raise EmulationError(f"{what}: the callee removed {removed} bytes of arguments from the stack, "
                                 f"expected {len(args)} (__stdcall)")
        for reg, value in CALLEE_SAVED.items():
            if uc.reg_read(reg) != value:
                raise EmulationError(f"{what}: {REGISTER_NAMES[reg]} not preserved")
        if uc.reg_read(UC_X86_REG_EFLAGS) & DIRECTION_FLAG:
            raise EmulationError(f"{what}: direction flag left set")
        self._check_x87_empty(what, "after the call" + (" and popping its result" if double_result else ""))
        held = {a: d for a, d in self._critical_sections.items() if d}
        if held:
            raise EmulationError(f"{what}: returned holding critical sections "
                                 + ", ".join(f"0x{a:08x}" for a in held))
        return uc.reg_read(UC_X86_REG_EAX)

    def _check_x87_empty(self, what, when):
        sw = self.uc.reg_read(UC_X86_REG_FPSW)
        tags = self.uc.reg_read(UC_X86_REG_FPTAG)
        top = (sw >> 11) & 7
        if top != 0 or tags != X87_TAGS_EMPTY:
            raise EmulationError(f"{what}: x87 register stack not empty {when} (top {top}, "
                                 f"tag word 0x{tags:04x})")

    def call(self, name, *args, result="double"):
        """Calls the export name with __stdcall. args: floats (passed as doubles) and ints (32-bit).
        result: "double" (ST0), "int32" (EAX, signed) or None."""
        if name not in self.exports:
            raise EmulationError(f"{name} is not exported")
        packed = b"".join(struct.pack("<d" if isinstance(a, float) else "<i", a) for a in args)
        what = f"{name}({', '.join(repr(a) for a in args)})"
        eax = self._run(self.exports[name], packed, result == "double", what)
        if result == "double":
            (value,) = struct.unpack("<d", self.uc.mem_read(RESULT_SLOT, 8))
            return value
        if result == "int32":
            return eax - (1 << 32) if eax & 0x80000000 else eax
        return None

    def take_output(self, stream="stdout"):
        """The text written to stream since the last call of take_output, as str; clears it."""
        text = self.output[stream].decode("latin-1")
        self.output[stream].clear()
        return text

    def _attach(self):
        """Runs the TLS callbacks and the entry point with DLL_PROCESS_ATTACH, as the loader does."""
        uc = self.uc
        tls = getattr(self.pe, "DIRECTORY_ENTRY_TLS", None)
        callbacks = []
        if tls is not None:
            # The directory's addresses are virtual addresses, relocated with the image: read them from
            # the mapped copy.
            at = self.base + self.pe.OPTIONAL_HEADER.DATA_DIRECTORY[
                pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_TLS"]].VirtualAddress
            start, end, index_at, callbacks_at, zero_fill = struct.unpack("<5I", uc.mem_read(at, 20))
            size = end - start + zero_fill
            if size > TLS_BLOCK_SIZE:
                raise EmulationError(f"{self.path}: TLS template of {size} bytes")
            uc.mem_write(TLS_BLOCK, bytes(uc.mem_read(start, end - start)) + bytes(zero_fill))
            uc.mem_write(TLS_POINTERS, struct.pack("<I", TLS_BLOCK))
            uc.mem_write(index_at, struct.pack("<I", 0))
            while callbacks_at:
                (callback,) = struct.unpack("<I", uc.mem_read(callbacks_at, 4))
                if callback == 0:
                    break
                callbacks.append(callback)
                callbacks_at += 4
        attach = struct.pack("<3I", self.base, DLL_PROCESS_ATTACH, 0)
        for callback in callbacks:
            self._run(callback, attach, False, f"TLS callback at {self.where(callback)}")
        self.tls_callbacks = len(callbacks)
        entry = self.base + self.pe.OPTIONAL_HEADER.AddressOfEntryPoint
        self.entry_result = self._run(entry, attach, False, "entry point (DLL_PROCESS_ATTACH)")
        if self.entry_result == 0:
            raise EmulationError(f"{self.path}: the entry point refused DLL_PROCESS_ATTACH")

    # ---------------------------------------------------------------- heap

    def malloc(self, size):
        size = max(size, 1)
        address = self._heap_next
        self._heap_next = (address + size + 15) & ~15
        if self._heap_next > HEAP + HEAP_SIZE:
            raise EmulationError(f"emulated heap of {HEAP_SIZE} bytes exhausted")
        self._heap_blocks[address] = size
        return address

    def free(self, address, caller="free"):
        if address == 0:
            return
        if self._heap_blocks.pop(address, None) is None:
            raise EmulationError(f"{caller}(0x{address:08x}): not a live block of the allocator")

    def static_string(self, text):
        """Address of a NUL-terminated copy of text (bytes) in the runtime data, made once."""
        if text not in self._static_strings:
            if self._strings_next + len(text) + 1 > TLS_POINTERS:
                raise EmulationError("no room left for static strings")
            self.uc.mem_write(self._strings_next, text + b"\0")
            self._static_strings[text] = self._strings_next
            self._strings_next += len(text) + 1
        return self._static_strings[text]


class _Args:
    """The arguments of an import call: 32-bit words above the return address."""

    def __init__(self, uc):
        self.uc = uc
        self.esp = uc.reg_read(UC_X86_REG_ESP)

    def __getitem__(self, i):
        return struct.unpack("<I", self.uc.mem_read(self.esp + 4 + 4 * i, 4))[0]

    def signed(self, i):
        return struct.unpack("<i", self.uc.mem_read(self.esp + 4 + 4 * i, 4))[0]


# ---------------------------------------------------------------- the imports

def _stream(p, address):
    name = STREAM_NAMES.get(address)
    if name not in ("stdout", "stderr"):
        raise EmulationError(f"output to a stream other than stdout and stderr (FILE at 0x{address:08x})")
    return p.output[name]


def _fputs(p, a):
    _stream(p, a[1]).extend(_c_string(p.uc, a[0]))
    return 0


def _fputc(p, a):
    _stream(p, a[1]).append(a[0] & 0xFF)
    return a[0] & 0xFF


def _fwrite(p, a):
    size, count = a[1], a[2]
    _stream(p, a[3]).extend(p.uc.mem_read(a[0], size * count))
    return count


def _format(p, fmt, va):
    """msvcrt's printf formatting of fmt with the arguments starting at address va (the common
    conversions)."""
    out = bytearray()
    i = 0
    while i < len(fmt):
        c = fmt[i:i + 1]
        if c != b"%":
            out += c
            i += 1
            continue
        j = i + 1
        while j < len(fmt) and fmt[j:j + 1] in b"-+ #0123456789.*hlLqjzt":
            j += 1
        if j >= len(fmt):
            raise EmulationError(f"printf format {fmt!r}: incomplete conversion")
        directive, conv = fmt[i + 1:j], fmt[j:j + 1].decode()
        i = j + 1
        if conv == "%":
            out += b"%"
            continue
        while b"*" in directive:
            (n,) = struct.unpack("<i", p.uc.mem_read(va, 4))
            va += 4
            directive = directive.replace(b"*", str(n).encode(), 1)
        flags = directive.rstrip(b"hlLqjzt").decode()
        wide = directive.endswith(b"ll") or directive.endswith(b"q") or directive.endswith(b"j")
        if conv in "di":
            fmtc, size = ("<q", 8) if wide else ("<i", 4)
            (v,) = struct.unpack(fmtc, p.uc.mem_read(va, size))
            out += (f"%{flags}d" % v).encode()
        elif conv in "uxXo":
            fmtc, size = ("<Q", 8) if wide else ("<I", 4)
            (v,) = struct.unpack(fmtc, p.uc.mem_read(va, size))
            out += (f"%{flags}{conv}" % v).encode()
        elif conv in "eEfFgG":
            size = 8
            (v,) = struct.unpack("<d", p.uc.mem_read(va, 8))
            # msvcrt writes at least three exponent digits (1e-005), then pads to the width; infinities
            # and NaNs are left as C99 writes them.
            m = re.fullmatch(r"([-+ #0]*)([0-9]*)(\.[0-9]*)?", flags)
            if m is None:
                raise EmulationError(f"printf format {fmt!r}: conversion %{flags}{conv} not provided")
            signs, width = m.group(1), int(m.group(2) or 0)
            bare = "%" + signs.replace("-", "").replace("0", "") + (m.group(3) or "") + conv
            text = (bare % v).encode()
            text = re.sub(rb"([eE][+-])([0-9][0-9])$", rb"\g<1>0\2", text)
            if len(text) < width:
                if "-" in signs:
                    text = text.ljust(width)
                elif "0" in signs and math.isfinite(v):
                    sign = text[:1] if text[:1] in b"+- " else b""
                    text = sign + text[len(sign):].rjust(width - len(sign), b"0")
                else:
                    text = text.rjust(width)
            out += text
        elif conv == "c":
            size = 4
            out += (f"%{flags}c" % p.uc.mem_read(va, 1)[0]).encode()
        elif conv == "s":
            size = 4
            (s,) = struct.unpack("<I", p.uc.mem_read(va, 4))
            text = _c_string(p.uc, s).decode("latin-1") if s else "(null)"
            out += (f"%{flags}s" % text).encode("latin-1")
        elif conv == "p":
            size = 4
            (v,) = struct.unpack("<I", p.uc.mem_read(va, 4))
            out += b"%08X" % v
        else:
            raise EmulationError(f"printf format {fmt!r}: conversion %{conv} not provided")
        va += size
    return bytes(out)


def _vfprintf(p, a):
    text = _format(p, _c_string(p.uc, a[1]), a[2])
    _stream(p, a[0]).extend(text)
    return len(text)


def _malloc(p, a):
    return p.malloc(a[0])


def _calloc(p, a):
    address = p.malloc(a[0] * a[1])
    p.uc.mem_write(address, bytes(a[0] * a[1]))
    return address


def _realloc(p, a):
    old, size = a[0], a[1]
    if old == 0:
        return p.malloc(size)
    if old not in p._heap_blocks:
        raise EmulationError(f"realloc(0x{old:08x}): not a live block of the allocator")
    new = p.malloc(size)
    p.uc.mem_write(new, bytes(p.uc.mem_read(old, min(size, p._heap_blocks[old]))))
    p.free(old, "realloc")
    return new


def _free(p, a):
    p.free(a[0])


def _memcpy(p, a):
    if a[2]:
        p.uc.mem_write(a[0], bytes(p.uc.mem_read(a[1], a[2])))
    return a[0]


def _memset(p, a):
    if a[2]:
        p.uc.mem_write(a[0], bytes([a[1] & 0xFF]) * a[2])
    return a[0]


def _memcmp(p, a):
    x, y = bytes(p.uc.mem_read(a[0], a[2])), bytes(p.uc.mem_read(a[1], a[2]))
    return (x > y) - (x < y)


def _memchr(p, a):
    at = bytes(p.uc.mem_read(a[0], a[2])).find(bytes([a[1] & 0xFF]))
    return 0 if at < 0 else a[0] + at


def _strlen(p, a):
    return len(_c_string(p.uc, a[0]))


def _wcslen(p, a):
    return len(_wide_string(p.uc, a[0]))


def _strcmp(p, a):
    x, y = _c_string(p.uc, a[0]), _c_string(p.uc, a[1])
    return (x > y) - (x < y)


def _strncmp(p, a):
    x, y = _c_string(p.uc, a[0])[:a[2]], _c_string(p.uc, a[1])[:a[2]]
    return (x > y) - (x < y)


def _strchr(p, a):
    s = _c_string(p.uc, a[0])
    c = a[1] & 0xFF
    if c == 0:
        return a[0] + len(s)
    at = s.find(bytes([c]))
    return 0 if at < 0 else a[0] + at


def _atoi(p, a):
    text = _c_string(p.uc, a[0]).strip()
    digits = len(text) - len(text.lstrip(b"+-"))
    while digits < len(text) and text[digits:digits + 1].isdigit():
        digits += 1
    try:
        return int(text[:digits]) & 0xFFFFFFFF
    except ValueError:
        return 0


def _strerror(p, a):
    return p.static_string(b"error %d" % a.signed(0))


def _setlocale(p, a):
    if a[1] == 0:
        return p.static_string(b"C")
    wanted = _c_string(p.uc, a[1])
    return p.static_string(b"C") if wanted in (b"", b"C") else 0


def _localeconv(p, a):
    return LCONV


def _errno(p, a):
    return ERRNO


def _nothing(p, a):
    return 0


def _abort(p, a):
    raise EmulationError("the DLL called abort(); its standard error: "
                         + repr(p.output["stderr"].decode("latin-1")))


def _amsg_exit(p, a):
    raise EmulationError(f"the DLL called _amsg_exit({a.signed(0)}), a fatal runtime error")


def _initialize_critical_section(p, a):
    p._critical_sections[a[0]] = 0


def _delete_critical_section(p, a):
    if p._critical_sections.pop(a[0], 0):
        raise EmulationError(f"DeleteCriticalSection(0x{a[0]:08x}) while it is held")


def _enter_critical_section(p, a):
    if a[0] not in p._critical_sections:
        raise EmulationError(f"EnterCriticalSection(0x{a[0]:08x}): not initialised")
    p._critical_sections[a[0]] += 1


def _leave_critical_section(p, a):
    if not p._critical_sections.get(a[0]):
        raise EmulationError(f"LeaveCriticalSection(0x{a[0]:08x}) without entering it")
    p._critical_sections[a[0]] -= 1


def _tls_alloc(p, a):
    for slot in range(TLS_SLOT_COUNT):
        if slot not in p._tls_slots_used:
            p._tls_slots_used.add(slot)
            p.uc.mem_write(TEB + TEB_TLS_SLOTS + 4 * slot, bytes(4))
            return slot
    return 0xFFFFFFFF  # TLS_OUT_OF_INDEXES


def _tls_slot(p, slot, name):
    if slot not in p._tls_slots_used:
        raise EmulationError(f"{name}({slot}): slot not allocated")
    return TEB + TEB_TLS_SLOTS + 4 * slot


def _tls_free(p, a):
    _tls_slot(p, a[0], "TlsFree")
    p._tls_slots_used.discard(a[0])
    return 1


def _tls_get_value(p, a):
    (value,) = struct.unpack("<I", p.uc.mem_read(_tls_slot(p, a[0], "TlsGetValue"), 4))
    p.uc.mem_write(TEB + TEB_LAST_ERROR, bytes(4))
    return value


def _tls_set_value(p, a):
    p.uc.mem_write(_tls_slot(p, a[0], "TlsSetValue"), struct.pack("<I", a[1]))
    return 1


def _get_last_error(p, a):
    return struct.unpack("<I", p.uc.mem_read(TEB + TEB_LAST_ERROR, 4))[0]


def _set_last_error(p, a):
    p.uc.mem_write(TEB + TEB_LAST_ERROR, struct.pack("<I", a[0]))


def _new_handle(p, a):
    p._handles += 4
    return p._handles


def _one(p, a):
    return 1


def _thread_id(p, a):
    return THREAD_ID


def _multi_byte_to_wide_char(p, a):
    # (code page, flags, source, source length or -1, destination, destination length): the single-byte
    # code page maps each byte to the character of the same number.
    count = a.signed(3)
    text = _c_string(p.uc, a[2]) + b"\0" if count == -1 else bytes(p.uc.mem_read(a[2], count))
    if a[5] == 0:
        return len(text)
    if len(text) > a[5]:
        return 0
    p.uc.mem_write(a[4], b"".join(struct.pack("<H", c) for c in text))
    return len(text)


def _wide_char_to_multi_byte(p, a):
    # (code page, flags, source, source length or -1, destination, destination length, default, used)
    count = a.signed(3)
    if count == -1:
        chars = _wide_string(p.uc, a[2]) + "\0"
    else:
        chars = bytes(p.uc.mem_read(a[2], 2 * count)).decode("utf-16-le")
    text = chars.encode("latin-1", errors="replace")
    if a[5] == 0:
        return len(text)
    if len(text) > a[5]:
        return 0
    p.uc.mem_write(a[4], text)
    return len(text)


def _virtual_protect(p, a):
    # (address, size, new protection, old protection out): the harness keeps every page readable and
    # writable while the runtime patches it.
    start = a[0] & ~(PAGE - 1)
    end = (a[0] + a[1] + PAGE - 1) & ~(PAGE - 1)
    p.uc.mem_protect(start, end - start, UC_PROT_ALL)
    if a[3]:
        p.uc.mem_write(a[3], struct.pack("<I", 0x40))  # PAGE_EXECUTE_READWRITE
    return 1


def _virtual_query(p, a):
    # (address, MEMORY_BASIC_INFORMATION out, its size)
    for begin, end, perms in p.uc.mem_regions():
        if begin <= a[0] <= end:
            protect = {UC_PROT_READ: 0x02, UC_PROT_READ | UC_PROT_WRITE: 0x04,
                       UC_PROT_READ | UC_PROT_EXEC: 0x20}.get(perms, 0x40)
            in_image = p.base <= begin < p.base + p.image_size
            info = struct.pack("<7I", begin, p.base if in_image else begin, protect, end + 1 - begin,
                               0x1000, protect, 0x1000000 if in_image else 0x20000)
            p.uc.mem_write(a[1], info[:a[2]])
            return min(a[2], len(info))
    return 0


# name -> (number of 32-bit arguments for __stdcall, or None for __cdecl; handler). A handler gets the
# process and the arguments and returns EAX (None: leave it).
IMPORTS = {
    "kernel32.dll": {
        "CloseHandle": (1, _one),
        "CreateSemaphoreW": (4, _new_handle),
        "DeleteCriticalSection": (1, _delete_critical_section),
        "EnterCriticalSection": (1, _enter_critical_section),
        "FreeLibrary": (1, _one),
        "GetCurrentThreadId": (0, _thread_id),
        "GetLastError": (0, _get_last_error),
        "GetModuleHandleA": (1, _nothing),  # no other module is loaded
        "GetModuleHandleW": (1, _nothing),
        "GetProcAddress": (2, _nothing),
        "InitializeCriticalSection": (1, _initialize_critical_section),
        "IsDBCSLeadByteEx": (2, _nothing),  # single-byte code page: no lead bytes
        "LeaveCriticalSection": (1, _leave_critical_section),
        "LoadLibraryA": (1, _nothing),
        "LoadLibraryW": (1, _nothing),
        "MultiByteToWideChar": (6, _multi_byte_to_wide_char),
        "ReleaseSemaphore": (3, _one),
        "SetLastError": (1, _set_last_error),
        "Sleep": (1, _nothing),
        "TlsAlloc": (0, _tls_alloc),
        "TlsFree": (1, _tls_free),
        "TlsGetValue": (1, _tls_get_value),
        "TlsSetValue": (2, _tls_set_value),
        "VirtualProtect": (4, _virtual_protect),
        "VirtualQuery": (3, _virtual_query),
        "WaitForSingleObject": (2, _nothing),  # WAIT_OBJECT_0: one thread, nothing to wait for
        "WideCharToMultiByte": (8, _wide_char_to_multi_byte),
    },
    "msvcrt.dll": {
        "__setusermatherr": (None, _nothing),
        "_amsg_exit": (None, _amsg_exit),
        "_errno": (None, _errno),
        "_lock": (None, _nothing),  # one thread
        "_unlock": (None, _nothing),
        "abort": (None, _abort),
        "atoi": (None, _atoi),
        "calloc": (None, _calloc),
        "fflush": (None, _nothing),
        "fputc": (None, _fputc),
        "fputs": (None, _fputs),
        "free": (None, _free),
        "fwrite": (None, _fwrite),
        "localeconv": (None, _localeconv),
        "malloc": (None, _malloc),
        "memchr": (None, _memchr),
        "memcmp": (None, _memcmp),
        "memcpy": (None, _memcpy),
        "memmove": (None, _memcpy),  # reads the whole source before writing
        "memset": (None, _memset),
        "realloc": (None, _realloc),
        "setlocale": (None, _setlocale),
        "strchr": (None, _strchr),
        "strcmp": (None, _strcmp),
        "strerror": (None, _strerror),
        "strlen": (None, _strlen),
        "strncmp": (None, _strncmp),
        "vfprintf": (None, _vfprintf),
        "wcslen": (None, _wcslen),
    },
}

# Imports that are data, not code: the import address table holds the address of the variable.
DATA_IMPORTS = {"_iob": IOB, "__mb_cur_max": MB_CUR_MAX}
