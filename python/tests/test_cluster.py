"""python3 -m zarvendi.dask against a real scheduler and workers, each a process of its own (as
dask-scheduler and dask-worker start them): a worker that cannot load the package, a worker
killed mid-run, all workers lost, a scheduler that is not there, and the options that the
command shares with zarvendi-convert."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import time

import pytest

pytest.importorskip("distributed", reason="distributed (python3-distributed) is not installed")

import zarvendi  # noqa: E402

from conftest import WORDS, sample  # noqa: E402

PACKAGE = os.path.dirname(os.path.dirname(os.path.abspath(zarvendi.__file__)))


def wait_until(condition, timeout=30.0, what="condition"):
    """Polls condition until it holds (returns its value) or timeout seconds pass (fails)."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            pytest.fail(f"timed out waiting for {what}")
        time.sleep(0.05)


class Cluster:
    """A scheduler and workers as processes of their own, stopped at the end."""

    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        self.workers = {}
        info = folder / "scheduler.json"
        self.scheduler = self._start([sys.executable, "-m", "distributed.cli.dask_scheduler",
                                      "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                                      "--scheduler-file", str(info)], os.environ.copy())
        wait_until(lambda: info.exists() and info.stat().st_size > 0, what="the scheduler")
        import json
        self.address = wait_until(lambda: json.loads(info.read_text()).get("address"),
                                  what="the scheduler's address")

    def _start(self, command, env):
        log = open(self.folder / f"log{len(self.processes)}.txt", "wb")
        process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   cwd=self.folder)
        log.close()
        self.processes.append(process)
        return process

    def add_worker(self, name, with_package=True):
        """Starts a worker process without a nanny (killed, it stays dead); returns it once
        the scheduler knows it."""
        env = os.environ.copy()
        if not with_package:
            env["PYTHONPATH"] = ""
        process = self._start([sys.executable, "-m", "distributed.cli.dask_worker",
                               self.address, "--name", name, "--nthreads", "1", "--no-nanny",
                               "--no-dashboard"], env)
        self.workers[name] = process
        wait_until(lambda: name in self.names(), what=f"worker {name}")
        return process

    def names(self):
        from distributed import Client
        with Client(self.address, timeout=10) as client:
            return {w["name"] for w in client.scheduler_info()["workers"].values()}

    def address_of(self, name):
        from distributed import Client
        with Client(self.address, timeout=10) as client:
            return next(a for a, w in client.scheduler_info()["workers"].items()
                        if w["name"] == name)

    def kill(self, name):
        self.workers[name].send_signal(signal.SIGKILL)
        self.workers[name].wait(10)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


@pytest.fixture
def cluster(tmp_path):
    folder = tmp_path / "cluster"
    folder.mkdir()
    c = Cluster(folder)
    yield c
    c.stop()


def command(*args):
    return [sys.executable, "-m", "zarvendi.dask", *map(str, args)]


def run(*args, timeout=120):
    return subprocess.run(command(*args), capture_output=True, text=True, timeout=timeout)


def make_files(root, count, size=0):
    """count files of "ss" text (of about size bytes each), spread over four folders;
    returns their relative paths."""
    text = sample("ss:utf8", WORDS)
    names = []
    for i in range(count):
        rel = os.path.join(f"d{i % 4}", f"brief{i}.txt")
        (root / rel).parent.mkdir(parents=True, exist_ok=True)
        (root / rel).write_bytes(text * max(1, size // len(text)))
        names.append(rel)
    return sorted(names)


def temporaries_below(root):
    return [os.path.join(d, n) for d, _, names in os.walk(root) for n in names
            if ".zarvendi-" in n]


def test_a_worker_without_the_package_stops_the_run_before_anything_converts(cluster,
                                                                              tmp_path):
    cluster.add_worker("good")
    cluster.add_worker("bare", with_package=False)
    bare = cluster.address_of("bare")
    src, dst = tmp_path / "src", tmp_path / "dst"
    make_files(src, 8)
    check = run("--scheduler", cluster.address, "--check")
    assert check.returncode == 1 and f"worker {bare}: the package does not load" in check.stderr

    r = run("--scheduler", cluster.address, "-f", "ss", src, dst)

    assert r.returncode == 1, r.stderr
    assert f"worker {bare}: the package does not load there" in r.stderr
    assert "1 of 2 workers cannot convert" in r.stderr and "nothing converted" in r.stderr
    assert "zarvendi" in r.stderr  # the module that is missing
    assert not dst.exists() and r.stdout == ""


@pytest.mark.parametrize("survivor", [True, False], ids=["one-worker-left", "no-worker-left"])
def test_a_worker_killed_mid_run(cluster, tmp_path, survivor):
    cluster.add_worker("a")
    if survivor:
        cluster.add_worker("b")
    src, dst = tmp_path / "src", tmp_path / "dst"
    names = make_files(src, 48, size=1 << 20)
    want = zarvendi.convert((src / names[0]).read_bytes(), "ss", "utf8")
    # Written for the name of a file, as a killed task leaves it: removed by the run.
    (dst / "d1").mkdir(parents=True)
    (dst / "d1" / ".brief1.txt.zarvendi-Ab12Cd").write_bytes(b"half")

    job = subprocess.Popen(command("--scheduler", cluster.address, "--timeout", 3, "-f", "ss",
                                   src, dst), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True)
    wait_until(lambda: any((dst / n).exists() for n in names), what="the first file")
    cluster.kill("a")
    out, err = job.communicate(timeout=120)

    summary = [line for line in out.splitlines() if " converted, " in line]
    written = [n for n in names if (dst / n).exists()]
    failed = [line.split(": ")[1] for line in err.splitlines()
              if line.startswith("zarvendi.dask: d") and "removed" not in line]
    assert temporaries_below(dst) == []
    assert "d1/.brief1.txt.zarvendi-Ab12Cd: temporary of a killed task, removed" in err
    for n in written:  # each whole
        assert (dst / n).read_bytes() == want, n
    assert len(summary) == 1, out
    converted = int(summary[0].split()[0])
    # every file counted once: converted, or failed with its name
    assert summary[0].startswith(f"{converted} converted, 0 skipped, {len(failed)} failed")
    assert converted + len(failed) == len(names) and len(set(failed)) == len(failed)
    if survivor:  # the lost tasks went to the other worker
        assert job.returncode == 0, err
        assert written == names and converted == len(names)
    else:  # stopped after --timeout; the files whose task did not finish are named
        assert job.returncode == 1, err
        assert "stopped: no worker for 3 s" in err
        assert failed and set(names) - set(written) <= set(failed)
        assert all(f"{n}: its task did not finish: no worker for 3 s" in err
                   or f"{n}: task failed" in err for n in failed), err


def test_no_worker_and_no_scheduler_fail_fast(cluster, tmp_path):
    src = tmp_path / "src"
    make_files(src, 2)
    start = time.monotonic()
    r = run("--scheduler", cluster.address, "--timeout", 2, src, tmp_path / "dst")
    assert r.returncode == 1 and "no worker joined the scheduler within 2 s" in r.stderr, \
        r.stderr
    r = run("--scheduler", "tcp://127.0.0.1:1", "--timeout", 2, src, tmp_path / "dst")
    assert r.returncode == 1, r.stderr
    assert r.stderr.startswith("zarvendi.dask: tcp://127.0.0.1:1: cannot reach the scheduler")
    assert len(r.stderr.splitlines()) == 1
    assert time.monotonic() - start < 30
    assert not (tmp_path / "dst").exists()


def test_command_line_options(cluster, tmp_path):
    cluster.add_worker("a")
    check = run("--scheduler", cluster.address, "--check")
    assert check.returncode == 0, check.stderr
    assert check.stdout.startswith(cluster.address_of("a") + ": ")
    assert f"zarvendi {zarvendi.__version__}, libzarvendi {zarvendi.library_version()}" \
        in check.stdout
    src, dst = tmp_path / "src", tmp_path / "dst"
    (src / "sub").mkdir(parents=True)
    (src / "sub" / "a.txt").write_bytes(b"Gruesse aus Zuerich vom Kapitaen MUELLER\n")
    (src / "euro.txt").write_bytes("Grüße für 5 € – heute\n".encode())
    os.utime(src / "euro.txt", (1_000_000_000, 1_000_000_000))
    keep = tmp_path / "keep.txt"
    keep.write_bytes(b"\xef\xbb\xbf# Orte\nZuerich\n\n")
    address = ["--scheduler", cluster.address]

    # a target named through a symbolic link inside the source is left out of the walk
    (src / "out").mkdir()
    os.symlink(src / "out", src / "link")
    r = run(*address, "-n", "-f", "auto", "-t", "windows", src, src / "link")
    assert r.returncode == 0, r.stderr
    assert "sub/a.txt: ss \u2192 windows" in r.stdout
    assert "2 to convert, 0 skipped, 0 failed (nothing written)" in r.stdout
    assert os.listdir(src / "out") == []

    # -c, --substitute; --keep-words and --capitals; -p; -v
    r = run(*address, "-c", "-p", "-v", "--capitals", "--keep-words", keep, "-t", "dos", src,
            src / "link")
    assert r.returncode == 0, r.stderr
    assert (src / "out" / "euro.txt").read_bytes() == "Grüße für 5   heute\n".encode("cp850")
    assert (src / "out" / "euro.txt").stat().st_mtime == 1_000_000_000
    assert (src / "out" / "sub" / "a.txt").read_bytes() == \
        "Grüße aus Zuerich vom Kapitän MÜLLER\n".encode("cp850")
    assert "euro.txt: utf8 \u2192 dos" in r.stderr and "sub/a.txt: ss \u2192 dos" in r.stderr
    assert sorted(os.listdir(src / "out")) == ["euro.txt", "sub"]
    r = run(*address, "--substitute", "-f", "utf8", "-t", "dos", src, dst)
    assert (dst / "euro.txt").read_bytes() == b"Gr\x81\xe1e f\x81r 5 EUR - heute\n"

    # --skip-existing leaves out the targets not older than their source
    os.utime(dst / "euro.txt", (2_000_000_000, 2_000_000_000))
    (dst / "euro.txt").write_bytes(b"kept")
    os.utime(dst / "euro.txt", (2_000_000_000, 2_000_000_000))
    r = run(*address, "--skip-existing", "-f", "utf8", "-t", "dos", "-c", src, dst)
    assert (dst / "euro.txt").read_bytes() == b"kept"
    assert "euro.txt: target not older than the source, skipped" in r.stderr

    # source and target the same folder: only with -i
    r = run(*address, "-f", "ss", src / "sub", src / "sub")
    assert r.returncode == 2 and "convert in place with -i" in r.stderr
    r = run(*address, "-i", "-f", "ss", "--keep-words", keep, src / "sub")
    assert r.returncode == 0, r.stderr
    assert (src / "sub" / "a.txt").read_text() == "Grüße aus Zuerich vom Kapitän MUELLER\n"

    # usage: exit status 2, one line
    bad = tmp_path / "bad.txt"
    bad.write_bytes(b"Zuerich\nzwei Worte\n")
    for args, message in [(["--keep-words", bad], f"{bad}:2: not one word"),
                          (["--keep-words", tmp_path / "none"], "No such file"),
                          (["-c", "--substitute"], "not allowed with"),
                          (["-t", "klingon"], "klingon"),
                          (["-i", "--skip-existing"], "--skip-existing needs a DST")]:
        r = run(*address, *args, src, *([] if "-i" in args else [dst]))
        assert r.returncode == 2 and message in r.stderr, (args, r.stderr)
        assert len(r.stderr.splitlines()) == 1, r.stderr
    r = run("--version")
    assert r.returncode == 0 and r.stdout.startswith(
        f"zarvendi.dask {zarvendi.__version__}, libzarvendi {zarvendi.library_version()}")


GUARDED = """
import sys
from zarvendi.dask import convert_tree, main_module_is_safe
def go():
    return main_module_is_safe(), convert_tree(sys.argv[1], sys.argv[2], "ss", "utf8",
                                               n_workers=1)
if __name__ == "__main__":
    print(*go())
"""
UNGUARDED = """
import sys
from zarvendi.dask import convert_tree, main_module_is_safe
print(main_module_is_safe(), convert_tree(sys.argv[1], sys.argv[2], "ss", "utf8",
                                          n_workers=1))
"""


@pytest.mark.parametrize("script,safe", [(GUARDED, True), (UNGUARDED, False), (None, True)],
                         ids=["guarded", "unguarded", "python-c"])
def test_a_local_cluster_from_a_script_with_or_without_the_main_guard(tmp_path, script, safe):
    src = tmp_path / "src"
    make_files(src, 3)
    if script is None:
        how = ["-c", UNGUARDED]
    else:
        (tmp_path / "script.py").write_text(script)
        how = [str(tmp_path / "script.py")]
    r = subprocess.run([sys.executable, *how, str(src), str(tmp_path / "dst")],
                       capture_output=True, text=True, timeout=90)
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith(f"{safe} 3 converted, 0 skipped, 0 failed"), r.stdout
    assert ("runs in threads of this process" in r.stderr) == (not safe), r.stderr
