"""python3 -m zarvendi.dask [OPTION]... SRC [DST]

Converts every file below SRC into the same path below DST (or, with -i, into itself) on a
Dask cluster: the one at --scheduler, or a local one of worker processes. The options that
zarvendi-convert has mean the same here (-f, -t, -c, --substitute, --letters-only, --repair,
--capitals, --swiss, --keep-words, -i, -p, -n, -v, -q, --progress, --no-progress, --version).
Messages are one line each on standard error, "zarvendi.dask: NAME: reason"; the summary goes
to standard output. Exit status 0 when every file converted (binary files skipped), 1 when a
file failed, a worker could not convert or the cluster could not be reached, 2 on bad usage.
"""

from __future__ import annotations

import argparse
import importlib.util
import os
import sys
from typing import Any, Dict, List, NoReturn, Optional, Union

from ..errors import Error

PROG = "zarvendi.dask"
USAGE, FAILED = 2, 1


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        self.exit(USAGE, f"{PROG}: {message} (see --help)\n")


def _say(text: str) -> None:
    print(f"{PROG}: {text}", file=sys.stderr, flush=True)


def _parser() -> argparse.ArgumentParser:
    p = _Parser(
        prog="python3 -m zarvendi.dask",
        description="Convert a folder tree with Zarvendi on a Dask cluster. The workers open "
                    "the files by the same paths: on a cluster they need a shared file system.")
    p.add_argument("src_dir", metavar="SRC", nargs="?", help="the folder to convert")
    p.add_argument("dst_dir", metavar="DST", nargs="?",
                   help="the folder for the results (not with -i)")
    p.add_argument("--scheduler", metavar="ADDRESS",
                   help="the scheduler, e.g. tcp://host:8786 (default: a local cluster)")
    p.add_argument("--workers", type=int, metavar="N",
                   help="worker processes of the local cluster (default: processors)")
    p.add_argument("--timeout", type=float, metavar="SECONDS", default=60.0,
                   help="wait this long for the first worker, and go on this long while no "
                        "worker is left, then stop (default 60); connecting to the scheduler "
                        "waits 10 s at the most")
    p.add_argument("-f", "--from", dest="src", default="auto",
                   help="source type, e.g. dos or ss:utf8 (default auto: each file detected "
                        "on its own)")
    p.add_argument("-t", "--to", dest="dst", default="utf8",
                   help="target type, e.g. windows or sz:dos (default utf8)")
    errors = p.add_mutually_exclusive_group()
    errors.add_argument("-c", dest="errors", action="store_const", const="ignore",
                        help="leave out the characters that the target lacks and bytes that "
                             "are not UTF-8, instead of failing")
    errors.add_argument("--substitute", dest="errors", action="store_const", const="substitute",
                        help="write a plain stand-in for a character that the target lacks")
    errors.add_argument("--errors", choices=["strict", "ignore", "substitute"],
                        help="strict (default), ignore (as -c) or substitute (as --substitute)")
    p.add_argument("--letters-only", action="store_true",
                   help="change only the seven letters; every other byte passes unchanged")
    p.add_argument("--repair", action="store_true",
                   help="convert a file that mixes UTF-8 and 8-bit lines line by line")
    p.add_argument("--capitals", action="store_true",
                   help="restore words written in capitals (MUELLER -> MÜLLER)")
    p.add_argument("--swiss", action="store_true", help="never write ß")
    p.add_argument("--keep-words", action="append", default=[], metavar="FILE",
                   help="never change the words in FILE (UTF-8, one word a line, as written; "
                        "# begins a comment); may be given several times")
    p.add_argument("--keep", action="append", default=[], metavar="WORD",
                   help="a word whose pairs stay (may be given several times)")
    p.add_argument("-i", "--in-place", action="store_true",
                   help="convert each file into itself (no DST)")
    p.add_argument("--skip-existing", action="store_true",
                   help="leave out a file whose target exists and is not older than it")
    p.add_argument("-p", "--preserve-timestamps", action="store_true",
                   help="give each target the times of its source")
    p.add_argument("-n", "--dry-run", action="store_true",
                   help="write nothing; print what each file would become")
    p.add_argument("-v", "--verbose", action="store_true",
                   help="tell each file's detected type (on standard error)")
    p.add_argument("-q", "--quiet", action="store_true",
                   help="no summary and no lines for skipped files")
    bar = p.add_mutually_exclusive_group()
    bar.add_argument("--progress", dest="progress", action="store_const", const=True,
                     help="count the files done on standard error")
    bar.add_argument("--no-progress", dest="progress", action="store_const", const=False,
                     help="no progress (default: a bar when standard error is a terminal)")
    p.add_argument("--check", action="store_true",
                   help="check every worker of the cluster (the package imports, the library "
                        "loads, their versions equal this one's), list them and exit: 0 when "
                        "all can convert")
    p.add_argument("--version", action="store_true", help="show the version and exit")
    return p


