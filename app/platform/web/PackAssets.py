#!/usr/bin/env python3
"""Splits the asset folder for the page: what the first screens need goes to FIRST (preloaded into the
page's file system before the game starts), with later.txt naming the rest; the rest is packed into
LATER, which the page fetches after its first frame.

LATER is one line of JSON, [[name, size], ...], a newline, then the files' bytes in that order.

    PackAssets.py ASSETS FIRST LATER PATTERN...   (PATTERN: a glob relative to ASSETS, "Avatar/*")
"""
import fnmatch
import json
import os
import shutil
import sys


def main():
    assets, first, later, patterns = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    names = []
    for root, _, files in os.walk(assets):
        for f in files:
            names.append(os.path.relpath(os.path.join(root, f), assets).replace(os.sep, "/"))
    names.sort()
    deferred = [n for n in names if any(fnmatch.fnmatchcase(n, p) for p in patterns)]
    shutil.rmtree(first, ignore_errors=True)
    for n in names:
        if n in deferred or n == "README.md":
            continue
        os.makedirs(os.path.dirname(os.path.join(first, n)), exist_ok=True)
        shutil.copyfile(os.path.join(assets, n), os.path.join(first, n))
    os.makedirs(first, exist_ok=True)
    with open(os.path.join(first, "later.txt"), "w", encoding="utf-8") as out:
        out.write("".join(n + "\n" for n in deferred))
    header = [[n, os.path.getsize(os.path.join(assets, n))] for n in deferred]
    with open(later + ".part", "wb") as out:
        out.write(json.dumps(header, separators=(",", ":")).encode("utf-8") + b"\n")
        for n in deferred:
            with open(os.path.join(assets, n), "rb") as f:
                shutil.copyfileobj(f, out)
    os.replace(later + ".part", later)


if __name__ == "__main__":
    main()
