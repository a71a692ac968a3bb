"""Finding and loading libzarvendi, and the C declarations of its functions."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import threading
from typing import List, Optional

from .errors import LibraryNotFoundError, error_for

#: The major version of the C interface that this package is written for.
INTERFACE_MAJOR = 1

_lock = threading.Lock()
_lib: Optional[ctypes.CDLL] = None
_path: Optional[str] = None


class Options(ctypes.Structure):
    """struct zarvendi_options."""

    _fields_ = [
        ("capitals", ctypes.c_int),
        ("swiss", ctypes.c_int),
        ("keep_words", ctypes.POINTER(ctypes.c_char_p)),
        ("keep_count", ctypes.c_size_t),
        ("rules_only", ctypes.c_int),
    ]


class Conversion(ctypes.Structure):
    """struct zarvendi_conversion."""

    _fields_ = [
        ("src_type", ctypes.c_int),
        ("dest_type", ctypes.c_int),
        ("src_encoding", ctypes.c_int),
        ("dest_encoding", ctypes.c_int),
        ("dos_code_page", ctypes.c_int),
        ("unconvertible", ctypes.c_int),
        ("letters_only", ctypes.c_int),
        ("repair", ctypes.c_int),
        ("restore", ctypes.POINTER(Options)),
    ]


class Repair(ctypes.Structure):
    """struct zarvendi_repair."""

    _fields_ = [
        ("chain", ctypes.c_char_p),
        ("confidence", ctypes.c_int),
        ("lines", ctypes.c_ulonglong),
        ("unrepaired", ctypes.c_size_t),
    ]


class Position(ctypes.Structure):
    """struct zarvendi_position."""

    _fields_ = [
        ("line", ctypes.c_ulonglong),
        ("column", ctypes.c_ulonglong),
        ("codepoint", ctypes.c_ulong),
    ]


class Failure(ctypes.Structure):
    """struct zarvendi_failure."""

    _fields_ = [
        ("code", ctypes.c_int),
        ("system_error", ctypes.c_int),
        ("offset", ctypes.c_ulonglong),
        ("line", ctypes.c_ulonglong),
        ("column", ctypes.c_ulonglong),
        ("codepoint", ctypes.c_ulong),
    ]


class DetectionResult(ctypes.Structure):
    """struct zarvendi_detection."""

    _fields_ = [
        ("kind", ctypes.c_int),
        ("type", ctypes.c_int),
        ("encoding", ctypes.c_int),
        ("confidence", ctypes.c_int),
        ("line", ctypes.c_ulonglong),
    ]


class FileResult(ctypes.Structure):
    """struct zarvendi_file_result."""

    _fields_ = [
        ("src_type", ctypes.c_int),
        ("src_encoding", ctypes.c_int),
        ("error_number", ctypes.c_int),
        ("error_in_target", ctypes.c_int),
    ]


class TypeInfo(ctypes.Structure):
    """struct zarvendi_type_info."""

    _fields_ = [
        ("type", ctypes.c_int),
        ("kind", ctypes.c_int),
        ("encoding", ctypes.c_int),
        ("name", ctypes.c_char_p),
        ("label", ctypes.c_char_p),
        ("alias_count", ctypes.c_size_t),
    ]


def _candidates() -> List[str]:
    """The places to try, in order: ZARVENDI_LIBRARY alone when it is set; otherwise a copy
    beside the package, the library of the installation that installed the package, and the
    system's library path."""
    env = os.environ.get("ZARVENDI_LIBRARY")
    if env:
        return [env]
    here = os.path.dirname(os.path.abspath(__file__))
    found = [os.path.join(here, name) for name in ("libzarvendi.so.1", "libzarvendi.so",
                                                    "libzarvendi.dylib", "zarvendi.dll")]
    try:
        from . import _installed  # type: ignore[attr-defined]  # written by cmake --install
        found.append(os.path.normpath(os.path.join(here, _installed.LIBRARY)))
    except ImportError:
        pass
    found = [p for p in found if os.path.exists(p)]
    system = ctypes.util.find_library("zarvendi")
    found += [system] if system else []
    found += ["libzarvendi.so.1", "libzarvendi.so"]
    return found


