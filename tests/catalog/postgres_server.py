#!/usr/bin/env python3
"""A throwaway PostgreSQL server of Debian's packages for the catalog's tests.

usage: postgres_server.py start URL_FILE    start it, write its address to URL_FILE
       postgres_server.py stop URL_FILE     stop it and remove its folder

The server lives in a temporary folder, listens on a Unix socket there only
(no TCP port), trusts local connections and runs as user nobody when this
runs as root (PostgreSQL refuses to run as root). Its database is UTF-8 with
the character type C.UTF-8 (a catalog of schema 2 and before needed it
for pg_trgm to keep Chinese characters).
"""

import glob
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import urllib.parse


def server_binaries():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/pg_ctl"))
    if not found:
        sys.exit("postgres_server.py: no PostgreSQL server installed (package postgresql)")
    return os.path.dirname(found[-1])


def as_server_user(argv, **kwargs):
    if os.geteuid() == 0:
        argv = ["runuser", "-u", "nobody", "--"] + argv
    return subprocess.run(argv, check=True, **kwargs)


def start(url_file):
    stop(url_file)
    bindir = server_binaries()
    folder = tempfile.mkdtemp(prefix="folvex-postgres-")
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(folder, nobody.pw_uid, nobody.pw_gid)
    data = os.path.join(folder, "data")
    quiet = {"stdout": subprocess.DEVNULL}
    as_server_user([os.path.join(bindir, "initdb"), "-D", data, "--auth=trust",
                    "--username=folvex", "--encoding=UTF8", "--locale=C.UTF-8"], **quiet)
    options = "-c listen_addresses= -k %s -c fsync=off -c full_page_writes=off" % folder
    as_server_user([os.path.join(bindir, "pg_ctl"), "-D", data, "-o", options, "-l",
                    os.path.join(folder, "server.log"), "-w", "start"], **quiet)
    as_server_user([os.path.join(bindir, "createdb"), "-h", folder, "-U", "folvex", "catalog"],
                   **quiet)
    url = "postgresql://folvex@%s/catalog" % urllib.parse.quote(folder, safe="")
    with open(url_file, "w") as out:
        json.dump({"url": url, "folder": folder, "bindir": bindir}, out)
    print(url)


def stop(url_file):
    try:
        with open(url_file) as f:
            state = json.load(f)
    except (OSError, ValueError):
        return
    data = os.path.join(state["folder"], "data")
    if os.path.isdir(data):
        as_server_user([os.path.join(state["bindir"], "pg_ctl"), "-D", data, "-m", "immediate",
                        "-w", "stop"], stdout=subprocess.DEVNULL)
    shutil.rmtree(state["folder"], ignore_errors=True)
    os.remove(url_file)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    (start if sys.argv[1] == "start" else stop)(sys.argv[2])
