"""Converting, detecting and counting through libzarvendi."""

from __future__ import annotations

import ctypes
import mmap
import os
import re
import tempfile
import threading
from typing import Any, Callable, Dict, Iterable, Optional, Tuple, TypeVar, Union

from ._library import STREAM_SLACK, Options, check, library
from .errors import BadTypeError, ConversionFailedError, Error, UnconvertibleError
from .texttypes import TypeLike, short_name, type_number

BytesLike = Union[bytes, bytearray, memoryview]
AnyStr_ = TypeVar("AnyStr_", str, bytes)
PathLike = Union[str, "os.PathLike[str]"]

# A file of this size or more is converted in pieces through a stream (or, with restore
# options, which a stream does not take, read through a mapping), so memory stays small.
_WHOLE_FILE_LIMIT = 32 << 20
_PIECE = 4 << 20
# Types whose bytes a Python str (UTF-8) can hold: the transliterations and UTF-8.
_STR_SOURCES = (2, 3, 5, 255)
_STR_TARGETS = (2, 3, 5)
_STATISTICS_ITEM = re.compile(r"(\d+):[^:#]*:(\d+)")


def growth(src: int, dst: int) -> int:
    """The most target bytes that one source byte gives: 3 from a code page (or a source still
    to detect) into UTF-8, else 2."""
    return 3 if dst == 5 and src not in (2, 3, 5) else 2


class _Source:
    """The address and length of a bytes-like object, kept alive while the library reads it."""

    def __init__(self, data: Any) -> None:
        if isinstance(data, bytes):
            self.keep: Any = data
            self.length = len(data)
            self.address: Any = data
            return
        view = memoryview(data)
        if not view.c_contiguous:
            view = memoryview(view.tobytes())
        view = view.cast("B")
        self.length = view.nbytes
        if view.readonly or self.length == 0:
            self.keep = view.tobytes()
            self.address = self.keep
        else:
            self.keep = (ctypes.c_char * self.length).from_buffer(view)
            self.address = self.keep
        self._view = view

    def release(self) -> None:
        """Ends the loan of the object's buffer (a mapping can be closed afterwards)."""
        self.keep = self.address = None
        view = getattr(self, "_view", None)
        if view is not None:
            view.release()


_local = threading.local()
# Output up to this size goes through a buffer of the thread's own that is kept between calls:
# memory that the process touches for the first time can cost more than the conversion (tens
# of microseconds a page on some virtual machines). Larger output gets an anonymous mapping of
# its own, whose untouched pages cost nothing.
_SCRATCH_KEEP = 64 << 20


class _Output:
    """Room of at least cap bytes for the library to write into."""

    def __init__(self, cap: int) -> None:
        self.map: Optional[mmap.mmap] = None
        self.length = ctypes.c_size_t(0)
        if cap > _SCRATCH_KEEP:
            self.map = mmap.mmap(-1, cap)
            self.array: Any = (ctypes.c_char * cap).from_buffer(self.map)
        else:
            buffer = getattr(_local, "output", None)
            if buffer is None or len(buffer) < cap:
                buffer = ctypes.create_string_buffer(max(cap, 64 << 10))
                _local.output = buffer
            self.array = buffer
        self.cap = len(self.array)

    def written(self) -> memoryview:
        """The bytes written, valid until the thread's next call into the library."""
        return memoryview(self.array)[:self.length.value]

    def bytes(self) -> bytes:
        """A copy of the bytes written; frees a mapping of its own."""
        n = self.length.value
        if self.map is not None:
            result = self.map[:n]
            del self.array
            self.map.close()
            return result
        return ctypes.string_at(self.array, n)


def _options(capitals: bool, keep_words: Iterable[Union[str, bytes]],
             swiss: bool) -> Tuple[Optional[Options], Any]:
    if isinstance(keep_words, (str, bytes)):
        keep_words = [keep_words]
    words = [w.encode("utf-8") if isinstance(w, str) else bytes(w) for w in keep_words]
    if not capitals and not swiss and not words:
        return None, None
    array = (ctypes.c_char_p * max(len(words), 1))(*words)
    return Options(int(bool(capitals)), int(bool(swiss)), array, len(words)), array


