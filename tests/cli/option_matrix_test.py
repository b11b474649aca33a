#!/usr/bin/env python3
"""folvex-list's options crossed with each other, each set at several read-ahead
thread counts and in every format: the same bytes whatever the thread count
(the listing's time aside), the same exit status, and no hang. A run that
hangs is stopped by the watchdog, which prints where each of its threads
stands.

usage: option_matrix_test.py FOLVEX_LIST [--threads 1,2,8]
"""

import itertools
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree

FOLVEX_LIST = None
THREADS = (1, 2, 8)
# A run under the sanitizers takes well under a second; one that takes this
# long waits for something that no thread will do.
WATCHDOG_SECONDS = 60

ENV = dict(os.environ, LC_ALL="C.UTF-8", NO_COLOR="1", TZ="UTC")

# The options that change which entries are visited, or in which order:
# every pair of them is in some set below.
WALK_OPTIONS = {
    "prune": ["--prune"],
    "pattern": ["-P", "*.txt|*.c|*1*"],
    "ignore": ["-I", "skip*|*.o"],
    "gitignore": ["--gitignore"],
    "level": ["-L", "3"],
    "dirs": ["-d"],
    "filelimit": ["--filelimit", "6"],
    "onefs": ["-x"],
    "follow": ["-l"],
    "sort-name": ["--sort=name"],
    "sort-version": ["--sort=version"],
    "sort-size": ["--sort=size"],
    "sort-mtime": ["--sort=mtime"],
    "sort-ctime": ["--sort=ctime"],
    "sort-none": ["--sort=none"],
    "dirsfirst": ["--dirsfirst"],
    "filesfirst": ["--filesfirst"],
    "reverse": ["-r"],
    "du": ["--du"],
    # Folders that -P matches list all below them.
    "matchdirs": ["--matchdirs"],
}

# The other options of --help, each in at least one set; they change what
# a line shows, not what is visited. Each joins a few walk options.
OTHER_SETS = [
    ["-s", "-h", "-D", "--prune", "-r"],
    ["--timefmt", "%Y %b %d", "-c", "--du"],
    ["-t", "-i", "-f", "--gitignore"],
    ["-v", "-U", "-a", "--ignore-case", "-I", "SKIP*"],
    ["-e", "txt,C", "--rule-name", "Text [and C]", "--prune", "-L", "4"],
    ["--rule", "Dirs Only", "--filelimit", "3"],
    ["-q", "--charset", "gb18030", "--eol", "crlf", "-l"],
    ["-N", "--charset", "ascii", "--no-header", "--noreport"],
    ["-C", "--color", "always", "-x"],
    ["-n", "--quiet", "--dirsfirst"],
    # The facts read with the statuses on the read-ahead's threads, and the
    # owners' names looked up on the walk's.
    ["-p", "-u", "-g", "--inodes", "--device", "-s", "--du", "--sort=size"],
    ["--si", "-F", "-Q", "--metafirst", "-D", "-l"],
    ["-A", "--hyperlink=always", "-f", "--prune", "-F"],
    ["--hyperlink=always", "--authority", "nas:8080", "-Q", "-l", "--dirsfirst"],
    ["-S", "-pug", "--dirsfirst", "-r", "-Q", "-P", "*.c|*.txt"],
    ["-J", "-p", "-u", "-g", "--inodes", "--device", "--du", "-F", "-Q"],
    ["--format", "html", "-pug", "--inodes", "--device", "-h", "--si", "-x"],
    ["--format", "html", "-s", "-D", "-F", "-L", "4", "--sort=mtime"],
    ["-X", "-s", "-D", "--sort=size", "-r", "-I", "skip*"],
    ["-J", "-h", "-D", "--timefmt", "%Y %j", "-c", "--filesfirst", "-F"],
    # tree's XML and linked HTML, .info comments and an ignore file of
    # git's syntax; the files they name are made in setUpClass.
    ["-X", "-s", "-D", "--info", "-f", "--prune"],
    ["-X", "-h", "--matchdirs", "-P", "*.c|src", "--noreport", "-q"],
    ["-H", "./base q", "-T", "Title & <co>", "--info", "-s", "-r", "--filelimit", "6"],
    ["-H", ".", "--nolinks", "--hintro", "intro.html", "--houtro", "outro.html", "-t"],
    ["--gitfile", "extra.gitignore", "--infofile", "extra.info", "-J", "-L", "3"],
    ["--gitfile", "extra.gitignore", "--gitignore", "--info", "--dirsfirst", "-N"],
]

