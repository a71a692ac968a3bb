"""One file behaviour for zarvendi-convert, libzarvendi's zarvendi_convert_file and Python's
convert_file: each case is set up three times, once for each of them, and the three folders
must look the same afterwards (content, links, pipes, devices, modes, owners, extended
attributes with the ACL, no temporary left) and report the same refusals."""

from __future__ import annotations

import ctypes
import errno
import os
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time
from typing import Any, Callable, Dict, List, Optional, Tuple

import pytest

import zarvendi

DOS = b"Gr\x81\xe1e aus K\x94ln\n"
UTF8 = "Grüße aus Köln\n".encode()
OLD = b"old content, longer than the new one\n"
BINARY = b"Gr\x81\xe1e\x00\x01\x02\n"
ACL_USER = "nobody"


class _Conversion(ctypes.Structure):
    _fields_ = [("src_type", ctypes.c_int), ("dest_type", ctypes.c_int),
                ("src_encoding", ctypes.c_int), ("dest_encoding", ctypes.c_int),
                ("dos_code_page", ctypes.c_int), ("unconvertible", ctypes.c_int),
                ("letters_only", ctypes.c_int), ("repair", ctypes.c_int),
                ("restore", ctypes.c_void_p)]


class _FileResult(ctypes.Structure):
    _fields_ = [("src_type", ctypes.c_int), ("src_encoding", ctypes.c_int),
                ("error_number", ctypes.c_int), ("error_in_target", ctypes.c_int)]


@pytest.fixture(scope="module")
def c_library():
    """libzarvendi loaded on its own, with zarvendi_convert_file declared here."""
    path = os.environ.get("ZARVENDI_LIBRARY")
    if not path:
        pytest.skip("ZARVENDI_LIBRARY does not name the built libzarvendi")
    lib = ctypes.CDLL(path)
    lib.zarvendi_convert_file.argtypes = [ctypes.c_char_p, ctypes.c_char_p,
                                          ctypes.POINTER(_Conversion),
                                          ctypes.POINTER(_FileResult)]
    lib.zarvendi_convert_file.restype = ctypes.c_int
    return lib


# What each front end did, in one vocabulary: "converted", "same file", "binary", or the
# failure as it was seen.
def run_cli(cli, src: str, dst: Optional[str]) -> str:
    args = ["-f", "dos", "-t", "utf8"] + (["-i", src] if dst is None else ["-o", dst, src])
    r = cli(args)
    err = r.stderr.decode()
    if "is the input file" in err:
        return "same file"
    if "binary file, skipped" in err:
        return "binary"
    return "converted" if r.returncode == 0 and not err else f"failed: {err}"


def run_library(lib, src: str, dst: Optional[str]) -> str:
    conversion = _Conversion(0, 5)  # DOS to UTF-8
    result = _FileResult()
    rc = lib.zarvendi_convert_file(os.fsencode(src), None if dst is None else os.fsencode(dst),
                                   ctypes.byref(conversion), ctypes.byref(result))
    return {0: "converted", -13: "same file", -10: "binary"}.get(
        rc, f"failed: {rc} errno {result.error_number}")


def run_python(src: str, dst: Optional[str]) -> str:
    try:
        zarvendi.convert_file(src, src if dst is None else dst, "dos", "utf8")
    except zarvendi.SameFileError:
        return "same file"
    except zarvendi.BinaryInputError:
        return "binary"
    except Exception as e:  # noqa: BLE001 - any other failure is reported for comparison
        return f"failed: {e!r}"
    return "converted"


def snapshot(folder: str) -> Dict[str, Any]:
    """What a folder holds, by path below it: links with what they name, pipes, devices with
    their numbers, files with content, mode, owner and every extended attribute (the ACL
    among them)."""
    seen: Dict[str, Any] = {}
    for where, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(where, name)
            st = os.lstat(path)
            rel = os.path.relpath(path, folder)
            if stat.S_ISLNK(st.st_mode):
                seen[rel] = ("link", os.readlink(path))
            elif stat.S_ISFIFO(st.st_mode):
                seen[rel] = ("pipe", stat.S_IMODE(st.st_mode))
            elif stat.S_ISCHR(st.st_mode):
                seen[rel] = ("device", st.st_rdev, stat.S_IMODE(st.st_mode))
            elif stat.S_ISDIR(st.st_mode):
                seen[rel] = ("folder",)
            else:
                with open(path, "rb") as f:
                    content = f.read()
                attributes = {a: os.getxattr(path, a) for a in sorted(os.listxattr(path))}
                seen[rel] = ("file", content, stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid,
                             attributes, st.st_nlink)
    return seen


def acl_of(path: str) -> str:
    return subprocess.run(["getfacl", "-cp", path], capture_output=True, text=True,
                          check=True).stdout


