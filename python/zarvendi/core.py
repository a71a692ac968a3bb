"""Converting, detecting and counting through libzarvendi.

A text has a form and an encoding. The form is how the seven letters ä Ä ö Ö ü Ü ß are written:
as letters, or transliterated as "ae ... ss" or "ae ... sz". The encoding is that of all its
characters: DOS (code page 850, or 437 as "cp437"), Windows (1252), Mac-OS (Mac OS Roman) or
UTF-8. The types "dos", "windows", "mac" and "utf8" are the letters in that encoding; "ss" and
"sz" carry their encoding beside them ("ss:utf8"), or have it found from the text. Every
conversion keeps every character: the letters change form, the rest is re-encoded. No output
mixes two encodings. The old traps, and what happens now:

- DOS é into Windows: ``convert(b"Caf\x82", "dos", "windows")`` gives ``b"Caf\xe9"`` (é, not
  the byte 0x82 that is a low quotation mark in Windows); ``letters_only=True`` keeps the old
  way, where only the seven letters changed.
- A "ss" text in UTF-8: ``convert("Gruesse, Café".encode(), "ss", "windows")`` finds the UTF-8
  of é and writes ``b"Gr\xfc\xdfe, Caf\xe9"``; name it as "ss:utf8" to skip the guess.
- A mixed file, UTF-8 in some lines and Windows in others, raises :class:`MixedInputError` with
  the line where they part, unless the encoding is named or ``repair=True`` converts each line
  from the encoding it is valid in.
- A binary file (a NUL byte among its first 65536 bytes) raises :class:`BinaryInputError`.
- With src "auto", a text of no German form (UTF-16, another Latin alphabet such as Czech in
  ISO 8859-2, Cyrillic: :func:`detect_text` says "unknown") raises
  :class:`UnknownEncodingError` with how sure detection is, rather than be read as Windows;
  name the type to convert it all the same.

A character the target lacks raises :class:`UnconvertibleError` with its line and column;
``errors="ignore"`` leaves it out, ``errors="substitute"`` writes a plain stand-in ("EUR" for €,
"-" for an en dash, "?" where none is known).
"""

from __future__ import annotations

import ctypes
import dataclasses
import mmap
import os
import re
import threading
import warnings
from typing import Any, Dict, Iterable, List, Optional, Tuple, TypeVar, Union, overload

from ._library import (Conversion, DetectionResult, FileResult, Options, Position, Repair, check,
                       library)
from .errors import (BadOptionError, BadTypeError, ConversionFailedError, DamageWarning,
                     UnconvertibleError, UnknownEncodingError, UnrepairedWarning)
from .texttypes import (Encoding, NamedType, TypeLike, encoding_name, parse_type, short_name,
                        type_name)

BytesLike = Union[bytes, bytearray, memoryview]
AnyStr_ = TypeVar("AnyStr_", str, bytes)
PathLike = Union[str, "os.PathLike[str]"]

# The types whose text a Python str (UTF-8) can carry: the transliterations and UTF-8.
_STR_SOURCES = (2, 3, 5, 255)
_STR_TARGETS = (2, 3, 5)
_STATISTICS_ITEM = re.compile(r"(\d+):[^:#]*:(\d+)")
_OUT_OF_ROOM = -3
_FILE_ERROR = -12

#: The choices for a character that the target lacks (enum zarvendi_unconvertible).
ERRORS = {"strict": 0, "ignore": 1, "substitute": 2}
#: The kinds of a :class:`Detection` (enum zarvendi_kind).
KINDS = ("text", "ascii", "binary", "mixed", "unknown")
_BINARY_PROBE = 65536
# The most source bytes a stream holds back: the first 65536 of a transliteration whose
# encoding is found from the text.
_HELD_BACK = 65536


class _Source:
    """The address and length of a bytes-like object, kept alive while the library reads it."""

    def __init__(self, data: Any) -> None:
        if isinstance(data, bytes):
            self.keep: Any = data
            self.length = len(data)
            self.address: Any = data
            return
        try:
            view = memoryview(data)
        except TypeError:
            raise TypeError(f"a text is str or a bytes-like object (bytes, bytearray, "
                            f"memoryview), not {type(data).__name__}") from None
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

    def bytes(self) -> bytes:
        """A copy of the bytes written."""
        n = self.length.value
        return self.map[:n] if self.map is not None else ctypes.string_at(self.array, n)

    def free(self) -> None:
        """Gives a mapping of its own back to the system."""
        if self.map is not None:
            self.array = None
            self.map.close()