def _version() -> int:
    from .. import __version__, library_path, library_version
    try:
        library = f"libzarvendi {library_version()} ({library_path()})"
    except Error as e:
        _say(str(e))
        return FAILED
    import dask
    import distributed
    print(f"{PROG} {__version__}, {library}, dask {dask.__version__}, distributed "
          f"{distributed.__version__}")
    return 0


def _usage(args: argparse.Namespace) -> Optional[str]:
    """What is wrong with the options together, or None."""
    if args.check:
        return "--check takes no SRC" if args.src_dir else None
    if args.src_dir is None:
        return "no SRC given"
    if args.in_place and args.dst_dir is not None:
        return "-i converts SRC into itself: it takes no DST"
    if not args.in_place and args.dst_dir is None:
        return "no DST given (or -i to convert SRC in place)"
    if args.in_place and args.skip_existing:
        return "--skip-existing needs a DST: with -i every file is its own target"
    if args.dry_run and args.skip_existing:
        return "--skip-existing writes; --dry-run writes nothing: give one of them"
    if args.letters_only and (args.repair or args.errors == "substitute"):
        return "--letters-only leaves every other byte as it is: no --repair or --substitute"
    if args.timeout <= 0:
        return "--timeout needs a positive number of seconds"
    if args.workers is not None and args.workers < 1:
        return "--workers needs a positive number"
    if args.scheduler and args.workers is not None:
        return "--workers is for the local cluster: not with --scheduler"
    if not os.path.isdir(args.src_dir):
        return f"{args.src_dir}: not a folder"
    if (not args.in_place and args.dst_dir is not None and os.path.isdir(args.dst_dir)
            and os.path.samefile(args.src_dir, args.dst_dir)):
        return f"{args.dst_dir} is SRC itself: convert in place with -i"
    return None


def _keep_words(args: argparse.Namespace) -> List[Union[str, bytes]]:
    from ..keepwords import read_keep_words
    words: List[Union[str, bytes]] = list(args.keep)
    for name in args.keep_words:
        words += read_keep_words(name)
    return words