def give_attributes(path: str) -> None:
    """A user attribute and an ACL entry, or a skip when the file system takes neither."""
    try:
        os.setxattr(path, "user.zarvendi-test", b"kept")
    except OSError as e:
        if e.errno in (errno.ENOTSUP, errno.EOPNOTSUPP):
            pytest.skip(f"the temporary folder's file system has no user attributes: {e}")
        raise
    if shutil.which("setfacl") is None:
        pytest.skip("setfacl is missing (Debian: acl)")
    r = subprocess.run(["setfacl", "-m", f"u:{ACL_USER}:rw", path], capture_output=True,
                       text=True)
    if r.returncode != 0:
        pytest.skip(f"the temporary folder's file system takes no ACL: {r.stderr.strip()}")


def write(path: str, data: bytes, mode: int = 0o644) -> None:
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


# The cases: how the folder is made, the source, the target (None: in place), what the
# front ends must report, and what must hold afterwards. Paths are relative to the folder.
def setup_replace(d: str) -> None:
    write(f"{d}/in.txt", DOS)
    write(f"{d}/out.txt", OLD, 0o640)
    give_attributes(f"{d}/out.txt")


def check_replace(d: str) -> None:
    assert open(f"{d}/out.txt", "rb").read() == UTF8
    assert stat.S_IMODE(os.stat(f"{d}/out.txt").st_mode) & 0o707 == 0o600
    assert os.getxattr(f"{d}/out.txt", "user.zarvendi-test") == b"kept"
    assert f"user:{ACL_USER}:rw-" in acl_of(f"{d}/out.txt")


def setup_links(d: str) -> None:
    write(f"{d}/in.txt", DOS)
    os.mkdir(f"{d}/sub")
    write(f"{d}/sub/real.txt", OLD, 0o600)
    os.symlink("sub/real.txt", f"{d}/link.txt")
    os.symlink("sub", f"{d}/folder-link")
    os.symlink("sub/made.txt", f"{d}/dangling.txt")


def check_links(d: str) -> None:
    assert os.readlink(f"{d}/link.txt") == "sub/real.txt"
    assert open(f"{d}/sub/real.txt", "rb").read() == UTF8
    assert stat.S_IMODE(os.stat(f"{d}/sub/real.txt").st_mode) == 0o600


def setup_in_place(d: str) -> None:
    write(f"{d}/in.txt", DOS, 0o604)
    give_attributes(f"{d}/in.txt")
    os.symlink("in.txt", f"{d}/in-link.txt")


def check_in_place(d: str) -> None:
    assert os.readlink(f"{d}/in-link.txt") == "in.txt"
    assert open(f"{d}/in.txt", "rb").read() == UTF8
    assert os.getxattr(f"{d}/in.txt", "user.zarvendi-test") == b"kept"
    assert f"user:{ACL_USER}:rw-" in acl_of(f"{d}/in.txt")


def setup_same_file(d: str) -> None:
    write(f"{d}/in.txt", DOS, 0o640)
    os.link(f"{d}/in.txt", f"{d}/hard.txt")
    os.symlink("in.txt", f"{d}/soft.txt")
    os.mkdir(f"{d}/sub")
    os.symlink("..", f"{d}/sub/up")


def check_untouched(d: str) -> None:
    assert open(f"{d}/in.txt", "rb").read() in (DOS, BINARY)


def setup_binary(d: str) -> None:
    write(f"{d}/in.txt", BINARY)


def setup_pipe(d: str) -> None:
    write(f"{d}/in.txt", DOS)
    os.mkfifo(f"{d}/pipe", 0o620)


def setup_device(d: str) -> None:
    if os.geteuid() != 0:
        pytest.skip("making a device node needs root")
    write(f"{d}/in.txt", DOS)
    os.mknod(f"{d}/null", 0o666 | stat.S_IFCHR, os.makedev(1, 3))


def check_device(d: str) -> None:
    st = os.lstat(f"{d}/null")
    assert stat.S_ISCHR(st.st_mode) and st.st_rdev == os.makedev(1, 3)


CASES: List[Tuple[str, Callable[[str], None], List[Tuple[str, Optional[str], str]],
                  Callable[[str], None]]] = [
    # an existing file keeps its mode, user attribute and ACL
    ("replaced file", setup_replace, [("in.txt", "out.txt", "converted")], check_replace),
    # a link stays a link, also one to a folder on the way and one to a missing file
    ("symbolic links", setup_links,
     [("in.txt", "link.txt", "converted"), ("in.txt", "folder-link/real.txt", "converted"),
      ("in.txt", "dangling.txt", "converted")], check_links),
    # in place through a link: the file it names is replaced, with its attributes
    ("in place", setup_in_place, [("in-link.txt", None, "converted")], check_in_place),
    # the source under another name: a hard link, a symbolic link, a path through a link
    ("same file", setup_same_file,
     [("in.txt", "hard.txt", "same file"), ("in.txt", "soft.txt", "same file"),
      ("in.txt", "sub/up/in.txt", "same file"), ("soft.txt", "hard.txt", "same file")],
     check_untouched),
    ("binary in place", setup_binary, [("in.txt", None, "binary")], check_untouched),
    ("device", setup_device, [("in.txt", "null", "converted")], check_device),
]


