"""convert, detect, statistics, Stream and convert_file against zarvendi-convert on the same
bytes; forms and encodings, detection, and the errors of each."""

from __future__ import annotations

import dataclasses
import os
import pickle
import re
import stat
import subprocess
import sys
import warnings

import pytest

import zarvendi
from zarvendi import core

from conftest import CODECS, FORMS, GERMAN, SAMPLE_KINDS, sample, written

TARGETS = ["dos", "windows", "sz", "ss", "mac", "utf8"]
# The utf8 sample holds "§", which every code page has: every character converts, so the whole
# table counts here.
PAIRS = [(s, d) for s in SAMPLE_KINDS for d in TARGETS]


@pytest.mark.parametrize("src,dst", PAIRS)
def test_convert_equals_command_line(cli, samples, src, dst):
    data = samples[src]
    want = cli(["-f", src, "-t", dst], input=data)
    assert want.returncode == 0, want.stderr
    assert zarvendi.convert(data, src, dst) == want.stdout
    # auto finds the same type in these samples and converts alike
    assert zarvendi.convert(data, "auto", dst) == cli(["-f", "auto", "-t", dst], input=data).stdout


# Texts at the most growth: code-page bytes of three UTF-8 bytes each, letters of two ASCII ones.
@pytest.mark.parametrize("src,dst,data", [
    ("dos", "utf8", b"\xb0" * 3000), ("windows", "utf8", b"\x80" * 3000),
    ("mac", "utf8", b"\xa0" * 3000), ("auto", "utf8", b"\x84\xb0\x94" * 1000),
    ("windows", "ss", b"\xdf" * 3000), ("mac", "sz", b"\x8a\xa7" * 1500),
], ids=lambda v: v if isinstance(v, str) else "text")
def test_the_most_growth_fits(cli, src, dst, data):
    want = cli(["-f", src, "-t", dst], input=data).stdout
    assert len(want) >= 2 * len(data)
    assert zarvendi.convert(data, src, dst) == want
    if src != "auto":
        with zarvendi.Stream(src, dst) as stream:
            assert stream.feed(data) + stream.finish() == want


@pytest.mark.parametrize("kind", SAMPLE_KINDS)
def test_detect_and_statistics_equal_command_line(cli, samples, kind):
    data = samples[kind]
    short = cli(["--detect"], input=data).stdout.decode().split()[0]
    assert zarvendi.detect(data) == short == kind
    text = cli(["--stats"], input=data).stdout.decode().splitlines()[0]
    assert zarvendi.statistics_text(data) == text
    counts = zarvendi.statistics(data)
    assert list(counts) == ["dos", "windows", "sz", "ss", "mac"]
    if kind != "utf8":
        assert counts[kind] == max(counts.values()) > 0


def test_names_numbers_and_aliases_are_the_same_types(samples):
    data = samples["dos"]
    want = zarvendi.convert(data, 0, 5)
    for src, dst in [("DOS", "UTF-8"), ("cp850", "utf8"), ("ibm850", 5), ("0", "5"),
                     (zarvendi.TextType.DOS, zarvendi.TextType.UTF8)]:
        assert zarvendi.convert(data, src, dst) == want
    win = samples["windows"]
    for name in ["cp1252", "Windows-1252", "latin1", "ISO-8859-1", 1]:
        assert zarvendi.convert(win, name, "ss") == zarvendi.convert(win, "windows", "ss")
    for name in ["macintosh", "MacRoman", 4]:
        assert zarvendi.convert(samples["mac"], name, "dos") == zarvendi.convert(
            samples["mac"], "mac", "dos")


# The library reads every name; the package keeps only the short names, which must read back.
@pytest.mark.parametrize("name,want", [
    ("dos", (0, 0, 850)), ("cp437", (0, 0, 437)), ("IBM437", (0, 0, 437)),
    ("windows", (1, 0, 850)), ("ss", (3, 0, 850)), ("SZ", (2, 0, 850)), (" utf-8 ", (5, 0, 850)),
    ("ss:utf8", (3, 4, 850)), ("ss:windows", (3, 2, 850)), ("sz:cp437", (2, 1, 437)),
    ("sz:macroman", (2, 3, 850)), ("ss:auto", (3, 0, 850)), ("3", (3, 0, 850)),
    (zarvendi.TextType.MAC, (4, 0, 850)),
])
def test_type_names_are_read_by_the_library(name, want):
    assert tuple(zarvendi.parse_type(name)) == want


# Only ASCII digits make a type number: digits of other scripts, superscripts and full-width
# digits are names, and no type has them.
@pytest.mark.parametrize("name", ["\u0663", "\u00b2", "\uff13", "\U0001d7db", "-0", "+3", "3.0"])
def test_only_ascii_digits_are_numbers(name):
    with pytest.raises(zarvendi.BadTypeError):
        zarvendi.parse_type(name)


# Every name of the library's table reads back as its row's type, an other name with its DOS
# code page.
def test_every_name_of_the_type_table_reads_back():
    for row in zarvendi.type_table():
        assert zarvendi.parse_type(row.name) == (row.type, 0, 850), row.name
        for alias, code_page in row.aliases:
            assert zarvendi.parse_type(alias) == (row.type, 0, code_page), alias


# A ZARVENDI_ENGINE_PATH that names no path makes the library refuse: the package raises
# EnginePathError rather than convert on another path.
def test_unknown_engine_path_is_refused():
    script = ("import zarvendi\n"
              "try:\n"
              "    zarvendi.convert(b'Gruesse', 'ss', 'utf8')\n"
              "except zarvendi.EnginePathError as e:\n"
              "    print('refused', e.code)\n")
    env = dict(os.environ, ZARVENDI_ENGINE_PATH="fast")
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True,
                          text=True, check=True)
    assert done.stdout == "refused -15\n", done.stderr


def test_short_names_read_back_as_their_numbers():
    for number, name in zarvendi.SHORT_NAMES.items():
        assert zarvendi.type_number(name) == number
    for encoding in list(zarvendi.Encoding)[1:]:
        name = zarvendi.texttypes.type_name(3, encoding)
        assert zarvendi.parse_type(name) == (3, encoding, 850), name


