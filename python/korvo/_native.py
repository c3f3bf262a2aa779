"""Finds libkorvo, the C library under this package, and declares its functions.

The library is looked for, in order: where the environment variable
KORVO_LIBRARY points (nothing else is tried when it is set); the copy installed
inside this package; the build/ folder of the source checkout this package
sits in (python/korvo beside build/libkorvo.so), so the package also works
straight from a build tree.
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
WARRIOR_LIMIT = 36

_HERE = pathlib.Path(__file__).resolve().parent
_NAME = "libkorvo.so"


def _candidates():
    chosen = os.environ.get("KORVO_LIBRARY")
    if chosen:
        return [pathlib.Path(chosen)]
    return [_HERE / _NAME, _HERE.parent.parent / "build" / _NAME]


# These run long enough to be worth letting other threads run Python meanwhile;
# every other function returns at once, and handing Python's lock over around
# each of those too would make threads queue for it.
_RELEASING = frozenset(("korvo_assemble_text", "korvo_assemble_file", "korvo_match_play",
                        "korvo_match_create", "korvo_match_destroy"))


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
    }
    functions = types.SimpleNamespace()
    for name, (restype, argtypes) in table.items():
        function = getattr(releasing if name in _RELEASING else holding, name)
        function.restype = restype
        function.argtypes = argtypes
        setattr(functions, name, function)
    return functions


def load():
    """Returns (library, path) or raises ImportError naming the places tried."""
    tried = []
    for path in _candidates():
        if path.is_file():
            try:
                return _declare(str(path)), path
            except (OSError, AttributeError) as e:
                raise ImportError("korvo: cannot load %s: %s" % (path, e)) from e
        tried.append(str(path))
    raise ImportError("korvo: libkorvo.so not found (tried %s); build it with CMake "
                      "or set KORVO_LIBRARY to its path" % ", ".join(tried))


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
