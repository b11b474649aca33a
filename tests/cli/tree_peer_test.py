#!/usr/bin/env python3
"""folvex-list's tree options against tree itself, --gitignore against git
check-ignore, on generated trees; and hostile names with -Q, -F and
--hyperlink.

usage: tree_peer_test.py FOLVEX_LIST
"""

import json
import os
import re
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree
import urllib.parse
import html.parser

FOLVEX_LIST = None

# C.UTF-8 for both programs: tree's name order is the locale's collation.
ENV = dict(os.environ, LC_ALL="C.UTF-8", NO_COLOR="1")

# Names in many cases, numbers, dots and Unicode.
NAMES = ["Apple", "apple", "BANANA", "b", "file1", "file2", "file10", "file9", "v1.2.10",
         "v1.2.9", "007", "10", "9", ".hidden", "a.b.c", "..dots", "x.txt", "Y.TXT",
         "\u00c4pfel", "\u00e9clair", "\u65e5\u672c", "zebra", "z-1", "z_1"]


def make_tree(root, seed):
    """Files of distinct sizes and times, folders full, empty and nested."""
    def file(rel, size, mtime):
        path = os.path.join(root, rel)
        with open(path, "wb") as f:
            f.write(b"x" * size)
        os.utime(path, (mtime, mtime))

    os.makedirs(root)
    for i, name in enumerate(NAMES):
        file(name, (i * 37 + seed * 11) % 200, 1000000000 + ((i * 7919 + seed) % 97) * 3600)
    for d, kids in (("Docs", ["read.me", "Notes.txt", "v2", "v10"]), ("src", ["main.c", "x.txt"]),
                    ("empty", []), ("only-dirs/inner/deeper", []), ("many", NAMES[:12]),
                    ("nest/a/b", ["leaf.txt"]), ("Nest2", ["k.TXT"])):
        os.makedirs(os.path.join(root, d))
        for j, kid in enumerate(kids):
            file(os.path.join(d, kid), j * 13 + len(d), 1100000000 + j * 600 + len(d) * 60)
    for d, t in (("nest/a/b", 5), ("nest/a", 6), ("nest", 7), ("only-dirs/inner/deeper", 1),
                 ("only-dirs/inner", 2), ("only-dirs", 3), ("Docs", 4), ("src", 8), ("empty", 9),
                 ("many", 10), ("Nest2", 11)):
        os.utime(os.path.join(root, d), (1200000000 + t * 86400,) * 2)


