#!/usr/bin/env python3
"""The include graph of the product code, checked.

Folders form layers, from low to high:

    platform (with its host halves platform/posix and platform/win32)
    rules (the rules and the settings file; settings, should it exist)
    listing (the request, the entry records, the fields' text forms)
    walk, writers
    job (the list job and the checks of its paths)
    snapshot
    catalog
    sheet (the page models and the catalog window's model)
    controls, pages, cmdline (what the command lines share)
    app, cli, catalog-cli, win32app, catalogapp, win32catalog (side by
    side on top)

and res, which is data: anyone may include it, it includes only itself.

What is refused:
  - an include from a folder to a higher layer;
  - an include between two folders of the same layer in both directions,
    and any circle between parts: a part is a header with its code (X.h,
    X.cpp and the host halves' X.cpp), and it depends on a part when
    any of its files includes that part's header;
  - an include of a host half (platform/posix/..., platform/win32/...)
    from outside that half: only the half itself may use what it declares;
  - `_WIN32` in a folder above platform (anywhere in the text, as grep
    finds it), or as a word in a host half, which the build chooses and
    which need not ask which host it is on.

Usage: include_layers_test.py ROOT     check the tree at ROOT
       include_layers_test.py --self-test
"""

import os
import re
import sys
import tempfile

LAYERS = {
    "platform": 0,
    "rules": 1,
    "settings": 1,
    "listing": 2,
    "walk": 3,
    "writers": 3,
    "job": 4,
    "snapshot": 5,
    "catalog": 6,
    "sheet": 7,
    "controls": 8,
    "pages": 8,
    "cmdline": 8,
    "app": 9,
    "cli": 9,
    "catalog-cli": 9,
    "win32app": 9,
    "catalogapp": 9,
    "win32catalog": 9,
}
# A front that exists on one host only may use that host's half.
HOST_FRONTS = {"win32app/": "platform/win32/", "win32catalog/": "platform/win32/"}
DATA = "res"
HOST_HALVES = ("platform/posix/", "platform/win32/")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
WIN32_WORD = re.compile(r"\b_WIN32\b")


def product_files(root):
    """Paths, relative to root with '/' separators, of the product sources."""
    found = []
    for top in list(LAYERS) + [DATA]:
        base = os.path.join(root, top)
        for folder, _, names in os.walk(base):
            for name in names:
                if name.endswith(SOURCE_ENDINGS):
                    path = os.path.relpath(os.path.join(folder, name), root)
                    found.append(path.replace(os.sep, "/"))
    return sorted(found)


def folder_of(path):
    return path.split("/", 1)[0]


def host_half_of(path):
    for half in HOST_HALVES:
        if path.startswith(half):
            return half
    return None


