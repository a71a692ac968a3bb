"""Runs mypy --strict over the package and over typing_sample.py (the types that callers see)
for CTest: run_types.py CACHE_DIR. Exits 77 (CTest's SKIP_RETURN_CODE) when mypy is not
installed for this Python (Debian: python3-mypy); otherwise mypy's exit status."""

import importlib.util
import os
import subprocess
import sys


def main() -> int:
    if importlib.util.find_spec("mypy") is None:
        print(f"skipped: mypy not installed for {sys.executable} (Debian: python3-mypy)")
        return 77
    package = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    cache = sys.argv[1] if len(sys.argv) > 1 else os.path.join(package, ".mypy_cache")
    command = [sys.executable, "-m", "mypy", "--strict", "--cache-dir", cache,
               "--config-file", os.path.join(package, "pyproject.toml")]
    status = 0
    for target in (["-p", "zarvendi"], [os.path.join("tests", "typing_sample.py")]):
        run = subprocess.run(command + target, cwd=package)
        status = status or run.returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
