"""Finds libkorvo, the C library under this package, and declares its functions.

The library is looked for, in order: where the environment variable
KORVO_LIBRARY points (nothing else is tried when it is set); the copy installed
inside this package; the build/ folder of the source checkout this package
sits in (python/korvo beside build/libkorvo.so), so the package also works
straight from a build tree; then libkorvo.so.0 where the system's loader finds
it (LD_LIBRARY_PATH, the loader's cache, the system's library folders), as
Debian's libkorvo0 installs it. A library older than REQUIRED_VERSION is
refused with a message that says so, whichever place it came from.
"""

import ctypes
import os
import pathlib
import types

OK = 0
SETTINGS = 2
ASSEMBLY = 3
FATAL = -1
NO_MEMORY = -2
MISUSE = 64

COUNTERS = 72
BATCH_ARRAYS = ("wins", "losses", "ties", "scores", "rounds")  # in korvo_c.h's order
ROUND_ARRAYS = ("survived", "cycles", "processes", "written", "executed")  # in korvo_c.h's order
WARRIOR_LIMIT = 36



class INSTRUCTION(ctypes.Structure):
    """korvo_instruction: six 32-bit fields (KORVO_INSTRUCTION_SIZE bytes)."""
    _fields_ = [(name, ctypes.c_int32) for name in
                ("opcode", "modifier", "a_mode", "a_value", "b_mode", "b_value")]


INSTRUCTION_SIZE = 24
assert ctypes.sizeof(INSTRUCTION) == INSTRUCTION_SIZE
DEFAULT_MODIFIER = 7  # KORVO_MOD_DEFAULT

_HERE = pathlib.Path(__file__).resolve().parent
_NAME = "libkorvo.so"
# The name the loader knows the installed library by: its soname.
SYSTEM_NAME = "libkorvo.so.0"
# The oldest library this package's functions and texts work with; it moves
# with the project's version (a test holds the two together).
REQUIRED_VERSION = "0.1"


def _candidates():
    """The places to try, in order: paths, then the loader's search by name."""
    chosen = os.environ.get("KORVO_LIBRARY")
    if chosen:
        return [pathlib.Path(chosen)]
    return [_HERE / _NAME, _HERE.parent.parent / "build" / _NAME, SYSTEM_NAME]


def version_tuple(text):
    """'0.12' as (0, 12), so versions compare as numbers; None for anything else."""
    try:
        return tuple(int(part) for part in text.split("."))
    except (AttributeError, ValueError):
        return None


def _loaded_path(name):
    """Where the loader found a library it loaded by name, from the process's
    map of files; the name itself where that cannot be read."""
    try:
        with open("/proc/self/maps") as maps:
            for line in maps:
                path = line.split(None, 5)[-1].strip()
                if path.endswith("/" + name) or pathlib.Path(path).name.startswith(name + "."):
                    return pathlib.Path(path)
    except OSError:
        pass
    return pathlib.Path(name)


# These run long enough to be worth letting other threads run Python meanwhile;
# every other function returns at once, and handing Python's lock over around
# each of those too would make threads queue for it.
_RELEASING = frozenset(("korvo_assemble_text", "korvo_assemble_file", "korvo_match_play",
                        "korvo_match_create", "korvo_match_destroy", "korvo_batch_pairs",
                        "korvo_batch_round_robin", "korvo_batch_battles"))


