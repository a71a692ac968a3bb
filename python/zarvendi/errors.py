"""The exceptions of the zarvendi package.

Every failure of the library raises a subclass of :class:`Error` that carries the library's
return code (``code``) and its English description (``text``), as ``zarvendi_error_text`` gives
it. Errors of files (a source that cannot be read, a folder that cannot be written) are the
usual :class:`OSError`.
"""

from __future__ import annotations

from typing import Dict, Optional, Type


class Error(Exception):
    """A failure of libzarvendi, or a library that cannot be loaded.

    Attributes:
        code: the library's return code (negative), or None when the library was not reached.
        text: the library's description of the code (or of what else went wrong).
    """

    code: Optional[int] = None

    def __init__(self, text: str, code: Optional[int] = None) -> None:
        super().__init__(text if code is None else f"{text} ({code})")
        if code is not None:
            self.code = code
        self.text = text


class LibraryNotFoundError(Error):
    """libzarvendi could not be found or loaded (see :func:`zarvendi.library_path`)."""


class NullPointerError(Error):
    """-1: a required pointer is null (a fault of this package, not of the caller)."""

    code = -1


class BadTypeError(Error, ValueError):
    """-2: a text type outside 0-5 (255 as a source only), or a type name not known."""

    code = -2


class OutputTooSmallError(Error):
    """-3: an output buffer too small (the package sizes its buffers; not seen by callers)."""

    code = -3


class ConversionFailedError(Error):
    """-4: the engine could not convert or examine the text, or a stream was used after it ended."""

    code = -4


class TooLargeError(Error):
    """-5: a source of more than 2147483647 bytes in one call (a :class:`Stream` takes any length)."""

    code = -5


class OutOfMemoryError(Error, MemoryError):
    """-6: the job's buffers could not be allocated."""

    code = -6


class UnconvertibleError(Error):
    """-7: from UTF-8 into a code page, a character the code page lacks, or bytes that are not UTF-8."""

    code = -7


class OverlapError(Error):
    """-8: the output buffer overlaps the source (never with this package's own buffers)."""

    code = -8


class BadOptionError(Error, ValueError):
    """-9: a word to keep that is not one word (a run of ASCII letters and bytes from 0x80 up)."""

    code = -9


_BY_CODE: Dict[int, Type[Error]] = {
    cls.code: cls  # type: ignore[misc]
    for cls in (NullPointerError, BadTypeError, OutputTooSmallError, ConversionFailedError,
                TooLargeError, OutOfMemoryError, UnconvertibleError, OverlapError, BadOptionError)
}


def error_for(code: int, text: str) -> Error:
    """The exception for a return code of the library, with the library's text."""
    cls = _BY_CODE.get(code, Error)
    return cls(text, code)
