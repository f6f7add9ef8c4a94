#!/usr/bin/env bash
# Builds Mirovel if needed and shows this month with its holidays.
source "$(dirname "$0")/scripts/common.sh"
mirovel_install_missing || exit 1
mirovel_build || exit 1
today=$(date +%Y-%m)
echo "$(date +%Y年%-m月) の祝日:"
"$MIROVEL_ROOT/scripts/wine-exec" "$MIROVEL_BUILD/tools/mvtool.exe" holidays "${today%-*}" "${today#*-}"
