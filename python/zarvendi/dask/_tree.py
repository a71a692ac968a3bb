"""Converting folder trees and bags of texts on a Dask cluster."""

from __future__ import annotations

import dataclasses
import functools
import os
import stat
import time
from typing import Any, Dict, List, Optional, Sequence, Tuple

from ..core import convert, convert_file
from ..errors import BinaryInputError, LibraryNotFoundError
from ..texttypes import TypeLike

# A file of this size or more is a task of its own; smaller ones are put together, so that a
# task's fixed cost (about a millisecond on the scheduler and the worker) is spread out.
GROUP_BYTES = 4 << 20
# At most this many files per task, and at least four tasks per worker thread to share out.
GROUP_FILES = 64
TASKS_PER_THREAD = 4

_OPTION_NAMES = ("capitals", "keep_words", "swiss", "errors", "letters_only", "repair")


@dataclasses.dataclass
class TreeSummary:
    """What a tree conversion did; paths are relative to the source folder.

    Attributes:
        converted: the files written into the target folder, with the source type used
            (the detected one for "auto", with a transliteration's encoding when known:
            "ss:utf8"), as (path, type name).
        skipped: files left out, with the reason, as zarvendi-convert skips them: binary
            files (a NUL byte among the first 65536 bytes, which the library refuses), broken
            symbolic links, and what is not a regular file (pipes, sockets, devices).
        failed: files (or folders) that could not be read, converted or written, with the
            reason: among them mixed files (UTF-8 and 8-bit lines, with the line where they
            part) unless repair=True or the encoding was named, and files with a character
            that the target lacks (line and column) unless errors= says otherwise. A failure
            touches nothing in the target folder for that file.
        tasks: the number of Dask tasks.
        seconds: the time from the walk to the last result.
    """

    converted: List[Tuple[str, str]] = dataclasses.field(default_factory=list)
    skipped: List[Tuple[str, str]] = dataclasses.field(default_factory=list)
    failed: List[Tuple[str, str]] = dataclasses.field(default_factory=list)
    tasks: int = 0
    seconds: float = 0.0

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
        return (f"{len(self.converted)} converted, {len(self.skipped)} skipped, "
                f"{len(self.failed)} failed in {self.tasks} tasks, {self.seconds:.2f} s")


def _validate(src: TypeLike, dst: TypeLike, options: Dict[str, Any]) -> None:
    """Refuses bad types and options before anything goes to the cluster."""
    unknown = set(options) - set(_OPTION_NAMES)
    if unknown:
        raise TypeError(f"unknown option(s): {', '.join(sorted(unknown))}")
    try:
        convert(b"", src, dst, **options)  # the library reads the names and the words to keep
    except LibraryNotFoundError:
        pass  # the workers may have the library where the client has none


def _walk(src_root: str, dst_root: str) -> Tuple[List[Tuple[str, int]], TreeSummary]:
    """The regular files below src_root as (relative path, size), sorted, and a summary with
    what is left out or cannot be read. A target folder inside the source is left out, also
    when it is named through a symbolic link: folders are told apart by device and inode, as
    zarvendi-convert -r --output-dir tells them."""
    summary = TreeSummary()
    files: List[Tuple[str, int]] = []
    try:
        target = os.stat(dst_root)
        target_id: Optional[Tuple[int, int]] = (target.st_dev, target.st_ino)
    except OSError:
        target_id = None  # made later, by the workers: not in the tree yet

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
    return files, summary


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


def convert_group(paths: Sequence[str], src_root: str, dst_root: str, src: TypeLike,
                  dst: TypeLike, options: Dict[str, Any]) -> List[Tuple[str, str, str]]:
    """Converts each of paths (relative to src_root) into the same path below dst_root, on a
    worker. Returns (path, "converted", type name) or (path, "skipped" or "failed", reason)
    for each; one file's failure does not stop the others, and a binary file is skipped."""
    results: List[Tuple[str, str, str]] = []
    for rel in paths:
        source = os.path.join(src_root, rel)
        target = os.path.join(dst_root, rel)
        try:
            os.makedirs(os.path.dirname(target), exist_ok=True)
            used = convert_file(source, target, src, dst, **options)
            results.append((rel, "converted", used))
        except BinaryInputError as e:
            results.append((rel, "skipped", e.text))
        except OSError as e:
            results.append((rel, "failed", e.strerror or str(e)))
        except Exception as e:  # a conversion error, or anything else: this file only
            results.append((rel, "failed", str(e)))
    return results


