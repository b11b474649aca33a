#!/usr/bin/env bash
# Times the Windows build's folvex-list.exe under Wine against the parallel
# bare walk of the same API (floor_win.c: FindFirstFileExW on N threads, no
# sort, no output) over the seeded bench tree, in one hyperfine run:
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
# usage: bench/compare_wine.sh FOLVEX_LIST_EXE [ENTRIES] [RUNS]
#   FOLVEX_LIST_EXE: an optimised cross build, e.g.
#   cmake -S . -B build-win-bench -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DCMAKE_BUILD_TYPE=Release -DFOLVEX_TESTS=OFF &&
#   cmake --build build-win-bench --target folvex-list
set -euo pipefail
exe=$(realpath "$1")
entries=${2:-400000}
runs=${3:-7}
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

names=(folvex folvex-threads1 floor-8 floor-1 wine-start)
# hyperfine runs each through a shell: the Windows paths are quoted for it.
cmds=(
  "wine '$exe' --quiet '$tree_win' -o '$out_win\\f.txt'"
  "wine '$exe' --quiet --threads 1 '$tree_win' -o '$out_win\\f1.txt'"
  "wine '$work/floor_win.exe' 8 '$tree_win'"
  "wine '$work/floor_win.exe' 1 '$tree_win'"
  "wine '$work/floor_win.exe' 1 '$(win "$work/empty")'"
)
args=()
for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
echo "cores: $(nproc)"
uptime
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/times.json" "${args[@]}"
uptime

python3 - "$work/times.json" <<'PY'
import json, sys
median = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
start = median["wine-start"]
print()
print("under Wine, warm cache")
print(f"{'command':<16} {'median s':>9} {'less start':>11}")
for name, t in median.items():
    print(f"{name:<16} {t:9.3f} {t - start:11.3f}")
print()
print(f"{'ratio':<46} {'raw':>6} {'less start':>11}")
for text, a, b in [
    ("folvex (default threads) / floor on 8 threads", "folvex", "floor-8"),
    ("folvex --threads 1 / floor on 1 thread", "folvex-threads1", "floor-1"),
    ("folvex (default threads) / folvex --threads 1", "folvex", "folvex-threads1"),
    ("floor on 8 threads / floor on 1 thread", "floor-8", "floor-1"),
]:
    print(f"{text:<46} {median[a] / median[b]:6.2f} "
          f"{(median[a] - start) / (median[b] - start):11.2f}")
PY
