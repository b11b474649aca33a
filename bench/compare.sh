#!/usr/bin/env bash
# Times folvex-list against tree and find over one seeded tree, side by side
# in one hyperfine run: its three list modes into a file, mode 0 to standard
# output, and the three modes over a 4,095-level chain. Then prints the
# medians, the ratios the project holds itself to, and the peak memory of
# each command.
#
# usage: bench/compare.sh FOLVEX_LIST [ENTRIES] [RUNS]
set -euo pipefail
exe=$(realpath "$1")
entries=${2:-400000}
runs=${3:-7}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/folvex-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

tree_dir="$work/tree"
made=$(python3 "$here/make_tree.py" "$tree_dir" --entries "$entries")
echo "tree: $made entries in $tree_dir"
chain_dir="$work/chain"
levels=$(python3 "$here/make_chain.py" "$chain_dir")
echo "chain: $levels levels in $chain_dir"
out="$work/out"
mkdir -p "$out"

# hyperfine sends standard output to /dev/null.
names=(folvex-mode0 folvex-mode1 folvex-mode2 folvex-stdout tree-a tree-a-d find-fprint
       chain-mode0 chain-mode1 chain-mode2)
cmds=(
  "$exe -q $tree_dir $out/f0.txt"
  "$exe -q -d $tree_dir $out/f1.txt"
  "$exe -q -e txt,h,c $tree_dir $out/f2.txt"
  "$exe -q --charset gb18030 --eol crlf $tree_dir -"
  "tree -a -o $out/t.txt $tree_dir"
  "tree -a -d -o $out/td.txt $tree_dir"
  "find $tree_dir -fprint $out/find.txt"
  "$exe -q $chain_dir $out/c0.txt"
  "$exe -q -d $chain_dir $out/c1.txt"
  "$exe -q -e c $chain_dir $out/c2.txt"
)

args=()
for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$work/times.json" "${args[@]}"

for i in "${!names[@]}"; do
  # shellcheck disable=SC2086
  /usr/bin/time -f "%M" -o "$work/mem.$i" ${cmds[$i]} >/dev/null 2>&1
done

python3 - "$work" "${names[@]}" <<'PY'
import json, sys
work, names = sys.argv[1], sys.argv[2:]
results = json.load(open(f"{work}/times.json"))["results"]
median = {r["command"]: r["median"] for r in results}
mem = {n: int(open(f"{work}/mem.{i}").read().split()[-1]) for i, n in enumerate(names)}
print()
print(f"{'command':<14} {'median s':>9} {'peak MiB':>9}  {'/ find':>7} {'/ tree':>7}")
for n in names:
    peer = "tree-a-d" if n == "folvex-mode1" else "tree-a"
    print(f"{n:<14} {median[n]:9.3f} {mem[n] / 1024:9.1f}  {median[n] / median['find-fprint']:7.2f} "
          f"{median[n] / median[peer]:7.2f}")
print()
print("'/ find' is the ratio to find -fprint; '/ tree' to tree -a -o (tree -a -d -o for mode 1).")
print()
checks = [
    ("every mode at most 0.6 x find -fprint",
     max(median[f"folvex-mode{m}"] / median["find-fprint"] for m in range(3)), 0.6),
    ("mode 0 at most 0.12 x tree -a -o", median["folvex-mode0"] / median["tree-a"], 0.12),
    ("standard output / file (mode 0)", median["folvex-stdout"] / median["folvex-mode0"], 1.1),
    ("chain: mode 1 / mode 0", median["chain-mode1"] / median["chain-mode0"], 2.0),
    ("chain: mode 2 / mode 0", median["chain-mode2"] / median["chain-mode0"], 2.0),
    ("peak memory, MiB", max(mem[n] for n in names if n.startswith(("folvex", "chain"))) / 1024, 8.0),
]
for text, value, limit in checks:
    print(f"{'ok  ' if value <= limit else 'OVER'} {text:<40} {value:7.3f} (limit {limit})")
PY