def _convert_bytes(data: Any, s: int, d: int, options: Optional[Options],
                   sink: Optional[Callable[[memoryview], Any]] = None) -> bytes:
    """Converts data; returns the result, or hands it to sink (and returns b"")."""
    source = _Source(data)
    out = _Output(growth(s, d) * source.length)
    try:
        check(library().zarvendi_convert_with_options(
            source.address, source.length, s, d,
            ctypes.byref(options) if options is not None else None,
            out.array, out.cap, ctypes.byref(out.length)))
        if sink is None:
            return out.bytes()
        sink(out.written())
        return b""
    finally:
        source.release()
        if out.map is not None and not out.map.closed:
            out.length.value = 0
            out.bytes()


def convert(data: Union[str, BytesLike], src: TypeLike, dst: TypeLike, *, capitals: bool = False,
            keep_words: Iterable[Union[str, bytes]] = (), swiss: bool = False) -> Any:
    """Converts a text from type src to type dst.

    Args:
        data: the text. Bytes (or bytearray, memoryview) are converted as they are and give
            bytes. A str is encoded as UTF-8, converted and decoded again, so it gives a str;
            this works only where UTF-8 bytes stay UTF-8: src one of "utf8", "ss", "sz" or
            "auto", dst one of "utf8", "ss", "sz". Any other pair raises TypeError: pass bytes
            (for example ``text.encode("cp1252")``) for a code page on either side.
        src: the source type, by name ("dos", "windows", "sz", "ss", "mac", "utf8", "auto",
            "utf-8", "cp850", "cp1252", "latin1", "macroman", ..., in any case) or number
            (0-5, 255 = detect).
        dst: the target type (not "auto").
        capitals: in a word written wholly in capitals, judge AE, OE, UE, SS and SZ as in the
            same word written with a capital first letter (MUELLER -> MÜLLER).
        keep_words: words whose pairs are kept as they are ("Michael" needs none, but a name
            such as "Zuerich" that the rules would restore does). A str is encoded as UTF-8.
        swiss: never write ß; "ss" and "sz" stay.

        The three restore options act when the source is "sz" or "ss" (or detected as one).

    Returns:
        The converted text, of the type of data (str or bytes).

    Raises:
        BadTypeError: an unknown type, or "auto" as the target.
        UnconvertibleError: from UTF-8 into a code page, a character the code page lacks, or
            bytes that are not UTF-8.
        BadOptionError: a word to keep that is not one word.
        TooLargeError: more than 2147483647 bytes (use :class:`Stream` or :func:`convert_file`).
        TypeError: a str with a type that UTF-8 cannot carry (see data).

    >>> convert("Kapitaen", "ss", "utf8")
    'Kapitän'
    >>> convert(b"Gr\\x81\\xe1e", "dos", "windows")
    b'Gr\\xfc\\xdfe'
    """
    s = type_number(src, source=True)
    d = type_number(dst, source=False)
    options, keep = _options(capitals, keep_words, swiss)
    if isinstance(data, str):
        if s not in _STR_SOURCES or d not in _STR_TARGETS:
            raise TypeError(
                f"a str converts only between utf8, ss and sz (and from auto), not from "
                f"{short_name(s)} to {short_name(d)}: pass bytes for a code page")
        result = _convert_bytes(data.encode("utf-8"), s, d, options).decode("utf-8")
    else:
        result = _convert_bytes(data, s, d, options)
    del keep
    return result


def _as_bytes(data: Union[str, BytesLike]) -> Any:
    return data.encode("utf-8") if isinstance(data, str) else data


def detect_type(data: Union[str, BytesLike]) -> int:
    """The number (0-5) of the type that detection finds in data (a str counts as UTF-8)."""
    source = _Source(_as_bytes(data))
    found = ctypes.c_int(-1)
    try:
        check(library().zarvendi_detect(source.address, source.length, ctypes.byref(found)))
    finally:
        source.release()
    return found.value


def detect(data: Union[str, BytesLike]) -> str:
    """The short name of the type that detection finds: "dos", "windows", "sz", "ss", "mac" or
    "utf8". Valid UTF-8 with at least one multi-byte character is "utf8"; any other text is
    decided by counting, and one without any hits is "ss".

    >>> detect(b"Gr\\xfc\\xdfe")
    'windows'
    """
    return short_name(detect_type(data))


