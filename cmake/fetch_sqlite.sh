#!/bin/sh
# The SQLite of Debian's package for a build that cannot use the build
# host's library (the Windows cross build): the source package sqlite3 of
# the version given (the one libsqlite3-dev has), fetched with apt-get source
# through a deb-src list of our own (the system's apt settings are not
# touched), each file checked against the SHA-256 sums of its .dsc, unpacked
# with Debian's patches, and its amalgamation made (./configure && make
# sqlite3.c, which needs tclsh). Leaves sqlite3.c and sqlite3.h in OUTDIR.
#
# usage: fetch_sqlite.sh OUTDIR VERSION
set -eu
out=$1
version=$2
work=$out/apt
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/source"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat > "$work/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
LIST
set -- -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null \
       -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" \
       -o Debug::NoLocking=1 -o APT::Sandbox::User=root
apt-get "$@" -qq update
(cd "$work/source" && apt-get "$@" -qq source --download-only "sqlite3=$version")

dsc=$(ls "$work"/source/sqlite3_*.dsc)
# The files the .dsc names, each with its sum (the Checksums-Sha256 block).
sums=$(awk '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on && NF == 3 {print $1 "  " $3}' "$dsc")
[ -n "$sums" ] || { echo "fetch_sqlite.sh: $dsc lists no SHA-256 sums" >&2; exit 1; }
(cd "$work/source" && printf '%s\n' "$sums" | sha256sum --check --strict --quiet)

dpkg-source --no-check -x "$dsc" "$work/source/tree" >/dev/null
cd "$work/source/tree"
./configure --disable-tcl >/dev/null
make sqlite3.c >/dev/null
cp sqlite3.c sqlite3.h "$out/"
cd "$out"
rm -rf "$work"
