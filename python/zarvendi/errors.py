"""The exceptions of the zarvendi package.

Every failure of the library raises a subclass of :class:`Error` that carries the library's
return code (``code``) and its English description (``text``), as ``zarvendi_error_text`` gives
it. Errors of files (a source that cannot be read, a folder that cannot be written) are the
usual :class:`OSError`.
"""

from __future__ import annotations

from typing import Dict, List, Optional, Tuple, Type, Union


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


class UnconvertibleError(Error, UnicodeError):
    """-7: a character the target's encoding lacks, or bytes that are not UTF-8 in a UTF-8
    source (see ``errors="ignore"`` and ``errors="substitute"``). It is a :class:`UnicodeError`
    too, so ``except UnicodeError`` catches it.

    Attributes:
        line, column: where the character is in the source, 1-based (the column counts
            characters); 0 when the library did not say.
        codepoint: the character, or the first byte that is not UTF-8.
        start, end: the byte offsets of the character in the source (of a str: in its UTF-8),
            counted from the start of the whole text, also for a :class:`Stream` fed in
            pieces: ``source[start:end]`` are its bytes.
        encoding: the name of the target type that lacks the character ("windows", "ss"), or
            "utf8" for bytes that are not UTF-8 in a UTF-8 source.
        object: the source (str or bytes) given to :func:`convert`; None for a stream or a
            file.
    """

    code = -7
    line = column = codepoint = start = end = 0
    encoding: Optional[str] = None
    object: Optional[Union[str, bytes]] = None

    def __init__(self, text: str, code: Optional[int] = None, line: int = 0, column: int = 0,
                 codepoint: int = 0, offset: int = 0) -> None:
        if line:
            text = f"{text}: line {line}, column {column} ({codepoint:#x})"
        super().__init__(text, code)
        self.line, self.column, self.codepoint = line, column, codepoint
        self.start = self.end = offset


class OverlapError(Error):
    """-8: the output buffer overlaps the source (never with this package's own buffers)."""

    code = -8


class BadOptionError(Error, ValueError):
    """-9: a word to keep that is not one word (a run of ASCII letters and bytes from 0x80 up),
    or a choice the library does not know."""

    code = -9


class BinaryInputError(Error):
    """-10: the source is binary (a NUL byte among its first 65536 bytes): refused, nothing
    written."""

    code = -10


class MixedInputError(Error):
    """-11: the source mixes lines of valid UTF-8 with lines of 8-bit text in a code page, and
    no encoding was named: refused. Name the encoding (``"ss:windows"``) to read it all as
    one, or pass ``repair=True`` to convert each line from the encoding it is valid in.

    Attributes:
        line: the first line (1-based) where the two encodings part; 0 when not known.
    """

    code = -11
    line = 0

    def __init__(self, text: str, code: Optional[int] = None, line: int = 0,
                 column: int = 0, codepoint: int = 0, offset: int = 0) -> None:
        super().__init__(f"{text}: line {line}" if line else text, code)
        self.line = line


class UnknownEncodingError(Error):
    """-16: with src "auto", detection found no German form in the source (it is UTF-16,
    another Latin alphabet such as Czech in ISO 8859-2, Cyrillic; :func:`zarvendi.detect_text`
    says "unknown"): refused, nothing written. Name the source type to convert it all the
    same.

    Attributes:
        confidence: how sure detection is that no German form explains the text, 0-100.
    """

    code = -16
    confidence = 0

    def __init__(self, text: str, code: Optional[int] = None, confidence: int = 0) -> None:
        super().__init__(f"{text} ({confidence}% sure)" if confidence else text, code)
        self.confidence = confidence


class SameFileError(Error):
    """-13: the target is the source file under another name (a symbolic or a hard link):
    refused, nothing written. Name the same path twice to convert a file in place."""

    code = -13


class FileChangedError(Error):
    """-14: converting in place, the file changed while it was converted (another program
    wrote to it or replaced it): left as it was."""

    code = -14


class EnginePathError(Error):
    """-15: the environment variable ZARVENDI_ENGINE_PATH names no engine path (step, portable,
    sse2, avx2); the library converts nothing rather than take another path."""

    code = -15


_BY_CODE: Dict[int, Type[Error]] = {
    getattr(cls, "code"): cls
    for cls in (NullPointerError, BadTypeError, OutputTooSmallError, ConversionFailedError,
                TooLargeError, OutOfMemoryError, UnconvertibleError, OverlapError, BadOptionError,
                BinaryInputError, MixedInputError, SameFileError, FileChangedError, EnginePathError,
                UnknownEncodingError)
}


class DamageWarning(UserWarning):
    """A text converted without repair looks damaged by a program that read it in the wrong
    encoding and saved what it saw ("GrÃ¼ÃŸe"): ``repair=True`` mends it. ``chain`` names the
    damage ("utf8>windows"), ``confidence`` says how sure detection is (0-100). Given where
    the conversion looked at the text: src "auto", or a transliteration without its encoding."""

    def __init__(self, chain: str, confidence: int) -> None:
        self.chain = chain
        self.confidence = confidence
        super().__init__(f"looks damaged by a wrong reading ({chain} {confidence}%); "
                         "repair=True mends it")


class UnrepairedWarning(UserWarning):
    """A repair (``repair=True``) left spots of damage that it could not read back as they
    were; the result holds them. ``chain`` names the damage ("utf8>windows"), ``spots`` lists
    each spot's line and column in the source (1-based, the column in characters)."""

    def __init__(self, chain: str, spots: List[Tuple[int, int]]) -> None:
        self.chain = chain
        self.spots = list(spots)
        places = ", ".join(f"{line}:{column}" for line, column in self.spots[:10])
        more = ", ..." if len(self.spots) > 10 else ""
        super().__init__(f"cannot repair {len(self.spots)} spot(s) (no {chain} damage), left as "
                         f"they were: {places}{more}")


def error_for(code: int, text: str,
              position: Tuple[int, int, int, int] = (0, 0, 0, 0)) -> Error:
    """The exception for a return code of the library, with the library's text and, for an
    unconvertible character or a mixed source, where it was (line, column, code point, byte
    offset)."""
    cls = _BY_CODE.get(code, Error)
    if cls in (UnconvertibleError, MixedInputError):
        return cls(text, code, *position)  # type: ignore[call-arg]
    return cls(text, code)
