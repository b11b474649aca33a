#!/usr/bin/env bash
# folvex-catalog's speed and size, SQLite and PostgreSQL, ratios in one run:
#   - add of the bench tree against folvex-list writing its list of it;
#   - update after 1% of the entries changed against a full add;
#   - searches among DRIVES copies of the tree (25 x 400,000 = 10 million
#     names): the first 100 hits of a common substring, every hit of a rare
#     one, and two-character queries, each as the whole program run;
#   - bytes on disk per entry.
# PostgreSQL is the throwaway server of tests/catalog/postgres_server.py
# (Debian's postgresql package), started here and stopped at the end.
#
# usage: bench/catalog_db.sh BUILD_DIR [ENTRIES] [DRIVES] [RUNS]
set -euo pipefail
build=$(realpath "$1")
entries=${2:-400000}
drives=${3:-25}
runs=${4:-5}
list=$build/folvex-list
catalog=$build/folvex-catalog
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/folvex-catalog-db-XXXXXX")
server=$work/postgres.json
trap 'python3 "$here/../tests/catalog/postgres_server.py" stop "$server" || true; rm -rf "$work"' EXIT

made=$(python3 "$here/make_tree.py" "$work/tree" --entries "$entries")
echo "tree: $made entries; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$here/../tests/catalog/postgres_server.py" start "$server" >/dev/null
pg=$(python3 -c "import json, sys; print(json.load(open(sys.argv[1]))['url'])" "$server")

fresh_sqlite="rm -f $work/add.db $work/add.db-wal $work/add.db-shm"
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/add.json" \
  -n list --prepare true "$list -q $work/tree -o $work/list.txt" \
  -n add-sqlite --prepare "$fresh_sqlite" "$catalog -q --db $work/add.db add $work/tree" \
  -n add-postgresql --prepare "$catalog -q --db $pg remove added >/dev/null 2>&1 || true" \
     "$catalog -q --db $pg add $work/tree --label added"

# 1% of the entries change: a third grow, a third go, a third are new. The
# tree as it was stays beside it, for each PostgreSQL update run to start
# from a drive added before the change.
"$catalog" -q --db "$work/base.db" add "$work/tree"
"$catalog" -q --db "$pg" remove added
cp -a "$work/tree" "$work/tree-before"
python3 - "$work/tree" "$entries" <<'PY'
import os, random, sys
rng = random.Random(33)
files = []
for folder, _, names in os.walk(sys.argv[1]):
    files += [os.path.join(folder, n) for n in names]
third = int(sys.argv[2]) // 300
for path in rng.sample(files, 2 * third)[:third]:
    with open(path, "ab") as f:
        f.write(b"grown")
for path in rng.sample(files, third):
    if os.path.exists(path):
        os.remove(path)
for i, folder in enumerate(rng.sample(sorted({os.path.dirname(p) for p in files}), third // 10 + 1)):
    for j in range(10):
        open(os.path.join(folder, "new%d_%d.txt" % (i, j)), "w").close()
PY
# Each update run starts from the catalog of before the change: on SQLite a
# copy of it; on PostgreSQL the drive removed and added again from the tree
# of before, put in the tree's place for the add.
swap_trees="mv $work/tree $work/tree-after && mv $work/tree-before $work/tree"
swap_back="mv $work/tree $work/tree-before && mv $work/tree-after $work/tree"
hyperfine --style basic --runs "$runs" --export-json "$work/update.json" \
  -n update-sqlite --prepare "cp $work/base.db $work/upd.db; rm -f $work/upd.db-wal $work/upd.db-shm" \
     "$catalog -q --db $work/upd.db update 1" \
  -n update-postgresql \
     --prepare "$catalog -q --db $pg remove before >/dev/null 2>&1; $swap_trees && $catalog -q --db $pg add $work/tree --label before; $swap_back" \
     "$catalog -q --db $pg update before"

# The search catalogue: DRIVES copies of the changed tree.
"$catalog" -q --db "$pg" remove before
start=$SECONDS
for i in $(seq 1 "$drives"); do
  "$catalog" -q --db "$work/big.db" add "$work/tree" --label "drive$i"
done
sqlite_fill=$((SECONDS - start))
start=$SECONDS
for i in $(seq 1 "$drives"); do
  "$catalog" -q --db "$pg" add "$work/tree" --label "drive$i"
done
pg_fill=$((SECONDS - start))
names=$(( made * drives ))
# A rare substring: the random part of one file's name, about one hit per drive.
rare=$(find "$work/tree" -name 'file*_*' | sort | sed -n '1000p' | sed 's/.*file[0-9]*\(_[0-9a-f]*\).*/\1/')
hyperfine --style basic --warmup 2 --runs $((runs * 2)) -N --export-json "$work/search.json" \
  -n "sqlite common, first 100" "$catalog --db $work/big.db search file01 --limit 100" \
  -n "sqlite rare ($rare), all" "$catalog --db $work/big.db search $rare" \
  -n "sqlite 2 characters, first 100" "$catalog --db $work/big.db search 1_ --limit 100" \
  -n "sqlite 2 characters, no hit" "$catalog --db $work/big.db search zq" \
  -n "postgresql common, first 100" "$catalog --db $pg search file01 --limit 100" \
  -n "postgresql rare ($rare), all" "$catalog --db $pg search $rare" \
  -n "postgresql 2 characters, first 100" "$catalog --db $pg search 1_ --limit 100" \
  -n "postgresql 2 characters, no hit" "$catalog --db $pg search zq" >/dev/null

sqlite_bytes=$(( $(stat -c %s "$work/big.db") + $(stat -c %s "$work/big.db-wal" 2>/dev/null || echo 0) ))
pg_bytes=$(psql "$pg" -Atc "SELECT pg_total_relation_size('folvex.entry') + pg_total_relation_size('folvex.drive') + coalesce(pg_total_relation_size(to_regclass('folvex.gram')), 0) + coalesce(pg_total_relation_size(to_regclass('folvex.gram_part')), 0)")
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work" "$names" "$sqlite_bytes" "$pg_bytes" "$sqlite_fill" "$pg_fill" "$drives" <<'PY'
import json, sys
work, names, sqlite_bytes, pg_bytes, sqlite_fill, pg_fill, drives = sys.argv[1:]
names = int(names)
def means(name):
    return {r["command"]: r["mean"] for r in json.load(open("%s/%s.json" % (work, name)))["results"]}
add, update, search = means("add"), means("update"), means("search")
print("add, 400k entries: list %.3f s, sqlite %.2f s (%.1fx), postgresql %.2f s (%.1fx)" % (
    add["list"], add["add-sqlite"], add["add-sqlite"] / add["list"],
    add["add-postgresql"], add["add-postgresql"] / add["list"]))
print("update after 1%% changed: sqlite %.2f s (%.2fx of its add), postgresql %.2f s (%.2fx)" % (
    update["update-sqlite"], update["update-sqlite"] / add["add-sqlite"],
    update["update-postgresql"], update["update-postgresql"] / add["add-postgresql"]))
print("catalogue of %d drives, %d names: filled in %s s (sqlite), %s s (postgresql)" % (
    int(drives), names, sqlite_fill, pg_fill))
for command, seconds in search.items():
    print("search, %s: %.0f ms" % (command, seconds * 1000))
print("bytes per entry: sqlite %.0f, postgresql %.0f" % (int(sqlite_bytes) / names,
                                                       int(pg_bytes) / names))
PY
