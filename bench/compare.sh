#!/usr/bin/env bash
# Times folvex-list against tree, find and fdfind over one seeded tree, in
# rounds (bench/paired.py: every command once per round, the ratios taken
# within each round, so that they hold under a varying load): its three list
# modes into a file, mode 0 to standard output and with --threads 1, the
# three modes over a 4,095-level chain, --sort=size, --gitignore, -s -D,
# JSON and HTML; beside them the floor programs, bare getdents64 walks
# without sorting and without output (floor.c on one thread,
# floor_parallel.c on 8). Also one folder of BIG files, /usr, and the
# snapshot jobs: writing a -J -s -D snapshot, --diff of two, --diff of one
# against the folder, --catalog of four. Then the same with the page cache
# dropped before each command (as root only). Checks that every mode, depth
# and charset gives the same bytes with read-ahead as with --threads 1, and
# the lines made ahead in a few styles the same as those told entry by
# entry, and prints the medians, the peak memory of each command and every
# ratio the project holds itself to. The tree gets a .gitignore at its top whose
# patterns every entry is matched against (they match no generated name).
#
# usage: bench/compare.sh FOLVEX_LIST [ENTRIES] [RUNS] [BIG]
#   BIG: files in the one large folder (default 1000000; 0 leaves it out)
set -euo pipefail
exe=$(realpath "$1")
entries=${2:-400000}
runs=${3:-7}
big=${4:-1000000}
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
big_dir="$work/big"
if [ "$big" -gt 0 ]; then
  python3 - "$big_dir" "$big" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
# Names in no order of their own, as a camera's or a cache's folder holds.
for i in range(count):
    os.close(os.open(os.path.join(folder, f"{(i * 2654435761) % 2**32:08x}.dat"),
                     os.O_CREAT | os.O_WRONLY, 0o644))
PY
  echo "one folder: $big files in $big_dir"
fi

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
# Lines made where each folder is read, against the lines of the walk that
# tells each entry to the writer (as it does with --info, which adds nothing
# where no folder holds a .info file).
same=0
styles=("--gitignore" "-Q -C --color always" "-A -N" "-i --gitignore" "-P *.c|src --matchdirs")
for style in "${styles[@]}"; do
  # shellcheck disable=SC2086
  "$exe" --quiet $style "$tree_dir" -o "$out/ahead.txt"
  # shellcheck disable=SC2086
  "$exe" --quiet $style --info "$tree_dir" -o "$out/told.txt"
  if ! cmp -s <(tail -n +2 "$out/ahead.txt") <(tail -n +2 "$out/told.txt"); then
    echo "DIFFERENT BYTES: $style made ahead and told entry by entry" >&2
    same=1
  fi
done
[ "$same" -eq 0 ] && echo "same bytes made ahead and told entry by entry: ${#styles[@]} styles"
# The details and the snapshot formats, made where the folders are read
# too, against --threads 1 (the listing's time masked).
masked() { LC_ALL=C sed -E '1s/^This file was created on .*//; s/"created":"[^"]*"/"created":""/g' "$1"; }
same=0
for args in "-s -D" "-p -u -g --inodes -h -F" "--sort=size -s" "-J" "-J -s -D" \
            "--format html -s -D" "-X -s -D"; do
  # shellcheck disable=SC2086
  "$exe" --quiet $args --threads 1 "$tree_dir" -o "$out/serial.txt"
  # shellcheck disable=SC2086
  "$exe" --quiet $args "$tree_dir" -o "$out/ahead.txt"
  if ! cmp -s <(masked "$out/serial.txt") <(masked "$out/ahead.txt"); then
    echo "DIFFERENT BYTES: $args" >&2
    same=1
  fi
done
[ "$same" -eq 0 ] && echo "same bytes with and without read-ahead: details, JSON, HTML, XML"

# Snapshots to compare and to catalogue: the tree's, written twice.
"$exe" --quiet -J -s -D "$tree_dir" -o "$out/a.json"
"$exe" --quiet -J -s -D "$tree_dir" -o "$out/b.json"
cp "$out/a.json" "$out/c.json"
cp "$out/b.json" "$out/d.json"