@pytest.mark.parametrize("src,dst,text,want", [
    ("ss", "utf8", "Kapitaen", "Kapitän"),
    ("ss", "utf8", "Gruesse aus Koeln, Café", "Grüße aus Köln, Café"),
    ("sz", "utf8", "Strasze", "Straße"),
    ("auto", "utf8", "Gruesse", "Grüße"),
    ("utf8", "ss", "Grüße → Köln", "Gruesse → Koeln"),
    ("utf8", "sz", "Grüße", "Gruesze"),
    ("auto", "ss", "Öl", "Oel"),
    ("utf8", "utf8", "Ko\u0308ln", "Köln"),
    ("ss", "ss", "", ""),
])
def test_str_in_gives_str_out(src, dst, text, want):
    got = zarvendi.convert(text, src, dst)
    assert type(got) is str and got == want
    assert zarvendi.convert(text.encode(), src, dst) == want.encode()


@pytest.mark.parametrize("src,dst", [("utf8", "windows"), ("dos", "utf8"), ("mac", "ss"),
                                     ("auto", "dos"), ("windows", "windows"),
                                     ("ss:windows", "utf8"), ("utf8", "sz:dos")])
def test_str_with_a_code_page_is_refused(src, dst):
    with pytest.raises(TypeError, match="pass bytes"):
        zarvendi.convert("Grüße", src, dst)


def test_bytes_like_sources():
    data = bytearray(b"Gr\x81\xe1e")
    assert zarvendi.convert(data, "dos", "windows") == b"Gr\xfc\xdfe"
    assert zarvendi.convert(memoryview(b"xGr\x81\xe1e")[1:], "dos", "windows") == b"Gr\xfc\xdfe"
    assert zarvendi.detect(bytearray(b"Gr\xfc\xdfe")) == "windows"
    assert zarvendi.convert(b"", "auto", "utf8") == b""


@pytest.mark.parametrize("kwargs,want", [
    ({}, "Grüße aus Zürich vom Kapitän MUELLER"),
    ({"capitals": True}, "Grüße aus Zürich vom Kapitän MÜLLER"),
    ({"swiss": True}, "Grüsse aus Zürich vom Kapitän MUELLER"),
    ({"keep_words": ["Zuerich"]}, "Grüße aus Zuerich vom Kapitän MUELLER"),
    ({"keep_words": "Zuerich"}, "Grüße aus Zuerich vom Kapitän MUELLER"),
    ({"keep_words": [b"Kapitaen", "Zuerich"], "capitals": True, "swiss": True},
     "Grüsse aus Zuerich vom Kapitaen MÜLLER"),
])
def test_restore_options(kwargs, want):
    assert zarvendi.convert("Gruesse aus Zuerich vom Kapitaen MUELLER", "ss", "utf8",
                            **kwargs) == want


def test_addresses_stay_unless_rules_only(tmp_path):
    text = "michael@guug.de schickt aerger.html"
    assert zarvendi.convert(text, "ss", "utf8") == "michael@guug.de schickt aerger.html"
    assert zarvendi.convert(text, "ss", "utf8", rules_only=True) == \
        "michäl@guug.de schickt ärger.html"
    (tmp_path / "in.txt").write_text(text)
    zarvendi.convert_file(tmp_path / "in.txt", tmp_path / "out.txt", "ss", rules_only=True)
    assert (tmp_path / "out.txt").read_text() == "michäl@guug.de schickt ärger.html"


