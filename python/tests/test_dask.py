"""zarvendi.dask on a local cluster of two worker processes: a tree of a few hundred files
against zarvendi-convert file by file, failures in the summary, bags, and the shell command."""

from __future__ import annotations

import os
import subprocess
import sys

import pytest

pytest.importorskip("dask.bag", reason="dask (python3-dask) is not installed")
pytest.importorskip("distributed", reason="distributed (python3-distributed) is not installed")

import dask.bag as db  # noqa: E402

import zarvendi  # noqa: E402
from zarvendi.dask import convert_bag, convert_tree, plan_groups  # noqa: E402

from conftest import SAMPLE_KINDS, WORDS, dask_client, sample  # noqa: E402

@pytest.fixture(scope="module")
def client():
    with dask_client(n_workers=2, threads_per_worker=1, processes=True) as c:
        yield c


def make_tree(root, count):
    """count text files in nested folders, each of one type; returns {relative path: type}."""
    kinds = {}
    for i in range(count):
        kind = SAMPLE_KINDS[i % len(SAMPLE_KINDS)]
        rel = os.path.join(f"d{i % 7}", f"s{i % 3}", f"{kind}-{i}.txt")
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(sample(kind, f"{i} " + WORDS * (1 + i % 5)))
        kinds[rel] = kind
    return kinds


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, n), root)
                  for d, _, names in os.walk(root) for n in names)


def test_tree_equals_command_line_file_by_file(client, cli, tmp_path):
    src, dst, want = tmp_path / "src", tmp_path / "dst", tmp_path / "want"
    kinds = make_tree(src, 300)
    (src / "leer.txt").write_bytes(b"")
    kinds["leer.txt"] = zarvendi.detect(b"")
    (src / "bin").mkdir()
    (src / "bin" / "data.bin").write_bytes(b"Gr\x81\xe1e\0\1\2")
    os.symlink(tmp_path / "gone", src / "d3" / "gone.txt")
    # A file that nobody can read, root included: reading it from the start fails.
    os.symlink("/proc/self/mem", src / "d3" / "mem.txt")
    failed = [("d3/mem.txt", "Input/output error")]
    if os.geteuid() != 0:  # root reads a file of mode 000 all the same
        (src / "d4" / "closed.txt").write_bytes(b"x")
        os.chmod(src / "d4" / "closed.txt", 0)
        failed.append(("d4/closed.txt", "Permission denied"))

    summary = convert_tree(str(src), str(dst), "auto", "utf8", client)

    # each file detected on its own
    assert [(rel, used.partition(":")[0]) for rel, used in summary.converted] == sorted(
        kinds.items())
    assert [rel for rel, _ in summary.skipped] == ["bin/data.bin", "d3/gone.txt"]
    assert "binary" in summary.skipped[0][1]
    assert summary.skipped[1][1] == "broken symbolic link"
    assert sorted(summary.failed) == sorted(failed)
    assert not summary.ok
    assert 2 < summary.tasks < len(kinds)  # small files go in groups
    assert files_below(dst) == sorted(kinds)  # nothing for the others, no temporary files
    for rel in kinds:
        (want / rel).parent.mkdir(parents=True, exist_ok=True)
        run = cli(["-f", "auto", "-t", "utf8", "-o", str(want / rel), str(src / rel)])
        assert run.returncode == 0, run.stderr
        assert (dst / rel).read_bytes() == (want / rel).read_bytes(), rel
    for rel, _ in failed:
        assert cli(["-f", "auto", "-t", "utf8", str(src / rel)]).returncode == 1