def _options(capitals: bool, keep_words: Iterable[Union[str, bytes]],
             swiss: bool, rules_only: bool = False) -> Tuple[Optional[Options], Any]:
    if isinstance(keep_words, (str, bytes, bytearray)):
        keep_words = [keep_words]
    try:
        given = list(keep_words)
    except TypeError:
        raise TypeError(f"keep_words is a word or an iterable of words (str or bytes), not "
                        f"{type(keep_words).__name__}") from None
    words = []
    for w in given:
        if not isinstance(w, (str, bytes, bytearray)):
            raise TypeError(f"a word to keep is str or bytes, not {type(w).__name__}")
        word = w.encode("utf-8") if isinstance(w, str) else bytes(w)
        if b"\0" in word:  # the library reads each word up to its first NUL
            raise BadOptionError(f"a word to keep contains a NUL character: {w!r}", -9)
        words.append(word)
    if not capitals and not swiss and not words and not rules_only:
        return None, None
    array = (ctypes.c_char_p * max(len(words), 1))(*words)
    return Options(int(bool(capitals)), int(bool(swiss)), array, len(words),
                   int(bool(rules_only))), array


def _one_table(s: NamedType, d: NamedType) -> int:
    """The code-page table of a conversion, as the library chooses it from the tables that
    the two names ask for (zarvendi_conversion_table): two different ones are refused, and
    so is ascii as a source."""
    table = ctypes.c_int()
    reason = ctypes.c_char_p()
    rc = library().zarvendi_conversion_table(s.dos_code_page, d.dos_code_page,
                                             ctypes.byref(table), ctypes.byref(reason))
    if rc != 0:
        raise BadTypeError((reason.value or b"").decode())
    return table.value


class _Job:
    """One conversion's choices as a struct zarvendi_conversion (``conversion``), with what it
    points to kept alive."""

    def __init__(self, src: TypeLike, dst: TypeLike, *, capitals: bool = False,
                 keep_words: Iterable[Union[str, bytes]] = (), swiss: bool = False,
                 errors: str = "strict", letters_only: bool = False,
                 repair: bool = False, rules_only: bool = False) -> None:
        s = parse_type(src, source=True)
        d = parse_type(dst, source=False)
        if errors not in ERRORS:
            raise ValueError(f"errors must be one of {', '.join(map(repr, ERRORS))}, "
                             f"not {errors!r}")
        self.options, self._keep = _options(capitals, keep_words, swiss, rules_only)
        self.conversion = Conversion(
            s.type, d.type, s.encoding, d.encoding,
            _one_table(s, d), ERRORS[errors],
            int(bool(letters_only)), int(bool(repair)),
            ctypes.pointer(self.options) if self.options is not None else None)

    def for_str(self) -> None:
        """Reads and writes UTF-8, the encoding of a Python str, or raises TypeError where
        the types take another."""
        c = self.conversion
        if (c.src_type not in _STR_SOURCES or c.dest_type not in _STR_TARGETS
                or {c.src_encoding, c.dest_encoding} - {Encoding.AUTO, Encoding.UTF8}):
            raise TypeError(
                f"a str converts only between utf8, ss and sz (and from auto), in UTF-8, not "
                f"from {type_name(c.src_type, c.src_encoding)} to "
                f"{type_name(c.dest_type, c.dest_encoding)}: pass bytes for a code page")
        c.src_encoding = c.dest_encoding = Encoding.UTF8


def _room(conversion: Conversion, length: int) -> int:
    """The most bytes that a conversion of length bytes writes: three for a byte, four with
    stand-ins (the library says so when it needs more all the same)."""
    return (4 if conversion.unconvertible == ERRORS["substitute"] else 3) * length


def _char_length(window: bytes, at: int, codepoint: int) -> int:
    """The bytes of the character at window[at]: its UTF-8 sequence when that is the
    character, else one byte (a code page's character, or a byte that is not UTF-8)."""
    for n in range(1, 5):
        try:
            if window[at:at + n].decode("utf-8") == chr(codepoint):
                return n
        except (UnicodeDecodeError, ValueError, OverflowError):
            pass
    return 1


