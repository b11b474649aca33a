#!/usr/bin/env bash
# The catalog window's search as one types, timed on the model the windows
# use (bench/catalog_window_timing.cpp), among DRIVES copies of the bench
# tree (25 x 400,000 = 10 million names), on SQLite and on the throwaway
# PostgreSQL server of tests/catalog/postgres_server.py: each key stroke's
# first hits, then the same while a drive is added.
#
# usage: bench/catalog_window.sh BUILD_DIR [ENTRIES] [DRIVES]
#   BUILD_DIR a release build with FOLVEX_TESTS=ON (it holds the timing
#   program and folvex-catalog)
set -euo pipefail
build=$(realpath "$1")
entries=${2:-400000}
drives=${3:-25}
catalog=$build/folvex-catalog
timing=$build/folvex-catalog-window-timing
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/folvex-catalog-window-XXXXXX")
server=$work/postgres.json
trap 'python3 "$here/../tests/catalog/postgres_server.py" stop "$server" || true; rm -rf "$work"' EXIT

made=$(python3 "$here/make_tree.py" "$work/tree" --entries "$entries")
python3 "$here/make_tree.py" "$work/added" --entries 100000 --seed 7 >/dev/null
echo "tree: $made entries x $drives drives; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$here/../tests/catalog/postgres_server.py" start "$server" >/dev/null
pg=$(python3 -c "import json, sys; print(json.load(open(sys.argv[1]))['url'])" "$server")
for i in $(seq 1 "$drives"); do
  "$catalog" -q --db "$work/big.db" add "$work/tree" --label "drive$i"
  "$catalog" -q --db "$pg" add "$work/tree" --label "drive$i"
done
# A rare substring: the random part of one file's name, about one hit per drive.
rare=$(find "$work/tree" -name 'file*_*' | sort | sed -n '1000p' | sed 's/.*file[0-9]*\(_[0-9a-f]*\).*/\1/')
for db in "$work/big.db" "$pg"; do
  echo "== $( [ "$db" = "$pg" ] && echo PostgreSQL || echo SQLite ), load $(cut -d' ' -f1-3 /proc/loadavg)"
  "$timing" "$db" file01 "$rare" zq
  echo "-- while a drive of 100,000 entries is added"
  "$timing" "$db" --add "$work/added" file01 "$rare" folder1 file02 file03
done
