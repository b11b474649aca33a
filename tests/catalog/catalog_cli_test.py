#!/usr/bin/env python3
"""folvex-catalog as a user runs it, on each engine: SQLite in a temporary
file and, when FOLVEX_TEST_POSTGRES names one, the PostgreSQL server that the
test command started.

usage: catalog_cli_test.py FOLVEX_CATALOG FOLVEX_LIST
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

FOLVEX_CATALOG = None
FOLVEX_LIST = None


def run(program, *args, check=None):
    result = subprocess.run([program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check is not None and result.returncode != check:
        raise AssertionError("%s %r: status %d, %s" % (os.path.basename(program), args,
                                                     result.returncode, result.stderr))
    return result


def make_tree(root, folders, files_per_folder):
    for f in range(folders):
        folder = os.path.join(root, "folder%04d" % f)
        os.makedirs(folder)
        for i in range(files_per_folder):
            with open(os.path.join(folder, "file%04d.txt" % i), "wb") as out:
                out.write(b"x" * (i % 7))


def postgres_address():
    """The test command's PostgreSQL server (see postgres_server.py), or None."""
    if os.environ.get("FOLVEX_TEST_POSTGRES"):
        return os.environ["FOLVEX_TEST_POSTGRES"]
    try:
        with open(os.environ.get("FOLVEX_TEST_POSTGRES_FILE", "")) as f:
            return json.load(f)["url"]
    except (OSError, ValueError, KeyError):
        return None


class Engine:
    """The --db value of a fresh catalog on one engine."""

    def __init__(self, kind, folder):
        self.kind = kind
        self.folder = folder
        self.counter = 0

    def fresh(self):
        if self.kind == "sqlite":
            self.counter += 1
            return os.path.join(self.folder, "catalog%d.db" % self.counter)
        db = postgres_address()
        listed = run(FOLVEX_CATALOG, "--db", db, "drives")
        for line in listed.stdout.decode("utf-8", "replace").splitlines():
            run(FOLVEX_CATALOG, "--db", db, "remove", "-q", line.split("\t")[0], check=0)
        return db


