"""Times zarvendi.dask.convert_tree against zarvendi-convert on the same trees.

    python3 python/tools/bench_tree.py BUILD_DIR [WORKDIR]

Makes a tree of many small files and one of a few large ones (mixed types, converted from
auto to utf8), then times: the Dask job on a local cluster of two worker processes (the
cluster's start apart), the whole command python3 -m zarvendi.dask with its start, zarvendi-convert over the tree (with -r --output-dir -j 2 when the
program has them, otherwise two processes per file through xargs -P 2), and the files one
after the other in this process (convert_file, no Dask). Also the cost of an empty Dask task.
Needs PYTHONPATH to name python/ and ZARVENDI_LIBRARY the library, as for the tests.
"""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import time

SMALL_FILES = int(os.environ.get("BENCH_SMALL_FILES", "5000"))
LARGE_FILES = int(os.environ.get("BENCH_LARGE_FILES", "3"))
LARGE_MB = int(os.environ.get("BENCH_LARGE_MB", "100"))

LINE = "Grüße aus Köln vom Kapitän, Äpfel, Öl und Übel; Michael, Poesie, Quelle. {}\n"
ENCODINGS = [("cp850", None), ("cp1252", None), ("mac_roman", None), ("utf-8", None),
             ("ascii", "ss")]


def encode(text: str, codec: str, translit) -> bytes:
    if translit:
        for a, b in {"ä": "ae", "ö": "oe", "ü": "ue", "Ä": "Ae", "Ö": "Oe", "Ü": "Ue",
                     "ß": "ss"}.items():
            text = text.replace(a, b)
    return text.encode(codec)


def make_small(root: str) -> None:
    for i in range(SMALL_FILES):
        codec, translit = ENCODINGS[i % len(ENCODINGS)]
        folder = os.path.join(root, f"d{i % 20}")
        os.makedirs(folder, exist_ok=True)
        text = "".join(LINE.format(j) for j in range(i % 40 + 5))
        with open(os.path.join(folder, f"f{i}.txt"), "wb") as f:
            f.write(encode(text, codec, translit))


def make_large(root: str) -> None:
    os.makedirs(root, exist_ok=True)
    for i in range(LARGE_FILES):
        codec, translit = ENCODINGS[i % len(ENCODINGS)]
        block = encode("".join(LINE.format(j) for j in range(1000)), codec, translit)
        with open(os.path.join(root, f"big{i}.txt"), "wb") as f:
            for _ in range(LARGE_MB * (1 << 20) // len(block)):
                f.write(block)


def has_output_dir(program: str) -> bool:
    out = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
    return "--output-dir" in out


def time_cli(program: str, src: str, dst: str) -> tuple:
    shutil.rmtree(dst, ignore_errors=True)
    os.makedirs(dst)
    start = time.perf_counter()
    if has_output_dir(program):
        how = "-r --output-dir -j 2"
        subprocess.run([program, "--no-progress", "-f", "auto", "-t", "utf8", "-r",
                        "--output-dir", dst, "-j", "2", src], check=True)
    else:
        how = "xargs -P 2, one process per file"
        script = (f'mkdir -p "{dst}/$(dirname "$1")" && '
                  f'"{program}" --no-progress -f auto -t utf8 -o "{dst}/$1" "$1"')
        subprocess.run(f'cd "{src}" && find . -type f -print0 | '
                       f"xargs -0 -P 2 -n 1 sh -c '{script}' sh", shell=True, check=True)
    return time.perf_counter() - start, how


def time_serial(src: str, dst: str) -> float:
    import zarvendi

    shutil.rmtree(dst, ignore_errors=True)
    start = time.perf_counter()
    for folder, _, names in os.walk(src):
        rel = os.path.relpath(folder, src)
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for name in names:
            zarvendi.convert_file(os.path.join(folder, name), os.path.join(dst, rel, name),
                                  "auto", "utf8")
    return time.perf_counter() - start


def same_trees(a: str, b: str) -> bool:
    return subprocess.run(["diff", "-r", "-q", a, b], capture_output=True).returncode == 0


def main() -> None:
    build = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="zv-bench-")
    program = os.path.join(build, "bin", "zarvendi-convert")
    from zarvendi.dask import convert_tree, local_client
    import zarvendi.dask._tree as tree

    trees = {"small": os.path.join(work, "small"), "large": os.path.join(work, "large")}
    if not os.path.isdir(trees["small"]):
        make_small(trees["small"])
    if not os.path.isdir(trees["large"]):
        make_large(trees["large"])
    print(f"load average before: {os.getloadavg()}")

    start = time.perf_counter()
    client = local_client(2)
    cluster = client.cluster
    print(f"local cluster of 2 workers: started in {time.perf_counter() - start:.2f} s")

    n = 2000
    start = time.perf_counter()
    client.gather(client.map(lambda x: x, range(n), pure=False))
    print(f"empty task: {1000 * (time.perf_counter() - start) / n:.2f} ms each ({n} tasks)")

    for name, src in trees.items():
        files = sum(len(f) for _, _, f in os.walk(src))
        size = sum(os.path.getsize(os.path.join(d, x)) for d, _, f in os.walk(src) for x in f)
        print(f"\n{name}: {files} files, {size / (1 << 20):.1f} MiB")
        dst = os.path.join(work, name + "-dask")
        for label, group_files in [("grouped", tree.GROUP_FILES), ("one task per file", 1)]:
            if name == "large" and group_files == 1:
                continue
            tree.GROUP_FILES = group_files
            shutil.rmtree(dst, ignore_errors=True)
            summary = convert_tree(src, dst, "auto", "utf8", client)
            print(f"  dask, 2 workers, {label}: {summary.seconds:.2f} s ({summary})")
        tree.GROUP_FILES = 64
        whole = os.path.join(work, name + "-command")
        shutil.rmtree(whole, ignore_errors=True)
        start = time.perf_counter()
        subprocess.run([sys.executable, "-m", "zarvendi.dask", "--workers", "2", "-q",
                        "--no-progress", "-f", "auto", "-t", "utf8", src, whole], check=True)
        print(f"  python3 -m zarvendi.dask --workers 2, start-up counted (Python, cluster, "
              f"worker check): {time.perf_counter() - start:.2f} s")
        cli_dst = os.path.join(work, name + "-cli")
        seconds, how = time_cli(program, src, cli_dst)
        print(f"  zarvendi-convert ({how}): {seconds:.2f} s; same output: "
              f"{same_trees(dst, cli_dst)}")
        serial = time_serial(src, os.path.join(work, name + "-serial"))
        print(f"  convert_file one after the other, no Dask: {serial:.2f} s")
    client.close()
    cluster.close()
    print(f"\nload average after: {os.getloadavg()}")


if __name__ == "__main__":
    main()
