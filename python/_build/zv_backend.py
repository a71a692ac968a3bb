"""A build backend of the standard library alone, for pip install ./python (PEP 517, 660).

The package is pure Python, so a wheel is a zip of zarvendi/ with its metadata; building it
needs nothing from a package index, and pip's isolated build works offline.
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import tarfile
import zipfile

NAME = "zarvendi"
VERSION = "1.6"
HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TAG = "py3-none-any"
DIST_INFO = f"{NAME}-{VERSION}.dist-info"

METADATA = f"""\
Metadata-Version: 2.1
Name: {NAME}
Version: {VERSION}
Summary: The German letters ä Ä ö Ö ü Ü ß between DOS, Windows, Mac-OS, UTF-8 and ae/ss transliterations, through libzarvendi
Requires-Python: >=3.8
Provides-Extra: dask
Requires-Dist: dask[bag]>=2022.1; extra == "dask"
Requires-Dist: distributed>=2022.1; extra == "dask"
Description-Content-Type: text/markdown

"""

WHEEL = f"""\
Wheel-Version: 1.0
Generator: zv_backend
Root-Is-Purelib: true
Tag: {TAG}
"""


def _package_files():
    root = os.path.join(HERE, NAME)
    for folder, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for name in sorted(names):
            if name.endswith((".pyc", ".pyo")) or name == "_installed.py":
                continue
            path = os.path.join(folder, name)
            yield path, os.path.relpath(path, HERE).replace(os.sep, "/")


def _metadata() -> str:
    with open(os.path.join(HERE, "README.md"), encoding="utf-8") as f:
        return METADATA + f.read()


def _write_wheel(directory: str, files) -> str:
    """files: (name in the wheel, bytes); adds the dist-info and RECORD."""
    name = f"{NAME}-{VERSION}-{TAG}.whl"
    files = list(files) + [(f"{DIST_INFO}/METADATA", _metadata().encode()),
                           (f"{DIST_INFO}/WHEEL", WHEEL.encode())]
    record = []
    with zipfile.ZipFile(os.path.join(directory, name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for arcname, data in files:
            wheel.writestr(arcname, data)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            record.append(f"{arcname},sha256={digest.decode()},{len(data)}")
        record.append(f"{DIST_INFO}/RECORD,,")
        wheel.writestr(f"{DIST_INFO}/RECORD", "\n".join(record) + "\n")
    return name


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    def read(path):
        with open(path, "rb") as f:
            return f.read()
    return _write_wheel(wheel_directory, ((arc, read(p)) for p, arc in _package_files()))


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    """A wheel with a .pth file naming this folder: the sources are used where they are."""
    return _write_wheel(wheel_directory, [(f"{NAME}.pth", (HERE + "\n").encode())])


def build_sdist(sdist_directory, config_settings=None):
    base = f"{NAME}-{VERSION}"
    name = base + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz") as sdist:
        for rel in ["pyproject.toml", "README.md", "_build/zv_backend.py"]:
            sdist.add(os.path.join(HERE, rel), f"{base}/{rel}")
        for path, arc in _package_files():
            sdist.add(path, f"{base}/{arc}")
        info = tarfile.TarInfo(f"{base}/PKG-INFO")
        data = _metadata().encode()
        info.size = len(data)
        sdist.addfile(info, io.BytesIO(data))
    return name
