#!/usr/bin/env bash
# Times folvex-list --diff (of two snapshots, and of a snapshot against the
# folder) and --catalog of four snapshots against writing one snapshot, in
# one hyperfine run, and prints the ratios with the core count and the load;
# peak memory of --diff and --catalog for a small and a large tree; and a
# catalog of ten large snapshots in headless chromium.
#
# usage: bench/catalog.sh FOLVEX_LIST [ENTRIES] [RUNS]
set -euo pipefail
exe=$(realpath "$1")
entries=${2:-400000}
runs=${3:-7}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/folvex-catalog-XXXXXX")
trap 'rm -rf "$work"' EXIT

small=$((entries / 4))
made=$(python3 "$here/make_tree.py" "$work/tree" --entries "$entries")
made_small=$(python3 "$here/make_tree.py" "$work/small" --entries "$small" --seed 7)
echo "trees: $made entries in $work/tree, $made_small in $work/small"

# Two snapshots of the large tree with sizes and times, a few hundred
# entries apart: some files grown, some removed, a folder added.
"$exe" --quiet -J -s -D "$work/tree" -o "$work/old.json"
python3 - "$work/tree" <<'PY'
import os, random, sys
rng = random.Random(1)
files = []
for folder, _, names in os.walk(sys.argv[1]):
    files += [os.path.join(folder, n) for n in names]
for path in rng.sample(files, 300):
    with open(path, "ab") as f:
        f.write(b"grown")
for path in rng.sample(files, 300):
    if os.path.exists(path):
        os.remove(path)
os.makedirs(os.path.join(sys.argv[1], "added", "inner"))
PY
"$exe" --quiet -J -s -D "$work/tree" -o "$work/new.json"
"$exe" --quiet -J -s -D "$work/small" -o "$work/small.json"
cp "$work/small.json" "$work/small2.json"
# Four snapshots for the catalog: the two above and two copies.
cp "$work/old.json" "$work/c3.json"
cp "$work/new.json" "$work/c4.json"
for i in 1 2 3 4; do cp "$work/small.json" "$work/sc$i.json"; done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

hyperfine --style basic --warmup 1 --runs "$runs" -i --export-json "$work/times.json" \
  -n write-json "$exe --quiet -J -s -D $work/tree -o $work/w.json" \
  -n diff-json "$exe --quiet --diff $work/old.json $work/new.json -o $work/d.txt" \
  -n diff-folder "$exe --quiet --diff $work/old.json $work/tree -o $work/f.txt" \
  -n catalog-4 "$exe --quiet --catalog $work/old.json $work/new.json $work/c3.json $work/c4.json -o $work/c.html"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

mem() { /usr/bin/time -f "%M" -o "$work/mem" "$@" >/dev/null 2>&1 || true; tail -n 1 "$work/mem"; }
mem_small=$(mem "$exe" --quiet --diff "$work/small.json" "$work/small2.json" -o "$work/s.txt")
mem_large=$(mem "$exe" --quiet --diff "$work/old.json" "$work/new.json" -o "$work/d.txt")
mem_write=$(mem "$exe" --quiet -J -s -D "$work/tree" -o "$work/w.json")
mem_folder_small=$(mem "$exe" --quiet --diff "$work/small.json" "$work/small" -o "$work/s.txt")
mem_folder_large=$(mem "$exe" --quiet --diff "$work/old.json" "$work/tree" -o "$work/f.txt")
mem_cat_small=$(mem "$exe" --quiet --catalog "$work"/sc?.json -o "$work/sc.html")
mem_cat_large=$(mem "$exe" --quiet --catalog "$work/old.json" "$work/new.json" "$work/c3.json" \
  "$work/c4.json" -o "$work/c.html")

python3 - "$work" "$small" "$entries" "$(nproc)" "$load_before" "$load_after" \
  "$mem_write" "$mem_small" "$mem_large" "$mem_folder_small" "$mem_folder_large" \
  "$mem_cat_small" "$mem_cat_large" <<'PY'
import json, sys
work, small, entries, cores, load_before, load_after = sys.argv[1:7]
mem = [int(m) / 1024 for m in sys.argv[7:]]
results = {r["command"]: r["median"] for r in json.load(open(f"{work}/times.json"))["results"]}
print()
print(f"{cores} cores; load average (1, 5, 15 min) {load_before} before, {load_after} after")
print(f"{'command':<12} {'median s':>9}  {'/ write':>7}  target")
targets = {"diff-json": 1.0, "diff-folder": 1.5, "catalog-4": 2.0}
for name in ("write-json", "diff-json", "diff-folder", "catalog-4"):
    ratio = results[name] / results["write-json"]
    target = targets.get(name)
    verdict = "" if target is None else f"<= {target:.1f}: {'met' if ratio <= target else 'NOT met'}"
    print(f"{name:<12} {results[name]:9.3f}  {ratio:7.2f}  {verdict}")
print()
print(f"peak RSS, {small} / {entries} entries: writing one snapshot {mem[0]:.1f} MiB (large); "
      f"--diff of two snapshots {mem[1]:.1f} / {mem[2]:.1f} MiB; "
      f"--diff against the folder {mem[3]:.1f} / {mem[4]:.1f} MiB; "
      f"--catalog of four {mem[5]:.1f} / {mem[6]:.1f} MiB")
PY

# A catalog of ten snapshots of the large tree, and a name from its middle
# searched in all of them.
"$exe" --quiet -J "$work/tree" -o "$work/plain.json"
for i in 0 1 2 3 4 5 6 7 8 9; do cp "$work/plain.json" "$work/disk$i.json"; done
/usr/bin/time -f "catalog written in %e s, peak RSS %M KiB" \
  "$exe" --quiet --catalog "$work"/disk?.json -o "$work/catalog.html"
query=$(python3 - "$work/plain.json" <<'PY'
import json, sys
names = []
def walk(node):
    for child in node.get("contents", []):
        names.append(child["name"])
        walk(child)
walk(json.load(open(sys.argv[1]))[0])
print(names[len(names) // 2])
PY
)
echo
echo "catalog of ten snapshots in headless chromium ($(du -h "$work/catalog.html" | cut -f1)), search: $query"
/usr/bin/python3 "$here/catalog_viewer_timing.py" "$work/catalog.html" "$query" 3
