# shellcheck shell=bash
# Shared by run.sh, test.sh and mvtool: installs what the build needs, keeps the
# project's own Wine prefixes, and builds the tree. Source it; do not run it.

MIROVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
MIROVEL_BUILD=${MIROVEL_BUILD:-$MIROVEL_ROOT/build}
# The folder of the Wine prefixes: the build's own, unless a command on a
# display of its own (scripts/own-display) runs in copies of them.
MIROVEL_WINE=${MIROVEL_WINE:-$MIROVEL_BUILD/wine}

# Wine's settings for every program we start: no .NET or HTML engine to look
# for, no diagnostics. The Japanese locale that makes the ANSI code page 932 is
# given to Wine alone (mirovel_wine): the scripts themselves run in whatever
# locale the host has, so that a host without it prints no setlocale warnings.
# The glibc locale must exist all the same (mirovel_ensure_locale): Wine
# decodes the command line, file names and environment with its character
# set, and without it every Japanese argument or path arrives mangled.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

mirovel_locale=ja_JP.UTF-8

mirovel_wine() { env LC_ALL=$mirovel_locale wine "$@"; }

mirovel_log() { printf '%s\n' "$*" >&2; }

# Debian packages the build, the tests and the screenshots need, each with a
# file that shows it is there.
mirovel_packages=(
    "cmake:/usr/bin/cmake"
    "make:/usr/bin/make"
    "g++:/usr/bin/g++"
    "g++-mingw-w64-x86-64-posix:/usr/bin/x86_64-w64-mingw32-g++-posix"
    "binutils-mingw-w64-x86-64:/usr/bin/x86_64-w64-mingw32-windres"
    "wine:/usr/bin/wine-stable"
    "wine64:/usr/lib/wine/wine64"
    "googletest:/usr/src/googletest/CMakeLists.txt"
    "fonts-ipafont-gothic:/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
    "xvfb:/usr/bin/Xvfb"
    "openbox:/usr/bin/openbox"
    "x11-apps:/usr/bin/xwd"
    "imagemagick:/usr/bin/convert-im6.q16"
    "python3:/usr/bin/python3"
    "python3-dateutil:/usr/lib/python3/dist-packages/dateutil/rrule.py"
    "python3-ephem:/usr/lib/python3/dist-packages/ephem/__init__.py"
    "radicale:/usr/bin/radicale"
    "openssl:/usr/bin/openssl"
    "locales:/usr/share/i18n/locales/ja_JP"
    "tzdata:/usr/share/zoneinfo/tzdata.zi"
    "unicode-cldr-core:/usr/share/unicode/cldr/common/supplemental/windowsZones.xml"
)

# Installs Debian packages (as root only); apt-get update runs first, since a
# machine that lacks something has usually never fetched the package lists.
mirovel_apt_install() {
    if [ "$(id -u)" != 0 ]; then
        mirovel_log "mirovel: these packages are missing: $* (install them as root)"
        return 1
    fi
    mirovel_log "mirovel: installing $*"
    apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null || return 1
}

# The packages of the list that are missing, then the Japanese locale.
mirovel_install_missing() {
    local missing=() entry
    for entry in "${mirovel_packages[@]}"; do
        [ -e "${entry#*:}" ] || missing+=("${entry%%:*}")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        mirovel_apt_install "${missing[@]}" || return 1
    fi
    mirovel_ensure_locale
}

# True when the host's C library knows the locale given to Wine with UTF-8 as
# its character set (without it, `locale charmap` falls back to ASCII).
mirovel_have_locale() {
    [ "$(LC_ALL=$mirovel_locale locale charmap 2>/dev/null)" = UTF-8 ]
}

# Generates the Japanese UTF-8 locale when the host lacks it (a fresh Debian
# has only C, C.UTF-8 and POSIX). Its source comes with the package locales.
mirovel_ensure_locale() {
    mirovel_have_locale && return 0
    if [ "$(id -u)" != 0 ]; then
        mirovel_log "mirovel: the locale $mirovel_locale is missing; without it Wine mangles Japanese file names and arguments."
        mirovel_log "mirovel: as root, run: localedef -i ja_JP -f UTF-8 $mirovel_locale   (Debian package locales)"
        return 1
    fi
    if [ ! -e /usr/share/i18n/locales/ja_JP ]; then
        mirovel_apt_install locales || return 1
    fi
    mirovel_log "mirovel: generating the locale $mirovel_locale (once)"
    local output
    output=$(localedef -i ja_JP -f UTF-8 "$mirovel_locale" 2>&1)
    if ! mirovel_have_locale; then
        [ -n "$output" ] && mirovel_log "$output"
        mirovel_log "mirovel: cannot generate the locale $mirovel_locale (localedef -i ja_JP -f UTF-8 $mirovel_locale)"
        return 1
    fi
}

# The prefix for a screen resolution (96 unless told otherwise).
mirovel_prefix_dir() { printf '%s/prefix-%s' "$MIROVEL_WINE" "${1:-96}"; }