def _locate(e: UnconvertibleError, conversion: Conversion, window: Optional[bytes],
            base: int = 0, source: Optional[Union[str, bytes]] = None) -> None:
    """Completes an UnconvertibleError from the source bytes at hand: window holds those
    from offset base on (None when they are not at hand: end is then start + 1)."""
    e.object = source
    at = e.start - base
    length, bad_byte = 1, False
    if window is not None and 0 <= at < len(window):
        length = _char_length(window, at, e.codepoint)
        bad_byte = length == 1 and window[at] == e.codepoint >= 0x80
    e.end = e.start + length
    utf8_source = conversion.src_type == 5 or conversion.src_encoding == Encoding.UTF8
    e.encoding = "utf8" if utf8_source and bad_byte else \
        type_name(conversion.dest_type, conversion.dest_encoding)


def _unknown(confidence: int) -> UnknownEncodingError:
    """The refusal of a text of no German form, with how sure detection is (0: not known)."""
    return UnknownEncodingError(library().zarvendi_error_text(-16).decode(), -16, confidence)


def _damage(conversion: Conversion) -> Optional[Union[DamageWarning, UnrepairedWarning]]:
    """After a conversion on this thread, what zarvendi-convert would warn of: without repair
    the damage its look saw, with repair the spots it left; None for nothing."""
    lib = library()
    done = Repair()
    lib.zarvendi_last_repair(ctypes.byref(done))
    chain = (done.chain or b"").decode()
    if not conversion.repair:
        return DamageWarning(chain, int(done.confidence)) if chain else None
    if done.unrepaired == 0:
        return None
    spots: List[Tuple[int, int]] = []
    spot = Position()
    for k in range(done.unrepaired):
        check(lib.zarvendi_last_unrepaired(k, ctypes.byref(spot)))
        spots.append((int(spot.line), int(spot.column)))
    return UnrepairedWarning(chain, spots)


def _warn_damage(conversion: Conversion, stacklevel: int) -> None:
    found = _damage(conversion)
    if found:
        warnings.warn(found, stacklevel=stacklevel + 1)


def _run(data: Any, conversion: Conversion, source_object: Any = None) -> bytes:
    """Converts data; returns the result. An UnconvertibleError names source_object (data
    when it is None)."""
    source = _Source(data)
    cap = _room(conversion, source.length)
    try:
        while True:
            out = _Output(cap)
            try:
                rc = library().zarvendi_convert_text(source.address, source.length,
                                                     ctypes.byref(conversion), out.array, out.cap,
                                                     ctypes.byref(out.length))
                if rc == _OUT_OF_ROOM and out.length.value > out.cap:
                    cap = out.length.value
                    continue
                try:
                    check(rc)
                except UnconvertibleError as e:
                    whole = bytes(data)
                    _locate(e, conversion, whole, 0,
                            source_object if source_object is not None else whole)
                    raise
                except UnknownEncodingError:
                    raise _unknown(int(_detect(data)[0].confidence)) from None
                _warn_damage(conversion, 3)  # the caller of convert
                return out.bytes()
            finally:
                out.free()
    finally:
        source.release()


@overload
def convert(data: str, src: TypeLike, dst: TypeLike, *, capitals: bool = ...,
            keep_words: Iterable[Union[str, bytes]] = ..., swiss: bool = ...,
            errors: str = ..., letters_only: bool = ..., repair: bool = ...,
            rules_only: bool = ...) -> str: ...


@overload
def convert(data: BytesLike, src: TypeLike, dst: TypeLike, *, capitals: bool = ...,
            keep_words: Iterable[Union[str, bytes]] = ..., swiss: bool = ...,
            errors: str = ..., letters_only: bool = ..., repair: bool = ...,
            rules_only: bool = ...) -> bytes: ...


