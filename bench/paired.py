#!/usr/bin/env python3
"""Times commands in rounds: each round runs every command once, one after
another, so that a ratio of two commands taken within each round compares
runs made under the same load; the median of those ratios is what a busy
machine still measures well.

usage: paired.py OUT.json RUNS WARMUP PREPARE NAME CMD [NAME CMD]...

PREPARE is a shell command run before every timed command ('' for none),
say one that drops the page cache. Standard output and error of the commands
go to /dev/null. OUT.json gets {"times": {NAME: [seconds per round]}}.
"""
import json
import shlex
import subprocess
import sys
import time


def main():
    out, runs, warmup, prepare = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    pairs = sys.argv[5:]
    names, cmds = pairs[0::2], [shlex.split(c) for c in pairs[1::2]]
    times = {n: [] for n in names}
    for round_ in range(warmup + runs):
        # A different command first in each round: whichever runs first
        # after the previous round does not always pay for it.
        shift = round_ % len(names)
        for k in range(len(names)):
            i = (k + shift) % len(names)
            if prepare:
                subprocess.run(prepare, shell=True, check=True)
            start = time.perf_counter()
            subprocess.run(cmds[i], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
            if round_ >= warmup:
                times[names[i]].append(elapsed)
        print(f"round {round_ + 1}/{warmup + runs}", file=sys.stderr, flush=True)
    with open(out, "w") as f:
        json.dump({"times": times}, f)


if __name__ == "__main__":
    main()