def _declare(path):
    releasing = ctypes.CDLL(path)  # calls release the GIL
    holding = ctypes.PyDLL(path)   # the same library; calls keep the GIL
    c_int, c_int32, c_int64, c_size_t = ctypes.c_int, ctypes.c_int32, ctypes.c_int64, ctypes.c_size_t
    handle, text, length = ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(c_size_t)
    text_out = ctypes.c_void_p  # read with string_at, since texts may hold NUL bytes
    table = {
        "korvo_version": (text, []),
        "korvo_field_name": (text, [c_int]),
        "korvo_field_by_name": (c_int, [text]),
        "korvo_settings_create": (handle, []),
        "korvo_settings_destroy": (None, [handle]),
        "korvo_settings_set": (c_int, [handle, c_int, c_int64]),
        "korvo_settings_set_named": (c_int, [handle, text, c_int64]),
        "korvo_settings_get": (c_int, [handle, c_int, ctypes.POINTER(c_int64)]),
        "korvo_settings_check": (c_int, [handle]),
        "korvo_settings_error": (text_out, [handle, length]),
        "korvo_assemble_text": (handle, [handle, ctypes.c_char_p, c_size_t, text]),
        "korvo_assemble_file": (handle, [handle, text]),
        "korvo_warrior_destroy": (None, [handle]),
        "korvo_warrior_status": (c_int, [handle]),
        "korvo_warrior_error": (text_out, [handle, length]),
        "korvo_warrior_diagnostics": (text_out, [handle, length]),
        "korvo_warrior_name": (text_out, [handle, length]),
        "korvo_warrior_author": (text_out, [handle, length]),
        "korvo_warrior_listing": (text_out, [handle, length]),
        "korvo_warrior_length": (c_int32, [handle]),
        "korvo_opcode_name": (text, [c_int]),
        "korvo_modifier_name": (text, [c_int]),
        "korvo_mode_name": (text, [c_int]),
        "korvo_warrior_start": (c_int32, [handle]),
        "korvo_warrior_instructions": (c_int, [handle, ctypes.c_void_p, c_size_t]),
        "korvo_warrior_build": (handle, [handle, ctypes.c_void_p, c_int32, c_int32, text, text]),
        "korvo_match_create": (handle, []),
        "korvo_match_destroy": (None, [handle]),
        "korvo_match_play": (c_int, [handle, handle, ctypes.POINTER(handle), c_int32,
                                     ctypes.POINTER(c_int64)]),
        "korvo_match_error": (text_out, [handle, length]),
        "korvo_match_stop": (c_int, [handle]),
        "korvo_match_warriors": (c_int32, [handle]),
        "korvo_match_rounds_played": (c_int32, [handle]),
        "korvo_match_counters": (c_int, [handle, c_int32, ctypes.POINTER(c_int32 * COUNTERS)]),
        "korvo_match_outcome": (c_int, [handle, c_int32, ctypes.POINTER(c_int32),
                                        ctypes.POINTER(c_int32), ctypes.POINTER(c_int32)]),
        "korvo_match_koth_line_count": (c_int32, [handle]),
        "korvo_match_koth_line": (text_out, [handle, c_int32, length]),
        "korvo_settings_set_formula": (c_int, [handle, ctypes.c_char_p, c_size_t]),
        "korvo_batch_create": (handle, []),
        "korvo_batch_destroy": (None, [handle]),
        "korvo_batch_pairs": (c_int, [handle, handle, ctypes.POINTER(handle), c_int32,
                                      ctypes.POINTER(handle), c_int32, c_int64, c_int64, c_int32]),
        "korvo_batch_round_robin": (c_int, [handle, handle, ctypes.POINTER(handle), c_int32,
                                            c_int64, c_int32]),
        "korvo_batch_battles": (c_int, [handle, handle, ctypes.POINTER(handle), c_int32, c_int32,
                                        c_int64, c_int64, c_int32]),
        "korvo_batch_stop": (None, [handle]),
        "korvo_batch_progress": (c_int64, [handle]),
        "korvo_batch_error": (text_out, [handle, length]),
        "korvo_batch_shape": (c_int, [handle, ctypes.POINTER(c_int32), ctypes.POINTER(c_int32)]),
        "korvo_batch_battle_count": (c_int64, [handle]),
        "korvo_batch_played": (c_int64, [handle]),
        "korvo_batch_array": (c_int, [handle, c_int, ctypes.POINTER(c_int32), c_size_t]),
        "korvo_batch_count_rounds": (c_int, [handle, c_int]),
        "korvo_batch_round_shape": (c_int, [handle, ctypes.POINTER(c_int64), ctypes.POINTER(c_int32),
                                            ctypes.POINTER(c_int32)]),
        "korvo_batch_round_array": (c_int, [handle, c_int, ctypes.POINTER(c_int32), c_size_t]),
        "korvo_batch_survival_share": (c_int, [handle, ctypes.POINTER(ctypes.c_double), c_size_t]),
        "korvo_pair_seed": (c_int32, [c_int32, c_int64]),
    }
    functions = types.SimpleNamespace()
    for name, (restype, argtypes) in table.items():
        function = getattr(releasing if name in _RELEASING else holding, name)
        function.restype = restype
        function.argtypes = argtypes
        setattr(functions, name, function)
    return functions


def _too_old(path, found):
    return ImportError("korvo: the libkorvo at %s is version %s, older than the %s this "
                       "package needs; install a newer libkorvo0, or set KORVO_LIBRARY to a "
                       "newer libkorvo.so" % (path, found, REQUIRED_VERSION))


def _open(where):
    """(library, path) for one place, None when nothing is there; raises
    ImportError when a library is there but cannot serve this package."""
    if isinstance(where, pathlib.Path):
        if not where.is_file():
            return None
        path = where
        try:
            probe = ctypes.CDLL(str(path))
        except OSError as e:
            raise ImportError("korvo: cannot load %s: %s" % (path, e)) from e
    else:
        try:
            probe = ctypes.CDLL(where)
        except OSError:
            return None  # the loader has no such library
        path = _loaded_path(where)
    try:
        probe.korvo_version.restype = ctypes.c_char_p
        found = probe.korvo_version().decode("ascii", "replace")
    except AttributeError as e:
        raise ImportError("korvo: %s is not a libkorvo (it has no korvo_version)" % path) from e
    if version_tuple(found) is None or version_tuple(found) < version_tuple(REQUIRED_VERSION):
        raise _too_old(path, found)
    try:
        return _declare(str(path) if isinstance(where, pathlib.Path) else where), path
    except AttributeError as e:
        # A library of the right version that lacks a function is older than it says.
        raise _too_old(path, "%s without %s" % (found, e)) from e
    except OSError as e:
        raise ImportError("korvo: cannot load %s: %s" % (path, e)) from e


def load():
    """Returns (library, path) or raises ImportError naming the places tried."""
    tried = []
    for where in _candidates():
        opened = _open(where)
        if opened is not None:
            return opened
        tried.append(str(where))
    raise ImportError("korvo: libkorvo.so not found (tried %s); install libkorvo0, build it with "
                      "CMake, or set KORVO_LIBRARY to its path" % ", ".join(tried))


def text(function, *args):
    """The text a C text function returns, bytes exact (NULs included), as str."""
    size = ctypes.c_size_t(0)
    address = function(*args, ctypes.byref(size))
    raw = ctypes.string_at(address, size.value) if address else b""
    return decode(raw)


def decode(raw):
    # Warriors from strangers carry any bytes: keep them all, losslessly.
    return raw.decode("utf-8", "surrogateescape")


def encode(string):
    return string.encode("utf-8", "surrogateescape")