def test_tree_with_a_fixed_type_options_and_a_failing_file(client, tmp_path):
    src, dst = tmp_path / "src", tmp_path / "dst"
    (src / "a").mkdir(parents=True)
    names = [f"a/brief{i}.txt" for i in range(20)]
    for rel in names:
        (src / rel).write_bytes(b"Gruesse aus Zuerich vom Kapitaen MUELLER\n")
    (src / "a" / "pfeil.txt").write_bytes("Grüße → Köln\n".encode())
    (dst / "a").mkdir(parents=True)
    (dst / "a" / "pfeil.txt").write_bytes(b"old")

    summary = convert_tree(src, dst, "ss", "windows", client, capitals=True,
                           keep_words=["Zuerich"], errors="ignore")
    # Windows has no arrow: left out
    assert [p for p, _ in summary.converted] == sorted(names + ["a/pfeil.txt"])
    assert summary.failed == []
    assert (dst / "a" / "pfeil.txt").read_bytes() == "Grüße  Köln\n".encode("cp1252")
    (dst / "a" / "pfeil.txt").write_bytes(b"old")

    summary = convert_tree(src, dst, "utf8", "windows", client)
    assert [p for p, _ in summary.failed] == ["a/pfeil.txt"]
    assert "line 1, column 7" in summary.failed[0][1]
    assert "(-7)" in summary.failed[0][1]
    assert (dst / "a" / "pfeil.txt").read_bytes() == b"old"
    assert summary.counts == {"converted": 20, "skipped": 0, "failed": 1}
    assert (dst / names[0]).read_bytes() == b"Gruesse aus Zuerich vom Kapitaen MUELLER\n"

    summary = convert_tree(src, dst, "ss", "windows", client, capitals=True,
                           keep_words=["Zuerich"])
    assert (dst / names[0]).read_bytes() == "Grüße aus Zuerich vom Kapitän MÜLLER\n".encode(
        "cp1252")

    with pytest.raises(zarvendi.BadTypeError):
        convert_tree(src, dst, "ss", "auto", client)
    with pytest.raises(zarvendi.BadOptionError):
        convert_tree(src, dst, "ss", "utf8", client, keep_words=["zwei Worte"])
    with pytest.raises(TypeError):
        convert_tree(src, dst, "ss", "utf8", client, capitols=True)
    with pytest.raises(ValueError):
        convert_tree(src, dst, "ss", "utf8", client, errors="replace")


def test_leftover_temporaries_are_no_inputs(client, cli, tmp_path):
    src = tmp_path / "src"
    src.mkdir()
    (src / "a.txt").write_bytes(b"Kapitaen")
    names = {".a.txt.zarvendi-Ab12Cd": True, ".zarvendi-Ab12Cd": True,
             ".a.txt.zarvendi-old": False, "x.zarvendi-Ab12Cd": False}
    for name in names:
        (src / name).write_bytes(b"Gruesse")
    summary = convert_tree(src, None, "ss", "utf8", client, in_place=True)
    assert sorted(summary.skipped) == sorted(
        (n, "leftover temporary, not converted") for n, temporary in names.items() if temporary)
    assert sorted(r for r, _ in summary.converted) == sorted(
        ["a.txt"] + [n for n, temporary in names.items() if not temporary])
    # a.txt's own temporary goes with its conversion, as any task's does; the other stays
    assert summary.removed == [".a.txt.zarvendi-Ab12Cd"]
    assert (src / ".zarvendi-Ab12Cd").read_bytes() == b"Gruesse"
    (src / ".a.txt.zarvendi-Ab12Cd").write_bytes(b"Gruesse")
    # zarvendi-convert -r -i tells the same files apart
    r = cli(["-r", "-i", "-f", "ss", "-t", "utf8", str(src)])
    assert b"3 converted, 2 skipped, 0 failed" in r.stderr, r.stderr


@pytest.mark.parametrize("named", ["plainly", "through a link to the source",
                                   "through a link to the target"])
def test_target_inside_the_source_is_left_out(client, cli, tmp_path, named):
    src = tmp_path / "src"
    (src / "sub").mkdir(parents=True)
    (src / "a.txt").write_bytes(b"Kapitaen")
    (src / "sub" / "b.txt").write_bytes(b"Gruesse")
    (src / "out").mkdir()
    os.symlink(src, tmp_path / "alias")
    os.symlink(src / "out", tmp_path / "out-link")
    dst = {"plainly": src / "out", "through a link to the source": tmp_path / "alias" / "out",
           "through a link to the target": tmp_path / "out-link"}[named]
    for _ in range(2):  # the second run finds the first one's files in the target
        summary = convert_tree(src, dst, "ss", "utf8", client)
        assert summary.converted == [("a.txt", "ss"), ("sub/b.txt", "ss")]
        assert (src / "out" / "a.txt").read_text() == "Kapitän"
        assert sorted(p.name for p in (src / "out").iterdir()) == ["a.txt", "sub"]
    # zarvendi-convert -r follows the same rule
    r = cli(["-r", "-f", "ss", "-t", "utf8", "--output-dir", str(dst), str(src)])
    assert r.returncode == 0, r.stderr
    assert b"2 converted, 0 skipped, 0 failed" in r.stderr
    assert sorted(p.name for p in (src / "out").iterdir()) == ["a.txt", "sub"]
    (tmp_path / "empty").mkdir()
    summary = convert_tree(tmp_path / "empty", tmp_path / "out", client=client)
    assert (summary.converted, summary.tasks, summary.ok) == ([], 0, True)
    with pytest.raises(NotADirectoryError):
        convert_tree(tmp_path / "missing", tmp_path / "out", client=client)


