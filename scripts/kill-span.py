#!/usr/bin/env python3
"""Helpers of scripts/kill-span.sh: makes and changes the source tree and
tells whether a split set holds the old listing or the new one (read with
7-Zip, which reads split sets). Each command prints one line."""
import json
import os
import random
import subprocess
import sys
import zlib

BASE_TIME = 1_600_000_000


def crc_of(path):
    crc = 0
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                return crc & 0xFFFFFFFF
            crc = zlib.crc32(block, crc)


def big(path, rng, mb, stamp):
    chunk = rng.randbytes(1 << 19) + bytes(1 << 19)  # half noise, half zeros
    with open(path, "wb") as out:
        for i in range(mb):
            out.write(b"%016d%08d" % (stamp, i) + chunk[24:])


def make(root, mb):
    rng = random.Random(5)
    os.makedirs(os.path.join(root, "small"), exist_ok=True)
    for i in range(300):
        with open(os.path.join(root, "small", "s%03d.txt" % i), "wb") as out:
            out.write(b"line %d of a small file\n" % i * rng.randint(10, 400))
    for n in range(4):
        big(os.path.join(root, "big%d.dat" % n), rng, max(1, mb // 4), n)
    for d, _, fs in os.walk(root):
        for f in fs:
            os.utime(os.path.join(d, f), (BASE_TIME, BASE_TIME))
    print("made")


def change(root, round_no):
    """Rewrites one big file and a few small ones, adds a small file."""
    rng = random.Random(100 + round_no)
    stamp = BASE_TIME + 100 * (round_no + 1)
    target = os.path.join(root, "big%d.dat" % (round_no % 4))
    big(target, rng, os.path.getsize(target) >> 20, 1000 + round_no)
    changed = [target]
    for i in rng.sample(range(300), 20):
        path = os.path.join(root, "small", "s%03d.txt" % i)
        with open(path, "wb") as out:
            out.write(b"round %d rewrote this\n" % round_no * rng.randint(10, 400))
        changed.append(path)
    added = os.path.join(root, "small", "added%03d.txt" % round_no)
    with open(added, "wb") as out:
        out.write(b"added in round %d\n" % round_no)
    changed.append(added)
    for path in changed:
        os.utime(path, (stamp, stamp))
    print("changed %d files" % len(changed))


def tree(root, out):
    listing = {}
    for d, _, fs in os.walk(root):
        for f in fs:
            path = os.path.join(d, f)
            listing[os.path.relpath(path, root)] = "%08X" % crc_of(path)
    with open(out, "w") as f:
        json.dump(listing, f)
    print(len(listing))


def seven_listing(archive):
    """name -> CRC of the files 7-Zip lists, or None when it cannot read it."""
    run = subprocess.run(["7zz", "l", "-slt", "-ba", archive], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    listing, name, folder = {}, None, False
    for line in run.stdout.splitlines() + [""]:
        if line.startswith("Path = "):
            name = line[7:]
        elif line.startswith("Folder = "):
            folder = line[9:] == "+"
        elif line.startswith("CRC = "):
            if name is not None and not folder:
                listing[name] = line[6:]
        elif not line and name is not None:
            name, folder = None, False
    return listing


def state(archive, old_json, new_json):
    now = seven_listing(archive)
    if now is None:
        print("unreadable")
        return
    for label, ref in (("old", old_json), ("new", new_json)):
        with open(ref) as f:
            if now == json.load(f):
                print(label)
                return
    print("neither(%d-entries)" % len(now))


def save(archive, out):
    now = seven_listing(archive)
    with open(out, "w") as f:
        json.dump(now or {}, f)
    print(len(now or {}))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    if command == "make":
        make(args[0], int(args[1]))
    elif command == "change":
        change(args[0], int(args[1]))
    elif command == "tree":
        tree(args[0], args[1])
    elif command == "state":
        state(*args)
    elif command == "save":
        save(*args)
    else:
        sys.exit("unknown command " + command)