def main(argv: Optional[List[str]] = None) -> int:
    args = _parser().parse_args(argv)
    if importlib.util.find_spec("distributed") is None:
        _say("needs dask and distributed (Debian: python3-dask python3-distributed)")
        return USAGE
    if args.version:
        return _version()
    wrong = _usage(args)
    if wrong:
        _say(wrong)
        return USAGE
    try:
        keep = _keep_words(args)
    except OSError as e:
        from ..core import shown_name
        _say(f"{shown_name(e.filename)}: {e.strerror}")
        return USAGE
    except Error as e:
        _say(str(e))
        return USAGE

    from ._tree import (CONNECT_TIMEOUT, FileBar, RunStoppedError, WorkerCheckError,
                        _validate, check_workers, convert_tree)
    if args.check:
        return _check(args, check_workers, WorkerCheckError)
    options: Dict[str, Any] = dict(capitals=args.capitals, swiss=args.swiss, keep_words=keep,
                                   errors=args.errors or "strict",
                                   letters_only=args.letters_only, repair=args.repair)
    try:
        _validate(args.src, args.dst, options)
    except (Error, ValueError, TypeError) as e:
        _say(str(e))
        return USAGE
    show = sys.stderr.isatty() if args.progress is None else args.progress
    from ..core import shown_name  # a name with control characters stays one line

    def converted(rel: str, status: str, used: str) -> None:
        """-v and -n: each file's line as its task completes, as zarvendi-convert has them."""
        if status != "converted":
            return
        line = f"{shown_name(rel)}: {used} \u2192 {args.dst}"
        if args.dry_run:
            print(line, flush=True)
        else:
            print(line, file=sys.stderr, flush=True)

    run: Dict[str, Any] = dict(progress=FileBar() if show else None, in_place=args.in_place,
                               skip_existing=args.skip_existing,
                               preserve_times=args.preserve_timestamps,
                               dry_run=args.dry_run, timeout=args.timeout,
                               on_result=converted if args.verbose or args.dry_run else None,
                               **options)
    try:
        if args.scheduler:
            from distributed import Client
            try:
                client = Client(args.scheduler, timeout=min(args.timeout, CONNECT_TIMEOUT))
            except (OSError, TimeoutError, ValueError) as e:
                _say(f"{args.scheduler}: cannot reach the scheduler: {e}")
                return FAILED
            with client:
                summary = convert_tree(args.src_dir, args.dst_dir, args.src, args.dst, client,
                                       **run)
        else:
            summary = convert_tree(args.src_dir, args.dst_dir, args.src, args.dst,
                                   n_workers=args.workers, **run)
    except WorkerCheckError as e:
        _say(f"{e}; nothing converted")
        return FAILED
    except RunStoppedError as e:
        _report(args, e.summary)
        _say(str(e))
        return FAILED
    except (Error, OSError) as e:
        _say(str(e))
        return FAILED
    _report(args, summary)
    return FAILED if summary.failed else 0


def _check(args: argparse.Namespace, check_workers: Any, failure: Any) -> int:
    """--check: one line a worker, "ADDRESS: HOST, zarvendi X, libzarvendi Y (PATH)"."""
    from distributed import Client
    try:
        if args.scheduler:
            client = Client(args.scheduler, timeout=min(args.timeout, 10.0))
        else:
            from ._tree import local_client
            client = local_client(args.workers)
    except (OSError, TimeoutError, ValueError) as e:
        _say(f"{args.scheduler}: cannot reach the scheduler: {e}")
        return FAILED
    try:
        workers = check_workers(client, args.timeout)
    except failure as e:
        _say(str(e))
        return FAILED
    finally:
        client.close()
        cluster = None if args.scheduler else getattr(client, "cluster", None)
        if cluster is not None:
            cluster.close()
    for address, info in sorted(workers.items()):
        print(f"{address}: {info['host']}, Python {info['python']}, zarvendi {info['package']}, "
              f"libzarvendi {info['library']} ({info['path']})")
    return 0


def _report(args: argparse.Namespace, summary: Any) -> None:
    """The files skipped and failed, sorted, and the summary; names as zarvendi-convert shows
    them (one line each, also with control characters)."""
    from ..core import shown_name
    if not args.quiet:
        for rel, reason in summary.skipped:
            print(f"{shown_name(rel)}: {reason}, skipped", file=sys.stderr)
    for rel, reason in summary.failed:
        _say(f"{shown_name(rel)}: {reason}")
    for rel in summary.removed:
        _say(f"{shown_name(rel)}: temporary of a killed task, removed")
    for rel, spot in summary.unrepaired:
        _say(f"{shown_name(rel)}:{spot}")
    for rel, chain in summary.damaged:
        _say(f"{shown_name(rel)}: looks damaged by a wrong reading ({chain}); --repair mends it")
    if not args.quiet:
        print(summary, flush=True)


if __name__ == "__main__":
    sys.exit(main())