def convert(data: Union[str, BytesLike], src: TypeLike, dst: TypeLike, *, capitals: bool = False,
            keep_words: Iterable[Union[str, bytes]] = (), swiss: bool = False,
            errors: str = "strict", letters_only: bool = False, repair: bool = False,
            rules_only: bool = False) -> Union[str, bytes]:
    """Converts a text from type src to type dst.

    Args:
        data: the text. Bytes (or bytearray, memoryview) are converted as they are and give
            bytes. A str is encoded as UTF-8, converted and decoded again, so it gives a str;
            this works only where the text stays UTF-8: src one of "utf8", "ss", "sz" or
            "auto", dst one of "utf8", "ss", "sz" (a transliteration is then read and written
            in UTF-8). Any other pair raises TypeError: pass bytes (for example
            ``text.encode("cp1252")``) for a code page on either side.
        src: the source type, by name ("dos", "windows", "sz", "ss", "mac", "utf8", "auto",
            "utf-8", "cp850", "cp437", "cp1252", "latin1", "macroman", ..., in any case) or
            number (0-5, 255 = detect). A transliteration may name the encoding of its other
            characters: "ss:utf8", "sz:cp437", "ss:windows"; without it, the encoding is found
            from the text (valid UTF-8 with a multi-byte sequence is UTF-8, other 8-bit text
            the code page most plausible for German, Windows when nothing decides).
        dst: the target type (not "auto"); "ss" and "sz" are written in the source's encoding
            unless one is named ("ss:windows").
        capitals: in a word written wholly in capitals, judge AE, OE, UE, SS and SZ as in the
            same word written with a capital first letter (MUELLER -> MÜLLER).
        keep_words: words whose pairs are kept as they are ("Michael" needs none, but a name
            such as "Zuerich" that the rules would restore does). A str is encoded as UTF-8.
        swiss: never write ß; "ss" and "sz" stay.
        rules_only: let the rules decide in e-mail addresses, URLs and file names too; by
            default a run of characters without blanks that holds one ("michael@guug.de",
            "https://...", "www.", "aerger.html"), or is longer than 64 bytes, stays as
            written (README, "Restoring").

        The four restore options act when the source is "sz" or "ss" (or detected as one).

        errors: a character that the target lacks (or bytes that are not UTF-8 in a UTF-8
            source): "strict" raises :class:`UnconvertibleError`, "ignore" leaves it out,
            "substitute" writes a plain stand-in ("EUR" for €, "-" for –, "?" where none
            is known).
        letters_only: only the seven letters change and every other byte passes unchanged, as
            before encodings were known (encodings are then ignored).
        repair: a UTF-8 text that a program damaged by reading it in the wrong encoding and
            saving what it saw ("GrÃ¼ÃŸe", "M„rz"; the chains are those that
            :func:`detect_text` reports as ``damage``) has that damage undone line by line
            first; and a source mixing lines of valid UTF-8 with 8-bit lines converts each line
            from the encoding it is valid in, instead of raising :class:`MixedInputError`.

    Returns:
        The converted text, of the type of data (str or bytes).

    Warns:
        DamageWarning: without repair, a text that looks damaged by a wrong reading where
            the conversion looked at it (src "auto", or "ss"/"sz" without an encoding).
        UnrepairedWarning: with repair, spots of damage that cannot be read back; they are
            left as they were (``spots``: their lines and columns).

    Raises:
        BadTypeError: an unknown type, or "auto" as the target.
        UnconvertibleError: a character the target lacks (``line``, ``column`` and
            ``codepoint`` say where and which, ``start`` and ``end`` its byte offsets), or
            bytes that are not UTF-8 in a UTF-8 source; a :class:`UnicodeError` as well.
        MixedInputError: valid UTF-8 and 8-bit text in one source whose encoding was neither
            named nor to be repaired (``line``: where they part).
        BinaryInputError: a NUL byte among the first 65536 bytes.
        UnknownEncodingError: src "auto" and a text of no German form (UTF-16 without NUL
            bytes, Latin-2, Cyrillic); ``confidence`` says how sure detection is.
        BadOptionError: a word to keep that is not one word (also one with a NUL).
        TooLargeError: more than 2147483647 bytes (use :class:`Stream` or :func:`convert_file`).
        TypeError: a str with a type that UTF-8 cannot carry (see data); data that is
            neither str nor bytes-like, or a word to keep that is neither str nor bytes.
        ValueError: an unknown choice of errors.

    >>> convert("Kapitaen", "ss", "utf8")
    'Kapitän'
    >>> convert(b"Gr\\x81\\xe1e Caf\\x82", "dos", "windows")
    b'Gr\\xfc\\xdfe Caf\\xe9'
    >>> convert(b"Gruesse 1 \\x80", "ss:windows", "utf8")
    b'Gr\\xc3\\xbc\\xc3\\x9fe 1 \\xe2\\x82\\xac'
    >>> convert("Grüße – 5 €".encode(), "utf8", "dos", errors="substitute")
    b'Gr\\x81\\xe1e - 5 EUR'
    """
    job = _Job(src, dst, capitals=capitals, keep_words=keep_words, swiss=swiss, errors=errors,
               letters_only=letters_only, repair=repair, rules_only=rules_only)
    if isinstance(data, str):
        job.for_str()
        return _run(data.encode("utf-8"), job.conversion, data).decode("utf-8")
    return _run(data, job.conversion)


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
    decided by counting, and one without any hits is "ss". :func:`detect_text` tells more.

    >>> detect(b"Gr\\xfc\\xdfe")
    'windows'
    """
    return short_name(detect_type(data))


@dataclasses.dataclass(frozen=True)
class Detection:
    """What :func:`detect_text` finds: the form and the encoding of a text, or what it is instead.

    Attributes:
        kind: "text" (type and encoding hold); "ascii" (no 8-bit byte, and neither letters
            nor pairs: any type reads it alike); "binary" (a NUL byte among the first 65536
            bytes); "mixed" (valid UTF-8 in some lines, 8-bit text in others); "unknown" (no
            German form explains it: UTF-16, Czech or Polish in ISO 8859-2, Cyrillic in KOI8-R
            or Windows-1251; confidence says how sure detection is of that).
        type: the short name of the type, as :func:`detect` answers ("ss", "windows", ...).
        encoding: the encoding of the characters, "dos", "windows", "mac" or "utf8" (for a
            letter type the type itself; for a mixed text that of its 8-bit lines); None for
            ascii, binary and unknown.
        confidence: how sure detection is of the form (of the answer "unknown"), 0-100.
        line: for a mixed text, the first line (1-based) where the two encodings part; else 0.
        damage: the damage a program did by reading the text in the wrong encoding and saving
            what it saw, which ``repair=True`` undoes: the chain, "utf8>windows" (UTF-8 read
            as Windows-1252), "utf8>windows>windows" (that twice), "dos>windows" and the rest
            that zarvendi-convert lists under --repair; None when the text shows none.
        damage_confidence: how sure detection is of the damage, 0-100 (0 for none).
    """

    kind: str
    type: str
    encoding: Optional[str]
    confidence: int
    line: int
    damage: Optional[str] = None
    damage_confidence: int = 0

    @property
    def name(self) -> str:
        """The type with its encoding as :func:`convert` takes it: "ss:utf8", "windows"."""
        return f"{self.type}:{self.encoding}" if self.type in ("ss", "sz") and self.encoding \
            else self.type


def _detect(data: Any) -> Tuple[DetectionResult, str, int]:
    """What detection finds, with the damage chain ("" for none) and how sure it is of it."""
    source = _Source(data)
    found = DetectionResult()
    chain = ctypes.c_char_p()
    confidence = ctypes.c_int()
    try:
        check(library().zarvendi_detect_damage(source.address, source.length, ctypes.byref(found),
                                               ctypes.byref(chain), ctypes.byref(confidence)))
    finally:
        source.release()
    return found, (chain.value or b"").decode(), confidence.value


def detect_text(data: Union[str, BytesLike]) -> Detection:
    """Detects both the form and the encoding of a text (a str counts as UTF-8).

    >>> detect_text("Gruesse, Café".encode())
    Detection(kind='text', type='ss', encoding='utf8', confidence=100, line=0, damage=None, damage_confidence=0)
    >>> detect_text("MÃ¼nchen, GrÃ¼ÃŸe, schÃ¶ne TÃ¼r, Ã„rger".encode()).damage
    'utf8>windows'
    >>> detect_text(b"Gruesse\\nK\\xc3\\xb6ln\\nK\\xf6ln\\n").line
    3
    >>> detect_text(b"PK\\x03\\x04\\x00\\x00").kind
    'binary'
    """
    found, chain, confidence = _detect(_as_bytes(data))
    return Detection(KINDS[found.kind], short_name(found.type),
                     encoding_name(found.encoding) if found.encoding else None,
                     found.confidence, found.line, chain or None, confidence)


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
            if rc == _OUT_OF_ROOM and n.value + 1 > cap:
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
    over the whole text, wherever it was cut. A feed may hold back some source bytes, which
    finish() gives: up to 99, or the first 65536 of a transliteration whose encoding is to be
    found from the text. The stream takes errors, letters_only and the restore options
    (capitals, keep_words, swiss) as :func:`convert` does, but not repair (a line may be as
    long as the text). A binary text (a NUL byte among the first 65536 bytes fed) raises
    :class:`BinaryInputError`. A stream belongs to one thread at a time.

    With src "auto" the stream holds the text back until it has the first DETECT_BYTES
    (65536) bytes, or the whole text when finish() comes sooner, and detects the type and
    encoding on them as :func:`detect_text` does (``detected`` then names it, "ss:utf8"); a
    text detected as mixed raises :class:`MixedInputError`, and one of no German form
    :class:`UnknownEncodingError` (UTF-16 with NUL bytes :class:`BinaryInputError`), as
    :func:`convert` does. What
    comes after that block does not change the type: a text whose first 65536 bytes are plain
    ASCII is read as "ss", where later bytes that are not UTF-8 count as Windows-1252.

    >>> with Stream("dos", "utf8") as s:
    ...     s.feed(b"Gr\\x81") + s.feed(b"\\xe1e") + s.finish()
    b'Gr\\xc3\\xbc\\xc3\\x9fe'
    """

    #: With src "auto": the bytes that detection looks at before anything is converted.
    DETECT_BYTES = 65536

    def __init__(self, src: TypeLike, dst: TypeLike, *, capitals: bool = False,
                 keep_words: Iterable[Union[str, bytes]] = (), swiss: bool = False,
                 errors: str = "strict", letters_only: bool = False,
                 rules_only: bool = False) -> None:
        self._handle = ctypes.c_void_p()
        self._pending: Optional[bytearray] = None
        self.detected: Optional[str] = None
        job = _Job(src, dst, capitals=capitals, keep_words=keep_words, swiss=swiss,
                   errors=errors, letters_only=letters_only, rules_only=rules_only)
        if job.conversion.src_type == 255:  # detected on the first block
            self._choices: Dict[str, Any] = dict(
                dst=dst, capitals=capitals, keep_words=list(keep_words) if not isinstance(
                    keep_words, (str, bytes, bytearray)) else keep_words,
                swiss=swiss, errors=errors, letters_only=letters_only, rules_only=rules_only)
            self._pending = bytearray()
            self._lib = library()
            return
        self._open(job)

    def _settle(self) -> None:
        """Detects the type on the bytes held back and opens the stream for it."""
        assert self._pending is not None
        found = detect_text(self._pending)
        # The binary rule first, as convert has it: UTF-16 with NUL bytes is binary there.
        if found.kind == "binary" or (found.kind == "unknown"
                                      and 0 in self._pending[:_BINARY_PROBE]):
            check(-10)
        if found.kind == "unknown":
            raise _unknown(found.confidence)
        if found.kind == "mixed":
            from .errors import MixedInputError
            raise MixedInputError(self._lib.zarvendi_error_text(-11).decode(), -11, found.line)
        self.detected = found.name
        choices = dict(self._choices)
        self._open(_Job(self.detected, choices.pop("dst"), **choices))

    def _open(self, job: _Job) -> None:
        self._handle = ctypes.c_void_p()
        self._job = job
        c = job.conversion
        if c.src_type == 255:
            raise BadTypeError("a stream needs a known source type, not auto: detect a sample "
                               "first", -2)
        self.src, self.dst = c.src_type, c.dest_type
        # The source bytes that the library may still hold back (their offset, and a copy of
        # up to _HELD_BACK of them), so that a failure can tell the bytes of its character.
        self._fed = 0
        self._tail = bytearray()
        self._lib = library()
        check(self._lib.zarvendi_stream_open_text(ctypes.byref(c), ctypes.byref(self._handle)))

    def _detecting(self, data: Any, finish: bool) -> Optional[bytes]:
        """With src "auto" before detection: holds data back; returns None while it does,
        else what the stream gives for the bytes held back (and finishes it with finish)."""
        if self._pending is None:
            return None
        if data is not None:
            self._pending += memoryview(data).cast("B")
        if len(self._pending) < self.DETECT_BYTES and not finish:
            return b""
        self._settle()
        held, self._pending = bytes(self._pending), None
        out = self._push(held)
        return out + self._push(b"", finish=True) if finish else out

    def _push(self, data: Any, finish: bool = False) -> bytes:
        """One feed of data, or the finish; returns the bytes."""
        if not self._handle:
            raise ConversionFailedError("the stream is closed", -4)
        lib = self._lib
        source = _Source(data)
        cap = lib.zarvendi_stream_bound(self._handle, source.length)
        try:
            while True:
                out = _Output(cap)
                try:
                    if finish:
                        rc = lib.zarvendi_stream_finish(self._handle, out.array, out.cap,
                                                        ctypes.byref(out.length))
                    else:
                        rc = lib.zarvendi_stream_feed(self._handle, source.address,
                                                      source.length, out.array, out.cap,
                                                      ctypes.byref(out.length))
                    if rc == _OUT_OF_ROOM and out.length.value > out.cap:
                        cap = out.length.value
                        continue
                    written = out.bytes()
                    try:
                        check(rc)
                    except UnconvertibleError as e:
                        e.partial = written  # type: ignore[attr-defined]
                        _locate(e, self._job.conversion, bytes(self._tail) + bytes(source.keep),
                                self._fed - len(self._tail))
                        raise
                    self._keep(source.keep, source.length)
                    return written
                finally:
                    out.free()
        finally:
            source.release()

    def _keep(self, fed: Any, length: int) -> None:
        """Counts the bytes of a feed (fed: _Source.keep) and keeps the last _HELD_BACK of all
        fed."""
        self._fed += length
        if length >= _HELD_BACK:
            self._tail = bytearray(memoryview(fed).cast("B")[-_HELD_BACK:])
            return
        self._tail += fed
        if len(self._tail) > 2 * _HELD_BACK:  # trimmed now and then: each byte copied twice
            del self._tail[:-_HELD_BACK]

    def feed(self, data: BytesLike) -> bytes:
        """Converts the next piece; returns the target bytes ready so far (maybe none).

        Raises:
            UnconvertibleError: a character the target lacks, or bytes that are not UTF-8; its
                attribute ``partial`` holds what was converted before it. The stream then takes
                nothing more.
            ConversionFailedError: the stream has finished, failed or been closed.
            TypeError: data is not bytes-like (None too: finish() ends the text).
            Error: as :func:`convert` raises it.
        """
        if isinstance(data, str) or data is None:
            raise TypeError(f"Stream.feed takes bytes, not {type(data).__name__} (finish() "
                            f"ends the text)")
        if self._pending is not None:
            try:
                memoryview(data)
            except TypeError:
                raise TypeError(f"Stream.feed takes bytes, not {type(data).__name__}") from None
            held = self._detecting(data, finish=False)
            assert held is not None
            return held
        return self._push(data)

    def finish(self) -> bytes:
        """Ends the text and returns the bytes held back; the stream takes nothing more."""
        held = self._detecting(None, finish=True)
        return held if held is not None else self._push(b"", finish=True)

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


