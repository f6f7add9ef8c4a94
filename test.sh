#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine
# on a virtual display. Ends with CTest's summary; non-zero when anything fails.
set -u
source "$(dirname "$0")/scripts/common.sh"
cd "$MIROVEL_ROOT" || exit 1

mirovel_install_missing || exit 1
mkdir -p "$MIROVEL_BUILD"
mirovel_build || exit 1
mirovel_ensure_prefix 96 || { mirovel_log "test.sh: cannot create the Wine prefix"; exit 1; }
mirovel_ensure_prefix 192 || { mirovel_log "test.sh: cannot create the 192-dpi Wine prefix"; exit 1; }

"$MIROVEL_ROOT/scripts/virtual-display" "$MIROVEL_ROOT/scripts/run-tests" "$@"