def names_of_tree(text):
    """(depth, name) of each line of tree's output."""
    rows = []
    for line in text.splitlines():
        if not line:
            continue
        # The list file has no notes after names: tree's is left out.
        line = re.sub(r"  \[\d+ entries exceeds filelimit, not opening dir\]$", "", line)
        cut = max(line.rfind("\u2500\u2500 "), -1)
        if cut < 0:
            rows.append((0, line))
        else:
            rows.append(((cut + 3) // 4, line[cut + 3:]))
    return rows


def names_of_folvex(text):
    rows = []
    for line in text.splitlines():
        name = line.lstrip("\u2502\u251c\u2514 \t")
        depth = line.count("\t") + (1 if name != line else 0)
        if name.startswith("<") and name.endswith(">"):
            name = name[1:-1]
        rows.append((depth, name))
    return rows


def rows_of(rows):
    """The rows with a folder's angle brackets dropped after its details."""
    out = []
    for depth, name in rows:
        details = re.match(r"(\[[^\]]*\]  )<(.*)>$", name)
        out.append((depth, details.group(1) + details.group(2) if details else name))
    return out


def run(args, cwd):
    result = subprocess.run(args, cwd=cwd, env=ENV, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise AssertionError(f"{args}: {result.returncode}: {result.stderr!r}")
    return result.stdout.decode("utf-8")


def folvex(args, cwd):
    return run([FOLVEX_LIST, "--charset", "utf-8", "--eol", "lf", "--no-header", "--noreport",
                *args], cwd)


class TreePeerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        make_tree(os.path.join(cls.tmp, "t1"), 1)
        make_tree(os.path.join(cls.tmp, "t2"), 2)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_options_give_trees_names_and_order(self):
        # Each row: tree's arguments, then folvex-list's. Without a sort
        # option folvex-list keeps the window's order (ASCII letters without
        # case, as the list file has always been sorted), where tree uses
        # the locale's collation: those rows give folvex-list --sort=name,
        # which is tree's order. tree hides dot files without -a; folvex-list
        # lists every entry, so tree always gets -a.
        sort_name = ["--sort=name"]
        rows = [
            ([], sort_name),
            (["-r"], sort_name + ["-r"]),
            (["-t"], ["-t"]),
            (["-t", "-r"], ["-t", "-r"]),
            (["-c"], ["-c"]),
            (["-v"], ["-v"]),
            (["-v", "-r"], ["-r", "-v"]),
            (["--sort=size"], ["--sort=size"]),
            (["--sort=size", "-r"], ["--sort=size", "-r"]),
            (["--sort=version"], ["--sort=version"]),
            (["--sort=mtime"], ["--sort=mtime"]),
            (["-U"], ["-U"]),
            (["--dirsfirst"], sort_name + ["--dirsfirst"]),
            (["--filesfirst"], sort_name + ["--filesfirst"]),
            (["--dirsfirst", "-r"], sort_name + ["--dirsfirst", "-r"]),
            (["--dirsfirst", "-t"], ["--dirsfirst", "-t"]),
            (["--prune"], sort_name + ["--prune"]),
            (["-P", "*.txt"], sort_name + ["-P", "*.txt"]),
            (["-P", "*.txt|*.TXT", "--prune"], sort_name + ["-P", "*.txt|*.TXT", "--prune"]),
            (["-L", "1"], sort_name + ["-L", "1"]),
            (["-L", "2", "-v"], ["-L", "2", "-v"]),
            (["-L", "2", "--prune"], sort_name + ["-L", "2", "--prune"]),
            (["--filelimit", "5"], sort_name + ["--filelimit", "5"]),
            (["--filelimit", "40"], sort_name + ["--filelimit", "40"]),
            (["-i"], sort_name + ["-i"]),
            (["-f"], sort_name + ["-f"]),
            (["-f", "-i", "-v"], ["-f", "-i", "-v"]),
        ]
        for operands in (["t1"], ["t1", "t2"]):
            # Several folders: every third row is enough.
            for theirs, ours in rows if len(operands) == 1 else rows[::3]:
                with self.subTest(tree=theirs, folvex=ours, folders=operands):
                    expected = names_of_tree(
                        run(["tree", "-a", "-n", "--charset", "utf-8", "--noreport", *theirs,
                             *operands], self.tmp))
                    got = names_of_folvex(folvex([*ours, *operands], self.tmp))
                    self.assertEqual(got, expected)

    def test_options_where_features_meet(self):
        # Rows of the option matrix (option_matrix_test.py) that tree has
        # too, with sizes and times shown so that their order is seen.
        sizes = ["-s"]
        rows = [
            (["-d", "--prune"], ["--sort=name", "-d", "--prune"]),
            (["--prune", "--filelimit", "5"], ["--sort=name", "--prune", "--filelimit", "5"]),
            (["-d", "-P", "*.txt"], ["--sort=name", "-d", "-P", "*.txt"]),
            (["-x", "--prune", "-P", "*.c"], ["--sort=name", "-x", "--prune", "-P", "*.c"]),
            (["--sort=size", "--du"] + sizes, ["--sort=size", "--du"] + sizes),
            (["--sort=size", "--du", "-r"] + sizes, ["--sort=size", "--du", "-r"] + sizes),
            (["--sort=size", "--du", "--prune", "-P", "*.txt"] + sizes,
             ["--sort=size", "--du", "--prune", "-P", "*.txt"] + sizes),
            (["-c", "--timefmt", "%Y-%m-%d %H:%M:%S"], ["-c", "--timefmt", "%Y-%m-%d %H:%M:%S"]),
            (["-t", "--timefmt", "%Y-%m-%d %H:%M:%S"], ["-t", "--timefmt", "%Y-%m-%d %H:%M:%S"]),
        ]
        for theirs, ours in rows:
            with self.subTest(tree=theirs, folvex=ours):
                # The root line is the list's own, without details.
                expected = rows_of(names_of_tree(
                    run(["tree", "-a", "-n", "--charset", "utf-8", "--noreport", *theirs, "t1"],
                        self.tmp)))[1:]
                got = rows_of(names_of_folvex(folvex([*ours, "t1"], self.tmp)))[1:]
                self.assertEqual(got, expected)

    @staticmethod
    def json_entries(text, root=None):
        """A -J document without what folvex-list adds for snapshots: the
        root's full path and date, the drive."""
        doc = json.loads(text)
        for item in doc:
            if item.get("type") == "directory":
                item["name"] = root or "<root>"
                item.pop("drive", None)
            item.pop("created", None)
        return doc

    def test_json_as_tree_writes_it(self):
        # Deliberate differences, and only these: the root's "name" is the
        # full path (a snapshot read back later must know where it was
        # taken) and it carries "created" and, where the host tells,
        # "drive", for a catalog of snapshots.
        def document(text):
            doc = json.loads(text)
            for item in doc:
                if item.get("type") == "directory":
                    item["name"] = "<root>"
                    item.pop("created", None)
                    item.pop("drive", None)
                    # tree -J writes the listed folder's inode and device
                    # as 0; ours are its own.
                    item.pop("inode", None)
                    item.pop("dev", None)
                item.pop("created", None)
            return doc
        for theirs, ours in ((["--noreport"], ["--noreport"]), (["-f"], ["-f"]),
                             (["-f", "--noreport"], ["-f", "--noreport", "--charset", "ascii"]),
                             (["-p", "-u", "-g", "--inodes", "--device", "-s"],
                              ["-p", "-u", "-g", "--inodes", "--device", "-s"]),
                             (["--si", "-p"], ["--si", "-p"]),
                             # -F, -Q, -A and --metafirst change no member.
                             (["-F", "-Q"], ["-F", "-Q", "-A", "--metafirst"])):
            with self.subTest(options=theirs):
                expected = run(["tree", "-a", "-J", "--sort=name", *theirs, "t1"], self.tmp)
                got = run([FOLVEX_LIST, "-J", "--sort=name", *ours, "t1"], self.tmp)
                self.assertEqual(document(got), document(expected))
                if "--noreport" in ours:
                    self.assertNotIn('"report"', got)
                    self.assertTrue(got.endswith("\n\n]\n"))

    def test_non_printable_names_and_the_time_in_the_users_language(self):
        odd = os.path.join(self.tmp, "odd")
        os.makedirs(odd)
        for name in ("a\x01b", "tab\tname", "back\\slash", "esc\x1b[31mred"):
            open(os.path.join(odd, name), "w").close()
        for option in ("-q", "-N"):
            with self.subTest(option=option):
                expected = subprocess.run(["tree", "-a", "-n", "--noreport", option, "odd"],
                                          cwd=self.tmp, env=ENV, stdout=subprocess.PIPE,
                                          check=True).stdout
                got = subprocess.run([FOLVEX_LIST, "--charset", "utf-8", "--eol", "lf",
                                      "--no-header", "--noreport", "--sort=name", option, "odd"],
                                     cwd=self.tmp, env=ENV, stdout=subprocess.PIPE,
                                     check=True).stdout
                names = lambda text: [line.split(b" ", 1)[-1].lstrip("─ ".encode())
                                      if i else line for i, line in
                                      enumerate(text.splitlines())]
                self.assertEqual([n.split("── ".encode())[-1] for n in names(expected)],
                                 [n.lstrip("├└".encode()) for n in got.splitlines()])
        # --timefmt names the month in the locale's language, as tree does.
        locales = os.path.join(self.tmp, "locales")
        os.makedirs(locales)
        made = subprocess.run(["localedef", "-i", "zh_CN", "-f", "UTF-8",
                               os.path.join(locales, "zh_CN.UTF-8")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if made.returncode not in (0, 1) or not os.path.isdir(os.path.join(locales, "zh_CN.UTF-8")):
            self.skipTest("no locale sources to make zh_CN.UTF-8 from")
        env = dict(ENV, LOCPATH=locales, LC_ALL="zh_CN.UTF-8")
        expected = subprocess.run(["tree", "-a", "-n", "-q", "--noreport", "--timefmt", "%b", "odd"],
                                  cwd=self.tmp, env=env, stdout=subprocess.PIPE,
                                  check=True).stdout.decode("utf-8")
        got = subprocess.run([FOLVEX_LIST, "--charset", "utf-8", "--no-header", "--noreport",
                              "-q", "--timefmt", "%b", "odd"], cwd=self.tmp, env=env,
                             stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
        # The first entry's details, after the glyphs of each.
        theirs = expected.splitlines()[1].split("\u2500\u2500 ", 1)[1]
        ours = got.splitlines()[1][1:]
        self.assertIn("\u6708", theirs)
        self.assertEqual(ours, theirs)

    def test_details_marks_and_line_sets_as_tree(self):
        # Each line of ours in tree's form after the list file's own
        # differences (README, "tree's options"): the glyphs of each set
        # widened to tree's ("\u251c" is "\u251c\u2500\u2500 ", a bar and TAB
        # is the bar and three blanks, two of them no-break spaces in UTF-8)
        # and a folder's angle brackets dropped.
        # The root line is the list's own, without details: left out.
        sets = {
            "utf-8": ("\u2502\t".encode(), b"  \t", "\u251c".encode(), "\u2514".encode(),
                      b"", b"", "\u2502\u00a0\u00a0 ".encode(), b"    ", "\u251c\u2500\u2500 ".encode(),
                      "\u2514\u2500\u2500 ".encode()),
            "-A": (b"x \t", b"  \t", b"tq", b"mq", b"\x1b(0", b"\x1b(B",
                   b"x   ", b"    ", b"tqq ", b"mqq "),
            "-S": (b"\xb3 \t", b"  \t", b"\xc3\xc4", b"\xc0\xc4", b"", b"",
                   b"\xb3   ", b"    ", b"\xc3\xc4\xc4 ", b"\xc0\xc4\xc4 "),
        }

        def as_tree(line, glyphs):
            bar, space, branch, last, open_, close, tbar, tspace, tbranch, tlast = glyphs
            meta = re.match(rb"(\[[^\]]*\]  )", line) if line.startswith(b"[") else None
            head = meta.group(1) if meta else b""
            rest = line[len(head):]
            assert rest.startswith(open_), line
            rest = rest[len(open_):]
            groups = b""
            while True:
                if rest.startswith(bar):
                    groups += tbar
                    rest = rest[len(bar):]
                elif rest.startswith(space):
                    groups += tspace
                    rest = rest[len(space):]
                else:
                    break
            if rest.startswith(branch):
                glyph, rest = tbranch, rest[len(branch):]
            else:
                assert rest.startswith(last), line
                glyph, rest = tlast, rest[len(last):]
            assert rest.startswith(close), line
            rest = rest[len(close):]
            details = re.match(rb"(\[[^\]]*\]  )", rest)
            if details:
                head, rest = head + details.group(1), rest[len(details.group(1)):]
            if rest.startswith(b"<") and rest.endswith(b">"):
                rest = rest[1:-1]
            if meta:
                return head + open_ + groups + glyph + close + rest
            return open_ + groups + glyph + close + head + rest

        timefmt = ["--timefmt", "%Y-%m-%d %H:%M"]
        rows = [
            ["-p"], ["-u"], ["-g"], ["--inodes"], ["--device"], ["--si"], ["-h", "--si"],
            ["-p", "-u", "-g", "--inodes", "--device", "-s", "-D", *timefmt],
            ["-pug", "-h"], ["-F"], ["-Q"], ["-Q", "-F", "-f"], ["-F", "-d"],
            ["--metafirst", "-s"], ["--metafirst", "-p", "-u", "-Q", "-F"],
            ["-A"], ["-S"], ["-A", "-p", "-F"], ["-S", "--metafirst", "--inodes"],
            ["--du", "-s", "-p", "-F"], ["--sort=size", "--si", "-g"],
        ]
        for options in rows:
            for operands in (["t1"], ["t1", "t2"]) if options[0] in ("-p", "-A") else (["t1"],):
                with self.subTest(options=options, folders=operands):
                    glyphs = sets["-A" if "-A" in options else "-S" if "-S" in options
                                  else "utf-8"]
                    theirs = subprocess.run(
                        ["tree", "-a", "-n", "--charset", "utf-8", "--noreport", *options,
                         *operands], cwd=self.tmp, env=ENV, stdout=subprocess.PIPE,
                        check=True).stdout
                    order = [] if any(o.startswith("--sort") for o in options) else ["--sort=name"]
                    ours = subprocess.run(
                        [FOLVEX_LIST, "--charset", "utf-8", "--eol", "lf", "--no-header",
                         "--noreport", *order, *options, *operands], cwd=self.tmp, env=ENV,
                        stdout=subprocess.PIPE, check=True).stdout
                    # Each listed folder's root line is left out of both.
                    roots = [b"t1", b"t2", b'"t1"', b'"t2"', b"t1/", b"t2/", b'"t1"/',
                             b'"t2"/']
                    expected = [line for line in theirs.split(b"\n")
                                if line and not any(line.endswith(b"]  " + r) or line == r
                                                    for r in roots)]
                    got = [as_tree(line, glyphs) for line in ours.split(b"\n")
                           if line and line not in roots]
                    if "-d" in options:
                        # tree -F -d marks no folder; ours are marked as
                        # with every rule.
                        self.assertTrue(all(line.endswith(b"/") for line in got))
                        got = [line[:-1] for line in got]
                    self.assertEqual(got, expected)

    def test_kinds_marked_as_ls_and_tree_mark_them(self):
        # A fifo, a socket, an executable and a folder get tree -F's marks; a
        # link gets ls -F's '@', as the list shows no link targets.
        kinds = os.path.join(self.tmp, "kinds")
        os.makedirs(os.path.join(kinds, "dir"))
        os.mkfifo(os.path.join(kinds, "fifo"))
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(os.path.join(kinds, "sock"))
        sock.close()
        with open(os.path.join(kinds, "run.sh"), "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(os.path.join(kinds, "run.sh"), 0o755)
        open(os.path.join(kinds, "plain"), "w").close()
        theirs = run(["tree", "-a", "-n", "--charset", "utf-8", "--noreport", "-F", "-p",
                      "kinds"], self.tmp)
        ours = folvex(["--sort=name", "-F", "-p", "kinds"], self.tmp)
        self.assertEqual(rows_of(names_of_folvex(ours))[1:], rows_of(names_of_tree(theirs))[1:])
        self.assertIn((1, "[prw-r--r--]  fifo|"), rows_of(names_of_folvex(ours)))
        os.symlink("plain", os.path.join(kinds, "to-plain"))
        os.symlink("dir", os.path.join(kinds, "to-dir"))
        rows = names_of_folvex(folvex(["--sort=name", "-F", "kinds"], self.tmp))
        self.assertIn((1, "to-plain@"), rows)
        self.assertIn((1, "to-dir@"), rows)
        self.assertIn((1, "dir/"), rows)

    def test_owners_without_names_are_numbers_as_in_tree(self):
        if os.geteuid() != 0:
            self.skipTest("giving a file to an id without a name needs root")
        owners = os.path.join(self.tmp, "owners")
        os.makedirs(owners)
        for name, uid, gid in (("nameless", 1234567890, 98765), ("mine", 0, 0)):
            open(os.path.join(owners, name), "w").close()
            os.chown(os.path.join(owners, name), uid, gid)
        theirs = run(["tree", "-a", "-n", "--charset", "utf-8", "--noreport", "-u", "-g",
                      "owners"], self.tmp)
        ours = folvex(["--sort=name", "-u", "-g", "owners"], self.tmp)
        self.assertEqual(rows_of(names_of_folvex(ours))[1:], rows_of(names_of_tree(theirs))[1:])
        self.assertIn((1, "[1234567890 98765   ]  nameless"), names_of_folvex(ours))

    def test_window_order_differs_from_tree_only_in_letter_case(self):
        # The default order compares ASCII letters without case: the same
        # names as tree's, in another order where case decides.
        expected = names_of_tree(run(["tree", "-a", "-n", "--noreport", "t1"], self.tmp))
        got = names_of_folvex(folvex(["t1"], self.tmp))
        self.assertEqual(sorted(got), sorted(expected))
        top = [name for depth, name in got if depth == 1]
        self.assertLess(top.index("apple"), top.index("b"))
        self.assertLess(top.index("Apple"), top.index("b"))


class HostileNamesTest(unittest.TestCase):
    """-Q, -F and --hyperlink with names that hold quotes, control
    characters, ESC and newlines: every entry stays on its line, no byte of
    a name reaches the terminal as a control, and each link leads back to
    its entry."""

    NAMES = ['quo"te', 'two""', "ctl\x01x", "esc\x1b]8;;file:evil\x07x", "new\nline",
             "back\\slash", "sp ace%#?", "\u00e9t\u00e9", "bel\x07\x1b\\"]

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.root = os.path.join(cls.tmp, "odd")
        os.makedirs(os.path.join(cls.root, 'di"r\x1b[31m'))
        for name in cls.NAMES:
            with open(os.path.join(cls.root, name), "w") as f:
                f.write("x")
        os.chmod(os.path.join(cls.root, "new\nline"), 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def lines(self, *options):
        out = subprocess.run([FOLVEX_LIST, "--charset", "utf-8", "--eol", "lf", "--no-header",
                              "--noreport", "-i", *options, self.root], env=ENV,
                             stdout=subprocess.PIPE, check=True).stdout
        return out.split(b"\n")[:-1]

    def test_quoted_names_stay_on_their_lines_and_map_back(self):
        for shown in ([], ["-q"]):
            with self.subTest(options=shown):
                lines = self.lines("-Q", "-F", *shown)
                self.assertEqual(len(lines), 1 + len(self.NAMES) + 1)
                for line in lines[1:]:
                    self.assertNotRegex(line, rb"[\x00-\x1f\x7f]")
                    body = line[1:-2] if line.startswith(b"<") else line
                    body = body.rstrip(b"*")
                    self.assertTrue(body.startswith(b'"') and body.endswith(b'"'), line)
                    # Inside the quotes every quote is escaped.
                    self.assertNotRegex(body[1:-1], rb'(?<!\\)(\\\\)*"')
        lines = set(self.lines("-Q", "-F"))
        for expected in (b'"quo\\"te"', b'"two\\"\\""', b'"ctl\\x01x"', b'"new\\x0Aline"*',
                         b'"back\\\\slash"', b'<"di\\"r\\x1B[31m"/>',
                         b'"esc\\x1B]8;;file:evil\\x07x"'):
            self.assertIn(expected, lines)

    def test_links_lead_to_each_entry_and_escape_nothing(self):
        from urllib.parse import unquote_to_bytes
        host = socket.gethostname().encode()
        lines = self.lines("--hyperlink=always", "-Q")
        link = re.compile(rb"^<?\x1b\]8;;file://([^/\x07]*)(/[A-Za-z0-9._~/%-]*)\x07(.*)"
                          rb"\x1b\]8;;\x07>?$")
        targets = set()
        for line in lines[1:]:
            found = link.match(line)
            self.assertIsNotNone(found, line)
            self.assertEqual(found.group(1), host)
            # Between the sequences only the escaped, quoted name.
            self.assertNotRegex(found.group(3), rb"[\x00-\x1f\x7f]")
            targets.add(unquote_to_bytes(found.group(2)))
        root = os.fsencode(self.root)
        self.assertEqual(targets, {root + b"/" + os.fsencode(n)
                                   for n in self.NAMES + ['di"r\x1b[31m']})

    def test_authority_is_the_host_of_every_link(self):
        from urllib.parse import unquote_to_bytes
        link = re.compile(rb"^<?\x1b\]8;;file://([^/\x07]*)(/[A-Za-z0-9._~/%-]*)\x07")
        root = os.fsencode(self.root)
        expected = {root + b"/" + os.fsencode(n) for n in self.NAMES + ['di"r\x1b[31m']}
        for authority in ("nas.local:8080", "ann@[::1]", ""):
            with self.subTest(authority=authority):
                lines = self.lines("--hyperlink=always", "--authority", authority)
                targets = set()
                for line in lines[1:]:
                    found = link.match(line)
                    self.assertIsNotNone(found, line)
                    self.assertEqual(found.group(1), authority.encode())
                    targets.add(unquote_to_bytes(found.group(2)))
                self.assertEqual(targets, expected)

    def test_links_only_where_asked(self):
        # auto: standard output is a pipe here, so no links; never: none; a
        # file gets them only with always; snapshots refuse always.
        for options in (["--hyperlink=auto"], ["--hyperlink=never"], []):
            with self.subTest(options=options):
                self.assertFalse(any(b"\x1b]8" in line for line in self.lines(*options)))
        out = os.path.join(self.tmp, "list.txt")
        for options, links in ((["--hyperlink=auto"], False), (["--hyperlink"], True)):
            subprocess.run([FOLVEX_LIST, "--quiet", *options, self.root, "-o", out], env=ENV,
                           check=True)
            with open(out, "rb") as f:
                self.assertEqual(b"\x1b]8;;file://" in f.read(), links, options)
        for options in (["-J", "--hyperlink"], ["--format", "html", "--hyperlink=always"]):
            with self.subTest(options=options):
                done = subprocess.run([FOLVEX_LIST, *options, self.root], env=ENV,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.stderr, b"folvex-list: --hyperlink goes with --format "
                                              b"list\nTry 'folvex-list --help'.\n")
        # auto is accepted with JSON, and changes nothing there.
        plain = subprocess.run([FOLVEX_LIST, "-J", self.root], env=ENV, stdout=subprocess.PIPE,
                               check=True).stdout
        auto = subprocess.run([FOLVEX_LIST, "-J", "--hyperlink=auto", self.root], env=ENV,
                              stdout=subprocess.PIPE, check=True).stdout
        created = re.compile(rb'"created":"[^"]*"')
        self.assertEqual(created.sub(b"", auto), created.sub(b"", plain))


def body_of_page(text):
    """tree -H's lines from the root's link to the report: the intro and the
    outro are each program's own."""
    lines = text.splitlines(keepends=True)
    start = next(i for i, line in enumerate(lines) if line.startswith("<body>")) + 2
    end = next(i for i, line in enumerate(lines) if line.startswith("\t<hr>"))
    return "".join(lines[start:end])


class TreeFormatsTest(unittest.TestCase):
    """-X, -H, --fromfile, --matchdirs, --gitfile and --info against tree."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        make_tree(os.path.join(cls.tmp, "t1"), 1)
        with open(os.path.join(cls.tmp, "t1", ".info"), "w") as f:
            f.write("x.txt\n\tA text\n\tof two lines\nDocs\nsrc\n\tcode & <docs>\n")
        with open(os.path.join(cls.tmp, "t1", "src", ".info"), "w") as f:
            f.write("# a remark\n*.c\n\tC source\n")
        with open(os.path.join(cls.tmp, "ignore"), "w") as f:
            f.write("*.TXT\nfile*\n")
        for name, text in (("intro", "<html><body>\n"), ("outro", "</body></html>\n")):
            with open(os.path.join(cls.tmp, name), "w") as f:
                f.write(text)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def both(self, theirs, ours, operands=("t1",)):
        expected = run(["tree", "-a", "--sort=name", *theirs, *operands], self.tmp)
        got = run([FOLVEX_LIST, "--quiet", "--sort=name", *ours, *operands], self.tmp)
        return expected, got

    def test_xml_as_tree_writes_it(self):
        # Deliberate difference: a newline in a .info comment is "&#10;" in
        # the attribute, where tree writes it as it is and a parser reads a
        # blank.
        timefmt = ["--timefmt", "%Y-%m-%d %H:%M"]
        for options in (["-X"], ["-X", "-s"], ["-X", "-h", "-f"], ["-X", "--noreport"],
                        ["-X", "-L", "2", "--prune"], ["-X", *timefmt, "--dirsfirst"],
                        ["-X", "--info"], ["-X", "-P", "*.c|Doc*", "--matchdirs"],
                        ["-X", "--gitfile", "ignore", "--prune"]):
            # tree counts the folders of several operands its own way in
            # some rows: several are given to -X alone.
            for operands in (["t1"], ["t1/src", "t1/Docs"]) if options == ["-X"] else (["t1"],):
                with self.subTest(options=options, folders=operands):
                    expected, got = self.both(options, options, operands)
                    self.assertEqual(got, expected.replace("A text\nof", "A text&#10;of"))
                    xml.etree.ElementTree.fromstring(got.encode("utf-8"))

    def test_linked_html_as_tree_writes_it(self):
        # The lines between the intro and the outro are tree's; with both
        # given, the whole page is. Deliberate differences: the page's own
        # intro and outro; a comment's newline as "&#10;" (see -X); -H -f
        # links each name to BASEHREF/PATH, where tree repeats the folder.
        for options in (["-H", "."], ["-H", "http://host/a b", "-s"], ["-H", ".", "--nolinks"],
                        ["-H", "ftp://h/pub", "--info", "-D", "--timefmt", "%Y"],
                        ["-H", ".", "--noreport", "-L", "1"]):
            with self.subTest(options=options):
                expected, got = self.both(options, options)
                expected = expected.replace("A text\nof", "A text&#10;of")
                if "http://host/a b" in options:
                    # The base's blank is %20 in links: a URL holds none.
                    expected = expected.replace('"http://host/a b/', '"http://host/a%20b/')
                self.assertEqual(body_of_page(got), body_of_page(expected))
        for framed in (["-H", ".", "--hintro", "intro", "--houtro", "outro", "-T", "unused"],
                       ["-H", ".", "--hintro", "/dev/null", "--houtro=/dev/null", "-s"]):
            expected, got = self.both(framed, framed)
            self.assertEqual(got, expected)
        # The title is escaped, which tree leaves as it is.
        _, got = self.both([], ["-H", ".", "-T", "</title><script>x</script>"])
        self.assertIn("<title>&lt;/title&gt;&lt;script&gt;x&lt;/script&gt;</title>", got)
        self.assertNotIn("<script>", got)

    def test_list_with_matchdirs_gitfile_and_info(self):
        # In the list: the names and their order as tree's, and the .info
        # comments on lines of their own with tree's braces.
        for theirs in (["-P", "*.c|Doc*", "--matchdirs"], ["-P", "x*|Nest*", "--matchdirs",
                                                           "--prune"],
                       ["--gitfile", "ignore"], ["--gitfile=ignore", "--prune", "-P", "*.c"]):
            with self.subTest(options=theirs):
                expected = names_of_tree(run(["tree", "-a", "-n", "--noreport", "--sort=name",
                                              *theirs, "t1"], self.tmp))
                got = names_of_folvex(folvex(["--sort=name", *theirs, "t1"], self.tmp))
                self.assertEqual(got, expected)
        got = folvex(["--sort=name", "--info", "-L", "1", "t1"], self.tmp).splitlines()
        src = got.index("\u251c<src>")
        self.assertEqual(got[src + 1], "\u2502\t{ code & <docs>")
        text = got.index("\u251cx.txt")
        self.assertEqual(got[text + 1:text + 3],
                         ["\u2502\t\u23a7 A text", "\u2502\t\u23a9 of two lines"])
        expected = run(["tree", "-a", "--sort=name", "--info", "-J", "t1"], self.tmp)
        got = run([FOLVEX_LIST, "--sort=name", "--info", "-J", "t1"], self.tmp)
        self.assertEqual(TreePeerTest.json_entries(got), TreePeerTest.json_entries(expected))

    def test_fromfile_draws_the_paths(self):
        # Paths out of order, twice, absolute and relative, with empty and
        # "." components: the same tree as tree draws. tree keeps "./" as a
        # folder named "." and loses what follows "..": those lines are ours
        # alone, below.
        paths = ["src/main.c", "Docs/v2", "/abs/file", "src/main.c", "Docs", "a//b/c/",
                 "src/lib/", "zeta", "Docs/read.me", "src/x.txt", "", "Beta/\u00e9t\u00e9"]
        with open(os.path.join(self.tmp, "paths"), "w") as f:
            f.write("\n".join(paths) + "\n")
        # tree makes the operand's root a file in -J and -X; it is the
        # listing's folder here.
        for options in (["-r"], ["--dirsfirst"], ["-L", "2"], ["-P", "*.c"], ["-f"],
                        ["-J"], ["-X"], ["-d"]):
            with self.subTest(options=options):
                expected, got = self.both(["--fromfile", *options],
                                          ["--fromfile", *options], ["paths"])
                if options == ["-J"]:
                    theirs = json.loads(expected)
                    theirs[0]["type"] = "directory"
                    self.assertEqual(TreePeerTest.json_entries(got, root="paths"),
                                     TreePeerTest.json_entries(json.dumps(theirs), root="paths"))
                    continue
                if options == ["-X"]:
                    expected = expected.replace('  <file name="paths">', '  <directory name="paths">')
                    self.assertEqual(got, expected.replace("\n  </file>\n", "\n  </directory>\n"))
                    continue
                self.assertEqual(names_of_folvex(folvex(["--sort=name", "--fromfile", *options,
                                                         "paths"], self.tmp)),
                                 names_of_tree(run(["tree", "-a", "-n", "--noreport",
                                                    "--sort=name", "--fromfile", *options,
                                                    "paths"], self.tmp)))
        # ".." goes back one, and stays at the top; "." is no name; a line
        # feed ends every path, so "one\ntwo" is two of them; CR LF input.
        source = b"./a/./b\nb/../c\n../../top\na/..\none\ntwo\r\nlink -> far/\nlink/in\n"
        out = subprocess.run([FOLVEX_LIST, "--fromfile", "--fflinks", "--no-header", "--quiet",
                              "-"], input=source, stdout=subprocess.PIPE, env=ENV, check=True)
        self.assertEqual(out.stdout.decode("utf-8").splitlines(),
                         ["-", "\u251c<a>", "\u2502\t\u2514b", "\u251cc", "\u251c<link>",
                          "\u2502\t\u2514in", "\u251cone", "\u251ctop", "\u2514two"])
        # Standard input is the default operand, as tree's ".".
        out = subprocess.run([FOLVEX_LIST, "--fromfile", "--quiet", "-J"],
                             input=b"x/y\n", stdout=subprocess.PIPE, env=ENV, check=True)
        self.assertEqual(json.loads(out.stdout)[0]["contents"][0]["contents"][0]["name"], "y")

    def test_hostile_names_in_xml_and_html(self):
        # Guards against names that end an attribute or an element, start
        # markup or make the document ill-formed (controls, bytes that are
        # not UTF-8, U+FFFF).
        odd = os.path.join(self.tmp, "hostile")
        os.makedirs(odd, exist_ok=True)
        names = [b'q"uote', b"a'po", b"<script>alert(1)", b"x<\\a><b>y", b"amp&lt;", b"c\x01tl",
                 b"lat\xe9n", b"]]>", b"back\\x41", "\uffff".encode("utf-8"), b"sp ace#?%"]
        for name in names:
            open(os.path.join(os.fsencode(odd), name), "w").close()
        shown = {b'q"uote': 'q"uote', b"a'po": "a'po", b"<script>alert(1)": "<script>alert(1)",
                 b"x<\\a><b>y": "x<\\\\a><b>y", b"amp&lt;": "amp&lt;", b"c\x01tl": "c\\x01tl",
                 b"lat\xe9n": "lat\\xE9n", b"]]>": "]]>", b"back\\x41": "back\\\\x41",
                 "\uffff".encode("utf-8"): "\\xEF\\xBF\\xBF", b"sp ace#?%": "sp ace#?%"}
        xml_text = subprocess.run([FOLVEX_LIST, "--quiet", "-X", "hostile"], cwd=self.tmp,
                                  env=ENV, stdout=subprocess.PIPE, check=True).stdout
        root = xml.etree.ElementTree.fromstring(xml_text)
        self.assertEqual(sorted(e.get("name") for e in root.iter("file")),
                         sorted(shown.values()))
        page = subprocess.run([FOLVEX_LIST, "--quiet", "-H", "http://h/x\"y", "hostile"],
                              cwd=self.tmp, env=ENV, stdout=subprocess.PIPE,
                              check=True).stdout.decode("utf-8")

        class Links(html.parser.HTMLParser):
            def __init__(self):
                super().__init__()
                self.tags, self.links, self.texts, self.inside = [], [], [], False

            def handle_starttag(self, tag, attrs):
                self.tags.append(tag)
                if tag == "a":
                    self.links.append(dict(attrs).get("href"))
                    self.texts.append("")
                    self.inside = True

            def handle_endtag(self, tag):
                self.inside = self.inside and tag != "a"

            def handle_data(self, data):
                if self.inside:
                    self.texts[-1] += data

        parsed = Links()
        parsed.feed(page)
        self.assertNotIn("script", parsed.tags)
        self.assertEqual(sorted(parsed.texts[1:]), sorted(shown.values()))
        hrefs = {urllib.parse.unquote_to_bytes(h.split("/", 4)[4]) for h in parsed.links[1:]}
        self.assertEqual(hrefs, set(names))
        self.assertTrue(all(h.startswith("http://h/x%22y/") for h in parsed.links))

    def test_level_pages_where_tree_writes_them(self):
        # -R -L N: a page of its own in each folder at the level limit, N
        # levels of it, as tree writes them; the same folders get one and
        # each page lists the same names. Deliberate difference: a folder
        # at the limit links to its page and a file to itself, where tree
        # 2.1 links "../NAME/00Tree.html/" from every page.
        def pages(top):
            found = {}
            for dirpath, _, filenames in os.walk(top):
                for name in filenames:
                    if name in ("00Tree.html", "top.html"):
                        path = os.path.join(dirpath, name)
                        with open(path, encoding="utf-8") as f:
                            body = body_of_page(f.read())
                        texts = re.findall(r">([^<]*)</a>", body)[1:]
                        found[os.path.relpath(path, top)] = (texts, body)
            return found
        for levels in ("1", "2"):
            with self.subTest(levels=levels):
                theirs_top = os.path.join(self.tmp, "r-tree-" + levels)
                ours_top = os.path.join(self.tmp, "r-ours-" + levels)
                for top in (theirs_top, ours_top):
                    shutil.copytree(os.path.join(self.tmp, "t1"), os.path.join(top, "t"),
                                    symlinks=True)
                run(["tree", "-a", "--sort=name", "-H", ".", "-R", "-L", levels, "-o",
                     "top.html", "t"], theirs_top)
                run([FOLVEX_LIST, "--quiet", "--sort=name", "-H", ".", "-R", "-L", levels, "-o",
                     "top.html", "t"], ours_top)
                theirs, ours = pages(theirs_top), pages(ours_top)
                self.assertEqual(sorted(ours), sorted(theirs))
                self.assertGreater(len(ours), 2)
                for page in ours:
                    self.assertEqual(ours[page][0], theirs[page][0], page)
                if levels == "1":
                    self.assertIn('<a href="./Docs/00Tree.html">Docs</a>', ours["top.html"][1])
                    self.assertIn('<a href="./nest/a/00Tree.html">a</a>',
                                  ours[os.path.join("t", "nest", "00Tree.html")][1])
        # A page that -R did not write is kept, told, and the run fails; one
        # it wrote is replaced.
        top = os.path.join(self.tmp, "r-kept")
        os.makedirs(os.path.join(top, "t", "a", "b"))
        with open(os.path.join(top, "t", "a", "00Tree.html"), "w") as f:
            f.write("mine\n")
        args = [FOLVEX_LIST, "--quiet", "-H", ".", "-R", "-L", "1", "-o", "top.html", "t"]
        kept = subprocess.run(args, cwd=top, env=ENV, stderr=subprocess.PIPE)
        self.assertEqual(kept.returncode, 1)
        self.assertIn(b"00Tree.html: kept", kept.stderr)
        with open(os.path.join(top, "t", "a", "00Tree.html")) as f:
            self.assertEqual(f.read(), "mine\n")
        os.remove(os.path.join(top, "t", "a", "00Tree.html"))
        for _ in range(2):
            self.assertEqual(subprocess.run(args, cwd=top, env=ENV).returncode, 0)
        self.assertTrue(os.path.exists(os.path.join(top, "t", "a", "b", "00Tree.html")))
        # Guards against a loop of pages through a followed link back up.
        os.symlink("..", os.path.join(top, "t", "a", "b", "up"))
        looped = subprocess.run([*args, "-l"], cwd=top, env=ENV, timeout=60)
        self.assertEqual(looped.returncode, 0)

    def test_refusals(self):
        missing = os.path.join(self.tmp, "no-such-file")
        big = os.path.join(self.tmp, "big")
        with open(big, "wb") as f:
            f.write(b"#" * (1 << 20 | 1))
        with open(os.path.join(self.tmp, "nul"), "wb") as f:
            f.write(b"a\nb\0c\n")
        for args, text in (
                (["-R", "-H", ".", "-L", "1"], "-R goes with -H BASEHREF, -L N and -o FILE"),
                (["-R", "-H", ".", "-o", "x.html"], "-R goes with"),
                (["-R", "-L", "1", "-o", "x.html"], "-R goes with"),
                (["-X", "--diff", "a.json"], "do not go with --catalog or --diff"),
                (["-T", "x"], "go with -H BASEHREF"), (["--nolinks"], "go with -H BASEHREF"),
                (["-X", "--du"], "--du does not go with -X or -H"),
                (["--fflinks"], "--fflinks goes with --fromfile"),
                (["--info", "--format", "html"], "--info goes with"),
                (["--fromfile", "--gitignore"], "--fromfile does not list"),
                (["--fromfile", "-", "."], "standard input"),
                (["-H", ".", "--hintro", missing], "the file of --hintro cannot be read"),
                (["--gitfile", self.tmp], "not a regular file"),
                (["--infofile", "/dev/zero"], "larger than 1024 KiB"),
                (["--infofile", big], "larger than 1024 KiB"),
                (["--fromfile", missing], "No such file or directory"),
                (["--fromfile", "nul"], "line 2 holds a NUL byte")):
            with self.subTest(args=args):
                result = subprocess.run([FOLVEX_LIST, *args, *([] if "--fromfile" in args
                                                               else ["t1"])],
                                        cwd=self.tmp, env=ENV, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(text, result.stderr.decode("utf-8"))
                self.assertEqual(result.stdout, b"")
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "x.html")))


GITIGNORE_TOP = """\
*.log
!keep.log
build/
/rootonly.txt
docs/**/*.tmp
**/cache
a/**/z
# a comment
\\#hash
trailing\\ 
*.o
!important.o
sub/x*
[ab]?.txt
*/deep
**/c1.txt
"""

GITIGNORE_SUB = """\
!*.log
deep/
/anch
*.md
"""

FILES = [
    "keep.log", "x.log", "build/out.txt", "sub/build", "rootonly.txt", "sub/rootonly.txt",
    "docs/a/b/c.tmp", "docs/c.tmp", "docs/c.txt", "cache/f", "sub/cache/f", "a/z", "a/b/z",
    "a/b/c/z", "a/b/zz", "#hash", "trailing ", "x.o", "important.o", "sub/x1", "sub/q/x1",
    "sub/y.log", "sub/deep/f", "sub/anch", "sub/q/anch", "README.md", "sub/README.md",
    "e.swp", "f.bak", "g.BAK", "ab.txt", "a1.txt", "c1.txt", "sub/q/deep", "other/deep/f",
    "\u00e9t\u00e9.log", "sub/\u00e9t\u00e9.log",
]


class GitignoreTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.home = os.path.join(self.tmp, "home")
        os.makedirs(self.home)
        with open(os.path.join(self.home, ".gitconfig"), "w") as f:
            f.write("[core]\n\texcludesFile = ~/my-excludes\n")
        with open(os.path.join(self.home, "my-excludes"), "w") as f:
            f.write("*.bak\n")
        self.env = dict(ENV, HOME=self.home, GIT_CONFIG_NOSYSTEM="1")
        self.env.pop("XDG_CONFIG_HOME", None)
        self.repo = os.path.join(self.tmp, "repo")
        os.makedirs(self.repo)
        subprocess.run(["git", "init", "-q", self.repo], check=True, env=self.env)
        for rel in FILES:
            path = os.path.join(self.repo, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "w").close()
        with open(os.path.join(self.repo, ".gitignore"), "w") as f:
            f.write(GITIGNORE_TOP)
        with open(os.path.join(self.repo, "sub", ".gitignore"), "w") as f:
            f.write(GITIGNORE_SUB)
        with open(os.path.join(self.repo, ".git", "info", "exclude"), "a") as f:
            f.write("*.swp\n")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def kept_by_git(self, below):
        """Entries below `below` (relative to the repository) that git keeps:
        neither they nor a folder above them is ignored."""
        paths = []
        for dirpath, dirnames, filenames in os.walk(os.path.join(self.repo, below)):
            dirnames[:] = [d for d in dirnames if d != ".git"]
            for name in dirnames + filenames:
                paths.append(os.path.relpath(os.path.join(dirpath, name), self.repo))
        result = subprocess.run(["git", "-C", self.repo, "check-ignore", "--stdin", "-z"],
                                input="\0".join(paths).encode() + b"\0",
                                stdout=subprocess.PIPE, env=self.env)
        ignored = set(os.fsdecode(p) for p in result.stdout.split(b"\0") if p)
        kept = set()
        for path in paths:
            parts = path.split(os.sep)
            if not any(os.sep.join(parts[:i]) in ignored for i in range(1, len(parts) + 1)):
                kept.add(os.path.relpath(path, below) if below else path)
        return kept

    def listed(self, folder):
        out = subprocess.run([FOLVEX_LIST, "--charset", "utf-8", "--eol", "lf", "--no-header",
                              "--noreport", "-i", "-f", "--gitignore", "."],
                             cwd=os.path.join(self.repo, folder), env=self.env,
                             stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
        names = set()
        for line in out.splitlines()[1:]:
            if line.startswith("<") and line.endswith(">"):
                line = line[1:-1]
            names.add(line[2:] if line.startswith("./") else line)
        return names

    def test_agrees_with_git_check_ignore(self):
        for below in ("", "sub", "docs"):
            with self.subTest(folder=below or "top"):
                kept = self.kept_by_git(below)
                if not below:
                    # git did judge: some entries are ignored, some kept.
                    self.assertIn("keep.log", kept)
                    self.assertNotIn("x.log", kept)
                self.assertEqual(self.listed(below), kept)

    def test_git_itself_and_no_repository(self):
        # .git is left out with --gitignore, and a folder outside any
        # repository still follows its own .gitignore.
        self.assertNotIn(".git", self.listed(""))
        plain = os.path.join(self.tmp, "plain")
        os.makedirs(os.path.join(plain, "out"))
        for name in ("a.log", "b.txt", "out/c"):
            open(os.path.join(plain, name), "w").close()
        with open(os.path.join(plain, ".gitignore"), "w") as f:
            f.write("*.log\nout/\n")
        out = subprocess.run([FOLVEX_LIST, "--charset", "utf-8", "--no-header", "--noreport",
                              "-i", "--gitignore", plain], env=self.env,
                             stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
        self.assertEqual(out.splitlines()[1:], [".gitignore", "b.txt"])

    def test_ignore_files_that_are_no_text_are_skipped_and_named(self):
        # Each ignore file that is a link (git refuses those in the work
        # tree), a device, a FIFO or larger than the cap is skipped with a
        # message naming it; the list is written, memory and time stay
        # small. (A link to /dev/zero, committed and cloned, grew without end;
        # a FIFO blocked for ever; a 1 GB file took 2 GB.)
        top = os.path.join(self.repo, ".gitignore")
        config = os.path.join(self.repo, ".git", "config")
        with open(config) as f:
            plain_config = f.read()

        def link(target):
            os.symlink(target, top)

        def fifo():
            os.mkfifo(top)

        def huge():
            with open(top, "wb") as f:
                f.truncate(1 << 30)

        def excludes_device():
            with open(config, "a") as f:
                f.write("[core]\n\texcludesFile = /dev/zero\n")

        cases = (("link to /dev/zero", lambda: link("/dev/zero"), top, "a symbolic link"),
                 ("link to /dev/urandom", lambda: link("/dev/urandom"), top, "a symbolic link"),
                 ("FIFO", fifo, top, "not a regular file"),
                 ("1 GB", huge, top, "larger than 1 MiB"),
                 ("core.excludesFile = /dev/zero", excludes_device, "/dev/zero",
                  "not a regular file"))
        for label, make, named, why in cases:
            with self.subTest(label):
                if os.path.lexists(top):
                    os.unlink(top)
                with open(config, "w") as f:
                    f.write(plain_config)
                make()
                started = time.monotonic()
                child = subprocess.Popen([FOLVEX_LIST, "--quiet", "--charset", "utf-8", "--no-header",
                                          "-i", "--gitignore", "."], cwd=self.repo, env=self.env,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    out, err = child.communicate(timeout=20)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.communicate()
                    self.fail("still running after 20 s")
                usage = resource.getrusage(resource.RUSAGE_CHILDREN)
                self.assertLess(time.monotonic() - started, 5)
                self.assertEqual(child.returncode, 0, err)
                self.assertEqual(err.decode(), "folvex-list: %s: not read: %s%s\n" % (
                    named, why, " (git does not follow one either)" if why.endswith("link")
                    else ""))
                self.assertIn("<sub>", out.decode().splitlines())
                # The children's peak so far: every case stays small.
                self.assertLess(usage.ru_maxrss, 64 * 1024)
        if os.path.lexists(top):
            os.unlink(top)
        with open(top, "w") as f:
            f.write(GITIGNORE_TOP)


if __name__ == "__main__":
    FOLVEX_LIST = os.path.abspath(sys.argv.pop(1))
    unittest.main()