def _buffer(name: str, size: int) -> bytearray:
    """A bytearray of the thread's own of at least size bytes, kept between calls (see
    _SCRATCH_KEEP; a Dask worker also returns freed memory to the system at once)."""
    buffer = getattr(_local, name, None)
    if buffer is None or len(buffer) < size:
        buffer = bytearray(max(size, 64 << 10))
        setattr(_local, name, buffer)
    return buffer


def is_binary(path: PathLike) -> bool:
    """Whether the library judges a file binary (a NUL byte among its first 65536 bytes):
    :func:`convert_file` refuses it, zarvendi-convert skips it. Detection calls UTF-16
    "unknown", but its NUL bytes make it binary here too."""
    head = _buffer("head", _BINARY_PROBE)
    with open(path, "rb", buffering=0) as f:
        n = f.readinto(memoryview(head)[:_BINARY_PROBE])
    kind = KINDS[_detect(memoryview(head)[:n])[0].kind]
    return kind == "binary" or (kind == "unknown" and 0 in memoryview(head)[:n])


def shown_name(name: Union[str, bytes, "os.PathLike[str]"]) -> str:
    """A file name as zarvendi-convert's one-line messages show it: unchanged, unless it holds
    a control character, which would break the line or reach the terminal; such a name is
    quoted as the shell reads it back (libzarvendi's zarvendi_shown_name).

    >>> shown_name("brief.txt")
    'brief.txt'
    >>> print(shown_name("a\\nb.txt"))
    'a'$'\\n''b.txt'
    """
    raw = os.fsencode(name)
    if b"\0" in raw:
        raise ValueError("a file name holds no NUL byte")
    lib = library()
    length = ctypes.c_size_t(0)
    out = ctypes.create_string_buffer(2 * len(raw) + 16)  # most names; else the library says
    rc = lib.zarvendi_shown_name(raw, out, len(out), ctypes.byref(length))
    if rc == _OUT_OF_ROOM:
        out = ctypes.create_string_buffer(length.value + 1)
        rc = lib.zarvendi_shown_name(raw, out, len(out), ctypes.byref(length))
    check(rc)
    return os.fsdecode(out.raw[:length.value])


