"""Text types and their names."""

from __future__ import annotations

import enum
from typing import Dict, Union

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


#: The short names, as ``zarvendi-convert --list`` prints them.
SHORT_NAMES: Dict[int, str] = {0: "dos", 1: "windows", 2: "sz", 3: "ss", 4: "mac", 5: "utf8",
                               255: "auto"}

# Names read without regard to case. DOS is code page 850 where it meets UTF-8: the names of
# code page 437 are left out, since the library has no way to choose it.
_NAMES: Dict[str, int] = {
    **{name: number for number, name in SHORT_NAMES.items()},
    "utf-8": 5,
    "cp850": 0, "ibm850": 0,
    "cp1252": 1, "windows-1252": 1, "latin1": 1, "iso-8859-1": 1,
    "macintosh": 4, "macroman": 4,
}

TypeLike = Union[str, int]


def type_number(value: TypeLike, *, source: bool = True) -> int:
    """The number (0-5, or 255 for a source) of a type given by name or number.

    Names are those of ``zarvendi-convert --list`` ("dos", "windows", "sz", "ss", "mac", "utf8",
    "auto", "utf-8", "cp850", "cp1252", "latin1", "macroman", ...), in any case; numbers may be
    given as int (or :class:`TextType`) or as a string of digits.

    Raises:
        BadTypeError: an unknown name or number, or "auto" (255) as a target.
    """
    if isinstance(value, bool):
        raise BadTypeError(f"not a text type: {value!r}", -2)
    if isinstance(value, int):
        number = int(value)
    elif isinstance(value, str):
        key = value.strip().lower()
        if key.isdigit():
            number = int(key)
        elif key in _NAMES:
            number = _NAMES[key]
        else:
            raise BadTypeError(f"unknown text type {value!r} (known: "
                               f"{', '.join(sorted(_NAMES))})", -2)
    else:
        raise BadTypeError(f"not a text type: {value!r}", -2)
    if not (0 <= number <= 5 or (source and number == 255)):
        what = "source" if source else "target"
        raise BadTypeError(f"{value!r} is no {what} type", -2)
    return number


def short_name(number: int) -> str:
    """The short name of a type number ("dos", ..., "utf8", "auto")."""
    return SHORT_NAMES[number]