def submit_tree(client: Any, src_dir: str, dst_dir: str, src: TypeLike = "auto",
                dst: TypeLike = "utf8", **options: Any
                ) -> Tuple[Dict[Any, List[str]], TreeSummary]:
    """Walks src_dir and submits its groups to client; returns {future: group} and the
    summary of the walk. :func:`convert_tree` is this plus collecting the results."""
    _validate(src, dst, options)
    src_root = os.path.abspath(src_dir)
    dst_root = os.path.abspath(dst_dir)
    if not os.path.isdir(src_root):
        raise NotADirectoryError(f"not a folder: {src_dir}")
    files, summary = _walk(src_root, dst_root)
    threads = sum(client.nthreads().values()) or 1
    groups = plan_groups(files, threads)
    futures = client.map(convert_group, groups, src_root=src_root, dst_root=dst_root, src=src,
                         dst=dst, options=options, pure=False)
    summary.tasks = len(futures)
    return dict(zip(futures, groups)), summary


def collect(futures: Dict[Any, List[str]], summary: TreeSummary) -> TreeSummary:
    """Adds the results of submitted groups to summary as they complete; a task that failed
    as a whole (a worker lost, the package missing there) fails each of its files."""
    from distributed import as_completed

    for future in as_completed(list(futures)):
        try:
            results = future.result()
        except Exception as e:
            reason = f"task failed: {type(e).__name__}: {e}"
            summary.failed.extend((rel, reason) for rel in futures[future])
            continue
        for rel, status, detail in results:
            if status == "converted":
                summary.converted.append((rel, detail))
            elif status == "skipped":
                summary.skipped.append((rel, detail))
            else:
                summary.failed.append((rel, detail))
        future.release()
    for part in (summary.converted, summary.skipped, summary.failed):
        part.sort()
    return summary


def local_client(n_workers: Optional[int] = None) -> Any:
    """A client of a new local cluster: n_workers processes (the number of processors when
    None) of one thread each, its dashboard on a free port. Close the client, then its cluster
    (client.cluster)."""
    import dask
    from distributed import Client, LocalCluster

    # Dask has its workers give freed memory back to the system from 64 KiB on; the engine's
    # detection takes and frees a buffer about that size for every file, so every file then
    # touches fresh pages, which costs several times the conversion of a small file on a
    # virtual machine. The local workers keep up to 64 MiB.
    with dask.config.set({"distributed.nanny.pre-spawn-environ.MALLOC_TRIM_THRESHOLD_":
                          64 << 20}):
        cluster = LocalCluster(n_workers=n_workers or os.cpu_count() or 1, threads_per_worker=1,
                               processes=True, dashboard_address=":0")
    return Client(cluster)


def convert_tree(src_dir: str, dst_dir: str, src: TypeLike = "auto", dst: TypeLike = "utf8",
                 client: Any = None, *, progress: bool = False,
                 n_workers: Optional[int] = None, **options: Any) -> TreeSummary:
    """Converts every file below src_dir into the same relative path below dst_dir.

    Each file is converted as :func:`zarvendi.convert_file` does it (written whole or not at
    all); with src "auto" each file's type and encoding are detected on its own. Small files
    go to the workers in groups, large ones one per task. A file that fails is reported and
    never stops the others: a mixed file (UTF-8 and 8-bit lines) fails with the line where
    they part unless repair=True, a character the target lacks fails with its line and column
    unless errors="ignore" or "substitute". Binary files (a NUL byte among the first 65536
    bytes) are skipped, as zarvendi-convert does. A target folder inside the source folder is
    left out of the walk.

    Args:
        src_dir, dst_dir: the folders. The client walks src_dir, and the workers open the files
            by the same absolute paths: on a cluster, every worker must see both folders under
            the same paths (a shared file system such as NFS), and dst_dir must be writable
            for the workers' user.
        src, dst: the types, as :func:`zarvendi.convert` takes them.
        client: a dask.distributed Client. None: a local cluster of n_workers processes (the
            number of processors by default) is started and shut down again.
        progress: show Dask's progress bar (on standard output) while the tasks run.
        n_workers: the number of worker processes of a local cluster (client None only).
        **options: capitals, keep_words, swiss, errors, letters_only, repair, as
            :func:`zarvendi.convert` takes them.

    Returns:
        A :class:`TreeSummary`.

    Every worker needs Python 3 with this package importable and libzarvendi loadable
    (installed by cmake --install, or ZARVENDI_LIBRARY set in the worker's environment), and
    the same versions of dask and distributed as the client.
    """
    if client is None:
        _validate(src, dst, options)
        own = local_client(n_workers)
        try:
            return convert_tree(src_dir, dst_dir, src, dst, own, progress=progress, **options)
        finally:
            own.close()
            own.cluster.close()
    start = time.perf_counter()
    futures, summary = submit_tree(client, src_dir, dst_dir, src, dst, **options)
    if progress and futures:
        from distributed import progress as show_progress
        show_progress(list(futures))
    collect(futures, summary)
    summary.seconds = time.perf_counter() - start
    return summary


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