names=(folvex-mode0 folvex-mode1 folvex-mode2 folvex-stdout folvex-threads1 floor tree-a tree-a-d
       find-fprint fdfind-j8 chain-mode0 chain-mode1 chain-mode2 folvex-sort-size folvex-gitignore
       floor-8 folvex-details folvex-json folvex-html snapshot diff-snapshots diff-folder
       catalog-4)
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
  "$exe --quiet -J -s -D $tree_dir -o $out/s.json"
  "$exe --quiet --diff $out/a.json $out/b.json -o $out/diff.txt"
  "$exe --quiet -s -D --diff $out/a.json $tree_dir -o $out/difff.txt"
  "$exe --quiet --catalog $out/a.json $out/b.json $out/c.json $out/d.json -o $out/cat.html"
)
if [ "$big" -gt 0 ]; then
  names+=(big-folvex big-floor big-floor-8)
  cmds+=("$exe --quiet $big_dir -o $out/big.txt" "$floor $big_dir" "$floor8 $big_dir")
fi
if [ -d /usr ]; then
  names+=(usr-folvex usr-floor-8)
  cmds+=("$exe --quiet /usr -o $out/usr.txt" "$floor8 /usr")
fi

args=()
for i in "${!names[@]}"; do args+=("${names[$i]}" "${cmds[$i]}"); done
echo "cores: $(nproc)"
uptime
python3 "$here/paired.py" "$work/times.json" "$runs" 2 '' "${args[@]}"

# Cold cache: the page cache, dentries and inodes dropped before every run.
cold_names=(folvex-mode0 folvex-threads1 floor find-fprint fdfind-j8 tree-a floor-8)
cold_cmds=("${cmds[0]}" "${cmds[4]}" "${cmds[5]}" "${cmds[8]}" "${cmds[9]}" "${cmds[6]}" "${cmds[15]}")
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
  args=()
  for i in "${!cold_names[@]}"; do args+=("${cold_names[$i]}" "${cold_cmds[$i]}"); done
  python3 "$here/paired.py" "$work/cold.json" "$(( runs < 5 ? runs : 5 ))" 0 \
    'sync; echo 3 > /proc/sys/vm/drop_caches' "${args[@]}"
else
  echo "cold cache: skipped (dropping the page cache needs root)"
fi
uptime

for i in "${!names[@]}"; do
  # shellcheck disable=SC2086
  /usr/bin/time -f "%M" -o "$work/mem.$i" ${cmds[$i]} >/dev/null 2>&1 || true
done

python3 - "$work" "${names[@]}" <<'PY'
import json, os, statistics, sys
work, names = sys.argv[1], sys.argv[2:]
times = json.load(open(f"{work}/times.json"))["times"]
median = {n: statistics.median(t) for n, t in times.items()}
mem = {n: int(open(f"{work}/mem.{i}").read().split()[-1]) for i, n in enumerate(names)}


def ratio(a, b, runs=times):
    """The median of a's time over b's, round by round."""
    return statistics.median(x / y for x, y in zip(runs[a], runs[b]))


print()
print("warm cache (medians of the rounds; the ratios are medians of the ratios within rounds)")
print(f"{'command':<16} {'median s':>9} {'peak MiB':>9}  {'/ find':>7} {'/ tree':>7} {'/ floor':>7}"
      f" {'/ floor8':>8}")
for n in names:
    if n.startswith(("big-", "usr-")):
        continue
    peer = "tree-a-d" if n == "folvex-mode1" else "tree-a"
    print(f"{n:<16} {median[n]:9.3f} {mem[n] / 1024:9.1f}  {ratio(n, 'find-fprint'):7.2f} "
          f"{ratio(n, peer):7.2f} {ratio(n, 'floor'):7.2f} {ratio(n, 'floor-8'):8.2f}")
