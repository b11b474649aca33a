#!/usr/bin/env bash
# Times folvex-list against tree, find and fdfind over one seeded tree, side
# by side in one hyperfine run: its three list modes into a file, mode 0 to
# standard output and with --threads 1, and the three modes over a
# 4,095-level chain; beside them the floor program (floor.c: a bare
# single-threaded getdents64 walk). Then the same with the page cache
# dropped before each command (as root only). Checks that every mode, depth
# and charset gives the same bytes with read-ahead as with --threads 1, and
# prints the medians, the ratios the project holds itself to, and the peak
# memory of each command. --sort=size and --gitignore are timed beside the
# plain list; the tree gets a .gitignore at its top whose patterns every
# entry is matched against (they match no generated name).
#
# usage: bench/compare.sh FOLVEX_LIST [ENTRIES] [RUNS]
set -euo pipefail
exe=$(realpath "$1")
entries=${2:-400000}
runs=${3:-7}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/folvex-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/floor" "$here/floor.c"
floor="$work/floor"
cc -O2 -pthread -o "$work/floor_parallel" "$here/floor_parallel.c"
floor8="$work/floor_parallel 8"

tree_dir="$work/tree"
made=$(python3 "$here/make_tree.py" "$tree_dir" --entries "$entries")
printf '*.tmp\n!keep.tmp\nbuild/\n/top-only\n**/cache\ndocs/**/*.bak\n' >"$tree_dir/.gitignore"
echo "tree: $made entries in $tree_dir"
chain_dir="$work/chain"
levels=$(python3 "$here/make_chain.py" "$chain_dir")
echo "chain: $levels levels in $chain_dir"
out="$work/out"
mkdir -p "$out"

# Read-ahead must not change a byte: every mode, a depth limit and every
# charset, against --threads 1 (the creation line may differ by a minute).
same=0
for rule in "" "-d" "-e txt,h,c"; do
  for level in "" "-L 3"; do
    for charset in gb18030 utf-8 ascii; do
      # shellcheck disable=SC2086
      "$exe" --quiet $rule $level --charset $charset --threads 1 "$tree_dir" -o "$out/serial.txt"
      # shellcheck disable=SC2086
      "$exe" --quiet $rule $level --charset $charset "$tree_dir" -o "$out/ahead.txt"
      if ! cmp -s <(tail -n +2 "$out/serial.txt") <(tail -n +2 "$out/ahead.txt"); then
        echo "DIFFERENT BYTES: $rule $level --charset $charset" >&2
        same=1
      fi
    done
  done
done
[ "$same" -eq 0 ] && echo "same bytes with and without read-ahead: 3 modes x 2 depths x 3 charsets"

# hyperfine sends standard output to /dev/null.
names=(folvex-mode0 folvex-mode1 folvex-mode2 folvex-stdout folvex-threads1 floor tree-a tree-a-d
       find-fprint fdfind-j8 chain-mode0 chain-mode1 chain-mode2 folvex-sort-size folvex-gitignore
       floor-8 folvex-details folvex-json folvex-html)
cmds=(
  "$exe --quiet $tree_dir -o $out/f0.txt"
  "$exe --quiet -d $tree_dir -o $out/f1.txt"
  "$exe --quiet -e txt,h,c $tree_dir -o $out/f2.txt"
  "$exe --quiet --charset gb18030 --eol crlf $tree_dir -o -"
  "$exe --quiet --threads 1 $tree_dir -o $out/f0t1.txt"
  "$floor $tree_dir"
  "tree -a -o $out/t.txt $tree_dir"
  "tree -a -d -o $out/td.txt $tree_dir"
  "find $tree_dir -fprint $out/find.txt"
  "fdfind -u -j8 . $tree_dir"
  "$exe --quiet $chain_dir -o $out/c0.txt"
  "$exe --quiet -d $chain_dir -o $out/c1.txt"
  "$exe --quiet -e c $chain_dir -o $out/c2.txt"
  "$exe --quiet --sort=size $tree_dir -o $out/fs.txt"
  "$exe --quiet --gitignore $tree_dir -o $out/fg.txt"
  "$floor8 $tree_dir"
  "$exe --quiet -s -D $tree_dir -o $out/fd.txt"
  "$exe --quiet -J $tree_dir -o $out/f.json"
  "$exe --quiet --format html $tree_dir -o $out/f.html"
)

args=()
for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
uptime
hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$work/times.json" "${args[@]}"

# Cold cache: the page cache, dentries and inodes dropped before every run.
cold_names=(folvex-mode0 folvex-threads1 floor find-fprint fdfind-j8 tree-a floor-8)
cold_cmds=("${cmds[0]}" "${cmds[4]}" "${cmds[5]}" "${cmds[8]}" "${cmds[9]}" "${cmds[6]}" "${cmds[15]}")
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
  args=()
  for i in "${!cold_names[@]}"; do args+=(-n "${cold_names[$i]}" "${cold_cmds[$i]}"); done
  hyperfine --style basic --runs "$(( runs < 5 ? runs : 5 ))" \
    --prepare 'sync; echo 3 > /proc/sys/vm/drop_caches' \
    --export-json "$work/cold.json" "${args[@]}"