@pytest.mark.parametrize("call,error,code", [
    (lambda: zarvendi.convert(b"x", "klingon", "utf8"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert(b"x", "dos:utf8", "utf8"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert(b"x", "ss:klingon", "utf8"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert(b"x", "dos", "auto"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert(b"x", 6, "utf8"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert(b"x", True, "utf8"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert("Gr\u00fc\u00df \u2192".encode(), "utf8", "windows"),
     zarvendi.UnconvertibleError, -7),
    (lambda: zarvendi.convert(b"Gr\xfc\xdf", "utf8", "dos"), zarvendi.UnconvertibleError, -7),
    (lambda: zarvendi.convert(b"x", "ss", "utf8", keep_words=["zwei Worte"]),
     zarvendi.BadOptionError, -9),
    (lambda: zarvendi.Stream("dos", 7), zarvendi.BadTypeError, -2),
])
def test_errors_carry_code_and_text(call, error, code):
    with pytest.raises(error) as caught:
        call()
    assert isinstance(caught.value, zarvendi.Error)
    assert caught.value.code == code
    assert caught.value.text and str(code) in str(caught.value)


def test_unconvertible_matches_command_line_failure(cli):
    data = "Grüße → Köln".encode()
    assert cli(["-f", "utf8", "-t", "windows"], input=data).returncode == 1
    with pytest.raises(zarvendi.UnconvertibleError) as caught:
        zarvendi.convert(data, "utf8", "windows")
    assert "no form in the target type" in caught.value.text


LONG = b"".join(sample(kind) * 40 for kind in ["utf8", "ss"]) + ("Ä" * 300).encode()
# A transliteration whose encoding the stream finds from its first 65536 bytes.
SS_UTF8 = sample("ss:utf8", GERMAN) * 1000


@pytest.mark.parametrize("src,dst,data", [
    ("ss", "utf8", sample("ss") * 200),
    ("dos", "utf8", sample("dos") * 200),
    ("utf8", "windows", sample("utf8") * 200),
    ("windows", "sz", sample("windows") * 200),
    ("utf8", "ss", LONG),
    ("ss", "windows", SS_UTF8),
    ("ss:utf8", "sz:windows", SS_UTF8),
], ids=lambda v: v if isinstance(v, str) else "text")
@pytest.mark.parametrize("piece", [1, 7, 99, 100, 101, 4096, 1 << 30])
def test_stream_in_pieces_equals_command_line(cli, src, dst, data, piece):
    want = cli(["-f", src, "-t", dst], input=data)
    assert want.returncode == 0
    with zarvendi.Stream(src, dst) as stream:
        got = b"".join(stream.feed(data[i:i + piece]) for i in range(0, len(data), piece))
        got += stream.finish()
    assert got == want.stdout


def test_stream_ends_after_finish_failure_and_close():
    stream = zarvendi.Stream("utf8", "windows")
    good = "Grüße aus Köln ".encode() * 20
    out = stream.feed(good)
    with pytest.raises(zarvendi.UnconvertibleError) as caught:
        out += stream.feed("→".encode() + b"x" * 200)
    out += caught.value.partial
    assert out == zarvendi.convert(good, "utf8", "windows")
    with pytest.raises(zarvendi.Error):  # the stream takes nothing more
        stream.feed(b"more")
    stream.close()
    stream.close()
    with pytest.raises(zarvendi.ConversionFailedError, match="closed"):
        stream.finish()

    with zarvendi.Stream("ss", "utf8") as stream:
        assert stream.feed(b"Kapitae") + stream.feed(b"n") + stream.finish() == "Kapitän".encode()
        with pytest.raises(zarvendi.ConversionFailedError):
            stream.feed(b"n")
    with pytest.raises(TypeError):
        zarvendi.Stream("ss", "utf8").feed("str")


@pytest.mark.parametrize("src,dst,kind", [("auto", "utf8", "dos"), ("auto", "windows", "mac"),
                                          ("ss", "utf8", "ss"), ("utf8", "dos", "utf8")])
def test_convert_file_equals_command_line(cli, tmp_path, src, dst, kind):
    source = tmp_path / "in.txt"
    source.write_bytes(sample(kind) * 30)
    want = tmp_path / "want.txt"
    # the samples hold a NUL byte, which makes a named file binary for the command line
    assert cli(["-f", src, "-t", dst, "-o", str(want), str(source)]).returncode == 0
    used = zarvendi.convert_file(source, tmp_path / "out.txt", src, dst)
    assert used == kind
    assert (tmp_path / "out.txt").read_bytes() == want.read_bytes()


def test_convert_file_with_options(tmp_path):
    source = tmp_path / "in.txt"
    source.write_bytes(b"Gruesse aus Zuerich vom Kapitaen MUELLER\n" * 10)
    zarvendi.convert_file(source, tmp_path / "out.txt", "auto", "utf8", capitals=True,
                          keep_words=["Zuerich"])
    assert (tmp_path / "out.txt").read_text() == "Grüße aus Zuerich vom Kapitän MÜLLER\n" * 10


def test_convert_file_is_all_or_nothing(tmp_path):
    source = tmp_path / "in.txt"
    source.write_bytes("Grüße\n".encode() * 40 + "→\n".encode())
    target = tmp_path / "out.txt"
    target.write_bytes(b"old")
    os.chmod(target, 0o640)
    with pytest.raises(zarvendi.UnconvertibleError):
        zarvendi.convert_file(source, target, "utf8", "windows")
    assert target.read_bytes() == b"old"
    with pytest.raises(zarvendi.UnconvertibleError):
        zarvendi.convert_file(source, tmp_path / "new.txt", "utf8", "windows")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.txt", "out.txt"]
    with pytest.raises(FileNotFoundError):
        zarvendi.convert_file(tmp_path / "missing.txt", target, "dos", "utf8")
    # success replaces the target and keeps its mode; in place works too
    zarvendi.convert_file(source, target, "utf8", "ss")
    assert target.read_bytes() == b"Gruesse\n" * 40 + "→\n".encode()
    assert stat.S_IMODE(os.stat(target).st_mode) == 0o640
    zarvendi.convert_file(target, target, "ss", "utf8")
    assert target.read_bytes() == source.read_bytes()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.txt", "out.txt"]


def test_convert_file_of_a_large_file_goes_in_pieces_alike(tmp_path):
    """From 32 MiB on, a file whose type is settled is converted in pieces through a stream:
    the result equals the whole conversion, also where a piece ends inside a UTF-8 sequence
    or a pair, and a failure past the first piece still leaves the target as it was."""
    line = "Gruesse aus Köln, Kapitaen – ".encode()  # 31 bytes: pieces end anywhere
    data = line * ((33 << 20) // len(line))
    source, target = tmp_path / "in.txt", tmp_path / "out.txt"
    source.write_bytes(data)
    assert zarvendi.convert_file(source, target, "auto", "windows") == "ss:utf8"
    assert target.read_bytes() == zarvendi.convert(data, "ss:utf8", "windows")
    target.write_bytes(b"old")
    source.write_bytes(data + "→".encode())
    with pytest.raises(zarvendi.UnconvertibleError) as failed:
        zarvendi.convert_file(source, target, "ss:utf8", "windows")
    assert (failed.value.line, failed.value.column) == (1, len(data.decode()) + 1)
    assert target.read_bytes() == b"old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.txt", "out.txt"]


def test_library_not_found_is_an_error_naming_the_way_out(tmp_path):
    env = dict(os.environ, ZARVENDI_LIBRARY=str(tmp_path / "libnothing.so"))
    code = ("import zarvendi\n"
            "try:\n    zarvendi.convert(b'x', 'ss', 'utf8')\n"
            "except zarvendi.LibraryNotFoundError as e:\n    print(e)\n")
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert "ZARVENDI_LIBRARY" in out.stdout and "libnothing.so" in out.stdout


@pytest.mark.parametrize("kind", FORMS)
def test_every_form_and_encoding_is_detected_and_converts_into_utf8(kind):
    data = sample(kind, GERMAN)
    form, _, encoding = kind.partition(":")
    found = zarvendi.detect_text(data)
    assert (found.kind, found.type, found.encoding, found.line) == (
        "text", form, encoding or form, 0)
    assert 0 < found.confidence <= 100 and found.name == kind
    want = data.decode(CODECS[encoding or form]).encode()  # the same form in UTF-8
    # named, and detected: every character re-encoded, the letters as they were written
    assert zarvendi.convert(data, kind, f"{form}:utf8" if encoding else "utf8") == want
    # detected, or named, and restored: the German text itself (DOS with its stand-ins)
    restored = zarvendi.convert(data, "auto", "utf8")
    assert restored.decode() == written(GERMAN, encoding or form).decode(CODECS[encoding or form])
    assert restored == zarvendi.convert(data, kind, "utf8")


# The traps of the time when only the seven letters changed, and what a conversion gives now.
@pytest.mark.parametrize("data,src,dst,kwargs,want", [
    # DOS é into Windows: é, not the byte that Windows reads as a low quotation mark
    (b"Caf\x82 f\x81r 5", "dos", "windows", {}, b"Caf\xe9 f\xfcr 5"),
    (b"Caf\x82 f\x81r 5", "dos", "windows", {"letters_only": True}, b"Caf\x82 f\xfcr 5"),
    ("„Äpfel“ – 5 €".encode("cp1252"), "windows", "mac", {}, "„Äpfel“ – 5 €".encode("mac_roman")),
    # a "ss" text in UTF-8: its é is found to be UTF-8, or named so
    ("Gruesse, Café".encode(), "ss", "windows", {}, b"Gr\xfc\xdfe, Caf\xe9"),
    ("Gruesse, Café".encode(), "ss:utf8", "windows", {}, b"Gr\xfc\xdfe, Caf\xe9"),
    ("Gruesse, Café".encode(), "ss", "utf8", {}, "Grüße, Café".encode()),
    ("Gruesse, Café".encode(), "ss:windows", "utf8", {}, "Grüße, CafÃ©".encode()),
    # a transliterated target keeps the source's encoding unless one is named
    ("Grüße, Café".encode(), "utf8", "ss", {}, "Gruesse, Café".encode()),
    ("Grüße, Café".encode(), "utf8", "ss:windows", {}, b"Gruesse, Caf\xe9"),
    (b"Gr\x81\xe1e, Caf\x82", "dos", "sz", {}, b"Gruesze, Caf\x82"),
    (b"Gr\x81\xe1e, Caf\x82", "cp437", "sz:mac", {}, b"Gruesze, Caf\x8e"),
], ids=lambda v: v if isinstance(v, str) else None)
def test_forms_and_encodings(data, src, dst, kwargs, want):
    assert zarvendi.convert(data, src, dst, **kwargs) == want


UNMAPPABLE = "Grüße – 5 €\nKöln ☃ Bonn\n".encode()


@pytest.mark.parametrize("dst,errors,want", [
    ("windows", "ignore", "Grüße – 5 €\nKöln  Bonn\n".encode("cp1252")),
    ("windows", "substitute", "Grüße – 5 €\nKöln ? Bonn\n".encode("cp1252")),
    ("dos", "ignore", "Grüße  5 \nKöln  Bonn\n".encode("cp850")),
    ("dos", "substitute", "Grüße - 5 EUR\nKöln ? Bonn\n".encode("cp850")),
    ("sz:dos", "substitute", b"Gruesze - 5 EUR\nKoeln ? Bonn\n"),
])
def test_unconvertible_characters_left_out_or_substituted(cli, dst, errors, want):
    assert zarvendi.convert(UNMAPPABLE, "utf8", dst, errors=errors) == want
    with zarvendi.Stream("utf8", dst, errors=errors) as stream:
        assert b"".join(stream.feed(UNMAPPABLE[i:i + 1]) for i in range(len(UNMAPPABLE))) \
            + stream.finish() == want
    if errors == "ignore":
        assert cli(["-c", "-f", "utf8", "-t", dst], input=UNMAPPABLE).stdout == want


@pytest.mark.parametrize("dst,line,column,codepoint", [
    ("windows", 2, 6, 0x2603), ("dos", 1, 7, 0x2013), ("mac", 2, 6, 0x2603),
])
def test_unconvertible_character_tells_line_and_column(dst, line, column, codepoint):
    with pytest.raises(zarvendi.UnconvertibleError) as caught:
        zarvendi.convert(UNMAPPABLE, "utf8", dst)
    e = caught.value
    assert (e.line, e.column, e.codepoint, e.code) == (line, column, codepoint, -7)
    assert f"line {line}, column {column}" in str(e)
    # the same position from a stream fed in pieces cut anywhere
    with zarvendi.Stream("utf8", dst) as stream, pytest.raises(zarvendi.UnconvertibleError) as s:
        for i in range(0, len(UNMAPPABLE), 3):
            stream.feed(UNMAPPABLE[i:i + 3])
        stream.finish()
    assert (s.value.line, s.value.column, s.value.codepoint) == (line, column, codepoint)
    with pytest.raises(ValueError, match="errors"):
        zarvendi.convert(UNMAPPABLE, "utf8", dst, errors="replace")


def _by_convert(data, src, dst, tmp_path):
    return zarvendi.convert(data, src, dst)


def _by_stream_bytewise(data, src, dst, tmp_path):
    with zarvendi.Stream(src, dst) as stream:
        for i in range(len(data)):
            stream.feed(data[i:i + 1])
        stream.finish()


def _by_stream_whole(data, src, dst, tmp_path):
    with zarvendi.Stream(src, dst) as stream:
        stream.feed(bytearray(data))
        stream.finish()


def _by_stream_strided(data, src, dst, tmp_path):
    # every other byte of a buffer: a view that is not contiguous, fed in two halves
    view = memoryview(bytes(b for c in data for b in (c, 0x2a)))[::2]
    with zarvendi.Stream(src, dst) as stream:
        stream.feed(view[:len(data) // 2])
        stream.feed(view[len(data) // 2:])
        stream.finish()


def _by_file(data, src, dst, tmp_path):
    (tmp_path / "in.txt").write_bytes(data)
    zarvendi.convert_file(tmp_path / "in.txt", tmp_path / "out.txt", src, dst)


# The failing character's bytes (bad) and the name in encoding: the target that lacks it, or
# utf8 for bytes that are not UTF-8 in a UTF-8 source.
@pytest.mark.parametrize("src,dst,data,bad,encoding", [
    ("utf8", "windows", UNMAPPABLE, "\u2603".encode(), "windows"),
    ("utf8", "mac", "Grüße \U0001F600 Köln".encode(), "\U0001F600".encode(), "mac"),
    ("utf8", "windows", b"Gr\xfc\xdfe", b"\xfc", "utf8"),
    ("utf8", "dos", "Köln ".encode() + b"\xe2\x86", b"\xe2", "utf8"),  # cut off at the end
    ("windows", "dos", b"5 \x80 und 6 \x80", b"\x80", "dos"),
    # held back until the end while the encoding of the transliteration is found
    ("ss", "windows", "Café Gruesse ☃ Kapitaen".encode(), "☃".encode(), "windows"),
    # beyond what a stream holds back
    ("utf8", "windows", b"x" * 70001 + "\u2192 x".encode(), "\u2192".encode(), "windows"),
], ids=["3-byte", "4-byte", "not-utf8", "cut-off", "code-page", "held-back", "far"])
@pytest.mark.parametrize("run", [_by_convert, _by_stream_bytewise, _by_stream_whole,
                                 _by_stream_strided, _by_file],
                         ids=["convert", "stream-bytewise", "stream-whole", "stream-strided",
                              "file"])
def test_unconvertible_is_a_unicode_error_with_byte_offsets(tmp_path, run, src, dst, data, bad,
                                                            encoding):
    with pytest.raises(UnicodeError) as caught:
        run(data, src, dst, tmp_path)
    e = caught.value
    assert isinstance(e, zarvendi.UnconvertibleError) and e.code == -7
    start = data.index(bad)
    assert (e.start, e.end, e.encoding) == (start, start + len(bad), encoding)
    assert data[e.start:e.end] == bad
    assert e.object == (data if run is _by_convert else None)
    assert f"line {e.line}, column {e.column}" in str(e)
    # a Dask worker sends it back pickled
    back = pickle.loads(pickle.dumps(e))
    assert (type(back), str(back), back.start, back.end, back.encoding) == \
        (type(e), str(e), e.start, e.end, e.encoding)


def _stream_feed(data):
    with zarvendi.Stream("dos", "utf8") as stream:
        stream.feed(data)


@pytest.mark.parametrize("call,error,match", [
    (lambda: zarvendi.convert(b"Kapitaen", "ss", "utf8", keep_words=["Kapi\0taen"]),
     zarvendi.BadOptionError, "NUL"),
    (lambda: zarvendi.convert(b"Kapitaen", "ss", "utf8", keep_words=[b"Kapitaen\0"]),
     zarvendi.BadOptionError, "NUL"),
    (lambda: zarvendi.convert(b"Kapitaen", "ss", "utf8", keep_words=[3]), TypeError, "not int"),
    (lambda: zarvendi.convert(b"Kapitaen", "ss", "utf8", keep_words=None), TypeError,
     "not NoneType"),
    (lambda: zarvendi.convert(1.5, "ss", "utf8"), TypeError, "not float"),
    (lambda: zarvendi.convert(None, "ss", "utf8"), TypeError, "not NoneType"),
    (lambda: zarvendi.detect(["Gruesse"]), TypeError, "not list"),
    (lambda: _stream_feed(None), TypeError, "not NoneType"),
    (lambda: _stream_feed(7), TypeError, "not int"),
], ids=["nul-str", "nul-bytes", "word-int", "words-none", "text-float", "text-none",
        "detect-list", "feed-none", "feed-int"])
def test_misuse_raises_the_matching_error(call, error, match):
    with pytest.raises(error, match=match):
        call()


def test_feed_none_leaves_the_stream_open():
    with zarvendi.Stream("dos", "utf8") as stream:
        out = stream.feed(b"Gr\x81")
        with pytest.raises(TypeError):
            stream.feed(None)
        out += stream.feed(b"\xe1e") + stream.finish()
    assert out == "Grüße".encode()


# Valid UTF-8 in the first two lines, Windows from the third on.
MIXED = "Grüße aus Köln\nÄpfel\n".encode() + "Öl und Übel\nEnde\n".encode("cp1252")


@pytest.mark.parametrize("src", ["auto", "ss", "sz"])
def test_mixed_text_is_refused_with_its_line_unless_repaired(src):
    with pytest.raises(zarvendi.MixedInputError) as caught:
        zarvendi.convert(MIXED, src, "utf8")
    assert (caught.value.line, caught.value.code) == (3, -11)
    assert "line 3" in str(caught.value) and isinstance(caught.value, zarvendi.Error)
    assert zarvendi.convert(MIXED, "auto", "utf8", repair=True) == \
        "Grüße aus Köln\nÄpfel\nÖl und Übel\nEnde\n".encode()
    found = zarvendi.detect_text(MIXED)
    assert (found.kind, found.encoding, found.line) == ("mixed", "windows", 3)


def test_mixed_text_with_a_named_encoding_is_read_in_it():
    # named Windows: the UTF-8 lines are read as Windows, and the output is valid UTF-8
    assert zarvendi.convert(MIXED, "windows", "utf8").decode() == \
        MIXED.decode("cp1252")
    # named UTF-8: the Windows bytes are no UTF-8
    with pytest.raises(zarvendi.UnconvertibleError) as caught:
        zarvendi.convert(MIXED, "utf8", "windows")
    assert (caught.value.line, caught.value.column) == (3, 1)


BINARY = b"Gr\x81\xe1e\0\x01\x02"


def fed(stream, *pieces):
    return b"".join(stream.feed(piece) for piece in pieces) + stream.finish()


@pytest.mark.parametrize("call", [
    lambda: zarvendi.convert(BINARY, "dos", "utf8"),
    lambda: zarvendi.convert(BINARY, "auto", "utf8", repair=True),
    lambda: zarvendi.convert(BINARY, "dos", "windows", letters_only=True),
    lambda: zarvendi.convert(b"x" * 65535 + b"\0", "ss", "utf8"),
    lambda: fed(zarvendi.Stream("dos", "utf8"), BINARY),
    lambda: fed(zarvendi.Stream("ss", "utf8"), b"x" * 40000, b"y" * 25535 + b"\0"),
], ids=["named", "auto", "letters-only", "NUL-at-the-last-byte-probed", "stream",
        "stream-in-pieces"])
def test_binary_input_is_refused(call):
    with pytest.raises(zarvendi.BinaryInputError) as caught:
        call()
    assert caught.value.code == -10 and isinstance(caught.value, zarvendi.Error)


def test_binary_is_judged_on_the_first_65536_bytes(tmp_path):
    late = b"x" * 65536 + b"\0"
    assert zarvendi.convert(late, "ss", "utf8") == late
    assert fed(zarvendi.Stream("ss", "utf8"), late[:40000], late[40000:]) == late
    assert zarvendi.detect_text(BINARY).kind == "binary"
    utf16 = "Grüße\n".encode("utf-16")
    assert zarvendi.detect_text(utf16).kind == "unknown"
    for name, data, binary in [("a", BINARY, True), ("b", late, False), ("c", b"", False),
                               ("d", utf16, True)]:
        (tmp_path / name).write_bytes(data)
        assert zarvendi.is_binary(tmp_path / name) is binary


@pytest.mark.parametrize("data,kind,type_,encoding", [
    (b"Hello, world\n", "ascii", "ss", None),
    (b"", "ascii", "ss", None),
    (BINARY, "binary", None, None),
    ("Grüße\n".encode(), "text", "utf8", "utf8"),
    (b"Gr\x81\xe1e aus K\x94ln\n", "text", "dos", "dos"),
    (b"Kapitaen, Gruesse\n", "text", "ss", None),
    ("Grüße aus Köln\n".encode("utf-16-le"), "unknown", None, None),
    ("Съешь же ещё этих мягких французских булок\n".encode("koi8-r"), "unknown", None, None),
    ("Příliš žluťoučký kůň úpěl ďábelské ódy\n".encode("iso-8859-2"), "unknown", None, None),
])
def test_detect_text_kinds(data, kind, type_, encoding):
    found = zarvendi.detect_text(data)
    assert found.kind == kind and found.encoding == encoding and found.line == 0
    if type_:
        assert found.type == type_ == zarvendi.detect(data)
    with pytest.raises(dataclasses.FrozenInstanceError):
        found.kind = "text"  # type: ignore[misc]


# GERMAN written as UTF-8 and read as Windows-1252, once and twice.
DAMAGED = [GERMAN.encode().decode("cp1252", errors="ignore").encode(),
           GERMAN.encode().decode("cp1252", errors="ignore").encode().decode(
               "cp1252", errors="ignore").encode()]


@pytest.mark.parametrize("data", [sample(kind, GERMAN) for kind in FORMS]
                         + [MIXED, BINARY, b"Hello, world\n", "Grüße\n".encode("utf-16")]
                         + DAMAGED,
                         ids=FORMS + ["mixed", "binary", "ascii", "utf16", "damaged",
                                      "damaged-twice"])
def test_detect_text_equals_command_line(cli, data):
    found = zarvendi.detect_text(data)
    number = zarvendi.type_number(found.type)
    want = {"ascii": "ascii", "binary": "binary",
            "mixed": f"{found.type} {number} mixed utf8+{found.encoding} line {found.line}",
            "text": f"{found.type} {number} {found.encoding} {found.confidence}%",
            "unknown": f"unknown {found.confidence}%"}[found.kind]
    if found.damage:
        want += f" mangled {found.damage} {found.damage_confidence}%"
    assert cli(["--detect"], input=data).stdout.decode().strip() == want
    assert (found.damage is not None) == (data in DAMAGED)


# DAMAGED, then a line with that damage beside "°" in good use and a "Ã" whose second byte a
# program replaced by "?": a repair leaves both spots, and says so.
LEFT_SPOTS = DAMAGED[0] + "GrÃ¼ÃŸe ° und fÃ?r\n".encode()


def test_repair_warns_of_the_spots_it_leaves_as_the_command_line_does(cli, tmp_path):
    lines = cli(["--repair", "-f", "utf8", "-t", "utf8"], input=LEFT_SPOTS).stderr.decode()
    said = [(int(line), int(column))
            for line, column in re.findall(r":(\d+):(\d+): cannot repair", lines)]
    assert len(said) == 2
    source = tmp_path / "in.txt"
    source.write_bytes(LEFT_SPOTS)
    runs = [lambda: zarvendi.convert(LEFT_SPOTS, "utf8", "utf8", repair=True),
            lambda: zarvendi.convert(LEFT_SPOTS.decode(), "auto", "utf8", repair=True).encode(),
            lambda: zarvendi.convert_file(source, tmp_path / "out.txt", "utf8", "utf8",
                                          repair=True) and (tmp_path / "out.txt").read_bytes()]
    for run in runs:
        with pytest.warns(zarvendi.UnrepairedWarning) as caught:
            repaired = run()
        assert len(caught) == 1 and caught[0].filename == __file__
        assert caught[0].message.chain == "utf8>windows" and caught[0].message.spots == said
        assert repaired == (GERMAN + "Grüße ° und fÃ?r\n").encode()
    # No warning for a repair that leaves nothing, or for a named type without repair.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert zarvendi.convert(DAMAGED[0], "utf8", "utf8", repair=True) == GERMAN.encode()
        zarvendi.convert(LEFT_SPOTS, "utf8", "utf8")
        zarvendi.convert(GERMAN, "utf8", "utf8", repair=True)
        zarvendi.convert(GERMAN, "auto", "utf8")


def test_damage_seen_without_repair_warns_as_the_command_line_does(cli, tmp_path):
    """-f auto names --repair for a damaged text; "auto" without repair=True names it too."""
    for data in DAMAGED:
        said = cli(["-f", "auto", "-t", "utf8"], input=data).stderr.decode()
        chain, confidence = re.search(r"wrong reading \((\S+) (\d+)%\)", said).groups()
        source = tmp_path / "in.txt"
        source.write_bytes(data)
        for run in (lambda: zarvendi.convert(data, "auto", "utf8"),
                    lambda: zarvendi.convert_file(source, tmp_path / "out.txt", "auto", "utf8")):
            with pytest.warns(zarvendi.DamageWarning) as caught:
                run()
            assert len(caught) == 1 and caught[0].filename == __file__
            found = caught[0].message
            assert (found.chain, found.confidence) == (chain, int(confidence))
            assert "repair=True" in str(found)


def test_convert_file_reports_form_and_encoding_and_refuses_binary_and_mixed(tmp_path):
    target = tmp_path / "out.txt"
    target.write_bytes(b"old")
    for data, error in [(BINARY, zarvendi.BinaryInputError), (MIXED, zarvendi.MixedInputError)]:
        (tmp_path / "in.txt").write_bytes(data * 10)
        with pytest.raises(error):
            zarvendi.convert_file(tmp_path / "in.txt", target)
        assert target.read_bytes() == b"old"
    with pytest.raises(zarvendi.MixedInputError):
        zarvendi.convert_file(tmp_path / "in.txt", target, "ss")
    assert zarvendi.convert_file(tmp_path / "in.txt", target, repair=True) == "windows"
    assert target.read_bytes() == "Grüße aus Köln\nÄpfel\nÖl und Übel\nEnde\n".encode() * 10
    (tmp_path / "in.txt").write_bytes(sample("ss:utf8", GERMAN) * 10)
    assert zarvendi.convert_file(tmp_path / "in.txt", target) == "ss:utf8"
    assert zarvendi.convert_file(tmp_path / "in.txt", target, "ss", "sz") == "ss:utf8"
    assert target.read_bytes() == sample("sz:utf8", GERMAN) * 10
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.txt", "out.txt"]


# Texts of no German form: with src "auto" refused, never read as Windows; UTF-16 with NUL
# bytes is binary first, as the binary rule has it everywhere.
UNKNOWN_TEXTS = [
    ("Съешь же ещё этих мягких французских булок\n".encode("koi8-r"), zarvendi.UnknownEncodingError),
    ("Příliš žluťoučký kůň úpěl ďábelské ódy\n".encode("iso-8859-2"),
     zarvendi.UnknownEncodingError),
    ("ПриветМир".encode("utf-16"), zarvendi.UnknownEncodingError),  # no NUL byte
    ("Grüße aus Köln\n".encode("utf-16"), zarvendi.BinaryInputError),
]


@pytest.mark.parametrize("data,error", UNKNOWN_TEXTS, ids=["koi8-r", "latin-2", "utf-16", "utf-16-nul"])
def test_auto_refuses_texts_of_no_german_form(tmp_path, data, error):
    def refused(call):
        with pytest.raises(error) as caught:
            call()
        if error is zarvendi.UnknownEncodingError:
            assert caught.value.code == -16
            assert caught.value.confidence == zarvendi.detect_text(data).confidence > 0
            assert f"({caught.value.confidence}% sure)" in str(caught.value)

    refused(lambda: zarvendi.convert(data, "auto", "utf8"))
    refused(lambda: zarvendi.convert(bytearray(data), "auto", "utf8", repair=True))
    refused(lambda: fed(zarvendi.Stream("auto", "utf8"), data))
    source, target = tmp_path / "in.txt", tmp_path / "out.txt"
    source.write_bytes(data)
    refused(lambda: zarvendi.convert_file(source, target))
    refused(lambda: zarvendi.convert_file(source, source))  # in place
    assert source.read_bytes() == data and not target.exists()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.txt"]
    # Named, it converts (unless binary).
    if error is zarvendi.UnknownEncodingError:
        assert zarvendi.convert(data, "windows", "utf8") == data.decode("cp1252").encode()
        assert zarvendi.convert_file(source, target, "windows") == "windows"


def test_shown_name_is_the_command_lines(cli, tmp_path):
    for name in ["brief.txt", "a\nb.txt", "esc\x1b[31m", "it's\t"]:
        path = tmp_path / name
        path.write_bytes(b"\xff\n")  # no UTF-8: the run fails on it, naming the file
        err = cli(["-f", "utf8", "-t", "windows", str(path)]).stderr
        assert err == f"zarvendi-convert: {zarvendi.shown_name(path)}:1:1: invalid UTF-8\n".encode()
        assert zarvendi.shown_name(os.fsencode(path)) == zarvendi.shown_name(str(path))
    with pytest.raises(ValueError):
        zarvendi.shown_name("a\0b")


def test_examples_in_the_docstrings_hold():
    import doctest

    for module in (zarvendi, core):
        assert doctest.testmod(module).failed == 0, module.__name__


def test_type_name_literal_lists_every_name_of_the_type_table():
    import typing

    names = {name for row in zarvendi.type_table()
             for name in (row.name, *(alias for alias, _ in row.aliases))}
    assert set(typing.get_args(zarvendi.TypeName)) == names
    for name in names:  # each one read as a source
        zarvendi.parse_type(name)


def test_keep_word_lists_read_by_the_library(tmp_path):
    text = b"\xef\xbb\xbf# Orte\n  Zuerich  \n\nMichael # Name\nZuerich\nM\xfcller\n"
    assert zarvendi.parse_keep_words(text) == ["Michael", b"M\xfcller", "Zuerich"]
    assert zarvendi.parse_keep_words(b"") == []
    for bad, line in [(b"Zuerich\nzwei Worte\n", 2), (b"A4\n", 1), (b"\n\n# x\nBad-Ems", 4)]:
        with pytest.raises(zarvendi.BadOptionError) as caught:
            zarvendi.parse_keep_words(bad, "orte.txt")
        assert (str(caught.value), caught.value.line) == (f"orte.txt:{line}: not one word (-9)",
                                                          line)
    (tmp_path / "orte.txt").write_bytes(text)
    words = zarvendi.read_keep_words(tmp_path / "orte.txt")
    assert zarvendi.convert(b"Zuerich Kapitaen", "ss", "utf8", keep_words=words) == \
        "Zuerich Kapitän".encode()
    with pytest.raises(TypeError):
        zarvendi.parse_keep_words("Zuerich")  # type: ignore[arg-type]


# A text whose pairs need their words, with UTF-8 beside them and a long line: pieces of any
# size cut pairs, words and UTF-8 sequences.
SS_TEXT = ("Gruesse aus Koeln vom Kapitaen MUELLER; Café – Quelle, Poesie, Michael. Strasse\n"
           * 40 + "Ende Aerger")


@pytest.mark.parametrize("encoding,form", [("zarvendi-ss", "ss"), ("zarvendi_SZ", "sz")])
def test_text_files_in_a_transliteration_read_in_pieces_and_written(tmp_path, encoding, form):
    source = SS_TEXT.replace("ss", "sz") if form == "sz" else SS_TEXT
    path = tmp_path / "brief.txt"
    path.write_bytes(source.encode())
    want = zarvendi.convert(source.encode(), f"{form}:utf8", "utf8").decode()
    assert "Grüße" in want and "Kapitän" in want and "Café" in want
    for size in (1, 7, 100):
        text = ""
        with open(path, encoding=encoding) as f:
            while True:
                piece = f.read(size)
                if not piece:
                    break
                text += piece
        assert text == want, size
    with open(path, encoding=encoding) as f:
        assert f.readlines() == want.splitlines(keepends=True)
    with open(tmp_path / "neu.txt", "w", encoding=encoding) as f:
        for line in want.splitlines(keepends=True):
            f.write(line)
    assert (tmp_path / "neu.txt").read_bytes() == zarvendi.convert(want, "utf8",
                                                                   f"{form}:utf8").encode()


def test_codec_pieces_errors_and_code_pages():
    import codecs

    data = SS_TEXT.encode()
    decoder = codecs.getincrementaldecoder("zarvendi-ss")()
    text = "".join(decoder.decode(data[i:i + 1]) for i in range(len(data)))
    assert text + decoder.decode(b"", final=True) == data.decode("zarvendi-ss") == \
        zarvendi.convert(data, "ss:utf8", "utf8").decode()
    with pytest.raises(UnicodeError):
        b"Gruesse \xff".decode("zarvendi-ss")
    assert b"Gruesse \xff".decode("zarvendi-ss", "ignore") == "Grüße "
    with pytest.raises(ValueError):
        b"x".decode("zarvendi-ss", "backslashreplace")
    assert "Grüße 5 €".encode("zarvendi-dos", "replace") == b"Gr\x81\xe1e 5 EUR"
    with pytest.raises(UnicodeError):
        "5 €".encode("zarvendi-dos")
    assert b"Gr\x9f\xa7e".decode("zarvendi-mac") == "Grüße"
    assert "Grüße".encode("zarvendi-windows") == b"Gr\xfc\xdfe"
    with pytest.raises(LookupError):
        b"x".decode("zarvendi-klingon")


@pytest.mark.parametrize("src,options,data", [
    ("ss:utf8", dict(capitals=True, keep_words=["Zuerich"]), "MUELLER aus Zuerich, Kapitaen"),
    ("ss", dict(swiss=True), "Strasse und Gruesse"),
    ("auto", {}, "Gruesse, Café"),
    ("auto", dict(capitals=True), "MUELLER " * 20000 + "Kapitaen"),  # past the first block
    ("auto", {}, "Grüße " * 15000),
])
def test_stream_restore_options_and_auto(src, options, data):
    raw = data.encode()
    want = zarvendi.convert(raw, src, "utf8", **options)
    for size in (5, 4096, len(raw)):
        with zarvendi.Stream(src, "utf8", **options) as s:
            out = b"".join(s.feed(raw[i:i + size]) for i in range(0, len(raw), size))
            assert out + s.finish() == want, size
            if src == "auto":
                assert s.detected == zarvendi.detect_text(raw[:65536]).name


def test_stream_auto_refuses_binary_and_mixed_text():
    with zarvendi.Stream("auto", "utf8") as s:
        assert s.feed(b"Gr\xfc\xdfe\0") == b""  # held back for detection
        with pytest.raises(zarvendi.BinaryInputError):
            s.finish()
    with zarvendi.Stream("auto", "utf8") as s:
        with pytest.raises(zarvendi.MixedInputError) as caught:
            s.feed("Grüße\n".encode() * 10000 + "Öl\n".encode("cp1252") * 10000)
        assert caught.value.line == 10001


@pytest.mark.parametrize("data, src, dst, codec", [
    (b"Gr\xfc\xdfe \x80 \xa4", "latin1", "utf8", "latin-1"),       # no euro sign in Latin-1
    (b"Gr\xfc\xdfe \xa4", "iso-8859-15", "utf8", "iso8859-15"),     # its euro sign at 0xA4
    (b"Gr\x81\xe1e \xd5", "cp858", "utf8", "cp858"),                # code page 850 with the euro
    (b"Gr\xfc\xdfe \x80", "1252", "utf8", "cp1252"),
])
def test_code_pages_of_their_own_convert_as_python_codecs_do(data, src, dst, codec):
    assert zarvendi.convert(data, src, dst) == data.decode(codec).encode()
    assert zarvendi.convert(data.decode(codec).encode(), "utf8", src) == data


def test_two_different_tables_are_refused():
    with pytest.raises(zarvendi.BadTypeError, match="through utf8"):
        zarvendi.convert(b"x", "cp858", "latin9")


@pytest.mark.parametrize("src, dst, errors, want", [
    ("utf8", "ascii", "substitute", b"Aerger ueber Oel, Suesse: 5 EUR \"x\""),
    ("utf8", "US-ASCII", "ignore", b"rger ber l, Se: 5  x"),
    ("utf8", "ss:ascii", "ignore", b"Aerger ueber Oel, Suesse: 5  x"),
    ("mac", "ansi_x3.4-1968", "substitute", b"Aerger ueber Oel, Suesse: 5 EUR \"x\""),
])
def test_into_ascii(src, dst, errors, want):
    text = "Ärger über Öl, Süße: 5 € „x“"
    data = text.encode("utf-8" if src == "utf8" else "mac_roman")
    assert zarvendi.convert(data, src, dst, errors=errors) == want
    with pytest.raises(zarvendi.UnconvertibleError) as caught:
        zarvendi.convert(data, src, dst)
    assert (caught.value.line, caught.value.column) == ((1, 1) if "ss" not in dst else (1, 24))


@pytest.mark.parametrize("src, dst, letters_only, error", [
    ("ascii", "utf8", False, zarvendi.BadTypeError),       # a target only
    ("ss", "ascii", False, zarvendi.BadOptionError),       # restoring writes the letters
    ("dos", "ascii", True, zarvendi.BadOptionError),
])
def test_what_ascii_cannot_take(src, dst, letters_only, error):
    with pytest.raises(error):
        zarvendi.convert(b"Gruesse", src, dst, letters_only=letters_only)


def test_two_tables_are_refused_with_their_names():
    with pytest.raises(zarvendi.BadTypeError, match=r"\(code page 437, ISO-8859-1\)"):
        zarvendi.convert(b"Gruesse", "ss:cp437", "latin1")