def test_groups_keep_large_files_alone_and_every_thread_busy():
    small = [(f"f{i}", 100) for i in range(1000)]
    groups = plan_groups(small + [("big", 10 << 20)] + [("g", 100)], threads=2)
    assert ["big"] in groups
    assert sorted(p for g in groups for p in g) == sorted([f"f{i}" for i in range(1000)]
                                                           + ["big", "g"])
    assert max(len(g) for g in groups) <= 64
    assert len(plan_groups(small[:16], threads=2)) >= 8


def test_bag_of_texts(client):
    texts = ["Kapitaen", b"Gruesse", "MUELLER", "Strasze"]
    bag = db.from_sequence(texts, npartitions=2)
    assert convert_bag(bag, "ss", "utf8").compute() == [zarvendi.convert(t, "ss", "utf8")
                                                        for t in texts]
    assert convert_bag(bag, "ss", "utf8", capitals=True).compute()[2] == "MÜLLER"
    with pytest.raises(zarvendi.BadTypeError):
        convert_bag(bag, "ss", "auto")


def test_shell_command_with_a_scheduler_address(client, cli, tmp_path):
    src, dst = tmp_path / "src", tmp_path / "dst"
    make_tree(src, 12)
    os.symlink("/proc/self/mem", src / "mem.txt")
    run = subprocess.run([sys.executable, "-m", "zarvendi.dask", "--scheduler",
                          client.scheduler.address, "-f", "auto", "-t", "windows", "--progress",
                          str(src), str(dst)], capture_output=True, text=True, timeout=120)
    assert run.returncode == 1, run.stderr
    assert "zarvendi.dask: mem.txt: Input/output error" in run.stderr
    assert "12 converted, 0 skipped, 1 failed" in run.stdout
    # progress counted in files, on standard error (no terminal: a line every tenth)
    assert run.stderr.startswith("0/13 files\n") and "13/13 files\n" in run.stderr
    assert len(files_below(dst)) == 12
    os.unlink(src / "mem.txt")
    # a mixed file fails with its line unless repaired; a binary one is skipped
    (src / "gemischt.txt").write_bytes("Grüße\n".encode() + "Öl\n".encode("cp1252"))
    (src / "bild.bin").write_bytes(b"\x89PNG\0")
    # a text of no German form fails too, its name quoted as zarvendi-convert quotes it
    unknown = src / "russisch\n\x1b.txt"
    unknown.write_bytes("Съешь же ещё этих мягких французских булок\n".encode("koi8-r"))
    # a damaged file: converted as it is, with the warning that names --repair; repaired
    # below, and the spots its repair leaves told; each as zarvendi-convert says it
    kaputt = src / "kaputt.txt"
    kaputt.write_bytes("GrÃ¼ÃŸe aus MÃ¼nchen, schÃ¶ne TÃ¼r\nGrÃ¼ÃŸe ° und fÃ?r\n".encode())

    def said(args):
        told = cli([*args, "-t", "windows", "-o", os.devnull, str(kaputt)])
        assert told.returncode == 0
        return [f"zarvendi.dask: kaputt.txt{line.split(str(kaputt), 1)[1]}"
                for line in told.stderr.decode().splitlines() if "kaputt.txt" in line]

    command = [sys.executable, "-m", "zarvendi.dask", "--scheduler", client.scheduler.address,
               "--no-progress", str(src), str(dst)]
    run = subprocess.run(command, capture_output=True, text=True, timeout=120)
    assert run.returncode == 1 and "files\n" not in run.stderr, run.stderr
    warned = said(["-f", "auto"])
    assert len(warned) == 1 and "--repair mends it" in warned[0]
    assert [line for line in run.stderr.splitlines() if "kaputt.txt" in line] == warned
    assert "zarvendi.dask: gemischt.txt: the source mixes UTF-8 with 8-bit text: line 2" \
        in run.stderr
    assert "bild.bin: the source is binary, skipped" in run.stderr
    assert "zarvendi.dask: 'russisch'$'\\n\\033''.txt': the source's encoding is unknown" \
        in run.stderr and "\x1b" not in run.stderr, run.stderr
    assert not (dst / unknown.name).exists()
    unknown.unlink()
    run = subprocess.run(command + ["--repair"], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert "14 converted, 1 skipped, 0 failed" in run.stdout
    assert (dst / "gemischt.txt").read_text() == "Grüße\nÖl\n"
    assert (dst / "kaputt.txt").read_text() == "Grüße aus München, schöne Tür\nGrüße ° und fÃ?r\n"
    spots = said(["--repair", "-f", "auto"])
    assert len(spots) == 2 and all("cannot repair" in line for line in spots)
    assert [line for line in run.stderr.splitlines() if "kaputt.txt" in line] == spots
    bad = subprocess.run([sys.executable, "-m", "zarvendi.dask", "-t", "klingon", str(src),
                          str(dst)], capture_output=True, text=True, timeout=120)
    assert bad.returncode == 2 and "klingon" in bad.stderr


def test_a_task_tried_again_converts_nothing_twice_and_clears_its_temporaries(tmp_path):
    from zarvendi.dask import RunSettings, convert_group

    src = tmp_path / "src"
    src.mkdir()
    for name in ("a.txt", "b.txt"):
        (src / name).write_bytes(b"Gruesse vom Kapitaen\n")
    stamps = {n: (os.stat(src / n).st_ino, os.stat(src / n).st_mtime_ns)
              for n in ("a.txt", "b.txt")}
    # An earlier attempt converted a.txt in place and was killed while it wrote b.txt; a
    # temporary of a file of another task stays.
    zarvendi.convert_file(src / "a.txt", src / "a.txt", "ss", "utf8")
    (src / ".b.txt.zarvendi-x1Y2z3").write_bytes(b"half")
    (src / ".c.txt.zarvendi-x1Y2z3").write_bytes(b"other task")
    (src / ".b.txt.zarvendi-old").write_bytes(b"not a temporary of the library")

    results = convert_group(["a.txt", "b.txt"], str(src), str(src), "ss", "utf8", {},
                            RunSettings(in_place=True), stamps)

    assert results[0] == (".b.txt.zarvendi-x1Y2z3", "removed", "")
    assert results[1][:2] == ("a.txt", "failed") and "changed since the run began" in \
        results[1][2]
    assert results[2] == ("b.txt", "converted", "ss")
    assert (src / "a.txt").read_text() == (src / "b.txt").read_text() == "Grüße vom Kapitän\n"
    assert sorted(os.listdir(src)) == [".b.txt.zarvendi-old", ".c.txt.zarvendi-x1Y2z3",
                                       "a.txt", "b.txt"]
    with pytest.raises(zarvendi.LibraryNotFoundError, match="the client has 0.9"):
        convert_group(["b.txt"], str(src), str(tmp_path / "out"), "ss", "utf8", {},
                      RunSettings(library_version="0.9"))


class _LostResult:
    """A finished task whose result went with its worker: Dask computes it again, and its
    result() waits (here: raises TimeoutError) until a worker has done so."""

    def __init__(self, rows, waits, error=None):
        self.rows, self.waits, self.error = rows, waits, error

    def result(self, timeout=None):
        if self.error:
            raise self.error
        if self.waits == 0:
            return self.rows
        self.waits -= 1
        raise TimeoutError("not computed again yet")


class _Workers:
    def __init__(self, threads):
        self.threads = threads

    def nthreads(self):
        return self.threads


def test_a_result_lost_with_the_last_worker_stops_the_run_after_the_timeout():
    from zarvendi.dask import _tree

    rows = [("a.txt", "converted", "ss")]
    # A worker is there: the result is waited for until it comes.
    assert _tree._results_of(_LostResult(rows, 3), ["a.txt"], _Workers({"w": 1}), 0.2) == rows
    # None is: after the timeout the run stops, where it used to wait for ever.
    with pytest.raises(_tree._NoWorker):
        _tree._results_of(_LostResult(rows, 10**6), ["a.txt"], _Workers({}), 0.2)
    # A task that failed fails each of its files.
    failing = _LostResult(rows, 0, OSError("worker gone"))
    assert _tree._results_of(failing, ["a.txt", "b.txt"], _Workers({}), 0.2) == \
        [(n, "failed", "task failed: OSError: worker gone") for n in ("a.txt", "b.txt")]
