#!/usr/bin/env python3
"""folvex-list --diff on generated pairs of trees, against a comparison worked
out here from Python's own walk of both trees.

usage: diff_cli_test.py FOLVEX_LIST [TEST...]   (TEST: a class or Class.test_name)
"""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

FOLVEX_LIST = None
BASE_TIME = 1_600_000_000
MARKS = {"added": "+ ", "removed": "- ", "changed": "~ ", "unchanged": "  "}
# Names whose order tells a case-blind order from a byte order, digits, a
# quote and letters beyond ASCII.
NAMES = ["alpha", "Beta", "beta2", "Gamma", "_under", "a1", "A10", "a2", "quo\"te", "späce ü",
         "zeta", "Zulu", "mid dle", "x.txt", "Y.TXT", "日本"]


def folvex(*args, check=True):
    run = subprocess.run([FOLVEX_LIST, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check and run.returncode not in (0, 1):
        raise AssertionError("folvex-list %r: %d %s" % (args, run.returncode, run.stderr))
    return run


def state(root):
    """path -> (is folder, size, whole seconds of the modification time), by Python's walk."""
    table = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            full = os.path.join(folder, name)
            info = os.lstat(full)
            is_dir = os.path.isdir(full)
            table[os.path.relpath(full, root)] = (is_dir, 0 if is_dir else info.st_size,
                                                  int(info.st_mtime))
    return table


def expected_changes(old, new, show_all=False):
    """{(path, change)}: what a comparison of the two states must show."""
    shown = set()
    for path in set(old) | set(new):
        if path not in new:
            shown.add((path, "removed"))
        elif path not in old:
            shown.add((path, "added"))
        elif old[path][0] != new[path][0]:
            shown.add((path, "removed"))
            shown.add((path, "added"))
        else:
            is_dir = old[path][0]
            differs = old[path][2] != new[path][2] or (not is_dir and old[path][1] != new[path][1])
            if differs:
                shown.add((path, "changed"))
            elif show_all:
                shown.add((path, "unchanged"))
    # The unchanged folders on the way to a change.
    listed = {path for path, _ in shown}
    for path in list(listed):
        parent = os.path.dirname(path)
        while parent and parent not in listed:
            shown.add((parent, "unchanged"))
            listed.add(parent)
            parent = os.path.dirname(parent)
    return shown


def changes_of(document):
    """{(path, change)} of a comparison's JSON document."""
    shown = set()

    def visit(node, prefix):
        for child in node.get("contents", []):
            path = prefix + child["name"]
            shown.add((path, child["change"]))
            visit(child, path + "/")

    visit(document[0], "")
    return shown


def tree_lines(document):
    """The list's lines for a comparison's JSON document, drawn here."""
    lines = [os.path.basename(document[0]["name"])]

    def draw(contents, prefix):
        for i, child in enumerate(contents):
            last = i == len(contents) - 1
            is_dir = child["type"] == "directory"
            name = "<%s>" % child["name"] if is_dir else child["name"]
            lines.append(prefix + ("└" if last else "├") + MARKS[child["change"]] + name)
            if is_dir:
                draw(child.get("contents", []), prefix + ("  \t" if last else "│\t"))

    draw(document[0].get("contents", []), "")
    return lines


def make_tree(root, rng, depth=0):
    os.makedirs(root, exist_ok=True)
    for name in rng.sample(NAMES, rng.randint(2, 7)):
        path = os.path.join(root, name)
        if depth < 3 and rng.random() < 0.35:
            make_tree(path, rng, depth + 1)
        else:
            with open(path, "wb") as f:
                f.write(b"x" * rng.randint(0, 300))
            os.utime(path, (BASE_TIME, BASE_TIME))
    os.utime(root, (BASE_TIME, BASE_TIME))


def entries(root):
    found = []
    for folder, dirs, files in os.walk(root):
        found += [os.path.join(folder, n) for n in dirs + files]
    return found


def mutate(root, rng):
    """Adds, removes, renames, size and time changes, folder and file swapped."""
    for _ in range(rng.randint(2, 6)):
        every = entries(root)
        files = [p for p in every if os.path.isfile(p)]
        folders = [p for p in every if os.path.isdir(p)] + [root]
        kind = rng.choice(["add", "remove", "rename", "size", "time", "folder-to-file",
                           "file-to-folder", "add-folder"])
        if kind == "add":
            target = os.path.join(rng.choice(folders), rng.choice(NAMES) + ".new")
            if not os.path.exists(target):
                with open(target, "wb") as f:
                    f.write(b"new")
        elif kind == "add-folder":
            target = os.path.join(rng.choice(folders), "fresh" + str(rng.randint(0, 99)))
            if not os.path.exists(target):
                os.makedirs(os.path.join(target, "inner"))
                with open(os.path.join(target, "inner", "f"), "wb") as f:
                    f.write(b"f")
        elif kind == "remove" and every:
            victim = rng.choice(every)
            if os.path.isdir(victim):
                shutil.rmtree(victim)
            else:
                os.remove(victim)
        elif kind == "rename" and files:
            victim = rng.choice(files)
            os.rename(victim, victim + ".renamed")
        elif kind == "size" and files:
            victim = rng.choice(files)
            with open(victim, "ab") as f:
                f.write(b"grown")
            # Only the size says so.
            os.utime(victim, (BASE_TIME, BASE_TIME))
        elif kind == "time" and files:
            os.utime(rng.choice(files), (BASE_TIME + 3600, BASE_TIME + 3600))
        elif kind == "folder-to-file":
            inner = [p for p in folders if p != root]
            if inner:
                victim = rng.choice(inner)
                shutil.rmtree(victim)
                with open(victim, "wb") as f:
                    f.write(b"was a folder")
        elif kind == "file-to-folder" and files:
            victim = rng.choice(files)
            os.remove(victim)
            os.makedirs(os.path.join(victim, "now a folder"))


class DiffCliTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="folvex-diff-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def snapshot(self, root, name, *args):
        path = os.path.join(self.work, name)
        folvex("--quiet", "-J", "-s", "-D", *args, root, "-o", path)
        return path

    def diff_json(self, old, new, *args):
        run = folvex("--quiet", "--diff", old, new, "-J", *args)
        return run.returncode, json.loads(run.stdout.decode("utf-8"))

    def test_generated_pairs_against_pythons_comparison(self):
        for seed in range(12):
            with self.subTest(seed=seed):
                rng = random.Random(seed)
                root = os.path.join(self.work, "t%d" % seed)
                make_tree(root, rng)
                before = state(root)
                old = self.snapshot(root, "old%d.json" % seed)
                sorted_old = self.snapshot(root, "sorted%d.json" % seed, "--sort", "size",
                                           "-r", "--dirsfirst")
                mutate(root, rng)
                after = state(root)
                new = self.snapshot(root, "new%d.json" % seed)
                want = expected_changes(before, after)
                differs = any(change != "unchanged" for _, change in want)
                for newer in (root, new):
                    status, document = self.diff_json(old, newer)
                    self.assertEqual(changes_of(document), want, newer)
                    self.assertEqual(status, 1 if differs else 0)
                # Snapshots in another order are put in the walk's order
                # before they are compared.
                status, document = self.diff_json(sorted_old, new)
                self.assertEqual(changes_of(document), want, "sorted")
                self.assertEqual(status, 1 if differs else 0)
                # --all: every entry, the unchanged ones too.
                _, document = self.diff_json(old, new, "--all")
                self.assertEqual(changes_of(document), expected_changes(before, after, True))
                # The list draws that tree, each entry marked, with its glyphs.
                run = folvex("--quiet", "--diff", old, new, "--charset", "utf-8", "--eol", "lf",
                             "--no-header")
                _, document = self.diff_json(old, new)
                self.assertEqual(run.stdout.decode("utf-8").splitlines(), tree_lines(document))

    def test_a_snapshot_and_its_own_folder_are_the_same(self):
        # The snapshot's order and the live walk's agree, names chosen so
        # that a case-blind order and a byte order differ.
        root = os.path.join(self.work, "same")
        make_tree(root, random.Random(99))
        for name in ("ab", "AB", "aB_", "B", "a", "[x]", "~tilde", "0zero"):
            open(os.path.join(root, name), "wb").close()
        old = self.snapshot(root, "same.json")
        status, document = self.diff_json(old, root)
        self.assertEqual(status, 0)
        self.assertNotIn("contents", document[0])
        # An order asked for does not change how the folder is walked for
        # the comparison.
        for order in (["--sort", "size"], ["-r", "--dirsfirst"]):
            status, document = self.diff_json(old, root, *order)
            self.assertEqual(status, 0, order)
        status, document = self.diff_json(old, old, "--all")
        self.assertEqual(status, 0)
        self.assertEqual({c for _, c in changes_of(document)}, {"unchanged"})
        self.assertEqual(len(changes_of(document)), len(state(root)))

    def test_long_added_subtree_before_a_changed_sibling(self):
        # Entries that are far apart in the comparison still learn that a
        # sibling follows them: "a" holds more than a megabyte of added
        # entries, and "z" after it changed.
        def document(extra, z_size):
            contents = [{"type": "directory", "name": "a", "contents": extra},
                        {"type": "file", "name": "z", "size": z_size}]
            return [{"type": "directory", "name": "/big", "contents": contents},
                    {"type": "report", "directories": 2, "files": 1}]

        many = [{"type": "file", "name": "file-%06d-with-a-long-name" % i, "size": 1}
                for i in range(40000)]
        old = os.path.join(self.work, "old.json")
        new = os.path.join(self.work, "new.json")
        with open(old, "w") as f:
            json.dump(document([], 1), f)
        with open(new, "w") as f:
            json.dump(document([{"type": "directory", "name": "new", "contents": many}], 2), f)
        run = folvex("--quiet", "--diff", old, new, "--charset", "utf-8", "--eol", "lf", "--no-header")
        lines = run.stdout.decode("utf-8").splitlines()
        self.assertEqual(run.returncode, 1)
        self.assertEqual(lines[:3], ["big", "├  <a>", "│\t└+ <new>"])
        self.assertEqual(lines[3], "│\t  \t├+ file-000000-with-a-long-name")
        self.assertEqual(lines[-2], "│\t  \t└+ file-039999-with-a-long-name")
        self.assertEqual(lines[-1], "└~ z")

    def test_trouble_is_status_2(self):
        root = os.path.join(self.work, "t")
        os.makedirs(root)
        for name, size in (("a", 3), ("b", 1), ("c", 2)):
            with open(os.path.join(root, name), "wb") as f:
                f.write(b"x" * size)
        good = self.snapshot(root, "good.json")
        broken = os.path.join(self.work, "broken.json")
        with open(good, "rb") as f:
            data = f.read()
        with open(broken, "wb") as f:
            f.write(data[: len(data) // 2])
        cases = [
            ([os.path.join(self.work, "missing.json"), root], "missing.json"),
            ([broken, root], "not a snapshot"),
            ([root, good], "not a snapshot"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = folvex("--diff", *args, check=False)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(message, run.stderr.decode("utf-8", "replace"))
                self.assertEqual(run.stdout, b"")
        # A comparison that cannot be made leaves no output file behind.
        out = os.path.join(self.work, "out.txt")
        self.assertEqual(folvex("--diff", good, broken, "-o", out, check=False).returncode, 2)
        self.assertFalse(os.path.exists(out))
        run = folvex("--diff", good, root, "-o", os.path.join(self.work, "no", "such", "x"),
                     check=False)
        self.assertEqual(run.returncode, 2)
        self.assertIn("Invalid file path.", run.stderr.decode("utf-8"))
        for args in (["--diff", good], ["--diff", good, root, root], ["--all", root],
                     ["--diff", "--du", good, root]):
            self.assertEqual(folvex(*args, check=False).returncode, 2, args)

    def test_a_snapshot_of_several_folders_is_refused(self):
        # Such snapshots compared as "no change" however their second
        # folders differed: only the first one was read.
        one, two = (os.path.join(self.work, name) for name in ("one", "two"))
        for folder in (one, two):
            os.makedirs(folder)
        # Sizes against the name order: a --sort=size snapshot is put in the
        # walk's order before it is compared.
        for name, size in (("a", 1), ("b", 5)):
            with open(os.path.join(one, name), "wb") as f:
                f.write(b"x" * size)
        # The folder operands come after the options: one, then two.
        old = self.snapshot(two, "old.json", one)
        open(os.path.join(two, "new"), "w").close()
        new = self.snapshot(two, "new.json", one)
        single = self.snapshot(one, "single.json")
        by_size = self.snapshot(two, "by-size.json", "--sort=size", one)
        out = os.path.join(self.work, "out.txt")
        for args, side in (([old, new], "older"), ([single, new], "newer"), ([old, one], "older"),
                           ([by_size, single], "older")):
            with self.subTest(args=args):
                run = folvex("--diff", *args, "-o", out, check=False)
                self.assertEqual(run.returncode, 2, run.stderr)
                message = run.stderr.decode("utf-8")
                self.assertIn(f"the {side} snapshot", message)
                self.assertIn("lists more than one folder", message)
                self.assertFalse(os.path.exists(out))


class CatalogCliTest(unittest.TestCase):
    """The catalog's data blocks, taken out of the page as docs/snapshots.md
    says, hold every snapshot's tree."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="folvex-catalog-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_blocks_hold_each_snapshots_tree(self):
        snapshots = []
        for seed in (3, 4, 5):
            root = os.path.join(self.work, "drive%d" % seed)
            make_tree(root, random.Random(seed))
            path = os.path.join(self.work, "drive%d.json" % seed)
            folvex("--quiet", "-J", "-s", "-D", root, "-o", path)
            snapshots.append(path)
        page = os.path.join(self.work, "catalog.html")
        run = folvex("--quiet", "--catalog", *snapshots, "-o", page)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(page, encoding="utf-8") as f:
            text = f.read()
        blocks = [json.loads(block) for block in re.findall(
            r'<script[^>]*type="application/json">(.*?)</script>', text, re.S)]
        self.assertEqual(len(blocks), 3)

        def entries(contents):
            # [name, [entries], size, time] or [name, size, time], as a
            # snapshot's objects.
            out = []
            for entry in contents:
                if isinstance(entry[1], list):
                    out.append((entry[0], entries(entry[1]), entry[2], entry[3]))
                else:
                    out.append((entry[0], None, entry[1], entry[2]))
            return out

        def objects(contents):
            return [(o["name"], objects(o.get("contents", [])) if o["type"] == "directory" else None,
                     o["size"], o["time"]) for o in contents]

        for block, path in zip(blocks, snapshots):
            with open(path, encoding="utf-8") as f:
                snapshot = json.load(f)
            self.assertTrue(block["several"])
            self.assertEqual(block["snapshot"], os.path.basename(path))
            self.assertEqual(block["folder"], snapshot[0]["name"])
            self.assertEqual(block["created"], snapshot[0]["created"][:16].replace("T", " "))
            self.assertEqual(entries(block["tree"]), objects(snapshot[0]["contents"]))

    def test_pages_are_spliced_in_the_order_of_the_snapshots(self):
        # The snapshots are read at the same time: a part spliced out of
        # its place, or the page opened by a part other than the first
        # root's, would show here. Each page must be the blocks of the
        # one-snapshot pages, one after the other, in the order given.
        def snapshot(name, *args, roots=1):
            folders = []
            for i in range(roots):
                folder = os.path.join(self.work, "%s-%d" % (name, i))
                make_tree(folder, random.Random(hash(name) % 1000 + i))
                folders.append(folder)
            path = os.path.join(self.work, name + ".json")
            folvex("--quiet", "-J", *args, *folders, "-o", path)
            return path

        big = os.path.join(self.work, "big")
        for i in range(60):
            folder = os.path.join(big, "f%02d" % i)
            os.makedirs(folder)
            for j in range(200):
                open(os.path.join(folder, "n%03d" % j), "w").close()
        big_json = os.path.join(self.work, "big.json")
        folvex("--quiet", "-J", "-s", "-D", big, "-o", big_json)
        no_folder = os.path.join(self.work, "no-folder.json")
        with open(no_folder, "w") as f:
            f.write("[\n]\n")
        small = snapshot("small", "-s")
        timed = snapshot("timed", "-D")
        several = snapshot("several", "-s", "-D", roots=3)

        page_of = {}

        def page(snapshots, threads):
            out = os.path.join(self.work, "page.html")
            args = ["--quiet"] + (["--threads", str(threads)] if threads else [])
            run = folvex(*args, "--catalog", *snapshots, "-o", out)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(out, "rb") as f:
                return f.read()

        opening = b'<script id="snapshot-data" type="application/json">'
        between = b'</script>\n<script type="application/json">'

        def blocks(text):
            head, body = text.split(opening, 1)
            head += opening
            parts = body.split(between)
            last, tail = parts[-1].split(b"</script>", 1)
            return head, parts[:-1] + [last], b"</script>" + tail

        for snapshot_file in (big_json, small, timed, several):
            page_of[snapshot_file] = blocks(page([snapshot_file], 1))
        head, _, tail = page_of[small]
        self.assertEqual(len(page_of[several][1]), 3)

        orders = {
            "the largest first": [big_json, small, several, timed],
            "the first lists no folder": [no_folder, timed, big_json, several],
            "the same snapshot twice": [small, big_json, small, no_folder, small],
            "the largest last": [timed, several, small, big_json],
        }
        for label, snapshots in orders.items():
            expected = head + between.join(
                b for s in snapshots if s != no_folder for b in page_of[s][1]) + tail
            for threads in (1, 2, 3, 8, None):
                with self.subTest(order=label, threads=threads):
                    written = page(snapshots, threads)
                    self.assertEqual(written, expected)

    def test_unreadable_snapshots_fail_the_catalog(self):
        page = os.path.join(self.work, "catalog.html")
        bad = os.path.join(self.work, "bad.json")
        with open(bad, "w") as f:
            f.write('[{"type":"directory","name":"/x","contents":[')
        for snapshot, message in ((bad, "not a snapshot"),
                                  (os.path.join(self.work, "none.json"), "cannot be read")):
            run = subprocess.run([FOLVEX_LIST, "--catalog", snapshot, "-o", page],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.assertEqual(run.returncode, 1)
            self.assertIn(message, run.stderr.decode("utf-8"))


def run_measured(args, env=None, timeout=120):
    """(exit status, stderr text, peak memory in KiB) of one run."""
    child = subprocess.Popen([FOLVEX_LIST, *args], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=env)
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    child.stderr.close()
    return child.returncode, err.decode("utf-8", "replace"), usage.ru_maxrss


def chain_snapshot(depth, leaf='{"type":"file","name":"f"}'):
    """A snapshot of `depth` folders, each in the one before."""
    return ('[{"type":"directory","name":"/x/chain","contents":[' +
            '{"type":"directory","name":"d","contents":[' * depth + leaf + ']}' * depth +
            ']},{"type":"report","directories":%d,"files":1}]' % depth)


def one_entry_snapshot(name_json):
    return ('[{"type":"directory","name":"/x/r","contents":[{"type":"file","name":"%s"}]},'
            '{"type":"report","directories":0,"files":1}]' % name_json)


class HostileSnapshotTest(unittest.TestCase):
    """Snapshots no walk writes are refused as damaged, within small memory."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="folvex-hostile-")
        self.plain = self.write("plain.json", one_entry_snapshot("f"))
        # What a run takes that reads nothing much: the bound below is above it.
        self.baseline = run_measured(["--diff", self.plain, self.plain])[2]

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_deep_snapshots_stop_at_the_walks_depth(self):
        # 40,000 levels took 3.2 GB (and overflowed the stack); a walk never
        # enters a folder at depth 4095, so a snapshot that does is damaged.
        # 4,095 levels, as deep as a walk lists, still compare.
        deep = self.write("deep.json", chain_snapshot(40000))
        status, err, peak = run_measured(["--diff", deep, self.plain])
        self.assertEqual(status, 2, err)
        self.assertIn("not a snapshot", err)
        self.assertIn("deeper than a walk goes (4096 levels)", err)
        self.assertLess(peak - self.baseline, 32 * 1024)
        self.assertEqual(run_measured(["--catalog", deep, "-o", os.devnull])[0], 1)
        limit = self.write("limit.json", chain_snapshot(4095))
        status, err, _ = run_measured(["--diff", limit, limit, "--all", "-o",
                                       os.path.join(self.work, "out.txt")])
        self.assertEqual(status, 0, err)
        self.assertEqual(run_measured(["--diff", self.write("over.json", chain_snapshot(4096)),
                                       limit])[0], 2)

    def test_names_no_entry_can_have_are_refused(self):
        # They were compared and catalogued as names; a 100 MB name took 3 to
        # 5 times its size.
        # (name, times it is repeated): the long ones are made in the file
        # only, so that the test's own memory does not count in the child's.
        cases = ((("", 1), "an entry without a name"), ((".", 1), "an entry named . or .."),
                 (("..", 1), "an entry named . or .."),
                 (("a/../../etc", 1), "an entry name that holds a /"),
                 (("a\\u0000b", 1), "a name that holds a NUL byte"),
                 (("x", 5000), "a name longer than any file system allows"),
                 (("y", 40 << 20), "a text longer than any name or path"))
        for (part, times), why in cases:
            with self.subTest(name=part, times=times):
                bad = os.path.join(self.work, "bad.json")
                head, tail = one_entry_snapshot("@").split("@")
                with open(bad, "w", encoding="utf-8") as f:
                    f.write(head)
                    for _ in range(times // 4096):
                        f.write(part * 4096)
                    f.write(part * (times % 4096))
                    f.write(tail)
                status, err, peak = run_measured(["--diff", bad, self.plain])
                self.assertEqual(status, 2, err)
                self.assertIn("the older snapshot: not a snapshot at byte ", err)
                self.assertTrue(err.endswith(": " + why + "\n"), err)
                self.assertLess(peak - self.baseline, 32 * 1024)
                status, err, _ = run_measured(["--catalog", self.plain, bad, "-o", os.devnull])
                self.assertEqual(status, 1, err)
                self.assertIn(why, err)
        # A name of 4,096 bytes is as long as one may be.
        self.assertEqual(run_measured(["--diff", self.write("long.json", one_entry_snapshot(
            "z" * 4096)), self.plain])[0], 1)

    def test_a_name_listed_twice_is_named(self):
        # It was told as entries out of the walk's order.
        dup = ('[{"type":"directory","name":"/x/r","contents":[{"type":"file","name":"b"},'
               '{"type":"file","name":"two\\u202e"},{"type":"file","name":"two\\u202e"}]}]')
        for order in (dup, dup.replace('{"type":"file","name":"b"},', '') .replace(
                '"contents":[', '"contents":[{"type":"file","name":"z"},')):
            with self.subTest(order=order):
                status, err, _ = run_measured(["--diff", self.plain, self.write("dup.json", order)])
                self.assertEqual(status, 2, err)
                self.assertEqual(err, 'folvex-list: the newer snapshot lists the name '
                                      '"two\\xE2\\x80\\xAE" twice in one folder\n')

    def test_the_spool_follows_tmpdir_and_names_it(self):
        # The spool went to /tmp whatever TMPDIR said, and a failure did not
        # say where.
        other = self.write("other.json", one_entry_snapshot("g"))
        not_a_folder = self.write("file", "")
        for folder in (os.path.join(self.work, "missing"), not_a_folder):
            with self.subTest(folder=folder):
                env = dict(os.environ, TMPDIR=folder)
                status, err, _ = run_measured(["--diff", self.plain, other], env=env)
                self.assertEqual(status, 2, err)
                self.assertIn("no temporary file for the comparison could be made in " + folder +
                              ": ", err)
        usable = os.path.join(self.work, "tmp")
        os.makedirs(usable)
        env = dict(os.environ, TMPDIR=usable)
        self.assertEqual(run_measured(["--diff", self.plain, other], env=env)[0], 1)
        self.assertEqual(os.listdir(usable), [])


class ReplacedOutputTest(unittest.TestCase):
    """JSON, HTML and the catalog replace their file only once they are whole."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="folvex-replace-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_a_failed_catalog_leaves_the_old_page(self):
        # The page held a cut catalog and its old content was gone.
        root = os.path.join(self.work, "t")
        make_tree(root, random.Random(1))
        good = os.path.join(self.work, "good.json")
        folvex("--quiet", "-J", root, "-o", good)
        bad = os.path.join(self.work, "bad.json")
        with open(good) as f:
            text = f.read()
        with open(bad, "w") as f:
            f.write(text[: len(text) // 2])
        page = os.path.join(self.work, "page.html")
        with open(page, "w") as f:
            f.write("old page")
        os.chmod(page, 0o640)
        run = folvex("--catalog", good, bad, "-o", page, check=False)
        self.assertEqual(run.returncode, 1)
        with open(page) as f:
            self.assertEqual(f.read(), "old page")
        self.assertEqual(sorted(os.listdir(self.work)), ["bad.json", "good.json", "page.html", "t"])
        # Written whole, it takes the old file's name and permissions.
        self.assertEqual(folvex("--catalog", good, "-o", page).returncode, 0)
        with open(page) as f:
            self.assertTrue(f.read().rstrip().endswith("</html>"))
        self.assertEqual(os.stat(page).st_mode & 0o777, 0o640)

    def test_a_killed_snapshot_leaves_the_old_file(self):
        # A kill left a prefix of the new file in place of the old one.
        root = os.path.join(self.work, "big")
        for i in range(200):
            folder = os.path.join(root, "f%03d" % i)
            os.makedirs(folder)
            for j in range(150):
                open(os.path.join(folder, "n%03d" % j), "w").close()
        for kind in ("-J", "--format=html"):
            with self.subTest(kind=kind):
                old = os.path.join(self.work, "old.out")
                with open(old, "w") as f:
                    f.write("old")
                killed = 0
                for delay in (0.05, 0.1, 0.2, 0.4):
                    child = subprocess.Popen([FOLVEX_LIST, "--quiet", "-s", "-D", "--threads", "1", kind,
                                              root, "-o", old],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    time.sleep(delay)
                    if child.poll() is None:
                        child.kill()
                        killed += 1
                    child.wait()
                    with open(old) as f:
                        text = f.read()
                    if child.returncode == 0:
                        break
                    # Killed after the new file took the name (the exit's
                    # own work takes a while under the sanitizers), it is
                    # whole.
                    whole = text.endswith("]\n" if kind == "-J" else "</html>\n")
                    self.assertTrue(text == "old" or whole, (delay, text[-40:]))
                self.assertGreater(killed, 0)


if __name__ == "__main__":
    FOLVEX_LIST = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[2:]])