# Creates the prefix for a resolution when it is missing: Japanese fonts in
# place of the Windows ones, the resolution, and no crash dialog that would
# hold a test run. Every step must succeed; a prefix that failed half-way is
# removed, never marked ready, so that the next run makes it again. The
# steps' output goes to build/wine/prefix-DPI.log.
mirovel_ensure_prefix() {
    local dpi=${1:-96} dir log
    dir=$(mirovel_prefix_dir "$dpi")
    [ -f "$dir/.mirovel-ready" ] && return 0
    mirovel_log "mirovel: creating the Wine prefix for $dpi dpi (once)"
    mirovel_discard_prefix "$dir"
    mkdir -p "$dir" || return 1
    log=$MIROVEL_WINE/prefix-$dpi.log
    : >"$log"
    if ! (export WINEPREFIX=$dir; mirovel_make_prefix "$dpi" "$dir" "$log"); then
        mirovel_discard_prefix "$dir"
        mirovel_log "mirovel: the Wine prefix for $dpi dpi was not made; removed it (output: $log)"
        return 1
    fi
    touch "$dir/.mirovel-ready"
}

# Ends whatever still runs in a prefix and removes it.
mirovel_discard_prefix() {
    [ -d "$1" ] || return 0
    WINEPREFIX=$1 wineserver -k >/dev/null 2>&1
    WINEPREFIX=$1 timeout 20 wineserver -w >/dev/null 2>&1
    rm -rf "$1"
}

# One step of making a prefix: LOG WHAT COMMAND...; says which step failed.
mirovel_prefix_step() {
    local log=$1 what=$2 status
    shift 2
    printf '== %s\n' "$what" >>"$log"
    "$@" </dev/null >>"$log" 2>&1 && return 0
    status=$?
    mirovel_log "mirovel: making the Wine prefix failed at: $what (exit status $status)"
    return 1
}

# One registry value as a step: LOG KEY VALUE TYPE DATA.
mirovel_prefix_reg() {
    mirovel_prefix_step "$1" "reg add $2 /v $3 ($5)" mirovel_wine reg add "$2" /v "$3" /t "$4" /d "$5" /f
}

# The steps: DPI DIR LOG, with WINEPREFIX naming DIR. Registry changes are on
# disk once wineserver -w has returned; the resolution is then looked for in
# both registry files, where the next program will read it.
mirovel_make_prefix() {
    local dpi=$1 dir=$2 log=$3 font file pixels
    local replacements='HKCU\Software\Wine\Fonts\Replacements'
    mirovel_prefix_step "$log" "wineboot -i" mirovel_wine wineboot -i || return 1
    for font in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2"; do
        mirovel_prefix_reg "$log" "$replacements" "$font" REG_SZ IPAGothic || return 1
    done
    mirovel_prefix_reg "$log" 'HKCU\Software\Wine\WineDbg' ShowCrashDialog REG_DWORD 0 || return 1
    mirovel_prefix_reg "$log" 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD "$dpi" || return 1
    mirovel_prefix_reg "$log" 'HKCC\Software\Fonts' LogPixels REG_DWORD "$dpi" || return 1
    mirovel_prefix_step "$log" "wineserver -w (writing the registry)" wineserver -w || return 1
    pixels=$(printf '"LogPixels"=dword:%08x' "$dpi")
    for file in user.reg system.reg; do
        mirovel_prefix_step "$log" "LogPixels $dpi in $file" grep -qF "$pixels" "$dir/$file" || return 1
    done
}

# Starts a persistent Wine server for a prefix, with Wine's own background
# programs already running, so that a program start costs little and no
# background program holds on to the output of the first program started.
# Fails when the prefix already has a server (wineserver -p then exits 2).
mirovel_start_server() {
    local dir
    dir=$(mirovel_prefix_dir "${1:-96}")
    WINEPREFIX=$dir wineserver -p || return 1
    WINEPREFIX=$dir mirovel_wine cmd /c exit </dev/null >/dev/null 2>&1
}

mirovel_stop_server() {
    WINEPREFIX=$(mirovel_prefix_dir "${1:-96}") wineserver -k 2>/dev/null
}

# Waits at most SECONDS (20 unless told) for the prefix's Wine server to end;
# fails when it is still up then. A server outlives its last program by a few
# seconds, and a program started meanwhile joins it: on a display other than
# the one the server's desktop was made for, its window never shows.
mirovel_wait_server_end() {
    local dir
    dir=$(mirovel_prefix_dir "${1:-96}")
    [ -d "$dir" ] || return 0
    WINEPREFIX=$dir timeout "${2:-20}" wineserver -w >/dev/null 2>&1
}

# A value of a process's environment: PID NAME.
mirovel_process_env() {
    tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | sed -n "s/^$2=//p" | head -n 1
}

# The pid of the prefix's running Wine server, if it has one. The server
# works in a folder of its own named after the prefix's device and inode.
mirovel_server_pid() {
    local dir folder pid
    dir=$(mirovel_prefix_dir "${1:-96}")
    [ -d "$dir" ] || return 1
    folder=$(stat -c '%d %i' "$dir" | { read -r dev ino; printf 'server-%x-%x' "$dev" "$ino"; })
    for pid in $(pgrep '^wineserver'); do
        case $(readlink "/proc/$pid/cwd" 2>/dev/null) in
            */"$folder") echo "$pid"; return 0 ;;
        esac
    done
    return 1
}