def includes_of(root, path, known):
    """The product files that `path` includes (root-relative or beside it)."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    result = []
    for name in INCLUDE.findall(text):
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
        if name in known:
            result.append(name)
        elif beside in known:
            result.append(beside)
        # Anything else is generated (Qt's ui_ and moc files) or not ours.
    return text, result


def part_of(path):
    """The part a file belongs to: its path without the host half's folder
    and without its ending."""
    half = host_half_of(path)
    if half:
        path = "platform/" + path[len(half):]
    return os.path.splitext(path)[0]


def find_circles(graph):
    """Each circle of the graph once, as a list of its nodes (Tarjan)."""
    index, low, stack, on_stack, circles = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in graph.get(node, ()):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1 or node in graph.get(node, ()):
                circles.append(sorted(component))

    sys.setrecursionlimit(max(10000, 4 * len(graph) + 100))
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return circles


def check(root):
    """The faults found in the tree at root, one line each."""
    files = product_files(root)
    known = set(files)
    faults = []
    part_graph = {}
    folder_edges = {}
    for path in files:
        text, targets = includes_of(root, path, known)
        part = part_of(path)
        part_graph.setdefault(part, set()).update(
            part_of(t) for t in targets if part_of(t) != part)
        source = folder_of(path)
        if ("_WIN32" in text and source not in ("platform", DATA)) or \
                (host_half_of(path) and WIN32_WORD.search(text)):
            faults.append(f"{path}: _WIN32 outside the shared part of platform/")
        for target in targets:
            dest = folder_of(target)
            half = host_half_of(target)
            front_host = next((h for f, h in HOST_FRONTS.items() if path.startswith(f)), None)
            if half and not path.startswith(half) and half != front_host:
                faults.append(f"{path}: includes {target}, which only {half} may use")
            if dest == DATA:
                continue
            if source == DATA:
                faults.append(f"{path}: res/ is data and includes {target}")
                continue
            if LAYERS[dest] > LAYERS[source]:
                faults.append(f"{path}: includes {target}, a higher layer ({source} < {dest})")
            if dest != source:
                folder_edges.setdefault((source, dest), f"{path} -> {target}")
    for (source, dest), example in sorted(folder_edges.items()):
        if source < dest and (dest, source) in folder_edges:
            faults.append(f"folders {source} and {dest} include each other: "
                          f"{example}, {folder_edges[(dest, source)]}")
    for circle in find_circles(part_graph):
        faults.append("circle of includes between parts: " + ", ".join(circle))
    return faults


def self_test():
    """Each kind of fault in a small tree of its own is found; a sound tree passes."""
    cases = [
        ("sound", {
            "platform/posix/Host.cpp": '#include "platform/Host.h"\n#include "platform/posix/Half.h"\n',
            "platform/posix/Half.h": "",
            "platform/Host.h": '#include "res/Data.h"\n',
            "res/Data.h": "",
            "rules/Rule.h": '#include "platform/Host.h"\n',
            "listing/Walk.cpp": '#include "rules/Rule.h"\n#include "ui_Form.h"\n',
            "pages/Page.cpp": '#include "controls/Edit.h"\n#include "listing/Walk.h"\n',
            "controls/Edit.h": "",
            "listing/Walk.h": "",
            "app/Main.cpp": '#include "pages/Page.h"\n',
            "pages/Page.h": "",
            "cli/main.cpp": '#include "listing/Walk.h"\n',
        }, []),
        ("up", {"rules/Rule.h": '#include "listing/Walk.h"\n', "listing/Walk.h": ""},
         ["rules/Rule.h: includes listing/Walk.h, a higher layer"]),
        ("platform up", {"platform/Find.cpp": '#include "rules/Rule.h"\n', "rules/Rule.h": ""},
         ["platform/Find.cpp: includes rules/Rule.h, a higher layer"]),
        ("circle", {"platform/A.h": '#include "platform/B.h"\n',
                    "platform/B.h": '#include "platform/A.h"\n'},
         ["circle of includes between parts: platform/A, platform/B"]),
        ("circle through code", {"platform/posix/Disk.cpp": '#include "platform/Find.h"\n',
                                 "platform/Find.h": "", "platform/posix/Disk.h": "",
                                 "platform/posix/Find.cpp": '#include "platform/posix/Disk.h"\n'},
         ["circle of includes between parts: platform/Disk, platform/Find"]),
        ("siblings", {"pages/P.cpp": '#include "controls/C.h"\n', "pages/P.h": "",
                      "controls/C.cpp": '#include "pages/P.h"\n', "controls/C.h": ""},
         ["folders controls and pages include each other",
          "circle of includes between parts: controls/C, pages/P"]),
        ("_WIN32 above platform", {"listing/Walk.cpp": "#ifdef _WIN32\n#endif\n"},
         ["listing/Walk.cpp: _WIN32 outside"]),
        ("_WIN32 in a host half", {"platform/win32/File.cpp": "#if defined(_WIN32)\n#endif\n",
                                   "platform/win32/Version.cpp": "int x = VER_PLATFORM_WIN32_NT;\n"},
         ["platform/win32/File.cpp: _WIN32 outside"]),
        ("half from shared", {"platform/File.h": '#include "platform/posix/Disk.h"\n',
                              "platform/posix/Disk.h": ""},
         ["platform/File.h: includes platform/posix/Disk.h, which only platform/posix/ may use"]),
        ("half from the other half", {"platform/win32/W.cpp": '#include "platform/posix/Disk.h"\n',
                                      "platform/posix/Disk.h": ""},
         ["platform/win32/W.cpp: includes platform/posix/Disk.h, which only platform/posix/"]),
        ("data includes code", {"res/Strings.cpp": '#include "listing/Walk.h"\n',
                                "listing/Walk.h": ""},
         ["res/Strings.cpp: res/ is data and includes listing/Walk.h"]),
    ]
    failed = 0
    for name, tree, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for path, text in tree.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            faults = check(root)
        missing = [e for e in expected if not any(f.startswith(e) for f in faults)]
        if missing or len(faults) != len(expected):
            failed += 1
            print(f"self-test '{name}': expected {expected}, found {faults}")
    print(f"{len(cases) - failed} of {len(cases)} self-test cases pass")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    print(f"{len(product_files(argv[1]))} product files checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
