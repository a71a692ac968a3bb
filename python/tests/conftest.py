"""Shared fixtures: the built zarvendi-convert (ZARVENDI_BIN), sample texts in every type and
encoding."""

from __future__ import annotations

import contextlib
import os
import subprocess
from typing import Dict, Optional

import pytest

# One text with all seven letters, a few words whose pairs must stay, and a character outside
# the seven letters that every code page has (§): written in each type.
WORDS = "Grüße aus Köln, Äpfel, Öl und Übel vom Kapitän; Michael, Poesie, Quelle. § Ende\n"
# A German text with every letter and characters that the code pages place differently:
# é, the quotation marks „ “, the en dash and the euro sign. DOS (code page 850) lacks all but
# é, and writes them as PLAIN_DOS does.
GERMAN = ("Grüße aus Köln: „Äpfel“ – Öl und Übel vom Kapitän, Café für 5 €.\n"
          "Michael liest Poesie an der Quelle.\n")
PLAIN_DOS = {"„": '"', "“": '"', "–": "-", "€": "EUR"}
TRANSLIT = {"ä": "ae", "ö": "oe", "ü": "ue", "Ä": "Ae", "Ö": "Oe", "Ü": "Ue"}
CODECS = {"dos": "cp850", "windows": "cp1252", "mac": "mac_roman", "utf8": "utf-8"}


def transliterate(text: str, sharp_s: str) -> str:
    for letter, pair in TRANSLIT.items():
        text = text.replace(letter, pair)
    return text.replace("ß", sharp_s)


def written(text: str, encoding: str) -> bytes:
    """text in an encoding ("dos", "windows", "mac", "utf8"); DOS with plain stand-ins."""
    if encoding == "dos":
        for char, plain in PLAIN_DOS.items():
            text = text.replace(char, plain)
    return text.encode(CODECS[encoding])


def sample(kind: str, text: str = WORDS) -> bytes:
    """text written in the type kind ("dos" ... "utf8", "ss", "sz"; ASCII for the last two,
    with "S" for §), or a transliteration with its encoding ("ss:utf8")."""
    form, _, encoding = kind.partition(":")
    if form in ("ss", "sz"):
        text = transliterate(text, form)
        return written(text, encoding) if encoding else text.replace("§", "S").encode("ascii")
    return written(text, form)


SAMPLE_KINDS = ["dos", "windows", "sz", "ss", "mac", "utf8"]
ENCODINGS = ["dos", "windows", "mac", "utf8"]
# Every form in every encoding: the letters in each, and both transliterations in each.
FORMS = ENCODINGS + [f"{form}:{encoding}" for form in ("ss", "sz") for encoding in ENCODINGS]


@pytest.fixture(scope="session")
def cli():
    """Runs the built zarvendi-convert: cli(args, input=bytes) -> CompletedProcess."""
    folder = os.environ.get("ZARVENDI_BIN")
    program = os.path.join(folder, "zarvendi-convert") if folder else None
    if not program or not os.access(program, os.X_OK):
        pytest.skip("ZARVENDI_BIN does not name the folder of a built zarvendi-convert")

    def run(args, input: Optional[bytes] = None) -> subprocess.CompletedProcess:
        return subprocess.run([program, "--no-progress", *args], input=input,
                              capture_output=True, timeout=60)

    run.program = program  # type: ignore[attr-defined]
    return run


@pytest.fixture(scope="session")
def samples() -> Dict[str, bytes]:
    return {kind: sample(kind) for kind in SAMPLE_KINDS}


@contextlib.contextmanager
def dask_client(**cluster):
    """A client of a local Dask cluster made with the given arguments, closed afterwards."""
    from distributed import Client, LocalCluster

    local = LocalCluster(dashboard_address=None, **cluster)
    with Client(local) as client:
        yield client
    local.close()
