"""Runs one suite of the Python tests for CTest: run_suite.py core|files|dask|tree|cluster [pytest
arguments].

Exits 77 (CTest's SKIP_RETURN_CODE) with the reason when pytest, or for the dask and tree
suites dask and distributed, are not installed; otherwise pytest's own exit status.
"""

import importlib.util
import os
import sys

NEEDS = {"core": ["pytest"], "files": ["pytest"], "dask": ["pytest", "dask", "dask.bag", "distributed"]}
NEEDS["tree"] = NEEDS["cluster"] = NEEDS["dask"]
PACKAGES = {"pytest": "python3-pytest", "dask": "python3-dask", "dask.bag": "python3-dask",
            "distributed": "python3-distributed"}


def missing(module: str) -> bool:
    try:
        return importlib.util.find_spec(module) is None
    except ImportError:
        return True


def main() -> int:
    suite, rest = sys.argv[1], sys.argv[2:]
    absent = [m for m in NEEDS[suite] if missing(m)]
    if absent:
        print(f"skipped: {', '.join(absent)} not installed for {sys.executable} "
              f"(Debian: {' '.join(sorted({PACKAGES[m] for m in absent}))})")
        return 77
    import pytest

    here = os.path.dirname(os.path.abspath(__file__))
    return pytest.main(["-p", "no:cacheprovider", "-q", "-rs",
                        os.path.join(here, f"test_{suite}.py"), *rest])


if __name__ == "__main__":
    sys.exit(main())