# The text list's styles, whose lines are made where each folder is read;
# --info, with no .info file in the folder listed, has the walk tell every
# entry to the writer instead, for the same bytes.
STYLE_SETS = [
    ["--gitignore"],
    ["--gitignore", "-Q", "-r", "--dirsfirst"],
    ["--gitfile", "extra.gitignore", "-C", "--color", "always", "-l"],
    ["-Q", "-C", "--color", "always", "--sort=size"],
    ["-N", "--eol", "crlf", "-Q"],
    ["-q", "--charset", "utf-8", "-t"],
    ["-A", "-N", "--filesfirst"],
    ["-S", "-N"],
    ["-i", "-N", "--gitignore"],
    ["-P", "*.c|src|d1*", "--matchdirs", "-Q", "--gitignore"],
    ["-P", "*.txt|deep", "--matchdirs", "-r", "-L", "4"],
]

# --fromfile reads its operand, a file of paths, instead of a folder.
FROMFILE_SETS = [
    ["--fromfile", "paths.txt", "--dirsfirst", "-s"],
    ["--fromfile", "--fflinks", "paths.txt", "-X", "--infofile", "extra.info", "--prune"],
    ["--fromfile", "paths.txt", "-H", "http://h", "-U", "-P", "*.c", "--matchdirs"],
    ["--fromfile", "paths.txt", "-J", "-L", "3", "-r", "--filelimit", "40"],
]


def pair_sets():
    """Sets of walk options in which every pair of them stands together:
    greedily, each set as many uncovered pairs as it can take."""
    names = list(WALK_OPTIONS)
    uncovered = set(itertools.combinations(names, 2))
    sets = []
    while uncovered:
        first = min(uncovered)
        chosen = list(first)
        for name in names:
            if name in chosen or len(chosen) >= 5:
                continue
            if all(tuple(sorted((name, c), key=names.index)) in uncovered for c in chosen):
                chosen.append(name)
        for pair in itertools.combinations(sorted(chosen, key=names.index), 2):
            uncovered.discard(pair)
        sets.append(chosen)
    return [[arg for name in chosen for arg in WALK_OPTIONS[name]] for chosen in sets]


