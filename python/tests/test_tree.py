"""One tree of 2,000 files in every form and encoding, some of them mixed and some binary,
converted from auto into UTF-8 by zarvendi-convert -r and by zarvendi.dask: only valid UTF-8
is written, the rest is skipped or refused with a reason, and both give the same files and the
same summary."""

from __future__ import annotations

import os
import re

import pytest

pytest.importorskip("dask.bag", reason="dask (python3-dask) is not installed")
pytest.importorskip("distributed", reason="distributed (python3-distributed) is not installed")


import zarvendi  # noqa: E402
from zarvendi.dask import convert_tree  # noqa: E402

from conftest import CODECS, FORMS, GERMAN, dask_client, sample  # noqa: E402

KINDS = FORMS + ["ascii", "mixed", "binary"]
COUNT = 2000


def make_tree(root):
    """COUNT files below root, the kinds in turn; returns {relative path: (kind, detail)},
    detail being the line where a mixed file's encodings part."""
    files = {}
    lines = GERMAN.splitlines(keepends=True)
    for i in range(COUNT):
        kind = KINDS[i % len(KINDS)]
        head = f"Brief {i}\n"
        body = lines[0] * (1 + i % 3) + "".join(lines[1:1 + i % 2])
        detail = 0
        if kind == "ascii":
            data = (head + "Michael liest Poesie an der Quelle.\n" * (1 + i % 3)).encode()
        elif kind == "mixed":
            utf8 = head + lines[0] * (1 + i % 3)
            data = utf8.encode() + (lines[0] + body).encode("cp1252")
            detail = utf8.count("\n") + 1
        elif kind == "binary":
            data = sample("windows", head + body)
            at = i % len(data)
            data = data[:at] + b"\0" + data[at:]
        else:
            data = sample(kind, head + body)
        rel = os.path.join(f"d{i % 10}", f"e{i % 7}", f"{kind.replace(':', '-')}-{i}.txt")
        (root / rel).parent.mkdir(parents=True, exist_ok=True)
        (root / rel).write_bytes(data)
        files[rel] = (kind, detail)
    return files


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, n), root)
                  for d, _, names in os.walk(root) for n in names)


def command_line_reports(stderr: str, src):
    """The lines of zarvendi-convert about single files, as {relative path: reason}, and its
    summary line."""
    about = re.compile(re.escape(str(src)) + r"/([^:]+):(.*)")
    reports = {}
    for line in stderr.splitlines():
        found = about.search(line)
        if found:
            reports[found.group(1)] = found.group(2).strip()
    return reports, stderr.splitlines()[-1].removeprefix("zarvendi-convert: ")


@pytest.fixture(scope="module")
def client():
    with dask_client(n_workers=1, threads_per_worker=2, processes=False) as c:
        yield c


def test_tree_of_every_form_and_encoding_by_command_line_and_dask(cli, client, tmp_path):
    src, by_cli, by_dask = tmp_path / "src", tmp_path / "cli", tmp_path / "dask"
    files = make_tree(src)
    binary = sorted(rel for rel, (kind, _) in files.items() if kind == "binary")
    mixed = {rel: line for rel, (kind, line) in files.items() if kind == "mixed"}
    texts = sorted(set(files) - set(binary) - set(mixed))

    run = cli(["-r", "-f", "auto", "-t", "utf8", "--output-dir", str(by_cli), str(src)])
    summary = convert_tree(src, by_dask, "auto", "utf8", client)

    # the binary files skipped, the mixed ones refused with their line, the rest converted
    assert run.returncode == 1, run.stderr
    reports, last = command_line_reports(run.stderr.decode(), src)
    assert last == f"{len(texts)} converted, {len(binary)} skipped, {len(mixed)} failed"
    assert summary.counts == {"converted": len(texts), "skipped": len(binary),
                              "failed": len(mixed)}
    assert str(summary).startswith(last)
    assert sorted(reports) == sorted(binary + list(mixed))
    assert [rel for rel, _ in summary.skipped] == binary
    assert [rel for rel, _ in summary.failed] == sorted(mixed)
    for rel, reason in summary.skipped:
        assert "binary" in reason and "binary" in reports[rel], (rel, reason, reports[rel])
    for rel, reason in summary.failed:
        line = f"line {mixed[rel]}"
        assert line in reason and line in reports[rel], (rel, reason, reports[rel])

    # the same files, each valid UTF-8, each the text written in its form
    assert [rel for rel, _ in summary.converted] == texts
    assert files_below(by_cli) == files_below(by_dask) == texts
    for rel, used in summary.converted:
        kind = files[rel][0]
        data = (by_dask / rel).read_bytes()
        assert data == (by_cli / rel).read_bytes(), rel
        source = (src / rel).read_bytes()
        if kind == "ascii":
            assert data == source
            continue
        form, _, encoding = kind.partition(":")
        assert used == kind, rel  # detected as written
        assert data == zarvendi.convert(source, kind, "utf8"), rel
        if not encoding:  # the letters stay letters: only the encoding changes
            assert data.decode() == source.decode(CODECS[form]), rel
        else:
            data.decode()
