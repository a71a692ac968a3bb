"""convert, detect, statistics, Stream and convert_file against zarvendi-convert on the same
bytes, and the errors of each."""

from __future__ import annotations

import os
import stat
import subprocess
import sys

import pytest

import zarvendi
from zarvendi import core

from conftest import SAMPLE_KINDS, sample

TARGETS = ["dos", "windows", "sz", "ss", "mac", "utf8"]
# The utf8 sample holds "§ \0", which every code page has: between UTF-8 and a code page every
# character converts, so the whole table counts here.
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
                                     ("auto", "dos"), ("windows", "windows")])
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


@pytest.mark.parametrize("call,error,code", [
    (lambda: zarvendi.convert(b"x", "klingon", "utf8"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert(b"x", "cp437", "utf8"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert(b"x", "dos", "auto"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert(b"x", 6, "utf8"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert(b"x", True, "utf8"), zarvendi.BadTypeError, -2),
    (lambda: zarvendi.convert("Gr\u00fc\u00df \u2192".encode(), "utf8", "windows"),
     zarvendi.UnconvertibleError, -7),
    (lambda: zarvendi.convert(b"Gr\xfc\xdf", "utf8", "dos"), zarvendi.UnconvertibleError, -7),
    (lambda: zarvendi.convert(b"x", "ss", "utf8", keep_words=["zwei Worte"]),
     zarvendi.BadOptionError, -9),
    (lambda: zarvendi.Stream("auto", "utf8"), zarvendi.BadTypeError, -2),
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


@pytest.mark.parametrize("src,dst,data", [
    ("ss", "utf8", sample("ss") * 200),
    ("dos", "utf8", sample("dos") * 200),
    ("utf8", "windows", sample("utf8") * 200),
    ("windows", "sz", sample("windows") * 200),
    ("utf8", "ss", LONG),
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


@pytest.fixture(params=["whole", "pieces"])
def file_mode(request, monkeypatch):
    """convert_file both ways: whole in memory, and mapped and streamed in small pieces as it
    converts large files."""
    if request.param == "pieces":
        monkeypatch.setattr(core, "_WHOLE_FILE_LIMIT", 64)
        monkeypatch.setattr(core, "_PIECE", 37)
    return request.param


@pytest.mark.parametrize("src,dst,kind", [("auto", "utf8", "dos"), ("auto", "windows", "mac"),
                                          ("ss", "utf8", "ss"), ("utf8", "dos", "utf8")])
def test_convert_file_equals_command_line(cli, tmp_path, file_mode, src, dst, kind):
    source = tmp_path / "in.txt"
    source.write_bytes(sample(kind) * 30)
    want = tmp_path / "want.txt"
    # the samples hold a NUL byte, which makes a named file binary for the command line
    assert cli(["--binary", "-f", src, "-t", dst, "-o", str(want), str(source)]).returncode == 0
    used = zarvendi.convert_file(source, tmp_path / "out.txt", src, dst)
    assert used == kind
    assert (tmp_path / "out.txt").read_bytes() == want.read_bytes()


def test_convert_file_with_options_in_pieces(tmp_path, file_mode):
    source = tmp_path / "in.txt"
    source.write_bytes(b"Gruesse aus Zuerich vom Kapitaen MUELLER\n" * 10)
    zarvendi.convert_file(source, tmp_path / "out.txt", "auto", "utf8", capitals=True,
                          keep_words=["Zuerich"])
    assert (tmp_path / "out.txt").read_text() == "Grüße aus Zuerich vom Kapitän MÜLLER\n" * 10


def test_convert_file_is_all_or_nothing(tmp_path, file_mode):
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


def test_library_not_found_is_an_error_naming_the_way_out(tmp_path):
    env = dict(os.environ, ZARVENDI_LIBRARY=str(tmp_path / "libnothing.so"))
    code = ("import zarvendi\n"
            "try:\n    zarvendi.convert(b'x', 'ss', 'utf8')\n"
            "except zarvendi.LibraryNotFoundError as e:\n    print(e)\n")
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert "ZARVENDI_LIBRARY" in out.stdout and "libnothing.so" in out.stdout