def _declare(lib: ctypes.CDLL) -> None:
    size_p = ctypes.POINTER(ctypes.c_size_t)
    vp, sz, i = ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int
    lib.zarvendi_detect.argtypes = [vp, sz, ctypes.POINTER(i)]
    lib.zarvendi_statistics.argtypes = [vp, sz, ctypes.c_char_p, sz, size_p]
    lib.zarvendi_convert_text.argtypes = [vp, sz, ctypes.POINTER(Conversion), vp, sz, size_p]
    lib.zarvendi_convert_file.argtypes = [ctypes.c_char_p, ctypes.c_char_p,
                                          ctypes.POINTER(Conversion), ctypes.POINTER(FileResult)]
    lib.zarvendi_last_failure.argtypes = [ctypes.POINTER(Failure)]
    lib.zarvendi_last_failure.restype = None
    lib.zarvendi_last_repair.argtypes = [ctypes.POINTER(Repair)]
    lib.zarvendi_last_repair.restype = None
    lib.zarvendi_last_unrepaired.argtypes = [sz, ctypes.POINTER(Position)]
    lib.zarvendi_detect_text.argtypes = [vp, sz, ctypes.POINTER(DetectionResult)]
    lib.zarvendi_detect_damage.argtypes = [vp, sz, ctypes.POINTER(DetectionResult),
                                           ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(i)]
    lib.zarvendi_parse_type.argtypes = [ctypes.c_char_p, i, ctypes.POINTER(i),
                                        ctypes.POINTER(i), ctypes.POINTER(i)]
    lib.zarvendi_conversion_table.argtypes = [i, i, ctypes.POINTER(i),
                                              ctypes.POINTER(ctypes.c_char_p)]
    lib.zarvendi_type_count.argtypes = []
    lib.zarvendi_type_count.restype = sz
    lib.zarvendi_type_at.argtypes = [sz, ctypes.POINTER(TypeInfo)]
    lib.zarvendi_type_alias.argtypes = [sz, sz, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(i)]
    lib.zarvendi_stream_open_text.argtypes = [ctypes.POINTER(Conversion), ctypes.POINTER(vp)]
    lib.zarvendi_stream_bound.argtypes = [vp, sz]
    lib.zarvendi_stream_bound.restype = sz
    lib.zarvendi_stream_feed.argtypes = [vp, vp, sz, vp, sz, size_p]
    lib.zarvendi_stream_finish.argtypes = [vp, vp, sz, size_p]
    lib.zarvendi_stream_close.argtypes = [vp]
    lib.zarvendi_stream_close.restype = None
    lib.zarvendi_read_keep_words.argtypes = [vp, sz, vp, sz, size_p, size_p]
    lib.zarvendi_temporary_owner.argtypes = [ctypes.c_char_p]
    lib.zarvendi_temporary_owner.restype = ctypes.c_long
    lib.zarvendi_remove_temporaries_on_signals.argtypes = []
    lib.zarvendi_remove_temporaries_on_signals.restype = None
    lib.zarvendi_shown_name.argtypes = [ctypes.c_char_p, ctypes.c_char_p, sz, size_p]
    lib.zarvendi_error_text.argtypes = [i]
    lib.zarvendi_error_text.restype = ctypes.c_char_p
    lib.zarvendi_version.argtypes = []
    lib.zarvendi_version.restype = ctypes.c_char_p
    for name in ("zarvendi_convert_text", "zarvendi_convert_file", "zarvendi_detect", "zarvendi_detect_text",
                 "zarvendi_detect_damage",
                 "zarvendi_statistics", "zarvendi_parse_type", "zarvendi_conversion_table",
                 "zarvendi_type_at",
                 "zarvendi_type_alias", "zarvendi_stream_open_text",
                 "zarvendi_stream_feed", "zarvendi_stream_finish", "zarvendi_read_keep_words",
                 "zarvendi_shown_name", "zarvendi_last_unrepaired"):
        getattr(lib, name).restype = ctypes.c_int


def library() -> ctypes.CDLL:
    """The loaded library (loaded on first use, once per process).

    Raises:
        LibraryNotFoundError: no candidate loads, or the one found has another major version.
    """
    global _lib, _path
    if _lib is not None:
        return _lib
    with _lock:
        if _lib is not None:
            return _lib
        reasons = []
        for candidate in _candidates():
            try:
                lib = ctypes.CDLL(candidate)
                _declare(lib)
            except (OSError, AttributeError) as e:
                reasons.append(f"{candidate}: {e}")
                continue
            version = lib.zarvendi_version().decode()
            if version.split(".")[0] != str(INTERFACE_MAJOR):
                reasons.append(f"{candidate}: version {version}, not {INTERFACE_MAJOR}.x")
                continue
            _path = candidate
            _lib = lib
            return lib
        raise LibraryNotFoundError(
            "libzarvendi not found: install it (cmake --install) or set ZARVENDI_LIBRARY to "
            "the path of libzarvendi.so; tried " + "; ".join(reasons))


def library_path() -> str:
    """The file or name from which libzarvendi was loaded (loading it if needed)."""
    library()
    assert _path is not None
    return _path


def check(code: int) -> None:
    """Raises the exception for a nonzero return code. Call it on the thread of the failed
    call, before the next call into the library: the position of a failure is the thread's
    last one."""
    if code == 0:
        return
    lib = library()
    where = Failure()
    lib.zarvendi_last_failure(ctypes.byref(where))
    raise error_for(code, lib.zarvendi_error_text(code).decode(),
                    (where.line, where.column, where.codepoint, where.offset))
