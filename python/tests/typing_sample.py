"""Checked by mypy --strict (tests/run_types.py), never run: the types that callers see."""

from typing import List, Union, assert_type

import zarvendi
from zarvendi.dask import TreeSummary, convert_tree

assert_type(zarvendi.convert("Kapitaen", "ss", "utf8"), str)
assert_type(zarvendi.convert(b"Kapitaen", "ss", "utf8"), bytes)
assert_type(zarvendi.convert(bytearray(b"Gr\x81\xe1e"), "dos", 1), bytes)
assert_type(zarvendi.convert(memoryview(b"x"), zarvendi.TextType.SS, "ss:utf8"), bytes)
assert_type(zarvendi.convert_file("a", "b", "auto", "windows", errors="ignore"), str)
assert_type(zarvendi.detect_text(b"x").name, str)
assert_type(zarvendi.read_keep_words("keep.txt"), List[Union[str, bytes]])
assert_type(convert_tree("src", "dst", "auto", "utf8", in_place=False), TreeSummary)
name: zarvendi.TypeName = "cp437"
with zarvendi.Stream("dos", "utf8") as stream:
    assert_type(stream.feed(b"Gr\x81"), bytes)