class CatalogCliTest(unittest.TestCase):
    kind = "sqlite"

    def setUp(self):
        if self.kind == "postgresql" and not postgres_address():
            self.skipTest("no PostgreSQL server (FOLVEX_TEST_POSTGRES)")
        self.tmp = tempfile.TemporaryDirectory(prefix="folvex-catalog-")
        self.engine = Engine(self.kind, self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def catalog(self, db, *args, check=0):
        return run(FOLVEX_CATALOG, "--db", db, *args, check=check)

    def hits(self, db, *args):
        """The lines of a search, sorted: the engines keep no order of hits."""
        return sorted(self.catalog(db, "search", *args).stdout.splitlines())

    def drives(self, db):
        out = self.catalog(db, "drives").stdout.decode("utf-8", "replace")
        return sorted(line.split("\t")[1] for line in out.splitlines())

    def test_export_equals_folvex_list(self):
        """The export of a drive is the list folvex-list writes of the same tree."""
        db = self.engine.fresh()
        root = os.path.join(self.tmp.name, "tree")
        make_tree(root, 5, 4)
        os.makedirs(os.path.join(root, "日本", "深い"))
        self.catalog(db, "add", root, "--label", "Tree", "-q")
        for args in ([], ["--no-header"]):
            listed = run(FOLVEX_LIST, *args, root, check=0).stdout.splitlines()
            exported = self.catalog(db, "export", "Tree", *args).stdout.splitlines()
            # The header's first line holds the time of the listing.
            start = 0 if args else 1
            self.assertEqual(listed[start:], exported[start:], args)
        # A snapshot: the same document but for the listing's date and the
        # drive the catalog names.
        listed = json.loads(run(FOLVEX_LIST, "-J", "-s", "-D", root, check=0).stdout)
        exported = json.loads(self.catalog(db, "export", "Tree", "--format", "json").stdout)
        for document in (listed, exported):
            for item in document:
                item.pop("created", None)
                item.pop("drive", None)
        self.assertEqual(listed, exported)

    def test_kill_during_add_leaves_catalog_as_before(self):
        """A SIGKILL in the middle of an add: the catalog opens and answers as before."""
        db = self.engine.fresh()
        small = os.path.join(self.tmp.name, "small")
        make_tree(small, 2, 3)
        self.catalog(db, "add", small, "--label", "Before", "-q")
        before = self.hits(db, "file")
        big = os.path.join(self.tmp.name, "big")
        make_tree(big, 200, 100)
        # A kill may land after the commit (the program is ending): then the
        # drive is there whole. One kill at least must land before it.
        killed_before_commit = False
        for delay in (0.1, 0.3, 0.6, 1.0):
            child = subprocess.Popen([FOLVEX_CATALOG, "--db", db, "add", big, "--label", "Big"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            if child.poll() is not None:
                self.catalog(db, "remove", "Big", "-q")
                continue
            child.send_signal(signal.SIGKILL)
            child.wait()
            if self.drives(db) == ["Before", "Big"]:
                self.assertEqual(len(self.hits(db, "file")), len(before) + 20000)
                self.catalog(db, "remove", "Big", "-q")
                continue
            self.assertEqual(self.drives(db), ["Before"])
            self.assertEqual(self.hits(db, "file"), before)
            killed_before_commit = True
        if not killed_before_commit:
            self.skipTest("every add ended before it could be killed")

    def test_kill_during_update_leaves_catalog_as_before(self):
        """A SIGKILL in the middle of an update: the drive answers as before it."""
        db = self.engine.fresh()
        big = os.path.join(self.tmp.name, "big")
        make_tree(big, 200, 100)
        self.catalog(db, "add", big, "--label", "Big", "-q")
        before = self.hits(db, "file0099")
        for f in range(0, 200, 2):
            os.remove(os.path.join(big, "folder%04d" % f, "file0099.txt"))
        # A kill that lands after the commit (the program is ending) finds the
        # update stored whole, never a part of it.
        for delay in (0.1, 0.3, 0.8, 1.5):
            child = subprocess.Popen([FOLVEX_CATALOG, "--db", db, "update", "Big"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            if child.poll() is not None:
                break  # done before the kill
            child.send_signal(signal.SIGKILL)
            child.wait()
            now = self.hits(db, "file0099")
            if len(now) == 100:
                break
            self.assertEqual(now, before)
        # The update that runs to its end stores the change.
        self.catalog(db, "update", "Big", "-q")
        self.assertEqual(len(self.hits(db, "file0099")), 100)

    def test_two_programs_adding_at_once(self):
        """Two adds at the same time both land whole."""
        db = self.engine.fresh()
        self.catalog(db, "drives", check=None)
        roots = []
        for name in ("one", "two"):
            root = os.path.join(self.tmp.name, name)
            make_tree(root, 40, 50)
            roots.append(root)
        if self.kind == "sqlite":
            # The catalog exists before both start.
            self.catalog(db, "add", roots[0], "--label", "seed", "-q")
            self.catalog(db, "remove", "seed", "-q")
        children = [subprocess.Popen([FOLVEX_CATALOG, "--db", db, "add", root, "-q"],
                                     stderr=subprocess.PIPE) for root in roots]
        for child in children:
            _, err = child.communicate()
            self.assertEqual(child.returncode, 0, err)
        self.assertEqual(self.drives(db), ["one", "two"])
        out = self.catalog(db, "search", "file0049").stdout.decode().splitlines()
        self.assertEqual(len(out), 80)

    def test_usage_and_errors(self):
        """Bad usage is status 2 with one line; a missing drive or folder status 1."""
        db = self.engine.fresh()
        for args in (["frobnicate"], ["search"], ["search", "x", "--size", "big"],
                     ["search", "x", "--type", "q"], ["add", "--hash", "."], []):
            result = run(FOLVEX_CATALOG, "--db", db, *args, check=2)
            self.assertIn(b"Try 'folvex-catalog --help'.", result.stderr, args)
        root = os.path.join(self.tmp.name, "t")
        make_tree(root, 1, 1)
        self.catalog(db, "add", root, "-q")
        self.assertIn(b"no such drive", self.catalog(db, "update", "nothing", check=1).stderr)
        self.assertIn(b"not a folder", self.catalog(db, "add", root + "/missing", check=1).stderr)
        self.assertEqual(self.drives(db), ["t"])


class PostgresCatalogCliTest(CatalogCliTest):
    kind = "postgresql"

    def psql(self, sql, database="catalog"):
        with open(os.environ["FOLVEX_TEST_POSTGRES_FILE"]) as f:
            state = json.load(f)
        return subprocess.run([os.path.join(state["bindir"], "psql"), "-h", state["folder"],
                               "-U", "folvex", "-At", "-v", "ON_ERROR_STOP=1", "-c", sql,
                               database], stdout=subprocess.PIPE, check=True).stdout.strip()

    def test_c_locale_database_finds_chinese_names(self):
        """The catalog's own name index takes its grams from code points, not
        from the database's character type: under LC_CTYPE C, where pg_trgm
        dropped every Chinese character, names are found by two characters
        and by more."""
        with open(os.environ["FOLVEX_TEST_POSTGRES_FILE"]) as f:
            state = json.load(f)
        name = "c_locale_%d" % os.getpid()
        subprocess.run([os.path.join(state["bindir"], "createdb"), "-h", state["folder"],
                        "-U", "folvex", "-T", "template0", "--locale=C", "-E", "UTF8", name],
                       check=True)
        try:
            db = postgres_address().rsplit("/", 1)[0] + "/" + name
            root = os.path.join(self.tmp.name, "t")
            os.makedirs(os.path.join(root, "照片"))
            for file in ("全家福.jpg", "家福", "照片/老照片.png", "other.txt"):
                open(os.path.join(root, file), "w").close()
            self.catalog(db, "add", root, "-q")
            for query, found in (("家福", ["全家福.jpg", "家福"]), ("全家福", ["全家福.jpg"]),
                                 ("照片", ["照片", "照片/老照片.png"]), ("老", ["照片/老照片.png"]),
                                 ("福.J", ["全家福.jpg"]), ("照照", [])):
                expected = sorted(b"t\t" + os.path.join(root, f).encode() for f in found)
                self.assertEqual(self.hits(db, query), expected, query)
        finally:
            subprocess.run([os.path.join(state["bindir"], "dropdb"), "-h", state["folder"],
                            "-U", "folvex", name], check=True)

    def test_older_and_newer_schema(self):
        """A catalog of schema 1 or 2 (pg_trgm's GIN index) is read as it is
        and upgraded to 3, saying so, by the first command that changes it:
        the posting lists written, the GIN index dropped, the same hits. One
        of a schema above ours is refused and left as it is."""
        root = os.path.join(self.tmp.name, "t")
        make_tree(root, 2, 3)
        for old in ("1", "2"):
            db = self.engine.fresh()
            self.catalog(db, "add", root, "--label", "T", "-q")
            self.assertEqual(self.psql("SELECT value FROM folvex.meta WHERE key = 'schema'"), b"3")
            self.psql("BEGIN; DROP TABLE folvex.gram; DROP TABLE folvex.gram_part;"
                      " CREATE EXTENSION IF NOT EXISTS pg_trgm;"
                      " CREATE INDEX entry_key ON folvex.entry USING gin (key gin_trgm_ops);"
                      " UPDATE folvex.meta SET value = '%s' WHERE key = 'schema'; COMMIT;" % old)
            queries = ("file", "fi", "0001", "e", "zz")
            before = {q: self.hits(db, q) for q in queries}
            self.assertEqual(len(before["file"]), 6, old)
            read = self.catalog(db, "search", "file")
            self.assertIn(b"a catalog of schema " + old.encode(), read.stderr)
            self.assertEqual(self.psql("SELECT value FROM folvex.meta WHERE key = 'schema'"),
                             old.encode())
            added = self.catalog(db, "add", root, "--label", "U")
            self.assertIn(b"upgraded from catalog schema %s to 3" % old.encode(), added.stderr)
            self.assertEqual(self.psql("SELECT value FROM folvex.meta WHERE key = 'schema'"), b"3")
            self.assertEqual(self.psql("SELECT count(*) FROM pg_indexes WHERE schemaname ="
                                       " 'folvex' AND indexname = 'entry_key'"), b"0")
            for q in queries:
                # The second drive is the same tree: each hit twice.
                self.assertEqual(self.hits(db, q, "--drive", "T"), before[q], (old, q))
                self.assertEqual(len(self.hits(db, q)), 2 * len(before[q]), (old, q))
            self.assertNotIn(b"schema", self.catalog(db, "add", root, "--label", "V").stderr)
        self.psql("UPDATE folvex.meta SET value = '4' WHERE key = 'schema'")
        try:
            refused = self.catalog(db, "search", "file", check=1)
            self.assertIn(b"newer Folvex", refused.stderr)
            self.catalog(db, "add", root, "--label", "W", check=1)
            self.assertEqual(self.psql("SELECT value FROM folvex.meta WHERE key = 'schema'"), b"4")
        finally:
            self.psql("UPDATE folvex.meta SET value = '3' WHERE key = 'schema'")


class SqliteFileTest(unittest.TestCase):
    def test_foreign_and_missing_files(self):
        """A file that is not our catalog is refused and left as it was."""
        with tempfile.TemporaryDirectory() as tmp:
            foreign = os.path.join(tmp, "notes.db")
            with open(foreign, "wb") as out:
                out.write(b"my notes\n")
            result = run(FOLVEX_CATALOG, "--db", foreign, "add", tmp, check=1)
            self.assertIn(b"not a Folvex catalog", result.stderr)
            with open(foreign, "rb") as back:
                self.assertEqual(back.read(), b"my notes\n")
            missing = os.path.join(tmp, "missing.db")
            result = run(FOLVEX_CATALOG, "--db", missing, "search", "x", check=1)
            self.assertIn(b"no catalog here yet", result.stderr)
            self.assertFalse(os.path.exists(missing))


if __name__ == "__main__":
    FOLVEX_CATALOG, FOLVEX_LIST = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
