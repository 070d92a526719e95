#!/usr/bin/env python3
"""Prints the include cycles between the units under src/.

A unit is a header and its source file taken together (src/core/foo.h + src/core/foo.cpp);
unit A depends on unit B when either of A's files has `#include "..."` of one of B's. Each
strongly connected component of more than one unit is printed with its size and members,
largest first. Exit status 0 either way: this is a tool to look with, not a gate.

Usage: scripts/include-cycles.py [--root src] [--quiet]
"""

import argparse
import re
import sys
from collections import defaultdict
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SUFFIXES = (".h", ".cpp")


def unit_of(path: Path, root: Path) -> str:
    return str(path.relative_to(root).with_suffix(""))


def build_graph(root: Path) -> dict[str, set[str]]:
    units: dict[str, list[Path]] = defaultdict(list)
    for suffix in SUFFIXES:
        for path in root.rglob(f"*{suffix}"):
            units[unit_of(path, root)].append(path)
    graph: dict[str, set[str]] = {unit: set() for unit in units}
    for unit, files in units.items():
        for path in files:
            for include in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                target = str(Path(include).with_suffix(""))
                if target in graph and target != unit:
                    graph[unit].add(target)
    return graph


def strongly_connected(graph: dict[str, set[str]]) -> list[list[str]]:
    # Tarjan's algorithm, iterative so a deep include chain cannot overflow the stack.
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    on_stack: set[str] = set()
    stack: list[str] = []
    components: list[list[str]] = []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph[nxt]))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))
    return components


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=str(Path(__file__).resolve().parent.parent / "src"))
    parser.add_argument("--quiet", action="store_true", help="only the sizes of the cycles")
    args = parser.parse_args()
    root = Path(args.root)
    graph = build_graph(root)
    cycles = [c for c in strongly_connected(graph) if len(c) > 1]
    cycles.sort(key=lambda c: (-len(c), c))
    print(f"{len(graph)} units, {sum(len(e) for e in graph.values())} include edges, "
          f"{len(cycles)} cycle(s)")
    for number, cycle in enumerate(cycles, 1):
        print(f"cycle {number}: {len(cycle)} units")
        if not args.quiet:
            for member in cycle:
                print(f"  {member}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
