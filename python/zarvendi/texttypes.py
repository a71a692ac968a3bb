"""Text types, encodings and their names, as libzarvendi reads them (zarvendi_parse_type)."""

from __future__ import annotations

import enum
import functools
from collections.abc import Mapping
from typing import Dict, Iterator, Literal, NamedTuple, Tuple, Union

from .errors import BadTypeError, error_for


class TextType(enum.IntEnum):
    """The text types of libzarvendi; AUTO (255) is valid as a source only."""

    DOS = 0
    WINDOWS = 1
    SZ = 2
    SS = 3
    MAC = 4
    UTF8 = 5
    AUTO = 255


class Encoding(enum.IntEnum):
    """The encodings of libzarvendi (enum zarvendi_encoding); AUTO: found from the text for a
    source, the source's for a target."""

    AUTO = 0
    DOS = 1
    WINDOWS = 2
    MAC = 3
    UTF8 = 4


class TypeKind(enum.IntEnum):
    """What a type stands for (enum zarvendi_type_kind)."""

    ENCODING = 0         # the letters in an encoding; its names name that encoding too
    TRANSLITERATION = 1  # sz, ss
    AUTO = 2             # detect the type (a source only)


class TypeRow(NamedTuple):
    """A row of the library's type table: the type's number, kind, encoding (an
    :class:`Encoding`, AUTO unless the kind is ENCODING), short name, label and other names,
    each with the DOS code page it asks for."""

    type: int
    kind: int
    encoding: int
    name: str
    label: str
    aliases: Tuple[Tuple[str, int], ...]


@functools.lru_cache(maxsize=None)
def type_table() -> Tuple[TypeRow, ...]:
    """The library's type table (zarvendi_type_at), in the order 0-5, 255: every name that
    :func:`parse_type` reads, as ``zarvendi-convert --list`` shows them."""
    import ctypes

    from ._library import TypeInfo, library

    lib = library()
    rows = []
    for index in range(lib.zarvendi_type_count()):
        info = TypeInfo()
        _check(lib.zarvendi_type_at(index, ctypes.byref(info)))
        aliases = []
        for k in range(info.alias_count):
            name, cp = ctypes.c_char_p(), ctypes.c_int(0)
            _check(lib.zarvendi_type_alias(index, k, ctypes.byref(name), ctypes.byref(cp)))
            aliases.append((_text(name.value), cp.value))
        rows.append(TypeRow(info.type, info.kind, info.encoding, _text(info.name),
                            _text(info.label), tuple(aliases)))
    return tuple(rows)


def _text(value: "bytes | None") -> str:
    return (value or b"").decode()


def _check(rc: int) -> None:
    if rc != 0:
        from ._library import library
        raise error_for(rc, library().zarvendi_error_text(rc).decode())


@functools.lru_cache(maxsize=None)
def _rows() -> Dict[int, TypeRow]:
    return {row.type: row for row in type_table()}


class _ShortNames(Mapping[int, str]):
    """The short name of each type number, read from the library when first used (importing
    the package does not load it)."""

    def __getitem__(self, number: int) -> str:
        return _rows()[number].name

    def __iter__(self) -> Iterator[int]:
        return iter(_rows())

    def __len__(self) -> int:
        return len(_rows())

    def __repr__(self) -> str:
        return repr(dict(self))


#: The short names, as ``zarvendi-convert --list`` prints them: {0: "dos", ..., 255: "auto"},
#: from the library's type table.
SHORT_NAMES: Mapping[int, str] = _ShortNames()

#: The names of the types as zarvendi-convert --list shows them: each short name and its other
#: names (read without regard to case), "auto" as a source only. :func:`type_table` is the
#: library's list; a test keeps the two equal.
TypeName = Literal["dos", "cp850", "ibm850", "850", "cp437", "ibm437", "437",
                   "cp858", "ibm858", "858",
                   "windows", "cp1252", "windows-1252", "1252",
                   "latin1", "iso-8859-1", "iso8859-1", "l1",
                   "latin9", "iso-8859-15", "iso8859-15", "l9",
                   "ascii", "us-ascii", "ansi_x3.4-1968",
                   "sz", "ss", "mac", "macintosh", "macroman", "utf8", "utf-8", "auto"]
#: A type: a :data:`TypeName`, any other spelling that :func:`parse_type` reads (another case, a
#: transliteration with its encoding, "ss:utf8"), or a number (0-5, 255).
TypeLike = Union[TypeName, str, int]


class NamedType(NamedTuple):
    """A type as the library reads a name: the type number (0-5, 255), the encoding of a
    transliteration (an :class:`Encoding`; AUTO when the name gives none) and the DOS code page
    (850, or 437 for "cp437")."""

    type: int
    encoding: int
    dos_code_page: int


@functools.lru_cache(maxsize=256)
def _parse(name: str, allow_auto: bool) -> NamedType:
    import ctypes

    from ._library import library

    t, e, cp = ctypes.c_int(-1), ctypes.c_int(0), ctypes.c_int(850)
    rc = library().zarvendi_parse_type(name.encode("utf-8"), int(allow_auto), ctypes.byref(t),
                                       ctypes.byref(e), ctypes.byref(cp))
    if rc != 0:
        what = "source" if allow_auto else "target"
        raise BadTypeError(f"{name!r} is no {what} type (see zarvendi-convert --list; a "
                           f"transliteration may name its encoding: \"ss:utf8\")", rc)
    return NamedType(t.value, e.value, cp.value)


def parse_type(value: TypeLike, *, source: bool = True) -> NamedType:
    """A type given by name or number, as the library reads it.

    Names are those of ``zarvendi-convert --list`` ("dos", "windows", "sz", "ss", "mac", "utf8",
    "auto", "utf-8", "cp850", "cp437", "cp1252", "latin1", "macroman", ...) in any case; a
    transliteration may name the encoding of its other characters after a colon ("ss:utf8",
    "sz:cp437", "ss:windows"). Numbers may be int (or :class:`TextType`) or a string of digits.

    Raises:
        BadTypeError: an unknown name or number, or "auto" (255) as a target.
    """
    if isinstance(value, bool) or not isinstance(value, (int, str)):
        raise BadTypeError(f"not a text type: {value!r}", -2)
    return _parse(str(int(value)) if isinstance(value, int) else value.strip(), source)


def type_number(value: TypeLike, *, source: bool = True) -> int:
    """The number (0-5, or 255 for a source) of a type given by name or number (see
    :func:`parse_type`)."""
    return parse_type(value, source=source).type


def short_name(number: int) -> str:
    """The short name of a type number ("dos", ..., "utf8", "auto")."""
    return SHORT_NAMES[number]


def encoding_name(encoding: int) -> str:
    """The name of an encoding: the short name of its letter type ("dos", "windows", "mac",
    "utf8"), or "auto"."""
    if not encoding:
        return "auto"
    for row in type_table():
        if row.kind == TypeKind.ENCODING and row.encoding == encoding:
            return row.name
    raise ValueError(f"not an encoding: {encoding!r}")


def type_name(number: int, encoding: int = Encoding.AUTO) -> str:
    """The name of a type that the library reads back: "ss:utf8" for a transliteration of a
    known encoding, the short name otherwise."""
    if encoding and _rows()[number].kind == TypeKind.TRANSLITERATION:
        return f"{short_name(number)}:{encoding_name(encoding)}"
    return short_name(number)
