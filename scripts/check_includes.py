#!/usr/bin/env python3
"""Lists include cycles in src/: between files (a .cpp and its own header count as one unit) and
between folders. Exits 1 when there is one, 0 when there is none.

    scripts/check_includes.py [SOURCE-FOLDER]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def unit_of(path):
    """A file's unit: its path without the suffix, so that x.h and x.cpp are one."""
    return os.path.splitext(path)[0]


def read_includes(root):
    """Maps each unit (relative to root) to the units it includes."""
    edges = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as source:
                text = source.read()
            unit = unit_of(relative)
            targets = edges.setdefault(unit, set())
            for included in INCLUDE.findall(text):
                # Project headers are named from the source folder; a bare name is a neighbour.
                for candidate in (included, os.path.join(os.path.dirname(relative), included)):
                    if os.path.isfile(os.path.join(root, candidate)):
                        target = unit_of(os.path.normpath(candidate))
                        if target != unit:
                            targets.add(target)
                        break
    return edges


def cycles(edges):
    """The strongly connected groups of more than one node (Tarjan's algorithm, iterative)."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return groups


def example_path(edges, group):
    """One closed path through a group, to show where to cut it."""
    members = set(group)
    start = group[0]
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(edges.get(node, ())):
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child in members and child not in previous:
                previous[child] = node
                queue.append(child)
    return group


def folder_edges(edges):
    folders = {}
    for unit, targets in edges.items():
        source = os.path.dirname(unit)
        links = folders.setdefault(source, set())
        for target in targets:
            if os.path.dirname(target) != source:
                links.add(os.path.dirname(target))
    return folders


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    edges = read_includes(root)
    found = 0
    for kind, graph in (("files", edges), ("folders", folder_edges(edges))):
        for group in cycles(graph):
            found += 1
            print(f"include cycle between {kind}: " + " -> ".join(example_path(graph, group)))
            print("  all in the cycle: " + ", ".join(group))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
