#!/usr/bin/env bash
# Builds Mirovel if needed and opens the calendar window. Without a display
# the program runs on a virtual one: a screenshot of its window is saved as
# a PNG, and the program is then ended as its "終了" command ends it.
source "$(dirname "$0")/scripts/common.sh"
mirovel_install_missing || exit 1
mirovel_build || exit 1
mirovel_ensure_prefix 96 || exit 1
program="$MIROVEL_BUILD/app/Mirovele.exe"
tool=("$MIROVEL_ROOT/scripts/wine-exec" "$MIROVEL_BUILD/tools/mvtool.exe")

if [ -n "${DISPLAY:-}" ] && xwd -root -silent >/dev/null 2>&1; then
    exec "$MIROVEL_ROOT/scripts/wine-exec" "$program"
fi

shot="$MIROVEL_BUILD/screenshot.png"
rm -f "$shot"
echo "画面がないため、仮想画面で Mirovel を動かします。"
xvfb-run -a -s "-screen 0 640x480x24" bash -c '
    "$1" "$2" &
    program=$!
    for i in $(seq 1 40); do
        sleep 0.5
        "${@:4}" quit --check >/dev/null 2>&1 && break
    done
    sleep 2
    "${@:4}" snap "$3.bmp" && /usr/bin/convert "$3.bmp" "$3" && rm -f "$3.bmp"
    "${@:4}" quit
    wait $program
' _ "$MIROVEL_ROOT/scripts/wine-exec" "$program" "$shot" "${tool[@]}" || exit 1
if [ ! -f "$shot" ]; then
    echo "スクリーンショットを保存できませんでした。" >&2
    exit 1
fi
echo "画面のスクリーンショット: $shot"
