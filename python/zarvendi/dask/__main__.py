"""python3 -m zarvendi.dask [--scheduler ADDRESS] [-f FROM] [-t TO] SRC DST

Converts every file below SRC into the same path below DST on a Dask cluster (a local one
without --scheduler), with Dask's progress bar. Exit status 0 when every file converted
(binary files skipped), 1 when one failed (a mixed file among them), 2 on bad usage.
"""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional

from ..errors import Error


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m zarvendi.dask",
        description="Convert a folder tree with Zarvendi on a Dask cluster. The workers open "
                    "the files by the same paths: on a cluster they need a shared file system.")
    parser.add_argument("src_dir", metavar="SRC", help="the folder to convert")
    parser.add_argument("dst_dir", metavar="DST", help="the folder for the results")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the scheduler, e.g. tcp://host:8786 (default: a local cluster)")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="worker processes of the local cluster (default: processors)")
    parser.add_argument("-f", "--from", dest="src", default="auto",
                        help="source type, e.g. dos or ss:utf8 (default auto: each file "
                             "detected on its own)")
    parser.add_argument("-t", "--to", dest="dst", default="utf8",
                        help="target type, e.g. windows or sz:dos (default utf8)")
    parser.add_argument("--errors", choices=["strict", "ignore", "substitute"],
                        default="strict",
                        help="a character the target lacks fails the file (strict), is left "
                             "out (ignore) or becomes a plain stand-in (substitute)")
    parser.add_argument("--letters-only", action="store_true",
                        help="change only the seven letters; every other byte passes unchanged")
    parser.add_argument("--repair", action="store_true",
                        help="convert a file that mixes UTF-8 and 8-bit lines line by line")
    parser.add_argument("--capitals", action="store_true",
                        help="restore words written in capitals (MUELLER -> MÜLLER)")
    parser.add_argument("--swiss", action="store_true", help="never write ß")
    parser.add_argument("--keep", action="append", default=[], metavar="WORD",
                        help="a word whose pairs stay (may be given several times)")
    parser.add_argument("--no-progress", action="store_true", help="no progress bar")
    args = parser.parse_args(argv)

    from ._tree import convert_tree
    try:
        import distributed  # noqa: F401
    except ImportError:
        print("zarvendi.dask: needs dask and distributed (Debian: python3-dask "
              "python3-distributed)", file=sys.stderr)
        return 2

    options = dict(progress=not args.no_progress, capitals=args.capitals, swiss=args.swiss,
                   keep_words=args.keep, errors=args.errors, letters_only=args.letters_only,
                   repair=args.repair)
    try:
        if args.scheduler:
            from distributed import Client
            with Client(args.scheduler) as client:
                summary = convert_tree(args.src_dir, args.dst_dir, args.src, args.dst, client,
                                       **options)
        else:
            summary = convert_tree(args.src_dir, args.dst_dir, args.src, args.dst,
                                   n_workers=args.workers, **options)
    except (Error, OSError) as e:
        print(f"zarvendi.dask: {e}", file=sys.stderr)
        return 2
    for rel, reason in summary.skipped:
        print(f"{rel}: {reason}, skipped", file=sys.stderr)
    for rel, reason in summary.failed:
        print(f"zarvendi.dask: {rel}: {reason}", file=sys.stderr)
    print(summary)
    return 1 if summary.failed else 0


if __name__ == "__main__":
    sys.exit(main())
