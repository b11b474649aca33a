#!/usr/bin/env bash
# Times the Windows build's folvex-list.exe under Wine against the parallel
# bare walk of the same API (floor_win.c: FindFirstFileExW on N threads, no
# sort, no output) over the seeded bench tree, in one run of rounds:
# folvex-list.exe with its default threads and with --threads 1, the floor
# on 8 threads and on 1, and Wine's start of a program (the floor over an
# empty folder), which every run pays. Checks first that read-ahead gives
# the bytes of --threads 1 in the three modes, then prints the medians and
# the ratios, raw and with the start taken off.
#
# Wine is not Windows: its file calls cost what Wine's make them cost (a
# folder read takes a lock of the whole process in Wine's ntdll, an open a
# round trip to the Wine server), so these figures are Wine's.
#
# usage: bench/compare_wine.sh FOLVEX_LIST_EXE [ENTRIES] [RUNS] [EARLIER_EXE]
#   EARLIER_EXE: another build of folvex-list.exe (an earlier commit's),
#   timed beside it with its default threads.
#   FOLVEX_LIST_EXE: an optimised cross build, e.g.
#   cmake -S . -B build-win-bench -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DCMAKE_BUILD_TYPE=Release -DFOLVEX_TESTS=OFF &&
#   cmake --build build-win-bench --target folvex-list
set -euo pipefail
exe=$(realpath "$1")
entries=${2:-400000}
runs=${3:-7}
earlier=${4:+$(realpath "$4")}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/folvex-wine-bench-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

x86_64-w64-mingw32-gcc -O2 -Wall -municode -o "$work/floor_win.exe" "$here/floor_win.c"
tree_dir="$work/tree"
made=$(python3 "$here/make_tree.py" "$tree_dir" --entries "$entries")
echo "tree: $made entries in $tree_dir"
mkdir -p "$work/empty" "$work/out"
# Wine's drive Z: is the host's root.
win() { printf 'Z:%s' "${1//\//\\}"; }
tree_win=$(win "$tree_dir")
out_win=$(win "$work/out")

# One Wine server for every run, its prefix made and warm before the first.
mkdir -p "$WINEPREFIX"
setsid -w wineserver -p60 </dev/null >/dev/null 2>&1
setsid -w wine cmd /c exit </dev/null >/dev/null 2>&1

same=0
for rule in "" "-d" "-e txt,h,c"; do
  # shellcheck disable=SC2086
  wine "$exe" --quiet $rule --threads 1 "$tree_win" -o "$out_win\\serial.txt"
  # shellcheck disable=SC2086
  wine "$exe" --quiet $rule "$tree_win" -o "$out_win\\ahead.txt"
  if ! cmp -s <(tail -n +2 "$work/out/serial.txt") <(tail -n +2 "$work/out/ahead.txt"); then
    echo "DIFFERENT BYTES: $rule" >&2
    same=1
  fi
done
[ "$same" -eq 0 ] && echo "same bytes with and without read-ahead: 3 modes"

# Each round runs every command once, in an order turned by one each round,
# and the ratios are taken within a round: on a machine that others share,
# the load moves between rounds more than within one.
echo "cores: $(nproc)"
uptime
python3 - "$runs" "$exe" "$tree_win" "$out_win" "$work/floor_win.exe" "$(win "$work/empty")" \
  "$earlier" <<'PY'
import statistics, subprocess, sys, time
runs, exe, tree, out, floor, empty, earlier = int(sys.argv[1]), *sys.argv[2:]
commands = {
    "folvex": ["wine", exe, "--quiet", tree, "-o", out + "\\f.txt"],
    "folvex-threads1": ["wine", exe, "--quiet", "--threads", "1", tree, "-o", out + "\\f1.txt"],
    "floor-8": ["wine", floor, "8", tree],
    "floor-1": ["wine", floor, "1", tree],
    "wine-start": ["wine", floor, "1", empty],
}
if earlier:
    commands["earlier"] = ["wine", earlier, "--quiet", tree, "-o", out + "\\e.txt"]
names = list(commands)
times = {n: [] for n in names}
for r in range(runs + 1):  # the first round warms up
    for k in range(len(names)):
        name = names[(r + k) % len(names)]
        begin = time.perf_counter()
        subprocess.run(commands[name], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        if r > 0:
            times[name].append(time.perf_counter() - begin)
start = times["wine-start"]
print()
print(f"under Wine, warm cache, {runs} rounds")
print(f"{'command':<16} {'median s':>9} {'min s':>7} {'max s':>7}")
for name in names:
    t = times[name]
    print(f"{name:<16} {statistics.median(t):9.3f} {min(t):7.3f} {max(t):7.3f}")
print()
print(f"{'ratio (median of the rounds)':<46} {'raw':>6} {'less start':>11}")
for text, a, b in [
    ("folvex (default threads) / floor on 8 threads", "folvex", "floor-8"),
    ("folvex --threads 1 / floor on 1 thread", "folvex-threads1", "floor-1"),
    ("folvex (default threads) / folvex --threads 1", "folvex", "folvex-threads1"),
    ("floor on 8 threads / floor on 1 thread", "floor-8", "floor-1"),
] + ([("folvex (default threads) / the earlier build", "folvex", "earlier")] if earlier else []):
    raw = statistics.median(x / y for x, y in zip(times[a], times[b]))
    less = statistics.median((x - s) / (y - s) for x, y, s in zip(times[a], times[b], start))
    print(f"{text:<46} {raw:6.2f} {less:11.2f}")
PY
uptime
