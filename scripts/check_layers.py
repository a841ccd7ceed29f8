#!/usr/bin/env python3
"""Checks the includes between the folders of kestrow/ against the layer table.

The table is the one in kestrow/README.md ("Layers"): its first column names a
folder (`app/`), or a part of one checked on its own (`contents/` reader:
`ZipDirectory`, `ZipBytes`, ...: the files of those names); its last column
names, in backticks, the folders that row may include. Names there that are no
folder of kestrow/ (`platform/`) are outside the layers and always allowed.

An include counts whatever form it is written in: `kestrow/app/X.h`, relative
(`../startup/Closing.h`, `X.h` beside the file), or from the folder
(`startup/Closing.h`). Prints the folder edges (a -> b), then fails on:
an include its row does not allow, a part including the rest of its folder,
a folder of code without a row, a loop of any length (in the includes or
in the table itself), and a window header of mainwindow/ (WINDOW_HEADERS)
included from outside mainwindow/: the folders above reach the two windows
through its narrow headers only.

Usage: check_layers.py [ROOT] [--table README]
ROOT holds kestrow/ (default: this repository); the table is read from
ROOT/kestrow/README.md unless --table names another file.
"""
import argparse
import os
import re
import sys

CODE_EXTENSIONS = ('.cpp', '.h', '.hpp', '.cc', '.cxx', '.inl', '.ipp')
INCLUDE = re.compile(r'^\s*#\s*include\s*(([<"])([^>"]+)[>"])')
TICKED = re.compile(r'`([^`]+)`')
# The main and Advanced windows' class headers, for mainwindow/ alone.
WINDOW_HEADERS = ('mainwindow/frmKestrow.h', 'mainwindow/frmAdvanced.h')


class Row:
    def __init__(self, unit, folder, stems, allowed, line):
        self.unit = unit        # 'app/', 'contents/ reader', '.' for kestrow/'s own files
        self.folder = folder    # 'app', 'contents', '.'
        self.stems = stems      # file names (without extension) of a part; empty for a whole folder
        self.allowed = allowed  # folder names this row may include
        self.line = line


def read_table(path):
    """The rows of the "Layers" table, in order."""
    rows = []
    in_section = False
    with open(path, encoding='utf-8') as f:
        for number, text in enumerate(f, 1):
            if text.startswith('#'):
                in_section = text.strip() == '## Layers'
                continue
            if not in_section or not text.startswith('|'):
                continue
            cells = [c.strip() for c in text.strip().strip('|').split('|')]
            if len(cells) < 3 or set(cells[0]) <= set('-: '):
                continue
            first = TICKED.findall(cells[0])
            if not first:
                continue  # a row for folders still to come
            allowed = [t.rstrip('/') for t in TICKED.findall(cells[-1]) if t.endswith('/')]
            if first[0].endswith('/'):
                folder = first[0].rstrip('/')
                stems = set(first[1:])
                if stems:
                    label = cells[0].split(':', 1)[0].replace('`', '').strip()
                else:
                    label = first[0]
            else:
                # A row for the files directly in kestrow/ (`main.cpp`).
                folder, stems, label = '.', set(), 'kestrow/ ' + ', '.join(first)
            rows.append(Row(label, folder, stems, allowed, number))
    return rows


def code_files(kestrow):
    for dirpath, dirnames, filenames in os.walk(kestrow):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith('.'))
        for name in sorted(filenames):
            if name.endswith(CODE_EXTENSIONS):
                yield os.path.join(dirpath, name)


def folder_of(kestrow, path):
    """The kestrow/ folder a path lies in ('.' for kestrow/ itself), or None outside it."""
    rel = os.path.relpath(path, kestrow)
    if rel == '..' or rel.startswith('..' + os.sep) or os.path.isabs(rel):
        return None
    parts = rel.split(os.sep)
    return parts[0] if len(parts) > 1 else '.'