def statistics_text(data: Union[str, BytesLike]) -> str:
    """The library's statistics text, e.g. "0:DOS:0 # 1:Windows:2 # 3:Standard (ss):0 # ...##"."""
    source = _Source(_as_bytes(data))
    lib = library()
    try:
        cap = 256
        while True:
            out = ctypes.create_string_buffer(cap)
            n = ctypes.c_size_t(0)
            rc = lib.zarvendi_statistics(source.address, source.length, out, cap, ctypes.byref(n))
            if rc == -3 and n.value + 1 > cap:
                cap = n.value + 1
                continue
            check(rc)
            return out.raw[:n.value].decode("ascii")
    finally:
        source.release()


def statistics(data: Union[str, BytesLike]) -> Dict[str, int]:
    """The counts behind detection, by short name: {"dos": 0, "windows": 2, "sz": 0, "ss": 0,
    "mac": 0} (UTF-8 is found before counting and has no count).

    >>> statistics(b"Gr\\xfc\\xdfe")["windows"]
    2
    """
    counts = {int(t): int(c) for t, c in _STATISTICS_ITEM.findall(statistics_text(data))}
    return {short_name(t): counts[t] for t in sorted(counts)}


class Stream:
    """Converts a text that arrives in pieces.

    The bytes of all feed() calls and finish() together are exactly those of :func:`convert`
    over the whole text, wherever it was cut. A feed may hold back up to 99 source bytes, which
    finish() gives. The stream needs a known source type (detect a sample first, not "auto")
    and takes no restore options. A stream belongs to one thread at a time.

    >>> with Stream("dos", "utf8") as s:
    ...     s.feed(b"Gr\\x81") + s.feed(b"\\xe1e") + s.finish()
    b'Gr\\xc3\\xbc\\xc3\\x9fe'
    """

    def __init__(self, src: TypeLike, dst: TypeLike) -> None:
        if type_number(src, source=True) == 255:
            raise BadTypeError("a stream needs a known source type, not auto: detect a sample "
                               "first", -2)
        self.src = type_number(src, source=False)
        self.dst = type_number(dst, source=False)
        self._lib = library()
        self._handle = ctypes.c_void_p()
        check(self._lib.zarvendi_stream_open(self.src, self.dst, ctypes.byref(self._handle)))

    def _push(self, data: Optional[BytesLike],
              sink: Optional[Callable[[memoryview], Any]] = None) -> bytes:
        """One feed (data) or the finish (None); returns the bytes, or hands them to sink."""
        if not self._handle:
            raise ConversionFailedError("the stream is closed", -4)
        source = _Source(data if data is not None else b"")
        out = _Output(growth(self.src, self.dst) * source.length + STREAM_SLACK)
        try:
            if data is None:
                rc = self._lib.zarvendi_stream_finish(self._handle, out.array, out.cap,
                                                      ctypes.byref(out.length))
            else:
                rc = self._lib.zarvendi_stream_feed(self._handle, source.address, source.length,
                                                    out.array, out.cap, ctypes.byref(out.length))
        finally:
            source.release()
        if rc == 0 and sink is not None:
            sink(out.written())
            return b""
        written = out.bytes()
        try:
            check(rc)
        except UnconvertibleError as e:
            e.partial = written  # type: ignore[attr-defined]
            raise
        return written

    def feed(self, data: BytesLike) -> bytes:
        """Converts the next piece; returns the target bytes ready so far (maybe none).

        Raises:
            UnconvertibleError: a character the target lacks, or bytes that are not UTF-8; its
                attribute ``partial`` holds what was converted before it. The stream then takes
                nothing more.
            ConversionFailedError: the stream has finished, failed or been closed.
        """
        if isinstance(data, str):
            raise TypeError("Stream.feed takes bytes, not str")
        return self._push(data)

    def finish(self) -> bytes:
        """Ends the text and returns the bytes held back; the stream takes nothing more."""
        return self._push(None)

    def close(self) -> None:
        """Frees the stream (again: nothing happens)."""
        handle, self._handle = self._handle, ctypes.c_void_p()
        if handle:
            self._lib.zarvendi_stream_close(handle)

    def __enter__(self) -> "Stream":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        if getattr(self, "_handle", None):
            self.close()


def _read_umask() -> int:
    try:
        with open("/proc/self/status") as f:
            for line in f:
                if line.startswith("Umask:"):
                    return int(line.split()[1], 8)
    except OSError:
        pass
    mask = os.umask(0o022)
    os.umask(mask)
    return mask


_UMASK = _read_umask()