for group, anchor in (("big-", "big-floor"), ("usr-", "usr-floor-8")):
    for n in names:
        if n.startswith(group):
            print(f"{n:<16} {median[n]:9.3f} {mem[n] / 1024:9.1f}  {'':>7} {'':>7} "
                  f"{'/ ' + anchor + ' ':>16}{ratio(n, anchor):6.2f}")
print()
print("'/ find' is the ratio to find -fprint; '/ tree' to tree -a -o (tree -a -d -o for mode 1);")
print("'/ floor' to the bare single-threaded getdents64 walk, '/ floor8' to the same walk on")
print("8 threads (floor_parallel.c).")
modes = ("folvex-mode1", "folvex-mode2", "folvex-details", "folvex-sort-size", "folvex-gitignore",
         "folvex-json", "folvex-html")
checks = [
    ("warm: mode 0 / parallel floor (8 threads)", ratio("folvex-mode0", "floor-8"), 1.5),
    ("warm: --threads 1 / floor", ratio("folvex-threads1", "floor"), 1.1),
]
checks += [(f"warm: {n[7:]} / parallel floor", ratio(n, "floor-8"), 2.0) for n in modes]
if "usr-folvex" in times:
    checks.append(("/usr: default / parallel floor", ratio("usr-folvex", "usr-floor-8"), 1.5))
if "big-folvex" in times:
    checks.append(("one folder: default / floor", ratio("big-folvex", "big-floor"), 2.0))
checks += [
    ("--diff of two snapshots / writing one", ratio("diff-snapshots", "snapshot"), 1.0),
    ("--diff against the folder / writing one", ratio("diff-folder", "snapshot"), 1.5),
    ("--catalog of four / writing one", ratio("catalog-4", "snapshot"), 2.0),
    ("warm: every mode at most 0.5 x find -fprint",
     max(ratio(f"folvex-mode{m}", "find-fprint") for m in range(3)), 0.5),
    ("warm: standard output / file (mode 0)", ratio("folvex-stdout", "folvex-mode0"), 1.1),
    # Read-ahead that costs more than it saves (threads woken for every
    # folder) shows here first.
    ("warm: read-ahead / --threads 1 (mode 0)", ratio("folvex-mode0", "folvex-threads1"), 1.0),
    ("chain: mode 1 / mode 0", ratio("chain-mode1", "chain-mode0"), 2.0),
    ("chain: mode 2 / mode 0", ratio("chain-mode2", "chain-mode0"), 2.0),
    ("warm: --sort=size / plain list (mode 0)", ratio("folvex-sort-size", "folvex-mode0"), 1.3),
    ("warm: --gitignore / plain list (mode 0)", ratio("folvex-gitignore", "folvex-mode0"), 1.3),
    ("peak memory of the tree's lists, MiB",
     max(mem[n] for n in names if n.startswith(("folvex", "chain"))) / 1024, 32.0),
]
if "big-folvex" in times:
    checks.append(("peak memory of the one folder's list, MiB", mem["big-folvex"] / 1024, 32.0))
if os.path.exists(f"{work}/cold.json"):
    cold = json.load(open(f"{work}/cold.json"))["times"]
    print()
    print("cold cache")
    print(f"{'command':<16} {'median s':>9}  {'/ find':>7} {'/ fdfind':>8} {'/ floor8':>8}")
    for n in cold:
        print(f"{n:<16} {statistics.median(cold[n]):9.3f}  {ratio(n, 'find-fprint', cold):7.2f} "
              f"{ratio(n, 'fdfind-j8', cold):8.2f} {ratio(n, 'floor-8', cold):8.2f}")
    checks += [
        ("cold: mode 0 / parallel floor (8 threads)", ratio("folvex-mode0", "floor-8", cold), 1.1),
        ("cold: mode 0 at most 0.7 x find -fprint", ratio("folvex-mode0", "find-fprint", cold), 0.7),
        ("cold: mode 0 at most 1.0 x fdfind -u -j8", ratio("folvex-mode0", "fdfind-j8", cold), 1.0),
    ]
print()
for text, value, limit in checks:
    print(f"{'ok  ' if value <= limit else 'OVER'} {text:<46} {value:7.3f} (limit {limit})")
PY