def _file_confidence(path: bytes) -> int:
    """How sure detection is that no German form explains the file; 0 when it cannot be read
    again (a pipe)."""
    try:
        with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_COPY) as m:
            return int(_detect(m)[0].confidence)
    except (OSError, ValueError):
        return 0


def convert_file(src_path: PathLike, dst_path: PathLike, src: TypeLike = "auto",
                 dst: TypeLike = "utf8", *, capitals: bool = False,
                 keep_words: Iterable[Union[str, bytes]] = (), swiss: bool = False,
                 errors: str = "strict", letters_only: bool = False,
                 repair: bool = False, rules_only: bool = False) -> str:
    """Converts the file src_path into dst_path, written whole or not at all.

    The result goes into a temporary file in dst_path's folder, which replaces dst_path only
    once the whole file converted; after a failure dst_path is as it was, or still missing. It
    is libzarvendi's zarvendi_convert_file, which writes files as zarvendi-convert does:
    an existing dst_path keeps its owner (where allowed), mode, extended attributes and ACL; a
    new one gets 0666 less the umask; a symbolic link stays a link and the file it names is
    replaced; a named pipe or a device is written into as it is (a pipe waits for its reader).
    dst_path may be the same path as src_path: the file is converted in place (unless it
    changes meanwhile). Another name of the source file (a symbolic or a hard link) is refused.
    With src "auto" the type and encoding of the whole file are detected first. Large files go
    in pieces, so memory stays small, unless a restore option is given. The folder of dst_path
    must exist. The options are those of :func:`convert`.

    Returns:
        The name of the source type used: the detected one for "auto", with the encoding of a
        transliteration when it is known ("dos", "ss:utf8", "ss").

    Raises:
        OSError: the source cannot be read, or the target not written (``filename`` names
            the one); converting in place, a source that is no regular file (EINVAL).
        SameFileError: dst_path is another name of src_path; nothing is written.
        FileChangedError: converted in place, the file changed meanwhile; left as it was.
        BinaryInputError: the file is binary; nothing is written.
        MixedInputError: the file mixes UTF-8 and 8-bit lines (see repair).
        UnknownEncodingError: src "auto" and a file of no German form; nothing is written
            (converted in place, the file is left as it was).
        Error: as :func:`convert` raises it.

    Warns:
        DamageWarning, UnrepairedWarning: as :func:`convert` warns; the file is written all
            the same.
    """
    job = _Job(src, dst, capitals=capitals, keep_words=keep_words, swiss=swiss, errors=errors,
               letters_only=letters_only, repair=repair, rules_only=rules_only)
    used = _convert_file(src_path, dst_path, job)
    _warn_damage(job.conversion, 2)
    return used


