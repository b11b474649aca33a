#!/bin/sh
# start | stop the Wine server that every Windows test program of a build
# runs under (WINEPREFIX is set by CTest, inside the build folder).
#
# start: a persistent server, detached from CTest's pipes (its own session,
# standard streams on /dev/null, or CTest waits for it to close them), then
# one program run so the prefix is created and the server warm: each test
# program then starts in one to two seconds instead of about five.
set -eu
: "${WINEPREFIX:?}"
case "${1:-}" in
start)
    mkdir -p "$WINEPREFIX"
    # Persistent for a minute after the last program ends: a run that is cut
    # short leaves no server behind for long.
    setsid -w wineserver -p60 </dev/null >/dev/null 2>&1
    # The system's own programs that Wine starts with the prefix stay for as
    # long as the server: they too get no stream of CTest's.
    setsid -w wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k 2>/dev/null || true
    ;;
*)
    echo "usage: wineserver.sh start|stop" >&2
    exit 2
    ;;
esac
