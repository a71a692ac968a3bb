"""Text types, encodings and their names, as libzarvendi reads them (zarvendi_parse_type)."""

from __future__ import annotations

import enum
import functools
from typing import Dict, NamedTuple, Union

from .errors import BadTypeError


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


#: The short names, as ``zarvendi-convert --list`` prints them (the library reads each back
#: as its number; python/tests checks that).
SHORT_NAMES: Dict[int, str] = {0: "dos", 1: "windows", 2: "sz", 3: "ss", 4: "mac", 5: "utf8",
                               255: "auto"}
# The type that is the letter form in an encoding: its name is the encoding's name.
_ENCODING_TYPE = {Encoding.DOS: 0, Encoding.WINDOWS: 1, Encoding.MAC: 4, Encoding.UTF8: 5}
_TRANSLITERATIONS = (TextType.SZ, TextType.SS)

TypeLike = Union[str, int]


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
    return SHORT_NAMES[_ENCODING_TYPE[Encoding(encoding)]] if encoding else "auto"


def type_name(number: int, encoding: int = Encoding.AUTO) -> str:
    """The name of a type that the library reads back: "ss:utf8" for a transliteration of a
    known encoding, the short name otherwise."""
    if number in _TRANSLITERATIONS and encoding:
        return f"{short_name(number)}:{encoding_name(encoding)}"
    return short_name(number)
