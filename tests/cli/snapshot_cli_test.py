#!/usr/bin/env python3
"""folvex-list --format json|html and the size and time options, against
tree on the same folder.

usage: snapshot_cli_test.py FOLVEX_LIST
"""

import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

FOLVEX_LIST = None

# Names that a JSON or HTML writer must take care of; a disk cannot hold "/".
HOSTILE = [
    b'quote"name', b"back\\slash", b"line\nbreak", b"tab\tname", b"bad\xffname",
    b"latin\xe9", b"caf\xc3\xa9", b"<script>alert(1)", b"<img src=x onerror=alert(2)>",
    b"&amp;", b"<!--",
]


def make_tree(root):
    """A small tree with known sizes and times, and the hostile names."""
    def file(rel, size, mtime):
        path = os.path.join(root, rel)
        with open(path, "wb") as f:
            f.write(b"x" * size)
        os.utime(path, (mtime, mtime))

    os.makedirs(os.path.join(root, "d", "sub"))
    os.makedirs(os.path.join(root, "e"))
    os.makedirs(os.path.join(root, "chain", "b", "c", "d"))
    file("d/a.txt", 3, 1000000000)
    file("d/big", 3000, 1100000000)
    file("f", 2, 1200000000)
    file("chain/b/c/d/deep.h", 12345, 1300000000)
    file("Upper.TXT", 0, 1400000000)
    for i, name in enumerate(HOSTILE):
        path = os.path.join(os.fsencode(root), name)
        with open(path, "wb") as f:
            f.write(b"y" * (i * 700))
        os.utime(path, (1500000000 + i, 1500000000 + i))
    for rel in ("d/sub", "e", "chain/b/c/d", "chain/b/c", "chain/b", "chain", "d"):
        os.utime(os.path.join(root, rel), (1600000000, 1600000000))


def run(args, **kwargs):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          **kwargs).stdout


def folvex(*args):
    return run([FOLVEX_LIST, "--quiet", *args])


def escaped(name):
    """A host name as the JSON writer shows it: invalid UTF-8 bytes as \\xHH
    and a backslash as two."""
    out, raw = [], name.encode("utf-8", "surrogateescape")
    i = 0
    while i < len(raw):
        for length in (1, 2, 3, 4):
            try:
                out.append(raw[i:i + length].decode("utf-8").replace("\\", "\\\\"))
                i += length
                break
            except UnicodeDecodeError:
                continue
        else:
            out.append("\\x%02X" % raw[i])
            i += 1
    return "".join(out)


def as_listed(name):
    """A name as the JSON writer shows it, as the list shows it: control
    characters as \\xHH too."""
    return re.sub(r"[\x00-\x1f\x7f]", lambda m: "\\x%02X" % ord(m.group()), name)


def unescaped(shown):
    """The host name (bytes) of a name the JSON writer shows."""
    return re.sub(rb"\\(\\|x([0-9A-F]{2}))",
                  lambda m: b"\\" if m.group(2) is None else bytes([int(m.group(2), 16)]),
                  shown.encode("utf-8"))


def tree_json(*args):
    """tree's document with the names as our writers show them."""
    def rename(node):
        node["name"] = escaped(node["name"])
        for child in node.get("contents", []):
            rename(child)
        return node

    # tree writes names byte for byte, so its output may not be UTF-8.
    text = run(["tree", "-J", "-a", "--noreport", *args]).decode("utf-8", "surrogateescape")
    return [rename(node) for node in json.loads(text, strict=False)]


def by_path(node, prefix="", table=None):
    """path -> node, for every entry below `node` (names as the writers show them)."""
    table = {} if table is None else table
    for child in node.get("contents", []):
        path = prefix + child["name"]
        table[path] = child
        by_path(child, path + "/", table)
    return table


def iso_local(seconds):
    return datetime.datetime.fromtimestamp(seconds).astimezone().isoformat(timespec="seconds")


class SnapshotCliTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="folvex-snapshot-")
        cls.root = os.path.join(cls.work, "root")
        os.mkdir(cls.root)
        make_tree(cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def json(self, *args):
        return json.loads(folvex("--format", "json", *args, self.root, "-o", "-").decode("utf-8"))

    def test_shape_names_types_and_counts_as_tree(self):
        ours = self.json()
        theirs = tree_json(self.root)
        self.assertEqual(len(ours), 2)
        self.assertEqual(ours[1]["type"], "report")
        self.assertEqual(ours[0]["name"], escaped(self.root))
        self.assertEqual(ours[0]["type"], "directory")
        a, b = by_path(ours[0]), by_path(theirs[0])
        self.assertEqual(sorted(a), sorted(b))
        for path in a:
            self.assertEqual(a[path]["type"], b[path]["type"], path)
        # tree's report, which --noreport leaves out above.
        report = json.loads(run(["tree", "-J", "-a", self.root]).decode(
            "utf-8", "surrogateescape"), strict=False)[1]
        self.assertEqual(ours[1]["directories"], report["directories"])
        self.assertEqual(ours[1]["files"], report["files"])

    def test_order_is_the_lists_order(self):
        def preorder(node):
            for child in node.get("contents", []):
                shown = as_listed(child["name"])
                yield "<%s>" % shown if child["type"] == "directory" else shown
                yield from preorder(child)

        listed = folvex("--charset", "ascii", "--eol", "lf", "--no-header", self.root, "-o",
                        "-").decode("utf-8").split("\n")[1:-1]
        self.assertEqual([re.sub(r"^(\| \t|  \t)*[|`]-", "", line) for line in listed],
                         list(preorder(self.json()[0])))

    def test_sizes_as_tree(self):
        for options in (["-s"], ["-h"], ["--du"], ["--du", "-h"]):
            ours = by_path(self.json(*options)[0])
            theirs = by_path(tree_json(*options, self.root)[0])
            for path, entry in ours.items():
                self.assertEqual(entry["size"], theirs[path]["size"], (options, path))

    def test_du_report_and_root(self):
        document = self.json("--du")
        self.assertEqual(document[1]["size"], document[0]["size"])
        total = os.lstat(self.root).st_size
        for folder, dirs, files in os.walk(self.root):
            total += sum(os.lstat(os.path.join(folder, n)).st_size for n in dirs + files)
        self.assertEqual(document[0]["size"], total)

    def test_times_in_local_time_with_offset_or_format(self):
        for zone in ("UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "NST3:30NDT,M3.2.0,M11.1.0"):
            os.environ["TZ"] = zone
            time.tzset()
            ours = by_path(self.json("-D")[0])
            for path, entry in ours.items():
                mtime = os.lstat(os.path.join(os.fsencode(self.root),
                                              self.raw(path))).st_mtime
                self.assertEqual(entry["time"], iso_local(int(mtime)), (zone, path))
        ours = by_path(self.json("-D", "--timefmt", "%Y/%j %H")[0])
        self.assertEqual(ours["d/a.txt"]["time"], time.strftime("%Y/%j %H", time.localtime(1e9)))
        os.environ.pop("TZ")
        time.tzset()

    def raw(self, path):
        return unescaped(path)

    def test_every_json_name_maps_back_to_one_name_on_disk(self):
        # A name of the four characters \xFF and a name of the byte FF
        # used to be shown alike.
        folder = os.path.join(self.work, "escapes")
        names = [b"\\xFF", b"\xff", b"\\\\", b"\\", b"a\x01b", b"a\x02b", b"a?b", b"a\\x01b",
                 b"\xe2\x80\xae\xc2\x9b"]
        os.mkdir(folder)
        for name in names:
            open(os.path.join(os.fsencode(folder), name), "wb").close()
        document = json.loads(folvex("--format", "json", folder, "-o", "-").decode("utf-8"))
        shown = [entry["name"] for entry in document[0]["contents"]]
        self.assertEqual(sorted(unescaped(name) for name in shown), sorted(names))
        self.assertEqual(len(set(as_listed(name) for name in shown)), len(names))

    def test_text_list_brackets_as_tree(self):
        fmt = "%Y-%m-%d %H:%M"
        ours = folvex("--charset", "utf-8", "--eol", "lf", "-s", "-D", "--timefmt", fmt,
                      self.root, "-o", "-").decode("utf-8")
        theirs = run(["tree", "-a", "--noreport", "-s", "-D", "--timefmt", fmt, "-n",
                      self.root]).decode("utf-8", "surrogateescape")
        ours_fields = re.findall(r"\[ *\d+ [^\]]+\]  ", ours)
        theirs_fields = re.findall(r"\[ *\d+ [^\]]+\]  ", theirs)
        self.assertEqual(len(ours_fields), len(theirs_fields) - 1)  # tree also shows the root
        self.assertEqual(sorted(ours_fields), sorted(theirs_fields[1:]))
        self.assertIn("\u251c[       3000 " + time.strftime(fmt, time.localtime(1100000000))
                      + "]  big\n", ours)

    def test_without_the_new_options_the_list_is_unchanged(self):
        plain = folvex("--charset", "utf-8", "--no-header", self.root, "-o", "-")
        self.assertEqual(folvex("--format", "list", "--charset", "utf-8", "--no-header",
                                self.root, "-o", "-"), plain)
        self.assertNotIn(b"]  ", plain)

    def test_every_output_is_valid_json(self):
        for options in ([], ["-s", "-D"], ["-h", "--du"], ["-d"], ["-L", "1"], ["-e", "h"],
                        ["-I", "d|e"]):
            document = self.json(*options)
            self.assertEqual(document[-1]["type"], "report", options)

    def test_html_holds_its_data_safely(self):
        rule = '</script><script>window.__pwned=1</script>'
        page = folvex("--format", "html", "-s", "-D", "-e", "txt,h", "--rule-name", rule,
                      self.root, "-o", "-").decode("utf-8")
        head, _, rest = page.partition('<script id="snapshot-data" type="application/json">')
        block, _, tail = rest.partition("</script>")
        self.assertNotRegex(block, r"[<>&]")
        data = json.loads(block)
        self.assertEqual(data["rule"], rule)
        self.assertEqual(data["folder"], self.root)
        # The viewer stands before its data, and nothing runs after it.
        self.assertIn("<script>", head)
        self.assertNotIn("<script", tail)
        for reference in ("http:", "https:", "src=", "href=", "url("):
            self.assertNotIn(reference, page)


if __name__ == "__main__":
    FOLVEX_LIST = sys.argv[1]
    unittest.main(argv=[sys.argv[0], "-v"])
