#!/usr/bin/env python3
"""Checks that the includes of src/ point down the layers drawn in docs/architecture.md.

Usage: check_layers.py [REPOSITORY]   (default: the repository holding this script)

Reads every quoted include of engine/ and src/ and fails, naming each include at fault, when:
  - engine/ includes src/;
  - a file of src/ includes something that is neither engine/ nor src/;
  - an area includes an area drawn above it, or to its right on the same line;
  - a contracts/ folder includes anything but engine/ and contracts/ folders;
  - a folder includes a scenarios/ folder without being one itself (or the program);
  - an area, or an area's contracts/ or scenarios/ folder, is not drawn;
  - folders include each other, directly or round a longer cycle.
An area's contracts/ and scenarios/ folders count as folders of their own. The files right
under src/ are the program, which may include anything.
"""

from __future__ import annotations

import os
import re
import sys
from collections import defaultdict
from dataclasses import dataclass, field

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LAYERS_BLOCK = re.compile(r"^```layers\s*\n(.*?)^```", re.M | re.S)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
PROGRAM = "(program)"


@dataclass
class Order:
    """The drawn order: each area's rank (lower ranks are included by higher ones)."""

    rank: dict[str, tuple[int, int]] = field(default_factory=dict)  # area: (layer, place on its line)
    contracts_layer: int | None = None
    scenarios_layer: int | None = None


def read_order(doc_path: str) -> tuple[Order | None, str]:
    try:
        with open(doc_path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        return None, f"{doc_path} : illisible ({e.strerror})"
    m = LAYERS_BLOCK.search(text)
    if not m:
        return None, f"{doc_path} : pas de bloc ```layers"
    order = Order()
    for line_no, line in enumerate(m.group(1).splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if not words[0].isdigit() or len(words) < 2:
            return None, f"{doc_path} : ligne {line_no} du bloc layers illisible : {line.strip()}"
        layer = int(words[0])
        for place, area in enumerate(words[1:]):
            if area == "*/contracts":
                order.contracts_layer = layer
            elif area == "*/scenarios":
                order.scenarios_layer = layer
            elif area in order.rank:
                return None, f"{doc_path} : {area} dessiné deux fois"
            else:
                order.rank[area] = (layer, place)
    if order.contracts_layer is None or order.scenarios_layer is None:
        return None, f"{doc_path} : le bloc layers doit dessiner */contracts et */scenarios"
    return order, ""


def folder_of(path: str) -> str:
    """The folder a file of src/ belongs to: "player", "player/contracts", "player/scenarios" or
    the program. Subfolders other than contracts/ and scenarios/ belong to their area."""
    parts = path.split("/")
    if len(parts) <= 2:
        return PROGRAM
    area = parts[1]
    for special in ("contracts", "scenarios"):
        if special in parts[2:-1]:
            return area + "/" + special
    return area


def kind(folder: str) -> str:
    if folder == PROGRAM:
        return "program"
    if folder.endswith("/contracts"):
        return "contracts"
    if folder.endswith("/scenarios"):
        return "scenarios"
    return "area"


def area_of(folder: str) -> str:
    return folder.split("/", 1)[0]


def source_files(root: str, top: str):
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                full = os.path.join(dirpath, name)
                yield os.path.relpath(full, root).replace(os.sep, "/"), full


def includes_of(full: str):
    with open(full, encoding="utf-8", errors="replace") as f:
        for line_no, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield line_no, m.group(1)


def upward(order: Order, source: str, target: str) -> str | None:
    """Why the include from folder `source` to folder `target` breaks the order, or None."""
    sk, tk = kind(source), kind(target)
    if sk == "program":
        return None
    if sk == "contracts":
        return None if tk == "contracts" else "un dossier contracts/ n'inclut que engine/ et des contracts/"
    if tk == "contracts":
        return None
    if tk == "scenarios":
        return None if sk == "scenarios" else "seuls les scenarios/ et le programme incluent un dossier scenarios/"
    if tk == "program":
        return "les fichiers de src/ même sont le programme, au-dessus de tout"
    if sk == "scenarios":
        return None
    if order.rank[target] < order.rank[source]:
        return None
    return "inclut une couche au-dessus de la sienne"


def cycles(edges: dict[str, set[str]]) -> list[list[str]]:
    """Strongly connected components of more than one folder, each as a closed walk."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    stack: list[str] = []
    on_stack: set[str] = set()
    found: list[list[str]] = []
    counter = [0]

    def visit(v: str) -> None:
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def walk_in(component: list[str], edges: dict[str, set[str]]) -> list[str]:
    """A shortest cycle through the component's first folder, for the message."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(edges.get(v, ())):
            if w not in members:
                continue
            if w == start:
                path = [v]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if w not in previous:
                previous[w] = v
                queue.append(w)
    return component + [start]


def check(root: str) -> list[str]:
    faults: list[str] = []
    order, error = read_order(os.path.join(root, "docs", "architecture.md"))
    if order is None:
        return [error]

    for rel, full in source_files(root, "engine"):
        for line_no, target in includes_of(full):
            if target.startswith("src/"):
                faults.append(f'{rel}:{line_no}: #include "{target}" : engine/ n\'inclut jamais src/')

    edges: dict[str, set[str]] = defaultdict(set)
    example: dict[tuple[str, str], str] = {}
    undrawn: dict[str, str] = {}
    for rel, full in source_files(root, "src"):
        source = folder_of(rel)
        for line_no, target_path in includes_of(full):
            where = f'{rel}:{line_no}: #include "{target_path}"'
            if target_path.startswith("engine/"):
                continue
            if not target_path.startswith("src/"):
                faults.append(f"{where} : src/ n'inclut que engine/ et src/, depuis la racine du dépôt")
                continue
            target = folder_of(target_path)
            if target == source:
                continue
            for folder in (source, target):
                if kind(folder) == "area" and folder not in order.rank:
                    undrawn.setdefault(folder, where)
                elif kind(folder) in ("contracts", "scenarios") and area_of(folder) not in order.rank:
                    undrawn.setdefault(area_of(folder), where)
            if source in undrawn or target in undrawn or area_of(source) in undrawn or area_of(target) in undrawn:
                continue
            why = upward(order, source, target)
            edges[source].add(target)
            example.setdefault((source, target), where)
            if why:
                faults.append(f"{where} : {source} -> {target} : {why}")

    for area, where in sorted(undrawn.items()):
        faults.append(f"{where} : le dossier src/{area}/ n'a pas de place dans le bloc layers de docs/architecture.md")

    for component in cycles(edges):
        walk = walk_in(component, edges)
        steps = [example[(a, b)] for a, b in zip(walk, walk[1:])]
        kind_text = "s'incluent l'un l'autre" if len(component) == 2 else "s'incluent en cercle"
        faults.append(f"{' -> '.join(walk)} : {kind_text} :\n    " + "\n    ".join(steps))
    return faults


def main(argv: list[str]) -> int:
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers : {len(faults)} inclusion(s) contre l'ordre des couches (docs/architecture.md)")
        return 1
    print("check_layers : les inclusions de src/ suivent l'ordre des couches")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
