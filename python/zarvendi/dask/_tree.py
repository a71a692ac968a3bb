"""Converting folder trees and bags of texts on a Dask cluster."""

from __future__ import annotations

import ast
import dataclasses
import functools
import os
import stat
import sys
import time
from typing import (Any, Callable, Dict, Iterable, List, Mapping, Optional, Sequence, Set,
                    Tuple)

from ..core import _damage, _Job, _convert_file, convert
from ..errors import BinaryInputError, DamageWarning, Error, LibraryNotFoundError
from ..texttypes import TypeLike

# A file of this size or more is a task of its own; smaller ones are put together, so that a
# task's fixed cost (about a millisecond on the scheduler and the worker) is spread out.
GROUP_BYTES = 4 << 20
# At most this many files per task, and at least four tasks per worker thread to share out.
GROUP_FILES = 64
TASKS_PER_THREAD = 4
#: Seconds to wait, by default, for the first worker, and for any worker while none is left.
TIMEOUT = 60.0
#: Seconds to wait, at the most, for the scheduler to answer a new client.
CONNECT_TIMEOUT = 10.0

_OPTION_NAMES = ("capitals", "keep_words", "swiss", "errors", "letters_only", "repair")

# The temporary that libzarvendi writes a target into before it renames it over the target:
# ".NAME.zarvendi-" and six characters of mkostemp in the target's folder (".zarvendi-" and
# six characters alone for a name too long to hold both; the library tells them, with
# zarvendi_temporary_owner). A task killed while it wrote leaves it behind; the next task that
# converts NAME, and the end of the run, remove it. The walk takes none as an input.
_TEMPORARY_MARK = ".zarvendi-"


def _temporary_owner(entry: str) -> Optional[str]:
    """The target name that entry, a temporary of libzarvendi, belongs to ("" for the mark
    alone), or None when entry is none."""
    from .._library import library
    raw = os.fsencode(entry)
    n = library().zarvendi_temporary_owner(raw)
    return None if n < 0 else os.fsdecode(raw[1:1 + n])

#: Progress callback: (files done, files in all).
Progress = Callable[[int, int], None]
#: Result callback, for each file as its task completes: (path, "converted", type used),
#: (path, "skipped" or "failed", reason), or (temporary's path, "removed", ""); after a
#: converted file, for each spot of damage that its repair left as it was, (path,
#: "unrepaired", "LINE:COLUMN: cannot repair (no CHAIN damage), left as it was"), or without
#: repair for a file that looks damaged by a wrong reading, (path, "damaged", "CHAIN NN%").
OnResult = Callable[[str, str, str], None]


class WorkerCheckError(Error):
    """A worker of the cluster cannot convert: the package does not import there, the library
    does not load, or its version differs from the client's. ``workers`` maps each such
    worker's address to the reason."""

    def __init__(self, text: str, workers: Mapping[str, str]) -> None:
        super().__init__(text)
        self.workers = dict(workers)


class RunStoppedError(Error):
    """No worker was there to convert for the run's timeout; the summary so far is in
    ``summary``, the files not converted among its ``failed``."""

    def __init__(self, text: str, summary: "TreeSummary") -> None:
        super().__init__(text)
        self.summary = summary


