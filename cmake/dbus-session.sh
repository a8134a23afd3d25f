#!/bin/sh
# Runs a test program on a session bus of its own (dbus-run-session), with a fresh temporary data
# folder as XDG_DATA_HOME, so it neither reaches the user's bus nor writes the user's data folder.
data=$(mktemp -d "${TMPDIR:-/tmp}/velmora-dbus-test-XXXXXX") || exit 2
XDG_DATA_HOME=$data dbus-run-session -- "$@"
status=$?
rm -rf "$data"
exit $status
