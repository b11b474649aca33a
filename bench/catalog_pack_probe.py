#!/usr/bin/env python3
"""What a catalog's rows cost each engine: a row per entry against a row per
folder holding its entries packed, for one tree, before either is built.

usage: bench/catalog_pack_probe.py TREE [POSTGRESQL_ADDRESS]

Reads the tree once (names, kinds, sizes, times), then stores it in a
throwaway SQLite file and, given an address, in a throwaway schema "probe"
of that PostgreSQL database (dropped at the end):
  - rows: the entry table of catalog schema 3, its parent index, one row an
    entry, in one transaction (SQLite: one executemany; PostgreSQL: one COPY);
  - packed: one row a folder, its entries' kind, name length, size and time
    and name in one blob (the name index aside in both).
Times are of the storing alone, the SQLite commit apart; Python's own cost
per row counts in SQLite's rows, so the program's own figure is lower (see
bench/catalog_db.sh).
"""

import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time


def read_tree(root):
    """Entry rows as schema 3 stores them, and one packed blob a folder."""
    rows = [(1, 1, None, b"", "", "", 1, 1, None, None, b"")]
    folders = []
    ids = {root: 1}
    next_id = 1
    for folder, dirs, files in os.walk(root):
        parent = ids[folder]
        packed = bytearray()
        for name in sorted(dirs) + sorted(files):
            next_id += 1
            path = os.path.join(folder, name)
            status = os.lstat(path)
            is_folder = name in dirs
            if is_folder:
                ids[path] = next_id
            raw = os.fsencode(name)
            ext = "" if is_folder else os.path.splitext(name)[1][1:].lower()
            rows.append((next_id, 1, parent, raw, name.lower(), ext, int(is_folder),
                         int(is_folder), status.st_size, int(status.st_mtime),
                         os.fsencode(os.path.relpath(path, root)) if is_folder else None))
            packed += struct.pack("<BHQq", is_folder, len(raw), status.st_size,
                                  int(status.st_mtime)) + raw
        folders.append((parent, 1, bytes(packed)))
    return rows, folders


ENTRY = ("(id {int} PRIMARY KEY, drive {int} NOT NULL, parent {int}, name {blob} NOT NULL,"
         " key text NOT NULL, ext text NOT NULL, folder {bool} NOT NULL,"
         " entered {bool} NOT NULL, size {int}, mtime {int}, path {blob})")
FOLDER = "(parent {int} PRIMARY KEY, drive {int} NOT NULL, entries {blob} NOT NULL)"


def sqlite_probe(folder, rows, folders):
    types = {"int": "INTEGER", "blob": "BLOB", "bool": "INTEGER"}
    for kind, table, data in (("rows", "entry", rows), ("packed", "folder", folders)):
        path = os.path.join(folder, kind + ".db")
        db = sqlite3.connect(path, isolation_level=None)
        db.execute("PRAGMA page_size = 16384")
        db.execute("PRAGMA journal_mode = WAL")
        db.execute("PRAGMA synchronous = NORMAL")
        db.execute("CREATE TABLE %s %s" % (table, (ENTRY if kind == "rows" else FOLDER)
                                           .format(**types)))
        if kind == "rows":
            db.execute("CREATE INDEX entry_parent ON entry(parent)")
        start = time.perf_counter()
        db.execute("BEGIN")
        db.executemany("INSERT INTO %s VALUES (%s)" % (table, ", ".join("?" * len(data[0]))),
                       data)
        stored = time.perf_counter()
        db.execute("COMMIT")
        db.close()
        done = time.perf_counter()
        size = sum(os.path.getsize(path + s) for s in ("", "-wal") if os.path.exists(path + s))
        print("sqlite %-6s %7d rows: stored in %.3f s, commit %.3f s, %.0f bytes an entry" % (
            kind, len(data), stored - start, done - stored, size / len(rows)))


def copy_text(row):
    fields = []
    for value in row:
        if value is None:
            fields.append("\\N")
        elif isinstance(value, bytes):
            fields.append("\\\\x" + value.hex())
        else:
            fields.append(str(value).replace("\\", "\\\\").replace("\t", "\\t")
                          .replace("\n", "\\n"))
    return "\t".join(fields)


def postgres_probe(folder, address, rows, folders):
    quiet = dict(os.environ, PGOPTIONS="-c client_min_messages=warning")

    def psql(*args):
        return subprocess.run(["psql", "-q", "-At", "-v", "ON_ERROR_STOP=1", address, *args],
                              check=True, stdout=subprocess.PIPE, env=quiet).stdout

    types = {"int": "bigint", "blob": "bytea", "bool": "int"}
    psql("-c", "DROP SCHEMA IF EXISTS probe CASCADE")
    psql("-c", "CREATE SCHEMA probe; CREATE TABLE probe.entry %s;"
         " CREATE INDEX ON probe.entry(parent); CREATE TABLE probe.folder %s" % (
             ENTRY.format(**types), FOLDER.format(**types)))
    try:
        start = time.perf_counter()
        psql("-c", "SELECT 1")
        alone = time.perf_counter() - start
        for kind, table, data in (("rows", "probe.entry", rows),
                                  ("packed", "probe.folder", folders)):
            text = os.path.join(folder, kind + ".copy")
            with open(text, "w") as out:
                for row in data:
                    out.write(copy_text(row) + "\n")
            start = time.perf_counter()
            psql("-c", "\\copy %s FROM '%s'" % (table, text))
            took = time.perf_counter() - start - alone
            size = int(psql("-c", "SELECT pg_total_relation_size('%s')" % table))
            print("postgresql %-6s %7d rows: one COPY in %.3f s, %.0f bytes an entry" % (
                kind, len(data), took, size / len(rows)))
    finally:
        psql("-c", "DROP SCHEMA probe CASCADE")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.split("\n\n")[1])
    rows, folders = read_tree(sys.argv[1])
    print("%d entries in %d folders; %d bytes packed; %d cores, load %s" % (
        len(rows), len(folders), sum(len(f[2]) for f in folders), os.cpu_count(),
        " ".join(open("/proc/loadavg").read().split()[:3])))
    with tempfile.TemporaryDirectory(prefix="folvex-pack-probe-") as folder:
        sqlite_probe(folder, rows, folders)
        if len(sys.argv) == 3:
            postgres_probe(folder, sys.argv[2], rows, folders)


if __name__ == "__main__":
    main()
