#!/usr/bin/env python3
"""Builds a chain of nested folders for the deep-tree comparison.

usage: make_chain.py FOLDER [--depth N]

Every level holds the folder "d" (the next level) and after it, in name
order, the empty file "z": in "Dirs Only" and in an extension rule that does
not take it, that file is skipped after the last listed entry of every
level. The chain's paths are longer than the host's path limit, so it is
built through folder descriptors.
"""
import argparse
import os


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--depth", type=int, default=4095)
    args = parser.parse_args()

    os.makedirs(args.folder, exist_ok=True)
    fd = os.open(args.folder, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(args.depth):
        os.mkdir("d", dir_fd=fd)
        os.close(os.open("z", os.O_CREAT | os.O_WRONLY, 0o644, dir_fd=fd))
        below = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = below
    os.close(fd)
    print(args.depth)


if __name__ == "__main__":
    main()
