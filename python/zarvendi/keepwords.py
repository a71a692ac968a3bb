"""Lists of words to keep, read by libzarvendi as zarvendi-convert --keep-words reads them."""

from __future__ import annotations

import ctypes
import os
from typing import List, Union

from ._library import check, library
from .errors import BadOptionError

_OUT_OF_ROOM = -3
_BAD_OPTION = -9


def parse_keep_words(text: bytes, name: str = "<list>") -> List[Union[str, bytes]]:
    """The words of a list, as the library reads it: one word a line (UTF-8, compared as
    written), "#" begins a comment, blanks around a word, empty lines and a byte-order mark
    at the start are ignored. Sorted, each once; a word that is not UTF-8 stays bytes.

    Raises:
        BadOptionError: a line holds something that is not one word; the message names it as
            "NAME:LINE: not one word", and ``line`` holds the line.
        TypeError: text is not bytes.
    """
    if not isinstance(text, (bytes, bytearray)):
        raise TypeError(f"a list of words to keep is bytes, not {type(text).__name__}")
    data = bytes(text)
    lib = library()
    out = ctypes.create_string_buffer(len(data) + 1)
    length, count = ctypes.c_size_t(0), ctypes.c_size_t(0)
    rc = lib.zarvendi_read_keep_words(data, len(data), out, len(out), ctypes.byref(length),
                                      ctypes.byref(count))
    if rc == _BAD_OPTION:
        from ._library import Failure
        where = Failure()
        lib.zarvendi_last_failure(ctypes.byref(where))
        error = BadOptionError(f"{name}:{where.line}: not one word", rc)
        error.line = where.line  # type: ignore[attr-defined]
        raise error
    check(rc)
    words = out.raw[:length.value].split(b"\0")[:count.value]
    return [_text(w) for w in words]


def _text(word: bytes) -> Union[str, bytes]:
    try:
        return word.decode("utf-8")
    except UnicodeDecodeError:
        return word  # a word of another encoding stays bytes, as the library compares it


def read_keep_words(path: Union[str, "os.PathLike[str]"]) -> List[Union[str, bytes]]:
    """The words of the list in the file path (see :func:`parse_keep_words`).

    Raises:
        OSError: the file cannot be read.
        BadOptionError: a line that is not one word ("PATH:LINE: not one word").
    """
    with open(path, "rb") as f:
        return parse_keep_words(f.read(), os.fspath(path))


__all__ = ["parse_keep_words", "read_keep_words"]
