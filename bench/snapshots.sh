#!/usr/bin/env bash
# Times folvex-list's snapshot formats and its size and time options against
# the plain list over one seeded tree, side by side in one hyperfine run, then
# times the HTML snapshot of that tree in headless chromium.
#
# usage: bench/snapshots.sh FOLVEX_LIST [ENTRIES] [RUNS]
set -euo pipefail
exe=$(realpath "$1")
entries=${2:-400000}
runs=${3:-9}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/folvex-snapshots-XXXXXX")
trap 'rm -rf "$work"' EXIT

tree_dir="$work/tree"
made=$(python3 "$here/make_tree.py" "$tree_dir" --entries "$entries")
echo "tree: $made entries in $tree_dir"
out="$work/out"
mkdir -p "$out"

names=(list json html list-s-D json-s-D html-s-D list-du)
cmds=(
  "$exe --quiet $tree_dir -o $out/l.txt"
  "$exe --quiet --format json $tree_dir -o $out/j.json"
  "$exe --quiet --format html $tree_dir -o $out/h.html"
  "$exe --quiet -s -D $tree_dir -o $out/ls.txt"
  "$exe --quiet --format json -s -D $tree_dir -o $out/js.json"
  "$exe --quiet --format html -s -D $tree_dir -o $out/hs.html"
  "$exe --quiet --du $tree_dir -o $out/ld.txt"
)

args=()
for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$work/times.json" "${args[@]}"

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
files = {"list": "l.txt", "json": "j.json", "html": "h.html", "list-s-D": "ls.txt",
         "json-s-D": "js.json", "html-s-D": "hs.html", "list-du": "ld.txt"}
print()
print(f"{'command':<10} {'median s':>9} {'peak MiB':>9} {'output MiB':>11}  {'/ list':>7}")
for n in names:
    size = os.path.getsize(f"{work}/out/{files[n]}") / 2**20
    print(f"{n:<10} {median[n]:9.3f} {mem[n] / 1024:9.1f} {size:11.1f}  "
          f"{median[n] / median['list']:7.2f}")
print()
print("'/ list' is the ratio to the plain list (folvex-list FOLDER FILE) of the same run.")
PY

# The viewer: a name from the middle of the listing, searched for.
query=$(sed -n "$((made / 2 + 5))p" "$out/l.txt" | tr -d '\r' | LC_ALL=C sed 's/.*[^ -~]//; s/^<//; s/>$//')
echo
echo "HTML snapshot in headless chromium ($(du -h "$out/h.html" | cut -f1)), search: $query"
/usr/bin/python3 "$here/snapshot_viewer_timing.py" "$out/h.html" "$query" 5