# The pids of the Windows programs named NAME (Mirovele.exe) that run in the
# prefix for a resolution: NAME [DPI]. A Wine process's first argument is the
# program it runs and its environment names the prefix; the scripts that
# merely mention the name, and the companion, are not such processes.
mirovel_program_pids() {
    local name=$1 dir pid exe program prefix found=1
    dir=$(mirovel_prefix_dir "${2:-96}")
    [ -d "$dir" ] || return 1
    for pid in $(pgrep -i -f -- "$name"); do
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        case ${exe##*/} in wine | wine64 | wine-preloader | wine64-preloader) ;; *) continue ;; esac
        program=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n 1)
        program=${program##*[/\\]}
        [ "${program,,}" = "${name,,}" ] || continue
        prefix=$(mirovel_process_env "$pid" WINEPREFIX)
        [ -n "$prefix" ] || continue
        [[ $prefix = /* ]] || prefix=$(readlink "/proc/$pid/cwd")/$prefix
        [ "$prefix" -ef "$dir" ] || continue
        echo "$pid"
        found=0
    done
    return $found
}

mirovel_build() {
    if [ ! -f "$MIROVEL_BUILD/CMakeCache.txt" ]; then
        cmake -S "$MIROVEL_ROOT" -B "$MIROVEL_BUILD" \
            -DCMAKE_TOOLCHAIN_FILE="$MIROVEL_ROOT/cmake/mingw-w64.cmake" \
            -DCMAKE_BUILD_TYPE=Release >/dev/null || return 1
    fi
    cmake --build "$MIROVEL_BUILD" -j"$(nproc)" -- --no-print-directory >"$MIROVEL_BUILD/build.log" 2>&1 || {
        cat "$MIROVEL_BUILD/build.log" >&2
        return 1
    }
}

# A virtual display with a window manager, as a person's desktop has one:
# Debian's openbox, a light one that does what a desktop does (frames,
# activation, the focus to a window that opens) and nothing more. Without
# one, Wine waits about two seconds for every captioned window that closes,
# and no window is ever activated by the display.
# mirovel_start_display [WIDTHxHEIGHT] starts the X server, which picks a
# free display number itself (no two starts race for one, as they may with
# xvfb-run -a), exports DISPLAY, and starts openbox with Debian's own
# configuration (a person's own is no business of the tests), waiting until
# it has taken the screen: openbox runs its start-up command only then.
mirovel_display_pid=
mirovel_desktop_pid=
mirovel_start_display() {
    local size=${1:-1280x1024} fifo number ready config=() tries=100
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/mirovel-display.XXXXXX")
    mkfifo "$fifo" || return 1
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" 3>"$fifo" </dev/null >/dev/null 2>&1 &
    mirovel_display_pid=$!
    if ! read -r -t 10 number <"$fifo"; then
        rm -f "$fifo"
        mirovel_log "mirovel: the virtual display (Xvfb) did not start"
        mirovel_stop_display
        return 1
    fi
    rm -f "$fifo"
    export DISPLAY=:$number
    ready=$(mktemp -u "${TMPDIR:-/tmp}/mirovel-desktop.XXXXXX")
    [ -f /etc/xdg/openbox/rc.xml ] && config=(--config-file /etc/xdg/openbox/rc.xml)
    openbox --sm-disable "${config[@]}" --startup "touch $ready" </dev/null >/dev/null 2>&1 &
    mirovel_desktop_pid=$!
    while [ ! -e "$ready" ]; do
        if [ "$tries" -le 0 ] || ! kill -0 "$mirovel_desktop_pid" 2>/dev/null; then
            mirovel_log "mirovel: the window manager (openbox) did not start on display $DISPLAY"
            mirovel_stop_display
            return 1
        fi
        sleep 0.1
        tries=$((tries - 1))
    done
    rm -f "$ready"
}

# Ends the window manager, then the X server.
mirovel_stop_display() {
    local pid
    for pid in "$mirovel_desktop_pid" "$mirovel_display_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    mirovel_desktop_pid=
    mirovel_display_pid=
}

# Runs COMMAND... in the background and waits for it, so that a signal (a
# test run's time-out) reaches the caller's traps at once instead of after
# the command; its exit code is returned. Sets mirovel_command_pid while it
# runs.
mirovel_command_pid=
mirovel_run_command() {
    local status
    "$@" &
    mirovel_command_pid=$!
    wait "$mirovel_command_pid"
    status=$?
    mirovel_command_pid=
    return "$status"
}

# A copy of a ready prefix, SOURCE to TARGET, for a command that runs on a
# display of its own: a Wine server is the prefix's, and the activation, the
# focus and the pointer are the server's, so two programs that each need them
# need a prefix each (see scripts/clone-prefix for what is linked and what
# copied).
mirovel_clone_prefix() {
    python3 "$MIROVEL_ROOT/scripts/clone-prefix" "$1" "$2"
}
