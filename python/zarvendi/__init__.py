"""Zarvendi for Python: the German letters ä Ä ö Ö ü Ü ß between DOS, Windows, Mac-OS, UTF-8 and
the transliterations "ae ... sz" and "ae ... ss", through libzarvendi (ctypes).

>>> import zarvendi
>>> zarvendi.convert("Kapitaen", "ss", "utf8")
'Kapitän'
>>> zarvendi.convert(b"Gr\\x81\\xe1e", "dos", "windows")
b'Gr\\xfc\\xdfe'
>>> zarvendi.convert(b"Gruesse 1 \\x80", "ss:windows", "utf8").decode()
'Grüße 1 €'

A text has a form (the seven letters as letters, "ae ... ss" or "ae ... sz") and an encoding
of all its characters (DOS, Windows, Mac-OS, UTF-8); every conversion keeps every character or
fails with its line and column (see zarvendi.core and zarvendi.detect_text). Binary input
raises BinaryInputError, a mixture of UTF-8 and 8-bit lines MixedInputError, and with "auto" a
text of no German form (UTF-16, Latin-2, Cyrillic) UnknownEncodingError.

The library is loaded on first use, from the path in the environment variable
ZARVENDI_LIBRARY when it is set; otherwise from beside the package, from the installation
that installed the package (cmake --install), or from the system's library path. pip does not
build the library: install it with cmake, or set ZARVENDI_LIBRARY.

zarvendi.dask converts whole folder trees on a Dask cluster.
"""

from ._library import library_path
from .core import (ERRORS, Detection, Stream, convert, convert_file, detect, detect_text,
                   detect_type, is_binary, shown_name, statistics, statistics_text)
from .errors import (BadOptionError, BadTypeError, BinaryInputError, ConversionFailedError,
                     DamageWarning, EnginePathError, Error, FileChangedError,
                     LibraryNotFoundError, MixedInputError,
                     NullPointerError, OutOfMemoryError, OutputTooSmallError, OverlapError,
                     SameFileError, TooLargeError, UnconvertibleError, UnknownEncodingError,
                     UnrepairedWarning)
from .keepwords import parse_keep_words, read_keep_words
from .texttypes import (SHORT_NAMES, Encoding, NamedType, TextType, TypeKind, TypeLike,
                        TypeName, TypeRow, parse_type, type_number, type_table)

from .codecs import register as _register_codecs

__version__ = "1.6"
_register_codecs()  # open(path, encoding="zarvendi-ss") and the others of zarvendi.codecs


def library_version() -> str:
    """The version of the loaded libzarvendi, "major.minor"."""
    from ._library import library
    version: bytes = library().zarvendi_version()
    return version.decode()


__all__ = [
    "convert", "convert_file", "detect", "detect_type", "detect_text", "Detection", "ERRORS",
    "statistics", "statistics_text", "Stream", "is_binary", "shown_name", "TextType", "Encoding",
    "NamedType",
    "SHORT_NAMES", "TypeKind", "TypeName", "TypeLike", "TypeRow", "type_table", "parse_type",
    "type_number",
    "library_path", "library_version", "Error", "BadOptionError", "BadTypeError",
    "BinaryInputError", "ConversionFailedError", "EnginePathError",
    "LibraryNotFoundError", "MixedInputError", "NullPointerError", "OutOfMemoryError",
    "OutputTooSmallError", "OverlapError", "TooLargeError", "UnconvertibleError",
    "SameFileError", "FileChangedError", "UnknownEncodingError", "DamageWarning",
    "UnrepairedWarning",
    "read_keep_words",
    "parse_keep_words",
]