@dataclasses.dataclass
class TreeSummary:
    """What a tree conversion did; paths are relative to the source folder.

    Attributes:
        converted: the files written (or with dry_run: that would be written), with the source
            type used (the detected one for "auto", with a transliteration's encoding when
            known: "ss:utf8"), as (path, type name).
        skipped: files left out, with the reason, as zarvendi-convert skips them: binary
            files (a NUL byte among the first 65536 bytes, which the library refuses), broken
            symbolic links, what is not a regular file (pipes, sockets, devices), and with
            skip_existing the files whose target is not older than the source.
        failed: files (or folders) that could not be read, converted or written, with the
            reason: among them mixed files (UTF-8 and 8-bit lines, with the line where they
            part) unless repair=True or the encoding was named, files with a character that
            the target lacks (line and column) unless errors= says otherwise, and every file
            of a task that died on each worker it was given to (Dask tries a task again on
            another worker when its worker dies, three times by default). A failure touches
            nothing in the target folder for that file.
        removed: temporaries of tasks killed while they wrote (``.NAME.zarvendi-XXXXXX``),
            removed by a later task or at the end of the run, relative to the target folder.
        unrepaired: with repair=True, the spots of damage that could not be read back in the
            converted files and were left as they were, as (path, "LINE:COLUMN: cannot repair
            (no CHAIN damage), left as it was").
        damaged: without repair=True, the converted files that look damaged by a wrong
            reading (where the type was looked for: "auto"), as (path, "CHAIN NN%"):
            repair=True mends them.
        tasks: the number of Dask tasks.
        seconds: the time from the walk to the last result.
    """

    converted: List[Tuple[str, str]] = dataclasses.field(default_factory=list)
    skipped: List[Tuple[str, str]] = dataclasses.field(default_factory=list)
    failed: List[Tuple[str, str]] = dataclasses.field(default_factory=list)
    removed: List[str] = dataclasses.field(default_factory=list)
    unrepaired: List[Tuple[str, str]] = dataclasses.field(default_factory=list)
    damaged: List[Tuple[str, str]] = dataclasses.field(default_factory=list)
    tasks: int = 0
    seconds: float = 0.0
    dry_run: bool = False

    @property
    def counts(self) -> Dict[str, int]:
        """How many files were converted, skipped and failed, as zarvendi-convert sums up."""
        return {"converted": len(self.converted), "skipped": len(self.skipped),
                "failed": len(self.failed)}

    @property
    def ok(self) -> bool:
        """True when nothing failed (skipped files do not count)."""
        return not self.failed

    def __str__(self) -> str:
        return (f"{len(self.converted)} {'to convert' if self.dry_run else 'converted'}, "
                f"{len(self.skipped)} skipped, {len(self.failed)} failed"
                f"{' (nothing written)' if self.dry_run else ''} in {self.tasks} tasks, "
                f"{self.seconds:.2f} s")


@dataclasses.dataclass(frozen=True)
class RunSettings:
    """How the files of a tree are written, beside the conversion's options.

    Attributes:
        in_place: convert each file into itself (dst_dir is src_dir).
        skip_existing: leave out a file whose target exists and is not older than it.
        preserve_times: give each target the access and modification times of its source.
        dry_run: convert into nothing, to see what each file would become.
        library_version: the version the workers must load ("" checks nothing).
    """

    in_place: bool = False
    skip_existing: bool = False
    preserve_times: bool = False
    dry_run: bool = False
    library_version: str = ""


def _validate(src: TypeLike, dst: TypeLike, options: Dict[str, Any]) -> None:
    """Refuses bad types and options before anything goes to the cluster."""
    unknown = set(options) - set(_OPTION_NAMES)
    if unknown:
        raise TypeError(f"unknown option(s): {', '.join(sorted(unknown))}")
    try:
        convert(b"", src, dst, **options)  # the library reads the names and the words to keep
    except LibraryNotFoundError:
        pass  # the workers may have the library where the client has none


def _walk(src_root: str, dst_root: str
          ) -> Tuple[List[Tuple[str, int]], Dict[str, Tuple[int, int]], TreeSummary]:
    """The regular files below src_root as (relative path, size), sorted, each one's inode and
    modification time, and a summary with what is left out or cannot be read. A target folder
    inside the source is left out, also when it is named through a symbolic link: folders are
    told apart by device and inode, as zarvendi-convert -r --output-dir tells them."""
    summary = TreeSummary()
    files: List[Tuple[str, int]] = []
    stamps: Dict[str, Tuple[int, int]] = {}
    try:
        target = os.stat(dst_root)
        target_id: Optional[Tuple[int, int]] = (target.st_dev, target.st_ino)
    except OSError:
        target_id = None  # made later, by the workers: not in the tree yet
    if target_id is not None and os.path.samefile(src_root, dst_root):
        target_id = None  # in place: the tree is its own target

    def is_target(path: str) -> bool:
        try:
            st = os.stat(path)
        except OSError:
            return False
        return (st.st_dev, st.st_ino) == target_id

    def walk_error(e: OSError) -> None:
        where = os.path.relpath(e.filename or src_root, src_root)
        summary.failed.append((where, e.strerror or str(e)))

    for folder, dirs, names in os.walk(src_root, onerror=walk_error):
        dirs[:] = sorted(d for d in dirs if not is_target(os.path.join(folder, d)))
        for name in sorted(names):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src_root)
            if _TEMPORARY_MARK in name and _temporary_owner(name) is not None:
                # Another run's temporary, or one a killed task left: never an input, and not
                # removed here (a run may still be writing it), as zarvendi-convert -r has it.
                summary.skipped.append((rel, "leftover temporary, not converted"))
                continue
            try:
                st = os.stat(path)
            except FileNotFoundError as e:
                if os.path.islink(path):  # as zarvendi-convert -r has it
                    summary.skipped.append((rel, "broken symbolic link"))
                else:
                    summary.failed.append((rel, e.strerror or str(e)))
                continue
            except OSError as e:
                summary.failed.append((rel, e.strerror or str(e)))
                continue
            if not stat.S_ISREG(st.st_mode):
                summary.skipped.append((rel, "not a regular file"))
                continue
            files.append((rel, st.st_size))
            stamps[rel] = (st.st_ino, st.st_mtime_ns)
    return files, stamps, summary


