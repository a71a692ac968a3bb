"""Python codecs over libzarvendi, registered when the package is imported.

``open(path, encoding="zarvendi-ss")`` reads a text written in the "ss" transliteration
("Gruesse", "Kapitaen") and gives it with its letters restored ("Grüße", "Kapitän"), as
``zarvendi.convert(data, "ss:utf8", "utf8")`` does; writing transliterates back, as
``zarvendi.convert(text, "utf8", "ss:utf8")`` does. The bytes of a transliteration are UTF-8
(ASCII is the same): its other characters stay as they are (é stays é). "zarvendi-sz" does
the same for the "sz" transliteration ("Strasze").

"zarvendi-dos", "zarvendi-windows" and "zarvendi-mac" read and write the code pages as the
library converts them (code page 850, Windows-1252, Mac OS Roman).

Decoding in pieces (a file read with ``f.read(7)``, an incremental decoder) goes through a
:class:`zarvendi.Stream` and gives exactly what one call over the whole text gives; restoring
needs the words around a pair, so the decoder holds back up to 99 bytes until the next piece
or the end. Encoding writes each letter as its pair (or its code page's byte) without
context, so each piece is converted whole.
The error handlers are "strict" (the default), "ignore" (a character that the target lacks,
or bytes that are not UTF-8, are left out) and "replace" (a plain stand-in: "EUR" for €, "?"
where none is known); others raise ValueError. Text files in these encodings cannot seek to a
position that tell() gave: the library's stream state cannot be saved.
"""

from __future__ import annotations

import codecs
from typing import Any, Dict, Optional, Tuple

from .core import Stream, convert

#: Codec name -> (the type of its bytes, the type of a str's bytes).
CODECS: Dict[str, Tuple[str, str]] = {
    "zarvendi-ss": ("ss:utf8", "utf8"),
    "zarvendi-sz": ("sz:utf8", "utf8"),
    "zarvendi-dos": ("dos", "utf8"),
    "zarvendi-windows": ("windows", "utf8"),
    "zarvendi-mac": ("mac", "utf8"),
}
_HANDLERS = {"strict": "strict", "ignore": "ignore", "replace": "substitute"}


def _choice(errors: str) -> str:
    try:
        return _HANDLERS[errors]
    except KeyError:
        raise ValueError(f"the zarvendi codecs take the error handlers strict, ignore and "
                         f"replace, not {errors!r}") from None


def _info(name: str, outer: str, inner: str) -> codecs.CodecInfo:
    """The codec whose bytes are of type outer; a str is UTF-8 of type inner."""

    def encode(input: str, errors: str = "strict") -> Tuple[bytes, int]:
        return convert(input.encode("utf-8", "surrogatepass"), inner, outer,
                       errors=_choice(errors)), len(input)

    def decode(input: Any, errors: str = "strict") -> Tuple[str, int]:
        view = memoryview(input)
        text = convert(view, outer, inner, errors=_choice(errors)).decode("utf-8")
        return text, view.nbytes

    class IncrementalEncoder(codecs.IncrementalEncoder):
        # Writing the letters as pairs (or into a code page) goes character by character, so
        # each piece is converted whole and nothing is held back: a text file never tells
        # its encoder that the text ended.
        def encode(self, input: str, final: bool = False) -> bytes:
            return encode(input, self.errors)[0]

    class IncrementalDecoder(codecs.IncrementalDecoder):
        def __init__(self, errors: str = "strict") -> None:
            super().__init__(errors)
            self._stream: Optional[Stream] = None
            self._rest = b""  # the end of a UTF-8 sequence cut by a piece

        def decode(self, input: Any, final: bool = False) -> str:
            if self._stream is None:
                self._stream = Stream(outer, inner, errors=_choice(self.errors))
            out = self._rest + self._stream.feed(bytes(input))
            if final:
                out += self._stream.finish()
                self._stream = None
            # The stream writes whole UTF-8 sequences, save where a piece ends in one.
            text, self._rest = _split_utf8(out, final)
            return text

        def reset(self) -> None:
            self._stream = None
            self._rest = b""

        def getstate(self) -> Tuple[bytes, int]:
            # Nothing that setstate could bring back (see the module's text): what is held
            # is in the library's stream.
            return b"", 0

        def setstate(self, state: Tuple[bytes, int]) -> None:
            if state != (b"", 0):
                raise ValueError("a zarvendi codec cannot resume from a saved state")
            self.reset()

    class StreamWriter(codecs.StreamWriter):
        def encode(self, input: str, errors: str = "strict") -> Tuple[bytes, int]:
            return encode(input, errors)

    class StreamReader(codecs.StreamReader):
        def decode(self, input: Any, errors: str = "strict") -> Tuple[str, int]:
            return decode(input, errors)

    return codecs.CodecInfo(encode, decode, name=name,
                            incrementalencoder=IncrementalEncoder,
                            incrementaldecoder=IncrementalDecoder,
                            streamwriter=StreamWriter, streamreader=StreamReader)


def _split_utf8(data: bytes, final: bool) -> Tuple[str, bytes]:
    """data as text, and the bytes of a UTF-8 sequence that data ends inside (unless final)."""
    if not final:
        for back in range(1, min(4, len(data)) + 1):
            byte = data[-back]
            if byte < 0x80:
                break
            if byte >= 0xC0:  # a lead byte: is its sequence whole?
                need = 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if back < need:
                    return data[:-back].decode("utf-8"), data[-back:]
                break
    return data.decode("utf-8"), b""


def search(name: str) -> Optional[codecs.CodecInfo]:
    """The codec search function: the names of CODECS, with "_" for "-" and in any case."""
    key = name.lower().replace("_", "-")
    if key not in CODECS:
        return None
    return _info(key, *CODECS[key])


_registered = False


def register() -> None:
    """Registers the codecs (once; importing the package does it)."""
    global _registered
    if not _registered:
        codecs.register(search)
        _registered = True


__all__ = ["CODECS", "register", "search"]