else
  echo "cold cache: skipped (dropping the page cache needs root)"
fi
uptime

for i in "${!names[@]}"; do
  # shellcheck disable=SC2086
  /usr/bin/time -f "%M" -o "$work/mem.$i" ${cmds[$i]} >/dev/null 2>&1
done

python3 - "$work" "${names[@]}" <<'PY'
import json, os, sys
work, names = sys.argv[1], sys.argv[2:]
results = json.load(open(f"{work}/times.json"))["results"]
median = {r["command"]: r["median"] for r in results}
mem = {n: int(open(f"{work}/mem.{i}").read().split()[-1]) for i, n in enumerate(names)}
print()
print("warm cache")
print(f"{'command':<16} {'median s':>9} {'peak MiB':>9}  {'/ find':>7} {'/ tree':>7} {'/ floor':>7}"
      f" {'/ floor8':>8}")
for n in names:
    peer = "tree-a-d" if n == "folvex-mode1" else "tree-a"
    print(f"{n:<16} {median[n]:9.3f} {mem[n] / 1024:9.1f}  {median[n] / median['find-fprint']:7.2f} "
          f"{median[n] / median[peer]:7.2f} {median[n] / median['floor']:7.2f}"
          f" {median[n] / median['floor-8']:8.2f}")
print()
print("'/ find' is the ratio to find -fprint; '/ tree' to tree -a -o (tree -a -d -o for mode 1);")
print("'/ floor' to the bare single-threaded getdents64 walk, '/ floor8' to the same walk on")
print("8 threads (floor_parallel.c).")
checks = [
    ("warm: mode 0 at most 1.0 x floor", median["folvex-mode0"] / median["floor"], 1.0),
    ("warm: every mode at most 0.5 x find -fprint",
     max(median[f"folvex-mode{m}"] / median["find-fprint"] for m in range(3)), 0.5),
    ("warm: mode 0 at most 0.12 x tree -a -o", median["folvex-mode0"] / median["tree-a"], 0.12),
    ("warm: standard output / file (mode 0)", median["folvex-stdout"] / median["folvex-mode0"], 1.1),
    # Read-ahead that costs more than it saves (threads woken for every
    # folder) shows here first.
    ("warm: read-ahead / --threads 1 (mode 0)",
     median["folvex-mode0"] / median["folvex-threads1"], 1.0),
    ("chain: mode 1 / mode 0", median["chain-mode1"] / median["chain-mode0"], 2.0),
    ("chain: mode 2 / mode 0", median["chain-mode2"] / median["chain-mode0"], 2.0),
    ("warm: --sort=size / plain list (mode 0)",
     median["folvex-sort-size"] / median["folvex-mode0"], 1.3),
    ("warm: --gitignore / plain list (mode 0)",
     median["folvex-gitignore"] / median["folvex-mode0"], 1.3),
    ("warm: mode 0 / parallel floor (8 threads)", median["folvex-mode0"] / median["floor-8"], 1.5),
    ("warm: --threads 1 / floor", median["folvex-threads1"] / median["floor"], 1.1),
    ("warm: every mode / parallel floor",
     max(median[n] / median["floor-8"] for n in
         ("folvex-mode1", "folvex-mode2", "folvex-details", "folvex-sort-size",
          "folvex-gitignore", "folvex-json", "folvex-html")), 2.0),
    ("peak memory, MiB", max(mem[n] for n in names if n.startswith(("folvex", "chain"))) / 1024, 32.0),
]
if os.path.exists(f"{work}/cold.json"):
    cold = {r["command"]: r["median"] for r in json.load(open(f"{work}/cold.json"))["results"]}
    print()
    print("cold cache")
    print(f"{'command':<16} {'median s':>9}  {'/ find':>7} {'/ fdfind':>8}")
    for n, t in cold.items():
        print(f"{n:<16} {t:9.3f}  {t / cold['find-fprint']:7.2f} {t / cold['fdfind-j8']:8.2f}")
    checks += [
        ("cold: mode 0 at most 0.7 x find -fprint", cold["folvex-mode0"] / cold["find-fprint"], 0.7),
        ("cold: mode 0 at most 1.0 x fdfind -u -j8", cold["folvex-mode0"] / cold["fdfind-j8"], 1.0),
        ("cold: mode 0 / parallel floor (8 threads)", cold["folvex-mode0"] / cold["floor-8"], 1.1),
    ]
print()
for text, value, limit in checks:
    print(f"{'ok  ' if value <= limit else 'OVER'} {text:<46} {value:7.3f} (limit {limit})")
PY
