#!/usr/bin/env python3
"""Writes the benchmark corpus: the same bytes on every run (fixed seeds).
text, binary, incompressible data, many small files and a few large ones."""
import os, random, sys, struct

root = sys.argv[1]
rng = random.Random(20261220)
words = [''.join(rng.choice('etaoinshrdlucmfwypvbgkqjxz') for _ in range(rng.randint(2, 10))) for _ in range(5000)]

def write(rel, data):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)

def text(size):
    out, n = [], 0
    while n < size:
        line = ' '.join(rng.choice(words) for _ in range(rng.randint(5, 14))) + '\n'
        out.append(line)
        n += len(line)
    return ''.join(out).encode()[:size]

def binary(size):
    # Records of counters, small floats and tags: compresses part-way, like program data.
    out = bytearray()
    i = 0
    while len(out) < size:
        out += struct.pack('<IfH6s', i, rng.random() * 100, rng.randint(0, 300), rng.choice(words[:50]).encode()[:6])
        i += 1
    return bytes(out[:size])

for k in range(6):
    write(f'text/chapter{k}.txt', text(4 << 20))
for k in range(4):
    write(f'binary/table{k}.dat', binary(5 << 20))
for k in range(2):
    write(f'noise/random{k}.bin', rng.randbytes(10 << 20))
for k in range(3000):
    kind = k % 3
    size = rng.randint(200, 12000)
    data = text(size) if kind == 0 else binary(size) if kind == 1 else rng.randbytes(size)
    write(f'small/d{k // 300}/f{k}.{["txt", "dat", "bin"][kind]}', data)
write('large/big-text.txt', text(40 << 20))
write('large/mixed.bin', binary(20 << 20) + rng.randbytes(10 << 20) + text(20 << 20))
