#!/usr/bin/env bash
# Builds Mirovel if needed and shows this month: the grid with today marked,
# then the month's holidays.
source "$(dirname "$0")/scripts/common.sh"
mirovel_install_missing || exit 1
mirovel_build || exit 1
tool=("$MIROVEL_ROOT/scripts/wine-exec" "$MIROVEL_BUILD/tools/mvtool.exe")
month=$(date +%Y-%m)
"${tool[@]}" month "$month" | python3 "$MIROVEL_ROOT/scripts/show-month.py" || exit 1
echo
holidays=$("${tool[@]}" holidays "${month%-*}" "${month#*-}") || exit 1
echo "${holidays:-今月の祝日はありません。}"
