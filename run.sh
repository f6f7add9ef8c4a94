#!/usr/bin/env bash
# Builds Mirovel if needed and opens the calendar window. Without a display
# the program runs on a virtual one: a screenshot of its window is saved as
# a PNG, and the program is then ended as its "終了" command ends it.
# A Mirovel already running in the project's prefix is left alone.
source "$(dirname "$0")/scripts/common.sh"
mirovel_install_missing || exit 1
mirovel_build || exit 1
mirovel_ensure_prefix 96 || exit 1
program="$MIROVEL_BUILD/app/Mirovele.exe"
shot="$MIROVEL_BUILD/screenshot.png"

# The display a Mirovel of the prefix already runs on ("none" without one);
# fails when none runs.
running_display() {
    local pid
    pid=$(mirovel_program_pids Mirovele.exe 96 | head -n 1)
    [ -n "$pid" ] || return 1
    local display
    display=$(mirovel_process_env "$pid" DISPLAY)
    echo "${display:-none}"
}

# With a display: a Mirovel running on this same display is brought forward
# (a second start does that and ends); one running on another display is
# left there. A server the prefix still has from a command on another
# display (or on none) is waited for first, or the window would not show.
run_on_display() {
    local there server
    if there=$(running_display); then
        if [ "$there" != "$DISPLAY" ]; then
            echo "Mirovel はすでに別の画面 ($there) で動いています。" >&2
            return 1
        fi
        echo "Mirovel はすでに動いています。その窓を前に出します。"
    elif server=$(mirovel_server_pid 96) &&
        [ "$(mirovel_process_env "$server" DISPLAY)" != "$DISPLAY" ]; then
        if ! mirovel_wait_server_end 96 20; then
            echo "このプレフィックスの Wine サーバーが終わりません。ほかの画面のプログラムが使っています。" >&2
            return 1
        fi
    fi
    exec "$MIROVEL_ROOT/scripts/wine-exec" "$program"
}

# Without a display: on a virtual display of its own, the program gets a Wine
# server of that display (scripts/headless-session), so the prefix's previous
# server must have ended first. The picture must show something: a blank one
# (one colour) means no window was on the screen.
run_headless() {
    local there colours
    if there=$(running_display); then
        echo "Mirovel はすでに動いています（画面 $there）。そのままにしておきます。" >&2
        return 1
    fi
    rm -f "$shot"
    echo "画面がないため、仮想画面で Mirovel を動かします。"
    if ! mirovel_wait_server_end 96 20; then
        echo "このプレフィックスの Wine サーバーが終わりません。ほかのコマンドが使っています。" >&2
        return 1
    fi
    "$MIROVEL_ROOT/scripts/virtual-display" --size 640x480 \
        "$MIROVEL_ROOT/scripts/headless-session" "$program" "$shot" || return 1
    if [ ! -f "$shot" ]; then
        echo "スクリーンショットを保存できませんでした。" >&2
        return 1
    fi
    colours=$(/usr/bin/convert "$shot" -format %k info: 2>/dev/null)
    if [ "${colours:-0}" -le 1 ]; then
        echo "スクリーンショットが一色だけで、窓が写っていません: $shot" >&2
        return 1
    fi
    echo "画面のスクリーンショット: $shot"
}

if [ -n "${DISPLAY:-}" ] && xwd -root -silent >/dev/null 2>&1; then
    run_on_display
else
    run_headless
fi