def plan_groups(files: Sequence[Tuple[str, int]], threads: int) -> List[List[str]]:
    """Puts the files into the groups that become tasks: a large file alone, small ones
    together (at most GROUP_FILES files or GROUP_BYTES bytes), and enough groups to keep
    every worker thread busy."""
    per_group = max(1, min(GROUP_FILES, len(files) // max(1, threads * TASKS_PER_THREAD)))
    groups: List[List[str]] = []
    current: List[str] = []
    size = 0
    for rel, n in files:
        if n >= GROUP_BYTES:
            groups.append([rel])
            continue
        current.append(rel)
        size += n
        if len(current) >= per_group or size >= GROUP_BYTES:
            groups.append(current)
            current, size = [], 0
    if current:
        groups.append(current)
    return groups


def _temporaries_of(folder: str, names: Set[str], bare: bool = False) -> List[str]:
    """The temporaries of libzarvendi in folder that belong to the given names, and with bare
    those named by the mark alone (of a name too long to hold it)."""
    try:
        entries = os.listdir(folder)
    except OSError:
        return []
    found = []
    for entry in entries:
        if not entry.startswith(".") or _TEMPORARY_MARK not in entry:
            continue
        owner = _temporary_owner(entry)
        if owner in names or (bare and owner == ""):
            found.append(entry)
    return found


def _remove_temporaries(folder: str, names: Set[str], bare: bool = False) -> List[str]:
    """Removes the temporaries that _temporaries_of finds; returns their paths."""
    removed = []
    for entry in _temporaries_of(folder, names, bare):
        path = os.path.join(folder, entry)
        try:
            os.unlink(path)
            removed.append(path)
        except FileNotFoundError:
            pass
    return removed


def _check_worker_library(expected: str) -> None:
    """Raises on a worker whose library is not the version the client checked."""
    if not expected:
        return
    from .. import library_version
    found = library_version()
    if found != expected:
        raise LibraryNotFoundError(f"{_worker_name()}: libzarvendi {found}, the client has "
                                   f"{expected}")


def _worker_name() -> str:
    try:
        from distributed import get_worker
        return f"worker {get_worker().address}"
    except (ImportError, ValueError):
        return "this process"


def convert_group(paths: Sequence[str], src_root: str, dst_root: str, src: TypeLike,
                  dst: TypeLike, options: Dict[str, Any],
                  settings: RunSettings = RunSettings(),
                  stamps: Optional[Mapping[str, Tuple[int, int]]] = None
                  ) -> List[Tuple[str, str, str]]:
    """Converts each of paths (relative to src_root) into the same path below dst_root, on a
    worker. Returns (path, "converted", type name) or (path, "skipped" or "failed", reason)
    for each, and (path of a temporary below dst_root, "removed", "") for each temporary of an
    earlier, killed attempt that it removed; one file's failure does not stop the others, and
    a binary file is skipped. stamps holds each file's inode and modification time at the
    walk: converted in place, a file that no longer has them is not converted again (an
    earlier attempt of the task may have converted it)."""
    _check_worker_library(settings.library_version)
    results: List[Tuple[str, str, str]] = []
    by_folder: Dict[str, Set[str]] = {}
    for rel in paths:
        by_folder.setdefault(os.path.dirname(rel), set()).add(os.path.basename(rel))
    if not settings.dry_run:
        for folder, names in by_folder.items():
            for path in _remove_temporaries(os.path.join(dst_root, folder), names):
                results.append((os.path.relpath(path, dst_root), "removed", ""))
    for rel in paths:
        told: List[Tuple[str, str]] = []
        results.append((rel, *_convert_one(rel, src_root, dst_root, src, dst, options,
                                           settings, stamps, told)))
        results.extend((rel, *row) for row in told)
    return results


def _convert_one(rel: str, src_root: str, dst_root: str, src: TypeLike, dst: TypeLike,
                 options: Dict[str, Any], settings: RunSettings,
                 stamps: Optional[Mapping[str, Tuple[int, int]]],
                 told: List[Tuple[str, str]]) -> Tuple[str, str]:
    """One file: its status and detail. What zarvendi-convert would warn of goes into told:
    ("unrepaired", "3:9: cannot repair ...") for each spot its repair left, or ("damaged",
    "utf8>windows 97%")."""
    source = os.path.join(src_root, rel)
    target = source if settings.in_place else os.path.join(dst_root, rel)
    try:
        st = os.stat(source)
        if settings.in_place and stamps is not None and rel in stamps \
                and (st.st_ino, st.st_mtime_ns) != tuple(stamps[rel]):
            return "failed", ("changed since the run began (an earlier attempt of its task may "
                              "have converted it); left as it is")
        if settings.skip_existing and not settings.in_place:
            try:
                if os.stat(target).st_mtime_ns >= st.st_mtime_ns:
                    return "skipped", "target not older than the source"
            except FileNotFoundError:
                pass
        # Warnings would cross the threads of a worker: the spots are asked for on this one.
        job = _Job(src, dst, **options)
        if not settings.dry_run:
            os.makedirs(os.path.dirname(target), exist_ok=True)
        # With dry_run the library reads and converts the file as it would, into nothing.
        used = _convert_file(source, os.devnull if settings.dry_run else target, job)
        found = _damage(job.conversion)
        if isinstance(found, DamageWarning):
            told.append(("damaged", f"{found.chain} {found.confidence}%"))
        elif found:
            told.extend(("unrepaired", f"{line}:{column}: cannot repair (no {found.chain} "
                         "damage), left as it was") for line, column in found.spots)
        if settings.preserve_times and not settings.dry_run:
            os.utime(target, ns=(st.st_atime_ns, st.st_mtime_ns))
        return "converted", used
    except BinaryInputError as e:
        return "skipped", e.text
    except OSError as e:
        return "failed", e.strerror or str(e)
    except Exception as e:  # a conversion error, or anything else: this file only
        return "failed", str(e)


def _probe() -> Dict[str, str]:
    """Runs on a worker: what it has of the package and the library."""
    import platform
    info = {"python": platform.python_version(), "host": platform.node()}
    try:
        import zarvendi
        info["package"] = zarvendi.__version__
        info["library"] = zarvendi.library_version()
        info["path"] = zarvendi.library_path()
    except Exception as e:
        info["error"] = f"{type(e).__name__}: {e}"
    return info


def check_workers(client: Any, timeout: float = TIMEOUT) -> Dict[str, Dict[str, str]]:
    """Checks every worker of client before anything is converted: the package imports, the
    library loads and is of the client's version. Waits up to timeout seconds for the first
    worker. Returns {address: {"package", "library", "path", "python", "host"}}.

    Raises:
        WorkerCheckError: a worker that cannot convert, named with its reason, or no worker
            within timeout.
    """
    from .. import __version__, library_version
    try:
        client.wait_for_workers(1, timeout=timeout)
    except (TimeoutError, OSError) as e:
        raise WorkerCheckError(f"no worker joined the scheduler within {timeout:g} s "
                               f"({type(e).__name__})", {}) from None
    try:
        expected = library_version()
    except LibraryNotFoundError:
        expected = ""
    try:
        answers = client.run(_probe, on_error="return")
    except TypeError:  # distributed before 2022.10 has no on_error: one worker at a time
        answers = {}
        for address in client.scheduler_info()["workers"]:
            try:
                answers.update(client.run(_probe, workers=[address]))
            except Exception as e:
                answers[address] = e
    bad: Dict[str, str] = {}
    for address, info in sorted(answers.items()):
        if isinstance(info, BaseException):
            name = type(info).__name__
            bad[address] = f"the package does not load there ({name}: {info})"
        elif "error" in info:
            bad[address] = info["error"]
        elif info["package"] != __version__:
            bad[address] = f"package zarvendi {info['package']}, the client has {__version__}"
        elif expected and info["library"] != expected:
            bad[address] = (f"libzarvendi {info['library']} ({info['path']}), the client has "
                            f"{expected}")
    if bad:
        lines = "; ".join(f"worker {a}: {reason}" for a, reason in bad.items())
        raise WorkerCheckError(f"{len(bad)} of {len(answers)} workers cannot convert: {lines}",
                               bad)
    return {a: info for a, info in answers.items() if isinstance(info, dict)}


def submit_tree(client: Any, src_dir: str, dst_dir: str, src: TypeLike = "auto",
                dst: TypeLike = "utf8", *, settings: Optional[RunSettings] = None,
                **options: Any) -> Tuple[Dict[Any, List[str]], TreeSummary]:
    """Walks src_dir and submits its groups to client; returns {future: group} and the
    summary of the walk. :func:`convert_tree` is this plus checking the workers first and
    collecting the results."""
    _validate(src, dst, options)
    settings = settings or RunSettings()
    src_root = os.path.abspath(src_dir)
    dst_root = src_root if settings.in_place else os.path.abspath(dst_dir)
    if not os.path.isdir(src_root):
        raise NotADirectoryError(f"not a folder: {src_dir}")
    files, stamps, summary = _walk(src_root, dst_root)
    summary.dry_run = settings.dry_run
    threads = sum(client.nthreads().values()) or 1
    groups = plan_groups(files, threads)
    futures = client.map(convert_group, groups, src_root=src_root, dst_root=dst_root, src=src,
                         dst=dst, options=options, settings=settings, pure=False,
                         stamps=stamps if settings.in_place else None)
    summary.tasks = len(futures)
    return dict(zip(futures, groups)), summary


def _workers_alive(client: Any) -> bool:
    try:
        return bool(client.nthreads())
    except Exception:  # the scheduler gone as well
        return False


def collect(futures: Dict[Any, List[str]], summary: TreeSummary, *,
            client: Any = None, timeout: float = TIMEOUT,
            progress: Optional[Progress] = None,
            on_result: Optional[OnResult] = None) -> TreeSummary:
    """Adds the results of submitted groups to summary as they complete, and hands each to
    on_result; a task that failed as a whole (its workers lost, the package missing there)
    fails each of its files. With client, a run that has had no worker for timeout seconds
    stops: its tasks are cancelled, their files failed, and RunStoppedError raised with the
    summary."""
    from distributed import as_completed

    total = sum(len(group) for group in futures.values())
    done = 0
    ac = as_completed(list(futures))
    pending = set(futures)
    without_workers: Optional[float] = None
    last_look = time.monotonic()
    if progress:
        progress(0, total)
    while not ac.is_empty():
        batch: List[Any] = list(ac.next_batch(block=False))
        if not batch:
            now = time.monotonic()
            if client is not None and now - last_look >= 0.5:
                last_look = now
                if _workers_alive(client):
                    without_workers = None
                elif without_workers is None:
                    without_workers = now
                elif now - without_workers >= timeout:
                    return _stop(futures, pending, summary, timeout)
            time.sleep(0.01)
            continue
        for future in batch:
            try:
                results = _results_of(future, futures[future], client, timeout)
            except _NoWorker:
                return _stop(futures, pending, summary, timeout)
            pending.discard(future)
            done += len(futures[future])
            _add_results(results, summary, on_result)
            future.release()
        if progress:
            progress(done, total)
    _sort(summary)
    return summary


class _NoWorker(Exception):
    """The run has had no worker for its timeout."""


def _results_of(future: Any, group: List[str], client: Any,
                timeout: float) -> List[Tuple[str, str, str]]:
    """The rows of a finished task; a task that failed as a whole fails each of its files.
    A result lost with its worker before it was fetched is computed again: with client, that
    is waited for while some worker is there, and _NoWorker raised after timeout seconds
    without one (a result waited for without end would hang the run)."""
    without_workers: Optional[float] = None
    while True:
        try:
            results: List[Tuple[str, str, str]] = future.result(
                timeout=None if client is None else 0.5)
            return results
        except Exception as e:
            if not isinstance(e, TimeoutError) or client is None:
                reason = f"task failed: {type(e).__name__}: {e}"
                return [(rel, "failed", reason) for rel in group]
        now = time.monotonic()
        if _workers_alive(client):
            without_workers = None
        elif without_workers is None:
            without_workers = now
        elif now - without_workers >= timeout:
            raise _NoWorker()


def _add_results(results: List[Tuple[str, str, str]], summary: TreeSummary,
                 on_result: Optional[OnResult]) -> None:
    for rel, status, detail in results:
        if on_result:
            on_result(rel, status, detail)
        if status == "converted":
            summary.converted.append((rel, detail))
        elif status == "skipped":
            summary.skipped.append((rel, detail))
        elif status == "removed":
            summary.removed.append(rel)
        elif status == "unrepaired":
            summary.unrepaired.append((rel, detail))
        elif status == "damaged":
            summary.damaged.append((rel, detail))
        else:
            summary.failed.append((rel, detail))


def _sort(summary: TreeSummary) -> None:
    for part in (summary.converted, summary.skipped, summary.failed, summary.damaged):
        part.sort()
    # A file's spots stay in their order in the file.
    summary.unrepaired.sort(key=lambda spot: spot[0])
    summary.removed.sort()


def _stop(futures: Dict[Any, List[str]], pending: Set[Any], summary: TreeSummary,
          timeout: float) -> TreeSummary:
    reason = f"its task did not finish: no worker for {timeout:g} s"
    for future in pending:
        future.cancel()
        summary.failed.extend((rel, reason) for rel in futures[future])
    _sort(summary)
    raise RunStoppedError(f"stopped: no worker for {timeout:g} s, {len(pending)} tasks "
                          f"left undone", summary)


def sweep_temporaries(dst_root: str, rels: Iterable[str]) -> List[str]:
    """Removes the temporaries that tasks killed while writing left beside the targets of rels
    (relative to dst_root); returns them relative to dst_root."""
    by_folder: Dict[str, Set[str]] = {}
    for rel in rels:
        by_folder.setdefault(os.path.dirname(rel), set()).add(os.path.basename(rel))
    removed = []
    for folder, names in by_folder.items():
        # A name too long to hold the mark has a temporary named by the mark alone, which
        # only the end of the run removes: a task cannot tell whose it is.
        bare = any(len(os.fsencode(n)) + 1 + len(_TEMPORARY_MARK) + 6 > 255 for n in names)
        for path in _remove_temporaries(os.path.join(dst_root, folder), names, bare):
            removed.append(os.path.relpath(path, dst_root))
    return removed


def main_module_is_safe() -> bool:
    """Whether worker processes may be started from here: Python starts each one by importing
    the main module again (multiprocessing's "spawn"), which must then not run the conversion
    once more. True for ``python3 -c``, an interactive session and a call from the main
    script's ``if __name__ == "__main__":`` block (or from a function called there); False for
    a call from the main script's top level without that guard, and inside such a new process."""
    main = sys.modules.get("__main__")
    if main is None or getattr(main, "__name__", "") == "__mp_main__":
        return False
    path = getattr(main, "__file__", None)
    if not path:
        return True  # nothing to import again
    frame: Any = sys._getframe()
    while frame is not None and not (frame.f_code.co_name == "<module>"
                                     and frame.f_globals is main.__dict__):
        frame = frame.f_back
    if frame is None:
        return True  # called once the main module ran (from a thread, a callback)
    try:
        with open(path, encoding="utf-8") as f:
            tree = ast.parse(f.read(), path)
    except (OSError, SyntaxError, UnicodeDecodeError, ValueError):
        return False
    line = frame.f_lineno
    for node in tree.body:
        if node.lineno <= line <= (node.end_lineno or node.lineno):
            if not isinstance(node, ast.If):
                return False
            guarded = "__name__" in ast.unparse(node.test)
            return guarded and any(s.lineno <= line <= (s.end_lineno or s.lineno)
                                   for s in node.body)
    return False


def local_client(n_workers: Optional[int] = None, processes: Optional[bool] = None) -> Any:
    """A client of a new local cluster, its dashboard on a free port: n_workers processes (the
    number of processors when None) of one thread each, or with processes False one worker
    in this process with n_workers threads. processes None: processes where
    :func:`main_module_is_safe`, else threads (with a line on standard error naming the
    missing ``if __name__ == "__main__":`` guard). Close the client, then its cluster
    (client.cluster)."""
    import dask.config
    from distributed import Client, LocalCluster

    if processes is None:
        processes = main_module_is_safe()
        if not processes:
            print("zarvendi.dask: the local cluster runs in threads of this process: worker "
                  "processes would run the main script again; call convert_tree under "
                  "'if __name__ == \"__main__\":' for worker processes", file=sys.stderr)
    count = n_workers or os.cpu_count() or 1
    # Dask has its workers give freed memory back to the system from 64 KiB on; the engine's
    # detection takes and frees a buffer about that size for every file, so every file then
    # touches fresh pages, which costs several times the conversion of a small file on a
    # virtual machine. The local workers keep up to 64 MiB.
    with dask.config.set({"distributed.nanny.pre-spawn-environ.MALLOC_TRIM_THRESHOLD_":
                          64 << 20}):
        if processes:
            cluster = LocalCluster(n_workers=count, threads_per_worker=1, processes=True,
                                   dashboard_address=":0")
        else:
            cluster = LocalCluster(n_workers=1, threads_per_worker=count, processes=False,
                                   dashboard_address=":0")
    return Client(cluster)


def convert_tree(src_dir: str, dst_dir: Optional[str], src: TypeLike = "auto",
                 dst: TypeLike = "utf8", client: Any = None, *,
                 progress: Any = False, n_workers: Optional[int] = None,
                 processes: Optional[bool] = None, in_place: bool = False,
                 skip_existing: bool = False, preserve_times: bool = False,
                 dry_run: bool = False, timeout: float = TIMEOUT,
                 check: bool = True, on_result: Optional[OnResult] = None,
                 **options: Any) -> TreeSummary:
    """Converts every file below src_dir into the same relative path below dst_dir.

    Each file is converted as :func:`zarvendi.convert_file` does it (written whole or not at
    all); with src "auto" each file's type and encoding are detected on its own. Small files
    go to the workers in groups, large ones one per task. A file that fails is reported and
    never stops the others: a mixed file (UTF-8 and 8-bit lines) fails with the line where
    they part unless repair=True, a character the target lacks fails with its line and column
    unless errors="ignore" or "substitute". Binary files (a NUL byte among the first 65536
    bytes) are skipped, as zarvendi-convert does. A target folder inside the source folder is
    left out of the walk.

    Before anything is converted every worker is checked (see :func:`check_workers`). A task
    whose worker dies is given to another worker by Dask (three times by default,
    ``distributed.scheduler.allowed-failures``); its files count as converted only from the
    attempt that finished, and fail when none did. The temporary that a killed attempt left
    beside a target is removed by the next attempt, or at the end of the run, and listed in
    ``removed``.

    Args:
        src_dir, dst_dir: the folders. The client walks src_dir, and the workers open the files
            by the same absolute paths: on a cluster, every worker must see both folders under
            the same paths (a shared file system such as NFS), and dst_dir must be writable
            for the workers' user. dst_dir may be src_dir (or another name of it) only with
            in_place, and is then ignored (None is allowed).
        src, dst: the types, as :func:`zarvendi.convert` takes them.
        client: a dask.distributed Client. None: a local cluster (see :func:`local_client`,
            and processes) is started and shut down again.
        progress: a callable(files done, files in all), called as tasks finish; True draws a
            bar counted in files on standard error.
        n_workers: the workers of a local cluster (client None only): processes, or threads.
        processes: a local cluster of worker processes (True), or of threads in this process
            (False); None: processes unless the main script would be run again by each (a
            call outside ``if __name__ == "__main__":``), see :func:`main_module_is_safe`.
        in_place: convert each file into itself. Converted in place, a file that changed after
            the walk fails and stays as it is: so no file is converted twice when a task is
            tried again.
        skip_existing: leave out (skipped) a file whose target exists and is not older than
            it (with preserve_times the times are equal).
        preserve_times: give each target its source's access and modification times.
        dry_run: write nothing; each file is converted into nothing, so converted and failed
            tell what a run would do.
        timeout: seconds to wait for the first worker, and to go on while no worker is left.
        check: check every worker first (see :func:`check_workers`).
        on_result: a callable(path, status, detail) for each file as its task completes
            (see :func:`collect`); the summary has them all in the end, sorted.
        **options: capitals, keep_words, swiss, errors, letters_only, repair, as
            :func:`zarvendi.convert` takes them.

    Returns:
        A :class:`TreeSummary`.

    Raises:
        ValueError: dst_dir is src_dir without in_place.
        WorkerCheckError: a worker cannot convert; nothing was converted.
        RunStoppedError: no worker for timeout seconds (with the summary so far).
    """
    if in_place:
        dst_dir = src_dir
    elif dst_dir is None:
        raise ValueError("a target folder is needed, or in_place=True")
    elif os.path.isdir(dst_dir) and os.path.isdir(src_dir) and os.path.samefile(src_dir,
                                                                                  dst_dir):
        raise ValueError(f"the target folder {dst_dir} is the source folder: convert in place "
                         f"with in_place=True (-i)")
    if progress is True:
        progress = FileBar()
    if client is None:
        _validate(src, dst, options)
        own = local_client(n_workers, processes)
        try:
            return convert_tree(src_dir, dst_dir, src, dst, own, progress=progress,
                                in_place=in_place, skip_existing=skip_existing,
                                preserve_times=preserve_times, dry_run=dry_run,
                                timeout=timeout, check=check, on_result=on_result,
                                **options)
        finally:
            own.close()
            own.cluster.close()
    start = time.perf_counter()
    version = ""
    if check:
        check_workers(client, timeout)
        try:
            from .. import library_version
            version = library_version()
        except LibraryNotFoundError:
            pass
    settings = RunSettings(in_place, skip_existing, preserve_times, dry_run, version)
    futures, summary = submit_tree(client, src_dir, dst_dir, src, dst, settings=settings,
                                   **options)
    try:
        collect(futures, summary, client=client, timeout=timeout, progress=progress or None,
                on_result=on_result)
    finally:
        if not dry_run:
            dst_root = os.path.abspath(dst_dir)
            summary.removed += sweep_temporaries(dst_root, (r for g in futures.values()
                                                            for r in g))
            summary.removed.sort()
        summary.seconds = time.perf_counter() - start
        if isinstance(progress, FileBar):
            progress.end()
    return summary


class FileBar:
    """A progress bar counted in files, drawn on standard error (a line every tenth when
    standard error is no terminal)."""

    def __init__(self, stream: Any = None) -> None:
        self.stream = stream or sys.stderr
        self.terminal = self.stream.isatty()
        self.shown = -1
        self.drawn = False

    def __call__(self, done: int, total: int) -> None:
        if self.terminal:
            width = 30
            filled = width * done // total if total else width
            self.stream.write(f"\r[{'#' * filled}{' ' * (width - filled)}] {done}/{total} "
                              f"files")
            self.drawn = True
        else:
            tenth = 10 * done // total if total else 10
            if tenth == self.shown:
                return
            self.shown = tenth
            self.stream.write(f"{done}/{total} files\n")
        self.stream.flush()

    def end(self) -> None:
        if self.drawn:
            self.stream.write("\n")
            self.stream.flush()
            self.drawn = False


def convert_bag(bag: Any, src: TypeLike, dst: TypeLike, **options: Any) -> Any:
    """A dask.bag of the texts of bag converted from src to dst (lazily, as bags are): each
    element is converted as :func:`zarvendi.convert` does, so str gives str and bytes gives
    bytes.

    >>> import dask.bag as db
    >>> convert_bag(db.from_sequence(["Kapitaen", "Gruesse"]), "ss", "utf8").compute()
    ['Kapitän', 'Grüße']
    """
    _validate(src, dst, options)
    return bag.map(functools.partial(convert, src=src, dst=dst, **options))