@pytest.fixture
def front_ends(cli, c_library) -> Dict[str, Callable[[str, Optional[str]], str]]:
    return {"zarvendi-convert": lambda s, t: run_cli(cli, s, t),
            "zarvendi_convert_file": lambda s, t: run_library(c_library, s, t),
            "convert_file": run_python}


@pytest.mark.parametrize("name,setup,runs,check", CASES, ids=[c[0] for c in CASES])
def test_three_front_ends_leave_the_same_files(front_ends, tmp_path, name, setup, runs, check):
    results = {}
    for front_end, run in front_ends.items():
        folder = str(tmp_path / front_end)
        os.mkdir(folder)
        setup(folder)
        reported = [run(os.path.join(folder, s), t and os.path.join(folder, t))
                    for s, t, _ in runs]
        assert reported == [want for _, _, want in runs], front_end
        check(folder)
        results[front_end] = snapshot(folder)
    first, *others = results.values()
    for front_end, seen in zip(list(results)[1:], others):
        assert seen == first, front_end


def test_pipe_is_written_into_and_stays_a_pipe(front_ends, tmp_path):
    for front_end, run in front_ends.items():
        folder = str(tmp_path / front_end)
        os.mkdir(folder)
        setup_pipe(folder)
        got: List[bytes] = []
        # the writer waits in its open until this reader comes
        reader = threading.Thread(target=lambda: got.append(open(f"{folder}/pipe", "rb").read()))
        reader.start()
        assert run(f"{folder}/in.txt", f"{folder}/pipe") == "converted", front_end
        reader.join(30)
        assert got == [UTF8], front_end
        assert stat.S_ISFIFO(os.lstat(f"{folder}/pipe").st_mode), front_end
        assert sorted(os.listdir(folder)) == ["in.txt", "pipe"], front_end


# Files that cannot be converted: the source, the target, and the errno that tells why.
FAILURES = [
    ("missing source", "missing.txt", "out.txt", "source", errno.ENOENT),
    ("folder as source", "sub", "out.txt", "source", errno.EISDIR),
    ("target in a missing folder", "in.txt", "missing/out.txt", "target", errno.ENOENT),
    ("folder as target", "in.txt", "sub", "target", errno.EISDIR),
    ("in place, missing", "missing.txt", None, "source", errno.ENOENT),
    ("in place, a pipe", "pipe", None, "source", errno.EINVAL),  # refused without waiting
]


@pytest.mark.parametrize("name,src,dst,which,err", FAILURES, ids=[f[0] for f in FAILURES])
def test_failures_name_the_file_and_its_errno_and_touch_nothing(cli, c_library, tmp_path, name,
                                                                src, dst, which, err):
    d = str(tmp_path)
    write(f"{d}/in.txt", DOS)
    os.mkdir(f"{d}/sub")
    os.mkfifo(f"{d}/pipe")
    before = snapshot(d)
    src_path = os.path.join(d, src)
    dst_path = dst and os.path.join(d, dst)

    conversion, result = _Conversion(0, 5), _FileResult()
    rc = c_library.zarvendi_convert_file(os.fsencode(src_path),
                                         dst_path and os.fsencode(dst_path),
                                         ctypes.byref(conversion), ctypes.byref(result))
    assert (rc, result.error_number, result.error_in_target) == (-12, err, which == "target")

    with pytest.raises(OSError) as raised:
        zarvendi.convert_file(src_path, dst_path or src_path, "dos", "utf8")
    assert raised.value.errno == err
    assert raised.value.filename == (dst_path if which == "target" else src_path)

    assert run_cli(cli, src_path, dst_path).startswith("failed")
    assert snapshot(d) == before


@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGHUP])
def test_a_signal_removes_the_temporary_of_convert_file(tmp_path, signum):
    # A text that takes a while to restore, converted by another Python process that the
    # signal ends while the temporary exists.
    src, dst = tmp_path / "in.txt", tmp_path / "out" / "out.txt"
    dst.parent.mkdir()
    src.write_bytes(b"Die Strasse fuehrt ueber die Bruecke nach Muenchen.\n" * 2_000_000)
    child = subprocess.Popen(
        [sys.executable, "-c",
         "import sys, zarvendi; zarvendi.convert_file(sys.argv[1], sys.argv[2], 'ss', 'utf8')",
         str(src), str(dst)], env=os.environ.copy())
    deadline = time.monotonic() + 30
    while not any(dst.parent.iterdir()) and child.poll() is None:
        assert time.monotonic() < deadline, "no temporary appeared"
        time.sleep(0.002)
    child.send_signal(signum)
    assert child.wait(30) in (-signum, 0)  # 0: it had finished before the signal came
    assert [p.name for p in dst.parent.iterdir()] in ([], ["out.txt"])