def included_path(root, kestrow, folders, source, quote, name):
    """Where an include points, as a path, when it names something in kestrow/; else None.

    Files that exist win, as for the compiler: beside the including file (quotes
    only), then from the repository root, then from kestrow/. Otherwise the
    spelling decides: relative, `kestrow/...`, or a first part that is a
    folder of kestrow/.
    """
    here = os.path.dirname(source)
    beside = os.path.normpath(os.path.join(here, name))
    from_root = os.path.normpath(os.path.join(root, name))
    from_kestrow = os.path.normpath(os.path.join(kestrow, name))
    candidates = ([beside] if quote == '"' else []) + [from_root, from_kestrow]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return candidate if folder_of(kestrow, candidate) is not None else None
    if quote == '"' and folder_of(kestrow, beside) is not None and (
            name.startswith('.') or '/' not in name):
        return beside
    if folder_of(kestrow, from_root) is not None and name.startswith('kestrow/'):
        return from_root
    first = name.split('/', 1)[0]
    if '/' in name and first in folders:
        return from_kestrow
    match = re.search(r'(?:^|/)kestrow/([^/]+)/', name)
    if match and match.group(1) in folders:
        return os.path.join(kestrow, name[match.end(1) - len(match.group(1)):])
    return None


def find_loop(graph):
    """One loop in a graph {node: set(nodes)} as a list [a, b, ..., a], or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 'open'
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 'open':
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 'done'
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def all_loops(graph):
    """Loops until none is left, each reported once: a found loop's last edge is dropped."""
    graph = {k: set(v) for k, v in graph.items()}
    loops = []
    while True:
        loop = find_loop(graph)
        if not loop:
            return loops
        loops.append(loop)
        graph[loop[-2]].discard(loop[-1])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('root', nargs='?', default=os.path.dirname(here))
    parser.add_argument('--table')
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    kestrow = os.path.join(root, 'kestrow')
    table = args.table or os.path.join(kestrow, 'README.md')
    errors = []

    rows = read_table(table)
    if not rows:
        print(f'{table}: no "## Layers" table found', file=sys.stderr)
        return 1
    whole = {r.folder: r for r in rows if not r.stems}
    parts = {}
    for r in rows:
        if r.stems:
            parts.setdefault(r.folder, []).append(r)
    folders = {d for d in os.listdir(kestrow) if os.path.isdir(os.path.join(kestrow, d))}

    def row_of(path):
        folder = folder_of(kestrow, path)
        stem = os.path.splitext(os.path.basename(path))[0]
        for part in parts.get(folder, []):
            if stem in part.stems:
                return part
        return whole.get(folder)

    # The table itself must be a ladder: no row may allow a folder that allows it back.
    table_graph = {}
    for r in rows:
        table_graph.setdefault(r.folder, set()).update(a for a in r.allowed if a in folders and a != r.folder)
    for loop in all_loops(table_graph):
        errors.append(f'{table}: the table allows a loop: ' + ' -> '.join(f + '/' for f in loop))

    edges = {}
    unlisted = set()
    for source in code_files(kestrow):
        rel = os.path.relpath(source, root)
        from_folder = folder_of(kestrow, source)
        from_row = row_of(source)
        if from_row is None:
            unlisted.add(from_folder)
        with open(source, encoding='utf-8', errors='replace') as f:
            lines = f.readlines()
        for number, text in enumerate(lines, 1):
            match = INCLUDE.match(text)
            if not match:
                continue
            target = included_path(root, kestrow, folders, source, match.group(2), match.group(3))
            if target is None:
                continue
            to_folder = folder_of(kestrow, target)
            where = f'{rel}:{number}: #include {match.group(1)}'
            window_header = os.path.relpath(target, kestrow).replace(os.sep, '/')
            if window_header in WINDOW_HEADERS and from_folder != 'mainwindow':
                errors.append(f'{where}: only mainwindow/ includes {window_header} '
                              f'(the folders above use its narrow headers)')
            if to_folder == from_folder:
                to_row = row_of(target)
                if from_row is not None and from_row.stems and to_row is not from_row:
                    errors.append(f'{where}: {from_row.unit} includes the rest of {from_folder}/, '
                                  f'which it may not (it may include {allowed_text(from_row)})')
                continue
            edges.setdefault(from_folder, set()).add(to_folder)
            if from_row is not None and to_folder not in from_row.allowed:
                errors.append(f'{where}: {from_row.unit} may not include {to_folder}/ '
                              f'(it may include {allowed_text(from_row)})')

    for folder in sorted(unlisted):
        errors.append(f'kestrow/{folder}/: a folder of code with no row in the layer table ({table})')
    for loop in all_loops(edges):
        errors.append('loop: ' + ' -> '.join(f + '/' for f in loop))

    for a in sorted(edges):
        for b in sorted(edges[a]):
            print(f'{a} -> {b}')
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


def allowed_text(row):
    return ', '.join(a + '/' for a in row.allowed) if row.allowed else 'nothing of kestrow/'


if __name__ == '__main__':
    sys.exit(main())
