#!/usr/bin/env python3
"""Builds a seeded folder tree for the speed comparison.

usage: make_tree.py FOLDER [--entries N] [--seed S]

Folders go up to 7 levels deep and hold 10 to 60 files each; files are
empty and carry a handful of extensions. The same seed gives the same tree.
"""
import argparse
import os
import random

EXTENSIONS = ["txt", "c", "h", "jpg", "TXT", "md", "tar.gz", ""]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--entries", type=int, default=400_000)
    parser.add_argument("--seed", type=int, default=2003)
    parser.add_argument("--max-depth", type=int, default=7)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    os.makedirs(args.folder, exist_ok=True)
    count = 0
    # Breadth-first, so the tree fills out evenly until the entry budget is spent.
    queue = [(args.folder, 0)]
    while queue and count < args.entries:
        folder, depth = queue.pop(0)
        for i in range(rng.randint(10, 60)):
            ext = rng.choice(EXTENSIONS)
            name = "file%03d_%x" % (i, rng.getrandbits(20)) + ("." + ext if ext else "")
            with open(os.path.join(folder, name), "w"):
                pass
            count += 1
        if depth + 1 < args.max_depth:
            for i in range(rng.randint(2, 8)):
                sub = os.path.join(folder, "Folder%02d_%x" % (i, rng.getrandbits(16)))
                os.mkdir(sub)
                count += 1
                queue.append((sub, depth + 1))
    print(count)


if __name__ == "__main__":
    main()