def _convert_file(src_path: PathLike, dst_path: PathLike, job: _Job) -> str:
    """convert_file without the warning: _damage(job.conversion) tells it after the call, on
    the same thread."""
    source, target = os.fsencode(src_path), os.fsencode(dst_path)
    # The same name twice converts in place; another name of the same file is refused.
    in_place = os.path.abspath(source) == os.path.abspath(target)
    result = FileResult()
    # SIGTERM and SIGHUP, which end Python without a word, remove the temporary first; a
    # signal with a Python handler (SIGINT's KeyboardInterrupt) comes after the call, which
    # then has renamed or removed it.
    library().zarvendi_remove_temporaries_on_signals()
    rc = library().zarvendi_convert_file(source, None if in_place else target,
                                         ctypes.byref(job.conversion), ctypes.byref(result))
    if rc == _FILE_ERROR:
        err = result.error_number
        raise OSError(err, os.strerror(err),
                      os.fspath(dst_path if result.error_in_target else src_path))
    try:
        check(rc)
    except UnknownEncodingError:
        raise _unknown(_file_confidence(source)) from None
    except UnconvertibleError as e:
        try:  # the source is as it was: its bytes at the offset tell the character's length
            with open(source, "rb") as f:
                f.seek(e.start)
                window: Optional[bytes] = f.read(4)
        except OSError:
            window = None
        _locate(e, job.conversion, window, e.start)
        raise
    return type_name(result.src_type, result.src_encoding)


__all__ = ["convert", "detect", "detect_type", "detect_text", "Detection", "statistics",
           "statistics_text", "Stream", "convert_file", "is_binary", "shown_name", "ERRORS"]
