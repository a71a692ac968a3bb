"""Shared fixtures: the built zarvendi-convert (ZARVENDI_BIN), sample texts in every type."""

from __future__ import annotations

import os
import subprocess
from typing import Dict, Optional

import pytest

# One text with all seven letters, a few words whose pairs must stay, and other bytes that
# must pass: written in each type. The code pages get a byte outside the seven letters that
# they share with UTF-8's repertoire (§), and a NUL.
WORDS = "Grüße aus Köln, Äpfel, Öl und Übel vom Kapitän; Michael, Poesie, Quelle. § \0 Ende\n"
TRANSLIT = {"ä": "ae", "ö": "oe", "ü": "ue", "Ä": "Ae", "Ö": "Oe", "Ü": "Ue"}
CODECS = {"dos": "cp850", "windows": "cp1252", "mac": "mac_roman", "utf8": "utf-8"}


def transliterate(text: str, sharp_s: str) -> bytes:
    for letter, pair in TRANSLIT.items():
        text = text.replace(letter, pair)
    return text.replace("ß", sharp_s).replace("§", "S").encode("ascii")


def sample(kind: str, text: str = WORDS) -> bytes:
    """text written in the type kind ("dos" ... "utf8", "ss", "sz")."""
    if kind == "ss":
        return transliterate(text, "ss")
    if kind == "sz":
        return transliterate(text, "sz")
    return text.encode(CODECS[kind])


SAMPLE_KINDS = ["dos", "windows", "sz", "ss", "mac", "utf8"]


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