def _buffer(name: str, size: int) -> bytearray:
    """A bytearray of the thread's own of at least size bytes, kept between calls (see
    _SCRATCH_KEEP; a Dask worker also returns freed memory to the system at once)."""
    buffer = getattr(_local, name, None)
    if buffer is None or len(buffer) < size:
        buffer = bytearray(max(size, 64 << 10))
        setattr(_local, name, buffer)
    return buffer


def _read_whole(f: Any, size_hint: int) -> memoryview:
    """The rest of an open file, in the thread's input buffer (valid until its next use); the
    file may be longer or shorter than size_hint (files under /proc tell 0)."""
    buffer = _buffer("input", size_hint + 1)
    n = 0
    while True:
        if n == len(buffer):
            grown = bytearray(2 * len(buffer))
            grown[:n] = buffer
            buffer = grown
            _local.input = buffer
        got = f.readinto(memoryview(buffer)[n:])
        if not got:
            return memoryview(buffer)[:n]
        n += got


def is_binary(path: PathLike) -> bool:
    """Whether a file counts as binary for zarvendi-convert: a NUL byte in its first 64 KiB."""
    head = _buffer("head", 64 << 10)
    with open(path, "rb", buffering=0) as f:
        n = f.readinto(memoryview(head)[:64 << 10])
    return head.find(b"\0", 0, n) >= 0


def convert_file(src_path: PathLike, dst_path: PathLike, src: TypeLike = "auto",
                 dst: TypeLike = "utf8", *, capitals: bool = False,
                 keep_words: Iterable[Union[str, bytes]] = (), swiss: bool = False) -> str:
    """Converts the file src_path into dst_path, written whole or not at all.

    The result goes into a temporary file in dst_path's folder, which replaces dst_path
    (os.replace) only once the whole file converted; after a failure dst_path is as it was, or
    still missing. An existing dst_path keeps its mode; a new one gets 0666 less the umask.
    dst_path may be src_path (the file is converted in place). With src "auto" the type of the
    whole file is detected first. Large files go in pieces, so memory stays small, unless a
    restore option is given. The folder of dst_path must exist. The file is not flushed to
    the disk (no fsync).

    Returns:
        The short name of the source type used (the detected one for "auto").

    Raises:
        OSError: the source cannot be read, or the target not written.
        Error: as :func:`convert` raises it.
    """
    s = type_number(src, source=True)
    d = type_number(dst, source=False)
    options, keep = _options(capitals, keep_words, swiss)
    dst_path = os.fspath(dst_path)
    with open(src_path, "rb") as f:
        size = os.fstat(f.fileno()).st_size
        folder = os.path.dirname(os.path.abspath(dst_path))
        fd, temp = tempfile.mkstemp(prefix="." + os.path.basename(dst_path) + ".",
                                    suffix=".zv", dir=folder)
        try:
            with open(fd, "wb") as out:
                if size < _WHOLE_FILE_LIMIT:
                    data = _read_whole(f, size)
                    if s == 255:
                        s = detect_type(data)
                    _convert_bytes(data, s, d, options, out.write)
                else:
                    s = _convert_large(f, s, d, options, out)
            try:
                mode = os.stat(dst_path).st_mode & 0o7777
            except FileNotFoundError:
                mode = 0o666 & ~_UMASK
            os.chmod(temp, mode)
            os.replace(temp, dst_path)
        except BaseException:
            try:
                os.unlink(temp)
            except OSError:
                pass
            raise
    del keep
    return short_name(s)


def _convert_large(f: Any, s: int, d: int, options: Optional[Options], out: Any) -> int:
    """Converts an open file into out; returns the source type used."""
    if s == 255 or options is not None:
        # Detection and the restore options need the whole text: map it rather than read it.
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_COPY) as whole:
            if s == 255:
                s = detect_type(whole)
            if options is not None:
                _convert_bytes(whole, s, d, options, out.write)
                return s
    f.seek(0)
    view = memoryview(_buffer("input", _PIECE))[:_PIECE]
    with Stream(s, d) as stream:
        while True:
            n = f.readinto(view)
            if not n:
                break
            stream._push(view[:n], out.write)
        stream._push(None, out.write)
    return s


__all__ = ["convert", "detect", "detect_type", "statistics", "statistics_text", "Stream",
           "convert_file", "is_binary", "growth", "Error"]