def make_fixture(root):
    """Every kind of entry the walk treats apart."""
    def file(rel, size, mtime):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"x" * size)
        os.utime(path, (mtime, mtime), follow_symlinks=False)

    names = ["Apple", "apple", "APPLE.txt", "file1.c", "file2.c", "file10.c", "v1.9.txt",
             "v1.10.txt", "\u7167\u7247.txt", "\u6587\u6863", "\u00e9t\u00e9.o", "skip-me",
             "main.c", "x.log", "keep.log"]
    for i, name in enumerate(names):
        file(name, (i * 53) % 300, 1000000000 + ((i * 7919) % 61) * 3600)
    for folder, kids in (("Docs", ["read.me", "Notes.txt", "v2.txt", "v10.txt", "a.o"]),
                         ("src/lib", ["util.c", "util.h", "big.bin"]),
                         ("src", ["main.c", "x.txt"]),
                         ("empty", []),
                         ("only/dirs/here", []),
                         ("deep/a/b/c/d", ["leaf.txt"]),
                         ("deep/a/side", ["note.md"]),
                         ("build/out", ["o1.txt", "o2.txt"]),
                         ("many", ["m%02d.txt" % i for i in range(12)]),
                         ("skipdir", ["inside.txt"]),
                         ("\u7167\u7247/2024", ["\u5168\u5bb6\u798f.jpg", "IMG_1.JPG"]),
                         ("target", ["t.txt", "t.c"])):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        for j, kid in enumerate(kids):
            file(os.path.join(folder, kid), j * 29 + len(folder) * 7, 1100000000 + j * 600)
    # Enough folders for the read-ahead's threads to run ahead of the walk,
    # and to be passed by it.
    for i in range(24):
        for j in range(i % 9):
            folder = f"bulk/d{i:02}/e{j}"
            file(f"{folder}/f{i}{j}.txt" if (i + j) % 4 else f"{folder}/g{i}{j}.dat",
                 (i * 31 + j * 17) % 500, 1150000000 + (i * 9 + j) * 3600)
            if j % 3 == 0:
                os.makedirs(os.path.join(root, folder, "inner", "more"))
    os.symlink("target", os.path.join(root, "link-to-folder"))
    os.symlink("main.c", os.path.join(root, "link-to-file"))
    os.symlink("nowhere", os.path.join(root, "dangling"))
    os.symlink("..", os.path.join(root, "deep", "a", "loop"))
    os.symlink("../../src", os.path.join(root, "deep", "a", "to-src"))
    with open(os.path.join(root, ".gitignore"), "w") as f:
        f.write("*.log\n!keep.log\nbuild/\n/empty\n**/side\n")
    with open(os.path.join(root, "src", ".gitignore"), "w") as f:
        f.write("*.h\n!util.h\nlib/big.bin\n")
    with open(os.path.join(root, ".info"), "w") as f:
        f.write("*.txt\n\tsome text\nsrc\nDocs\n\tthe code\n\tand its notes\n# no more\n")
    with open(os.path.join(root, "src", ".info"), "w") as f:
        f.write("lib/*.c\n\tthe library's <code> & more\n")
    locked = os.path.join(root, "locked")
    os.makedirs(os.path.join(locked, "in"))
    open(os.path.join(locked, "in", "secret.txt"), "w").close()
    os.chmod(locked, 0)
    for rel, day in (("Docs", 3), ("src/lib", 5), ("src", 4), ("deep/a/b/c/d", 1),
                     ("deep/a/b/c", 2), ("many", 6), ("target", 7), ("only/dirs/here", 8)):
        os.utime(os.path.join(root, rel), (1200000000 + day * 86400,) * 2)


# What differs between runs by the clock alone.
TIMES = [
    (re.compile(rb"^This file was created on [^\r\n]*"), b"<created>"),
    (re.compile(rb'"created":"[^"]*"'), b'"created":"<created>"'),
]


def masked(data):
    for pattern, replacement in TIMES:
        data = pattern.sub(replacement, data)
    return data


def thread_stacks(pid):
    """Where each thread of a hung run stands, as well as the host tells."""
    if shutil.which("gdb"):
        done = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        return done.stdout.decode("utf-8", "replace")
    lines = []
    for task in sorted(os.listdir(f"/proc/{pid}/task")):
        try:
            with open(f"/proc/{pid}/task/{task}/wchan") as f:
                lines.append(f"thread {task}: waits in {f.read()}")
        except OSError:
            pass
    return "\n".join(lines)


