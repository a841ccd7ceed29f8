#!/usr/bin/env python3
"""Helpers of scripts/kill-update.sh: makes and changes the source tree, and
compares trees, archives and listings. Each command prints one line."""
import json
import os
import random
import sys
import zipfile
import zlib

BASE_TIME = 1_600_000_000  # file times are set explicitly, far from "now"


def crc_of(path):
    crc = 0
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                return crc & 0xFFFFFFFF
            crc = zlib.crc32(block, crc)


def text_block(rng, size):
    words = [b"alpha", b"beta", b"gamma", b"delta", b"kestrow", b"zip", b"entry", b"folder", b"0123", b"x"]
    out = bytearray()
    while len(out) < size:
        out += b" ".join(rng.choice(words) for _ in range(12)) + b" %d\n" % rng.randint(0, 1 << 30)
    return bytes(out[:size])


def mixed_data(rng, size, kind):
    """text (deflates well), random (does not), or mixed halves."""
    if kind == "random":
        return rng.randbytes(size)
    if kind == "text":
        return text_block(rng, size)
    half = size // 2
    return text_block(rng, half) + rng.randbytes(size - half)


def write_big(path, rng, mb, kind, stamp):
    with open(path, "wb") as out:
        chunk = mixed_data(rng, 1 << 20, kind)
        for i in range(mb):
            # Every megabyte differs a little, so no two are the same.
            out.write(b"%016d%08d" % (stamp, i) + chunk[24:])
    return path


def make(root, small_count, big_mb):
    rng = random.Random(11)
    for i in range(small_count):
        folder = os.path.join(root, "d%02d" % (i % 40))
        os.makedirs(folder, exist_ok=True)
        kind = ("text", "text", "mixed", "random")[i % 4]
        path = os.path.join(folder, "f%05d.dat" % i)
        with open(path, "wb") as out:
            out.write(mixed_data(rng, rng.randint(1, 96) * 1024, kind))
        os.utime(path, (BASE_TIME, BASE_TIME))
    for n, kind in enumerate(("text", "mixed", "random")):
        path = write_big(os.path.join(root, "big%d.dat" % n), rng, big_mb, kind, n)
        os.utime(path, (BASE_TIME, BASE_TIME))
    print("made")


def change(root, round_no, share, add_mb):
    """Rewrites `share` of the small files and one big file, adds a big file;
    the changed files get a time 100 s per round later than the last."""
    rng = random.Random(1000 + round_no)
    stamp = BASE_TIME + 100 * (round_no + 1)
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs
                   if f.startswith("f"))
    changed = 0
    for path in rng.sample(files, int(len(files) * share)):
        size = os.path.getsize(path)
        with open(path, "wb") as out:
            out.write(mixed_data(rng, max(1, size + rng.randint(-2048, 2048)), rng.choice(("text", "mixed"))))
        os.utime(path, (stamp, stamp))
        changed += 1
    big = os.path.join(root, "big%d.dat" % (round_no % 3))
    mb = os.path.getsize(big) >> 20
    write_big(big, rng, mb, ("text", "mixed", "random")[round_no % 3], 100 + round_no)
    os.utime(big, (stamp, stamp))
    added = write_big(os.path.join(root, "added%02d.dat" % round_no), rng, add_mb, "mixed", 200 + round_no)
    os.utime(added, (stamp, stamp))
    print("changed %d small files, %s, added %s" % (changed, os.path.basename(big), os.path.basename(added)))


def tree(root, out):
    listing = {}
    for d, _, fs in os.walk(root):
        for f in fs:
            path = os.path.join(d, f)
            st = os.stat(path)
            listing[os.path.relpath(path, root)] = [crc_of(path), st.st_size, st.st_mtime_ns]
    with open(out, "w") as f:
        json.dump(listing, f)
    print(len(listing))


def archive_listing(path):
    with zipfile.ZipFile(path) as z:
        return {i.filename: i.CRC for i in z.infolist()}


def zipman(path, out):
    listing = archive_listing(path)
    with open(out, "w") as f:
        json.dump(listing, f)
    print(len(listing))


def expect(old_json, tree_json, out):
    """The archive after an update: the old entries, every file of the tree
    with its own contents."""
    with open(old_json) as f:
        listing = json.load(f)
    with open(tree_json) as f:
        for name, (crc, _, _) in json.load(f).items():
            listing[name] = crc
    with open(out, "w") as f:
        json.dump(listing, f)
    print(len(listing))


def state(path, old_json, new_json):
    """old, new, or what differs."""
    try:
        now = archive_listing(path)
    except Exception as error:  # noqa: BLE001 - any failure to read is the verdict
        print("unreadable:%s" % type(error).__name__)
        return
    for label, ref in (("old", old_json), ("new", new_json)):
        with open(ref) as f:
            if now == json.load(f):
                print(label)
                return
    with open(new_json) as f:
        new = json.load(f)
    missing = len(set(new) - set(now))
    wrong = sum(1 for n in now if n in new and now[n] != new[n])
    print("neither(%d-entries,%d-missing,%d-wrong-crc)" % (len(now), missing, wrong))


def treecheck(root, tree_json):
    """Whether every file of the listing is still there, unchanged."""
    with open(tree_json) as f:
        listing = json.load(f)
    bad = []
    for name, (crc, size, mtime) in listing.items():
        path = os.path.join(root, name)
        try:
            st = os.stat(path)
        except OSError:
            bad.append("vanished:" + name)
            continue
        if st.st_size != size or st.st_mtime_ns != mtime or crc_of(path) != crc:
            bad.append("changed:" + name)
    print("ok" if not bad else " ".join(bad[:5]) + (" ..." if len(bad) > 5 else ""))


def filecrc(path):
    print("%08x" % crc_of(path) if os.path.exists(path) else "absent")


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {"make": lambda: make(args[0], int(args[1]), int(args[2])),
     "change": lambda: change(args[0], int(args[1]), float(args[2]), int(args[3])),
     "tree": lambda: tree(*args),
     "zipman": lambda: zipman(*args),
     "expect": lambda: expect(*args),
     "state": lambda: state(*args),
     "treecheck": lambda: treecheck(*args),
     "filecrc": lambda: filecrc(*args)}[command]()
