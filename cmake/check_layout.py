#!/usr/bin/env python3
"""Checks that every include between component folders follows the link order.

    check_layout.py SRC_DIR MANIFEST

MANIFEST has one line per component, in the order the build adds them:
    name<TAB>folder<TAB>deps (comma-separated)<TAB>test deps
A file may include headers of its own component and of the components it links to, directly
or through them; tests, fuzz targets and testing/ helpers may also reach the test deps. A
component may link only to components added before it, and a test dep may not link back. Headers that are not under SRC_DIR
(the C++ library, system and generated headers) are not checked.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    src, manifest = sys.argv[1], sys.argv[2]
    order, folder, deps, test_deps = [], {}, {}, {}
    with open(manifest) as f:
        for line in f:
            if not line.strip():
                continue
            name, rel, d, td = (line.rstrip("\n").split("\t") + ["", ""])[:4]
            order.append(name)
            folder[name] = os.path.relpath(rel, src)
            deps[name] = [x for x in d.split(",") if x]
            test_deps[name] = [x for x in td.split(",") if x]
    faults = []

    def closure(roots):
        seen, todo = set(), [r for r in roots if r in folder]
        while todo:
            c = todo.pop()
            if c not in seen:
                seen.add(c)
                todo += [d for d in deps[c] if d in folder]
        return seen

    # Targets that are not components (vlk_options, imported packages) are not ours to order.
    # A test may link to a peer added later, as long as that peer does not link back.
    for name in order:
        for d in deps[name]:
            if d in folder and order.index(d) >= order.index(name):
                faults.append(f"{name} links to {d}, which comes after it in the build order")
        for d in test_deps[name]:
            if d in folder and name in closure([d]):
                faults.append(f"the tests of {name} link to {d}, which links back to {name}")

    reach = {n: closure([n]) for n in order}
    reach_tests = {n: closure([n] + test_deps[n]) for n in order}
    # The deepest folder wins: src/core/flags is flags, not core.
    by_depth = sorted(order, key=lambda n: -len(folder[n]))

    def owner(rel):
        for n in by_depth:
            if rel == folder[n] or rel.startswith(folder[n] + os.sep):
                return n
        return None

    for dirpath, _, names in os.walk(src):
        for fname in sorted(names):
            if not fname.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, fname)
            rel = os.path.relpath(path, src)
            comp = owner(rel)
            if comp is None:
                continue
            is_test = re.search(r"_(test|fuzz|bench)\.cpp$", fname) or f"{os.sep}testing{os.sep}" in rel
            allowed = reach_tests[comp] if is_test else reach[comp]
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                if not os.path.isfile(os.path.join(src, inc)):
                    continue
                target = owner(inc)
                if target is not None and target not in allowed:
                    faults.append(f"{rel} includes {inc}: {comp} does not link to {target}")
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        return 1
    print(f"{len(order)} components, includes follow the link order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