def run_watched(args, cwd):
    process = subprocess.Popen(args, cwd=cwd, env=ENV, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        out, err = process.communicate(timeout=WATCHDOG_SECONDS)
    except subprocess.TimeoutExpired:
        stacks = thread_stacks(process.pid)
        process.send_signal(signal.SIGKILL)
        process.communicate()
        raise AssertionError(f"hung for {WATCHDOG_SECONDS} s: {args}\n{stacks}")
    return process.returncode, out, err


class OptionMatrixTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.root = os.path.join(cls.tmp, "root")
        make_fixture(cls.root)
        cls.config = os.path.join(cls.tmp, "none.cfg")
        # A snapshot of the fixture, for --diff and --catalog.
        cls.snapshot = os.path.join(cls.tmp, "old.json")
        code, _, err = run_watched([FOLVEX_LIST, "--quiet", "-J", "-s", "-D", "--threads", "1",
                                    cls.root, "-o", cls.snapshot], cls.tmp)
        assert code in (0, 3), err
        for name, text in (("intro.html", "<html><body>\n"), ("outro.html", "</body></html>\n"),
                           ("extra.gitignore", "*.md\nbulk/d1*/\n"),
                           ("extra.info", "m0*\n\tmany\nbulk\n\tgenerated\n")):
            with open(os.path.join(cls.tmp, name), "w") as f:
                f.write(text)
        # Paths as find prints them, and some out of order, twice, with
        # ".." and absolute.
        found = subprocess.run(["find", "root"], cwd=cls.tmp, stdout=subprocess.PIPE,
                               check=True).stdout
        with open(os.path.join(cls.tmp, "paths.txt"), "wb") as f:
            f.write(found + b"root/zz/new.c\n/abs/x.c\nroot/../up.c\nroot/src/main.c\n"
                    b"l -> target/\nl/k.c\n")

    @classmethod
    def tearDownClass(cls):
        os.chmod(os.path.join(cls.root, "locked"), 0o755)
        shutil.rmtree(cls.tmp)

    def assert_same_at_every_thread_count(self, args):
        results = {}
        for threads in THREADS:
            code, out, err = run_watched(
                [FOLVEX_LIST, "--config", self.config, "--threads", str(threads), *args],
                self.tmp)
            self.assertNotIn(b"Sanitizer", err, err.decode("utf-8", "replace"))
            self.assertIn(code, (0, 1, 3), f"{args} at {threads}: {err!r}")
            results[threads] = (code, masked(out), err)
        first = results[THREADS[0]]
        for threads in THREADS[1:]:
            self.assertEqual(results[threads][0], first[0], f"exit status at {threads} threads")
            self.assertEqual(results[threads][1], first[1], f"output at {threads} threads")
        return first

    def test_pairs_of_walk_options_in_every_format(self):
        sets = pair_sets()
        # Every pair is covered.
        flat = [" ".join(s) for s in sets]
        for a, b in itertools.combinations(WALK_OPTIONS.values(), 2):
            self.assertTrue(any(" ".join(a) in f and " ".join(b) in f for f in flat), (a, b))
        for options in sets:
            # The details too, which are made where the folders are read,
            # and the snapshot's format.
            for output in (["--charset", "utf-8", "--eol", "lf"], ["-J"], ["--format", "html"],
                           ["-X"], ["-H", "."], ["-s", "-D", "-p", "--charset", "utf-8"],
                           ["-J", "-s", "-D"]):
                args = [*options, *output, "root"]
                if "--du" in options and output[0] in ("-X", "-H"):
                    # A folder's line comes before its sum there: refused.
                    code, _, err = run_watched([FOLVEX_LIST, *args], self.tmp)
                    self.assertEqual(code, 2, err)
                    continue
                with self.subTest(args=args):
                    code, out, _ = self.assert_same_at_every_thread_count(args)
                    if output[0] == "-J":
                        json.loads(out)
                    elif output == ["-X"]:
                        xml.etree.ElementTree.fromstring(out)
                    else:
                        self.assertTrue(out)

    def test_every_other_option(self):
        for options in OTHER_SETS:
            with self.subTest(options=options):
                self.assert_same_at_every_thread_count([*options, "root"])
        # Several folders in one output, to a file.
        with self.subTest(options="two folders to a file"):
            for threads in THREADS:
                out = os.path.join(self.tmp, f"two-{threads}.txt")
                code, _, err = run_watched(
                    [FOLVEX_LIST, "--quiet", "--threads", str(threads), "--prune", "-P", "*.c",
                     "root/src", "root/deep", "-o", out], self.tmp)
                self.assertIn(code, (0, 3), err)
            lists = set()
            for threads in THREADS:
                with open(os.path.join(self.tmp, f"two-{threads}.txt"), "rb") as f:
                    lists.add(masked(f.read()))
            self.assertEqual(len(lists), 1)
        # A snapshot written into the folder it lists: its file is made under
        # a name of its own (NAME.new-PID-N) until it replaces its target,
        # and that name once showed in the list, different in every run.
        with self.subTest(options="-J into the listed folder"):
            written = set()
            for threads in THREADS:
                target = os.path.join(self.root, "src", f"self-{threads}.json")
                code, _, err = run_watched(
                    [FOLVEX_LIST, "--quiet", "--threads", str(threads), "-J", "root/src",
                     "-o", target], self.tmp)
                self.assertEqual(code, 0, err)
                with open(target, "rb") as f:
                    data = masked(f.read())
                os.remove(target)
                self.assertNotIn(b".new-", data)
                written.add(data)
            self.assertEqual(len(written), 1)
        with self.subTest(options="--default-name"):
            for threads in THREADS:
                code, _, err = run_watched(
                    [FOLVEX_LIST, "--quiet", "--threads", str(threads), "--default-name", "-d",
                     "root/src"], self.tmp)
                self.assertEqual(code, 0, err)
            self.assertTrue(os.path.exists(os.path.join(self.root, "src_List[Dirs Only].txt")))
        with self.subTest(options="--diff against the folder"):
            self.assert_same_at_every_thread_count(
                ["--diff", self.snapshot, "root", "-s", "-D", "--all", "--prune", "-r"])
        with self.subTest(options="--catalog"):
            self.assert_same_at_every_thread_count(["--catalog", self.snapshot])
        for options in FROMFILE_SETS:
            with self.subTest(options=options):
                code, out, _ = self.assert_same_at_every_thread_count(options)
                self.assertEqual(code, 0)
                self.assertIn(b"new.c", out)
        with self.subTest(options="-R"):
            # A page in each folder at the level limit: the same pages at
            # every thread count, each written into a copy of the fixture.
            written = {}
            for threads in THREADS:
                copy = os.path.join(self.tmp, f"pages-{threads}")
                shutil.copytree(self.root, copy, symlinks=True,
                                ignore=shutil.ignore_patterns("locked"))
                code, _, err = run_watched(
                    [FOLVEX_LIST, "--quiet", "--threads", str(threads), "-H", ".", "-R", "-L", "2",
                     "-I", "skip*", "-l", "-o", os.path.join(copy, "top.html"), copy], self.tmp)
                self.assertEqual(code, 0, err)
                pages = {}
                for dirpath, _, filenames in os.walk(copy):
                    for name in filenames:
                        if name.endswith(".html"):
                            with open(os.path.join(dirpath, name), "rb") as f:
                                pages[os.path.relpath(os.path.join(dirpath, name), copy)] = \
                                    f.read().replace(copy.encode(), b"<copy>")
                written[threads] = pages
            self.assertGreater(len(written[THREADS[0]]), 5)
            for threads in THREADS[1:]:
                self.assertEqual(written[threads], written[THREADS[0]], f"pages at {threads}")
        for alone in (["--help"], ["--version"], ["--list-rules"]):
            with self.subTest(options=alone):
                code, out, _ = run_watched([FOLVEX_LIST, *alone], self.tmp)
                self.assertEqual(code, 0)
                self.assertTrue(out)

    def test_lines_made_ahead_are_the_lines_told_entry_by_entry(self):
        plain = os.path.join(self.tmp, "plain")
        if not os.path.exists(plain):
            shutil.copytree(self.root, plain, symlinks=True,
                            ignore=shutil.ignore_patterns("locked", ".info"))
            # Names each style treats apart.
            for name in ('say "hi"', "two\nlines", "\x1b[31mred", "50% & #"):
                for folder in (plain, os.path.join(plain, "src", "lib")):
                    open(os.path.join(folder, name), "w").close()
        for options in STYLE_SETS:
            with self.subTest(options=options):
                _, ahead, _ = self.assert_same_at_every_thread_count([*options, "plain"])
                _, told, _ = self.assert_same_at_every_thread_count([*options, "--info", "plain"])
                self.assertEqual(ahead, told)
                self.assertGreater(ahead.count(b"\n"), 20)

    def test_prune_keeps_the_link_and_what_it_holds(self):
        # With links followed and several threads, the pruned list once lost
        # a link that leads beside the folder it is in.
        work = os.path.join(self.tmp, "m")
        os.makedirs(os.path.join(work, "v", "sub"))
        os.makedirs(os.path.join(work, "w"))
        open(os.path.join(work, "v", "f"), "w").close()
        os.symlink("../v", os.path.join(work, "w", "l"))
        code, out, _ = self.assert_same_at_every_thread_count(
            ["--no-header", "--charset", "utf-8", "--eol", "lf", "-l", "--prune", "m"])
        self.assertEqual(code, 0)
        self.assertEqual(out.decode("utf-8"),
                         "m\n\u251c<v>\n\u2502\t\u2514f\n\u2514<w>\n"
                         "  \t\u2514<l>\n  \t  \t\u2514f\n")


if __name__ == "__main__":
    FOLVEX_LIST = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 2 and sys.argv[1] == "--threads":
        THREADS = tuple(int(t) for t in sys.argv[2].split(","))
        del sys.argv[1:3]
    unittest.main()
