#!/usr/bin/env python3
"""zarvendi-convert against Python's codecs: every form (letters, ss, sz) in every encoding
(DOS, Windows, Mac-OS, UTF-8) as source and as target, and the texts on which earlier versions
wrote a mixture of encodings. Each fixture is built here with the codecs, and the program's
output must equal, byte for byte, what the codecs give for the same characters with the letters
in the target's form.

    encoding_table_test.py ZARVENDI_CONVERT
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

TOOL = None

# The codec of each encoding as the program names it.
CODECS = {"dos": "cp850", "windows": "cp1252", "mac": "mac_roman", "utf8": "utf-8"}
FORMS = ("letters", "ss", "sz")

# Words whose pairs the restoration rules restore (the first group) or keep (the second), in
# their letter form; and characters besides the seven letters that all four encodings hold.
RESTORED = "Grüße Straße führt über Kapitän Größe Mädchen schön"
KEPT = "Michael Quelle Masse Poesie"
COMMON = "café «Noël» 25° ±1 ¿Sí? ¡Olé! £3 µm"
TEXT = f"{RESTORED}\n{KEPT}, {COMMON}\n"


def in_form(text, form):
    """The text with the seven letters in the given form."""
    if form == "letters":
        return text
    pairs = {"ä": "ae", "Ä": "Ae", "ö": "oe", "Ö": "Oe", "ü": "ue", "Ü": "Ue",
             "ß": "ss" if form == "ss" else "sz"}
    return "".join(pairs.get(c, c) for c in text)


def type_name(form, encoding):
    """The name of a form in an encoding as -f and -t take it: "dos", "ss:utf8"."""
    return encoding if form == "letters" else f"{form}:{encoding}"


def run(args, data=b""):
    r = subprocess.run([TOOL, *args], input=data, capture_output=True, check=False)
    return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="zarvendi-encodings-")
        self.addCleanup(self.dir.cleanup)

    def file(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def convert(self, args, data):
        """Runs a conversion that must succeed and returns its output."""
        status, out, err = run(args, data)
        self.assertEqual((status, err), (0, ""), args)
        return out


class EveryPair(Fixture):
    def test_the_fixture_is_in_every_encoding(self):
        # Guards the table below: each character of the text exists in each encoding.
        for codec in [*CODECS.values(), "cp437"]:
            TEXT.encode(codec)

    def test_every_form_and_encoding_into_every_other(self):
        for src_form in FORMS:
            for src_enc, src_codec in CODECS.items():
                source = in_form(TEXT, src_form).encode(src_codec)
                for dest_form in FORMS:
                    for dest_enc, dest_codec in CODECS.items():
                        args = ["-f", type_name(src_form, src_enc), "-t",
                                type_name(dest_form, dest_enc)]
                        with self.subTest(" ".join(args)):
                            expected = in_form(TEXT, dest_form).encode(dest_codec)
                            self.assertEqual(self.convert(args, source), expected)

    def test_a_transliteration_found_or_kept(self):
        # Without a name the source's encoding is found from the text, and a transliterated
        # target keeps it.
        for src_form in FORMS:
            for src_enc, codec in CODECS.items():
                source = in_form(TEXT, src_form).encode(codec)
                src = src_enc if src_form == "letters" else src_form
                for dest_form in ("ss", "sz"):
                    args = ["-f", src, "-t", dest_form]
                    with self.subTest(" ".join(args), encoding=src_enc):
                        self.assertEqual(self.convert(args, source),
                                         in_form(TEXT, dest_form).encode(codec))

    def test_code_page_437_on_request(self):
        for form in FORMS:
            for other, codec in CODECS.items():
                cp437 = type_name(form, "cp437")
                with self.subTest(form=form, other=other):
                    self.assertEqual(
                        self.convert(["-f", cp437, "-t", type_name("letters", other)],
                                     in_form(TEXT, form).encode("cp437")),
                        TEXT.encode(codec))
                    self.assertEqual(
                        self.convert(["-f", type_name("letters", other), "-t", cp437],
                                     TEXT.encode(codec)),
                        in_form(TEXT, form).encode("cp437"))


    # The tables that a name asks for besides its type's own: the name, its codec, and the
    # type whose table it replaces (that type on the other side would copy the text).
    OTHER_TABLES = [("cp858", "cp858", "dos"), ("1252", "cp1252", "windows"),
                    ("latin1", "latin-1", "windows"), ("ISO8859-1", "latin-1", "windows"),
                    ("ISO-8859-15", "iso8859_15", "windows"), ("latin9", "iso8859_15", "windows")]

    def test_the_other_tables_on_request(self):
        for name, codec, own in self.OTHER_TABLES:
            for form in FORMS:
                for other, other_codec in CODECS.items():
                    if other == own:
                        continue
                    named = type_name(form, name)
                    with self.subTest(name=named, other=other):
                        self.assertEqual(
                            self.convert(["-f", named, "-t", other],
                                         in_form(TEXT, form).encode(codec)),
                            TEXT.encode(other_codec))
                        self.assertEqual(
                            self.convert(["-f", other, "-t", named], TEXT.encode(other_codec)),
                            in_form(TEXT, form).encode(codec))

    def test_the_euro_sign_and_the_c1_controls_of_each_table(self):
        every_byte = bytes(range(0x80, 0x100))

        def decoded(byte, codec):
            # A byte that Windows-1252 leaves undefined stands for the C1 control of its number.
            try:
                return bytes([byte]).decode(codec)
            except UnicodeDecodeError:
                return chr(byte)

        for name, codec, _ in self.OTHER_TABLES:
            with self.subTest(name=name):
                self.assertEqual(self.convert(["-f", name, "-t", "utf8"], every_byte),
                                 "".join(decoded(b, codec) for b in every_byte).encode())
                euro = "5 €\n".encode()
                if "€" in every_byte.decode(codec, "ignore"):
                    self.assertEqual(self.convert(["-f", "utf8", "-t", name], euro),
                                     "5 €\n".encode(codec))
                else:
                    status, out, err = run(["-f", "utf8", "-t", name], euro)
                    self.assertEqual(status, 1)
                    self.assertIn(":1:3: cannot convert U+20AC", err)


class WhatTheTargetLacks(Fixture):
    # source, target, text, the character, its line and column, its stand-in
    CASES = [
        ("windows", "dos", "Preis:\n5 € netto\n", "€", 2, 3, "EUR"),
        ("dos", "windows", "+──+\n", "─", 1, 2, "-"),
        ("windows", "dos", "und so weiter…\n", "…", 1, 14, "..."),
        ("utf8", "mac", "a │ b\n", "│", 1, 3, "|"),
        ("ss:utf8", "sz:dos", "Gruesse – 5\n", "–", 1, 9, "-"),
    ]

    def test_fails_with_the_place_or_omits_or_substitutes(self):
        for src, dest, text, char, line, column, stand_in in self.CASES:
            src_codec = CODECS[src.split(":")[-1]]
            dest_codec = CODECS[dest.split(":")[-1]]
            form = dest.split(":")[0] if ":" in dest else "letters"
            source = text.encode(src_codec)
            with self.subTest(src=src, dest=dest, char=char):
                path = self.file("in.txt", source)
                status, out, err = run(["-f", src, "-t", dest, path])
                self.assertEqual(status, 1)
                self.assertEqual(
                    err, f"zarvendi-convert: {path}:{line}:{column}: cannot convert "
                    f"U+{ord(char):04X} to {dest}\n")

                def expect(replacement):
                    restored = in_form(text.replace("Gruesse", "Grüße"), form)
                    return restored.replace(char, replacement).encode(dest_codec, "replace")

                self.assertEqual(self.convert(["-c", "-f", src, "-t", dest], source), expect(""))
                self.assertEqual(self.convert(["--substitute", "-f", src, "-t", dest], source),
                                 expect(stand_in))


class IntoAscii(Fixture):
    # The seven letters, the euro sign and German quotes: none of them is ASCII. Code page 850
    # lacks the last two and gets a line without them.
    TEXT = "Zeile eins\nÄrger über Öl, Süße: ä ö ü Ü, 5 €, „Zitat“\n"
    DOS_TEXT = "Zeile eins\nÄrger über Öl, Süße: ä ö ü Ü\n"
    SUBSTITUTED = {"ä": "ae", "ö": "oe", "ü": "ue", "Ä": "Ae", "Ö": "Oe", "Ü": "Ue", "ß": "ss",
                   "€": "EUR", "„": '"', "“": '"'}
    NAMES = ("ascii", "us-ascii", "ANSI_X3.4-1968")

    def sources(self):
        for src, codec in CODECS.items():
            text = self.DOS_TEXT if src == "dos" else self.TEXT
            yield src, text, text.encode(codec)

    def omits_and_substitutes(self, src, dest, source, expected):
        """-c leaves out what ASCII lacks, --substitute writes its stand-in."""
        self.assertEqual(self.convert(["-c", "-f", src, "-t", dest], source),
                         expected.encode("ascii", "ignore"))
        self.assertEqual(self.convert(["--substitute", "-f", src, "-t", dest], source),
                         "".join(self.SUBSTITUTED.get(c, c) for c in expected).encode("ascii"))

    def test_fails_with_the_place_or_omits_or_substitutes(self):
        for src, text, source in self.sources():
            for name in self.NAMES:
                with self.subTest(src=src, name=name):
                    path = self.file("in.txt", source)
                    status, _, err = run(["-f", src, "-t", name, path])
                    self.assertEqual(status, 1)
                    self.assertEqual(
                        err, f"zarvendi-convert: {path}:2:1: cannot convert U+00C4 to ascii\n")
                    self.omits_and_substitutes(src, name, source, text)

    def test_a_transliteration_in_ascii(self):
        # The letters become pairs; every other character is as into ascii alone.
        euro_column = self.TEXT.split("\n")[1].index("€") + 1
        for src, text, source in self.sources():
            for form in ("ss", "sz"):
                dest = f"{form}:ascii"
                expected = in_form(text, form)
                with self.subTest(src=src, dest=dest):
                    if "€" in text:
                        path = self.file("in.txt", source)
                        status, _, err = run(["-f", src, "-t", dest, path])
                        self.assertEqual(status, 1)
                        self.assertEqual(err, f"zarvendi-convert: {path}:2:{euro_column}: "
                                         f"cannot convert U+20AC to {dest}\n")
                    else:
                        self.assertEqual(self.convert(["-f", src, "-t", dest], source),
                                         expected.encode("ascii"))
                    self.omits_and_substitutes(src, dest, source, expected)

    def test_what_cannot_go_into_or_come_from_ascii_is_bad_usage(self):
        for args in (["-f", "ascii", "-t", "utf8"],          # a target only
                     ["-f", "ss:us-ascii", "-t", "utf8"],
                     ["-f", "ss", "-t", "ascii"],            # restoring writes the letters
                     ["--letters-only", "-f", "dos", "-t", "ascii"],
                     ["-f", "latin1", "-t", "ascii"]):       # two tables
            with self.subTest(args=args):
                status, out, err = run(args, "Gruesse\n".encode())
                self.assertEqual((status, out), (2, b""))
                self.assertEqual(err.count("\n"), 1, err)
        # A transliteration found in the text fails as one named would have been refused.
        path = self.file("in.txt", "Gruesse aus der Strasse, fuehrt ueber\n".encode())
        self.assertEqual(run(["-f", "auto", "-t", "ascii", path]),
                         (1, b"", f"zarvendi-convert: {path}: ss text: restoring writes the "
                          "letters, which ascii lacks\n"))


class EarlierTraps(Fixture):
    """The texts on which earlier versions wrote a mixture and reported success."""

    SS_UTF8 = "„Zum Café“ – Strasse fuehrt ueber 5 €\n"
    RESTORED = "„Zum Café“ – Straße führt über 5 €\n"

    def test_dos_into_windows_converts_every_character(self):
        dos = b"caf\x82 \xae\x94\xaf\n"
        self.assertEqual(self.convert(["-f", "dos", "-t", "windows"], dos),
                         dos.decode("cp850").encode("cp1252"))
        self.assertEqual(dos.decode("cp850").encode("cp1252"), b"caf\xe9 \xab\xf6\xbb\n")
        # The old byte rule, asked for by name: only the letter changes.
        self.assertEqual(self.convert(["--letters-only", "-f", "dos", "-t", "windows"], dos),
                         b"caf\x82 \xae\xf6\xaf\n")

    def test_an_ss_text_in_utf8_is_found_and_restored(self):
        source = self.SS_UTF8.encode()
        self.assertEqual(self.convert(["-f", "auto", "-t", "utf8"], source),
                         self.RESTORED.encode())
        status, out, _ = run(["--detect"], source)
        self.assertEqual(status, 0)
        self.assertRegex(out.decode(), r"^ss 3 utf8 \d{1,3}%\n$")

    def test_an_ss_text_in_utf8_into_windows_is_wholly_windows(self):
        self.assertEqual(self.convert(["-f", "ss", "-t", "windows"], self.SS_UTF8.encode()),
                         self.RESTORED.encode("cp1252"))

    def test_a_dos_text_with_few_letters_gives_valid_utf8(self):
        # Pairs enough for the ss count, none of them to restore; no byte that is one of
        # Mac-OS's letters.
        text = "Café Noël: neue Quelle, 3 Stück\nFrançois prête\n"
        dos = text.encode("cp850")
        self.assertEqual(self.convert(["-f", "auto", "-t", "utf8"], dos), text.encode())
        status, out, _ = run(["--detect"], dos)
        self.assertEqual(status, 0)
        self.assertRegex(out.decode(), r"^(dos 0|ss 3) dos \d{1,3}%\n$")

    def test_a_mixed_text_is_refused_or_repaired(self):
        lines = ["Grüße aus Köln\n", "Straße in Düsseldorf\n", "Café\n"]
        mixed = lines[0].encode() + lines[1].encode("cp1252") + lines[2].encode()
        path = self.file("gemischt.txt", mixed)
        out = os.path.join(self.dir.name, "out.txt")
        for args in (["-f", "auto", "-t", "utf8"], ["-f", "ss", "-t", "windows"]):
            with self.subTest(args=args):
                status, stdout, err = run([*args, path])
                self.assertEqual((status, stdout), (1, b""))
                self.assertEqual(err, f"zarvendi-convert: {path}: line 2: UTF-8 and 8-bit text "
                                      "mixed (name the encoding with -f, or use --repair)\n")
                status, _, _ = run([*args, "-o", out, path])
                self.assertEqual(status, 1)
                self.assertFalse(os.path.exists(out))
        self.assertEqual(self.convert(["--repair", "-f", "auto", "-t", "utf8"], mixed),
                         "".join(lines).encode())
        self.assertEqual(self.convert(["--repair", "-f", "auto", "-t", "windows"], mixed),
                         "".join(lines).encode("cp1252"))
        status, out, _ = run(["--detect", path])
        self.assertEqual(status, 0)
        self.assertRegex(out.decode(), "^" + re.escape(path) + r": \w+ \d mixed utf8\+windows line 2\n$")

    def test_binary_files_are_skipped_one_by_one(self):
        text = self.file("brief.txt", b"Gr\x81\xe1e\n")
        binary = self.file("bild.dat", b"\x84\x00\x94")
        status, out, err = run(["-f", "dos", "-t", "windows", "-i", text, binary])
        self.assertEqual(status, 0)
        self.assertIn(f"{binary}: binary file, skipped", err)
        self.assertIn("1 converted, 1 skipped, 0 failed", err)
        with open(binary, "rb") as f:
            self.assertEqual(f.read(), b"\x84\x00\x94")
        with open(text, "rb") as f:
            self.assertEqual(f.read(), b"Gr\xfc\xdfe\n")
        status, out, _ = run(["--detect", binary])
        self.assertEqual((status, out), (0, f"{binary}: binary\n".encode()))

    def test_ascii_is_told_apart(self):
        status, out, _ = run(["--detect"], b"Hallo Welt\n")
        self.assertEqual((status, out), (0, b"ascii\n"))


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
