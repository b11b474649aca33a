#!/usr/bin/env python3
"""Installs a build into a temporary prefix and checks the installation.

  install_test.py --build BUILD_DIR --window yes|no

The desktop entry, the AppStream data and the manual pages are judged by
the tools a distribution judges them with (desktop-file-validate,
appstreamcli, man); the completion is loaded the way bash-completion loads
it for a command on the PATH.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None
APP_ID = "org.folvex.Folvex"
CATALOG_ID = "org.folvex.FolvexCatalog"
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def settings_bytes(rules):
    """A settings record with these (name, extensions) user rules."""
    def string(text):
        data = text.encode()
        assert len(data) < 255
        return bytes([len(data)]) + data

    record = struct.pack("<iiii", 1, 3, 1, 2) + string("") + string("")
    record += struct.pack("<ii", -1, 2) + struct.pack("<H", len(rules))
    for index, (name, extensions) in enumerate(rules):
        if index == 0:
            record += struct.pack("<HHH", 0xFFFF, 1, 5) + b"CRule"
        else:
            record += struct.pack("<H", 0x8001)
        record += struct.pack("<i", len(extensions)) + string(name)
        record += b"".join(string(e) for e in extensions)
    return record + struct.pack("<i", 2)


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


class Installation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="folvex-install-")
        cls.prefix = os.path.join(cls.tmp, "prefix")
        done = run(["cmake", "--install", ARGS.build, "--prefix", cls.prefix])
        if done.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + done.stdout + done.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def installed_files(self):
        found = set()
        for folder, _, names in os.walk(self.prefix):
            for name in names:
                found.add(os.path.relpath(os.path.join(folder, name), self.prefix))
        return found

    def test_layout(self):
        expected = {
            "bin/folvex-catalog",
            "bin/folvex-list",
            "share/bash-completion/completions/folvex-catalog",
            "share/bash-completion/completions/folvex-list",
            "share/doc/folvex/LICENSE",
            "share/doc/folvex/README.md",
            "share/doc/folvex/User Manual.htm",
            "share/man/man1/folvex-catalog.1.gz",
            "share/man/man1/folvex-list.1.gz",
        }
        if ARGS.window == "yes":
            expected |= {
                "bin/Folvex",
                "share/applications/%s.desktop" % APP_ID,
                "share/metainfo/%s.metainfo.xml" % APP_ID,
                "share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
                "share/man/man1/Folvex.1.gz",
                "bin/FolvexCatalog",
                "share/man/man1/FolvexCatalog.1.gz",
                "share/applications/%s.desktop" % CATALOG_ID,
                "share/metainfo/%s.metainfo.xml" % CATALOG_ID,
            }
            expected |= {"share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID)
                         for s in ICON_SIZES}
        self.assertEqual(self.installed_files(), expected)
        for program in ("bin/folvex-list", "bin/Folvex", "bin/FolvexCatalog"):
            if os.path.exists(self.path(program)):
                self.assertTrue(os.access(self.path(program), os.X_OK), program)

    def test_icons_have_their_sizes(self):
        if ARGS.window != "yes":
            self.skipTest("the window is not built")
        for size in ICON_SIZES:
            with open(self.path("share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID)),
                      "rb") as f:
                head = f.read(33)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
            self.assertEqual((width, height, depth, colour), (size, size, 8, 6), size)
        with open(self.path("share/icons/hicolor/scalable/apps/%s.svg" % APP_ID)) as f:
            svg = f.read()
        self.assertIn('viewBox="0 0 16 16"', svg)

    def test_desktop_entry_and_appstream_data_validate(self):
        if ARGS.window != "yes":
            self.skipTest("the window is not built")
        for app_id in (APP_ID, CATALOG_ID):
            desktop = run(["desktop-file-validate",
                           self.path("share/applications/%s.desktop" % app_id)])
            self.assertEqual((desktop.returncode, desktop.stdout + desktop.stderr), (0, ""),
                             app_id)
            appstream = run(["appstreamcli", "validate", "--no-net", "--no-color",
                             self.path("share/metainfo/%s.metainfo.xml" % app_id)])
            self.assertEqual(appstream.returncode, 0, appstream.stdout + appstream.stderr)
            complaints = [line for line in appstream.stdout.splitlines()
                          if line[:2] in ("E:", "W:")]
            self.assertEqual(complaints, [], app_id)

    def test_manual_pages_render_without_warnings(self):
        pages = ["folvex-list", "folvex-catalog"] + (
            ["Folvex", "FolvexCatalog"] if ARGS.window == "yes" else [])
        for page in pages:
            shown = run(["man", "--warnings", "-E", "UTF-8", "-l",
                         self.path("share/man/man1/%s.1.gz" % page)],
                        env=dict(os.environ, MANWIDTH="80", MAN_KEEP_STDERR="1"))
            self.assertEqual(shown.returncode, 0, page)
            self.assertEqual(shown.stderr, "", page)
            for section in ("SYNOPSIS", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"):
                self.assertIn("\n" + section + "\n", shown.stdout, page)

    def complete(self, words, home):
        """The words bash offers for the last of `words` (which may be
        empty), with the completion loaded as bash-completion loads it."""
        script = r'''
            source /usr/share/bash-completion/bash_completion
            __load_completion folvex-list || { echo "not loaded" >&2; exit 3; }
            [[ $(complete -p folvex-list) == *"-F _folvex_list"* ]] || exit 4
            COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 ))
            COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
            _folvex_list folvex-list "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            printf '%s\n' "${COMPREPLY[@]}"
        '''
        env = dict(os.environ, HOME=home, XDG_DATA_DIRS=self.path("share"),
                   PATH=self.path("bin") + os.pathsep + os.environ.get("PATH", ""))
        env.pop("XDG_CONFIG_HOME", None)
        env.pop("BASH_COMPLETION_USER_DIR", None)
        done = run(["bash", "-c", script, "bash"] + words, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        return [line for line in done.stdout.splitlines() if line]

    def test_completion_offers_charsets_options_and_rule_names(self):
        home = os.path.join(self.tmp, "completion-home")
        os.makedirs(os.path.join(home, ".config/folvex"), exist_ok=True)
        with open(os.path.join(home, ".config/folvex/Folvex.cfg"), "wb") as f:
            f.write(settings_bytes([("Web", ["htm", "css"]), ("My Docs", ["txt"])]))
        other = os.path.join(self.tmp, "other.cfg")
        with open(other, "wb") as f:
            f.write(settings_bytes([("Photos", ["jpg"])]))
        cases = [
            (["folvex-list", "--charset", ""], ["gb18030", "utf-8", "ascii", "cp437"]),
            (["folvex-list", "--charset", "=", "u"], ["utf-8"]),
            (["folvex-list", "--eol", ""], ["crlf", "lf"]),
            (["folvex-list", "--format", ""], ["list", "json", "html"]),
            (["folvex-list", "--cha"], ["--charset"]),
            (["folvex-list", "--rule", ""],
             ["All\\ Dirs\\ and\\ Files", "Dirs\\ Only", "Web", "My\\ Docs"]),
            (["folvex-list", "--rule", "M"], ["My\\ Docs"]),
            (["folvex-list", "--rule", "\"D"], ["\"Dirs Only\""]),
            (["folvex-list", "--sort", "v"], ["version"]),
            # --hyperlink's value is attached; a word after it is a FOLDER.
            (["folvex-list", "--hyperlink", "=", "a"], ["auto", "always"]),
            (["folvex-list", "--hyp"], ["--hyperlink"]),
            (["folvex-list", "--me"], ["--metafirst"]),
            (["folvex-list", "--config", other, "--rule", ""],
             ["All\\ Dirs\\ and\\ Files", "Dirs\\ Only", "Photos"]),
        ]
        for words, expected in cases:
            self.assertEqual(self.complete(words, home), expected, words)

    def test_completion_offers_folders_first(self):
        home = os.path.join(self.tmp, "folder-home")
        os.makedirs(os.path.join(home, "Photos 2002"), exist_ok=True)
        open(os.path.join(home, "Photos.txt"), "w").close()
        folder = os.path.join(home, "Pho")
        self.assertEqual(self.complete(["folvex-list", "--quiet", folder], home),
                         [os.path.join(home, "Photos 2002")])
        # Every operand is a folder; a file only after -o.
        self.assertEqual(
            self.complete(["folvex-list", os.path.join(home, "Photos 2002"), folder], home),
            [os.path.join(home, "Photos 2002")])
        self.assertEqual(
            sorted(self.complete(["folvex-list", "-o", folder], home)),
            [os.path.join(home, "Photos 2002"), os.path.join(home, "Photos.txt")])
        # The operands of --catalog and --diff are snapshots (NEW may be a
        # folder): files and folders.
        for option in ("--catalog", "--diff"):
            self.assertEqual(
                sorted(self.complete(["folvex-list", option, folder], home)),
                [os.path.join(home, "Photos 2002"), os.path.join(home, "Photos.txt")], option)

    def test_catalog_completion_offers_commands_options_and_drives(self):
        """folvex-catalog's completion: commands, each command's options, the
        drives of the --db given (labels with blanks whole), folders for add."""
        home = os.path.join(self.tmp, "catalog-home")
        os.makedirs(os.path.join(home, "Disk One"), exist_ok=True)
        open(os.path.join(home, "Disk.txt"), "w").close()
        db = os.path.join(self.tmp, "completion.db")
        added = run([self.path("bin/folvex-catalog"), "--db", db, "add", "-q",
                     os.path.join(home, "Disk One"), "--label", "Backup 2024"])
        self.assertEqual(added.returncode, 0, added.stderr)
        script = r'''
            source /usr/share/bash-completion/bash_completion
            __load_completion folvex-catalog || { echo "not loaded" >&2; exit 3; }
            COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 ))
            COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
            _folvex_catalog folvex-catalog "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            printf '%s\n' "${COMPREPLY[@]}"
        '''
        env = dict(os.environ, HOME=home, XDG_DATA_DIRS=self.path("share"),
                   PATH=self.path("bin") + os.pathsep + os.environ.get("PATH", ""))
        env.pop("BASH_COMPLETION_USER_DIR", None)
        cases = [
            (["folvex-catalog", "se"], ["search"]),
            (["folvex-catalog", "--db", db, "search", "x", "--ty"], ["--type"]),
            (["folvex-catalog", "search", "x", "--type", ""], ["f", "d"]),
            (["folvex-catalog", "dupes", "--"], ["--hash", "--quiet", "--db"]),
            (["folvex-catalog", "--db", db, "update", "B"], ["Backup 2024"]),
            (["folvex-catalog", "add", os.path.join(home, "Dis")], [os.path.join(home, "Disk One")]),
        ]
        for words, expected in cases:
            done = run(["bash", "-c", script, "bash"] + words, env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual([l for l in done.stdout.splitlines() if l], expected, words)

    def test_installed_folvex_list_keeps_the_settings_per_user(self):
        # Starting settings left beside the program, as an old version run
        # as root left them: read by folvex-list, which makes no file for
        # them (it used to make ~/.config/folvex/ and copy them there).
        starting = settings_bytes([("Web", ["htm", "css"])])
        with open(self.path("bin/Folvex.cfg"), "wb") as f:
            f.write(starting)
        bin_before = sorted(os.listdir(self.path("bin")))
        try:
            home = os.path.join(self.tmp, "user-home")
            demo = os.path.join(self.tmp, "Demo")
            os.makedirs(os.path.join(demo, "Sub"), exist_ok=True)
            for name in ("a.htm", "b.txt", "Sub/c.css"):
                open(os.path.join(demo, name), "w").close()
            os.makedirs(home, exist_ok=True)
            env = dict(os.environ, HOME=home)
            env.pop("XDG_CONFIG_HOME", None)
            # --list-rules (the completion's source) reads the starting
            # settings and makes no file for it.
            done = run([self.path("bin/folvex-list"), "--list-rules"], env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stdout, "All Dirs and Files\nDirs Only\nWeb\n")
            self.assertFalse(os.path.exists(os.path.join(home, ".config")))
            out = os.path.join(self.tmp, "list.txt")
            done = run([self.path("bin/folvex-list"), "--quiet", "--rule", "web", demo, "-o", out],
                       env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, "rb") as f:
                listed = f.read()
            self.assertIn(b"using the rule [Web]", listed)
            self.assertIn(b"a.htm", listed)
            self.assertNotIn(b"b.txt", listed)
            user_file = os.path.join(home, ".config/folvex/Folvex.cfg")
            self.assertEqual(os.listdir(home), [])
            self.assertEqual(sorted(os.listdir(self.path("bin"))), bin_before)

            # The user's own file, once the window has made one, wins over
            # the starting settings.
            os.makedirs(os.path.dirname(user_file), mode=0o700)
            with open(user_file, "wb") as f:
                f.write(settings_bytes([("Docs", ["txt"])]))
            done = run([self.path("bin/folvex-list"), "--quiet", "--rule", "docs", demo, "-o", out],
                       env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, "rb") as f:
                self.assertIn(b"using the rule [Docs]", f.read())
            with open(self.path("bin/Folvex.cfg"), "rb") as f:
                self.assertEqual(f.read(), starting)
        finally:
            os.remove(self.path("bin/Folvex.cfg"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--window", choices=("yes", "no"), required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
