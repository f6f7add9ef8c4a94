# Shared by run.sh, test.sh and mvtool: installs what the build needs, keeps the
# project's own Wine prefixes, and builds the tree. Source it; do not run it.

MIROVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
MIROVEL_BUILD=${MIROVEL_BUILD:-$MIROVEL_ROOT/build}
MIROVEL_WINE=$MIROVEL_BUILD/wine

# Wine's settings for every program we start: no .NET or HTML engine to look
# for, no diagnostics. The Japanese locale that makes the ANSI code page 932 is
# given to Wine alone (mirovel_wine); the host needs no such locale installed.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

mirovel_wine() { env LC_ALL=ja_JP.UTF-8 wine "$@"; }

mirovel_log() { printf '%s\n' "$*" >&2; }

# Debian packages the build, the tests and the screenshots need, each with a
# file that shows it is there.
mirovel_packages=(
    "cmake:/usr/bin/cmake"
    "make:/usr/bin/make"
    "g++-mingw-w64-x86-64-posix:/usr/bin/x86_64-w64-mingw32-g++-posix"
    "binutils-mingw-w64-x86-64:/usr/bin/x86_64-w64-mingw32-windres"
    "wine:/usr/bin/wine-stable"
    "wine64:/usr/lib/wine/wine64"
    "googletest:/usr/src/googletest/CMakeLists.txt"
    "fonts-ipafont-gothic:/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
    "xvfb:/usr/bin/xvfb-run"
    "xauth:/usr/bin/xauth"
    "x11-apps:/usr/bin/xwd"
    "imagemagick:/usr/bin/convert-im6.q16"
    "python3:/usr/bin/python3"
    "python3-dateutil:/usr/lib/python3/dist-packages/dateutil/rrule.py"
)

mirovel_install_missing() {
    local missing=() entry
    for entry in "${mirovel_packages[@]}"; do
        [ -e "${entry#*:}" ] || missing+=("${entry%%:*}")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" != 0 ]; then
        mirovel_log "mirovel: these packages are missing: ${missing[*]} (install them as root)"
        return 1
    fi
    mirovel_log "mirovel: installing ${missing[*]}"
    apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || return 1
}

# The prefix for a screen resolution (96 unless told otherwise).
mirovel_prefix_dir() { printf '%s/prefix-%s' "$MIROVEL_WINE" "${1:-96}"; }

# Creates the prefix for a resolution when it is missing: Japanese fonts in
# place of the Windows ones, the resolution, and no crash dialog that would
# hold a test run.
mirovel_ensure_prefix() {
    local dpi=${1:-96} dir
    dir=$(mirovel_prefix_dir "$dpi")
    [ -f "$dir/.mirovel-ready" ] && return 0
    mirovel_log "mirovel: creating the Wine prefix for $dpi dpi (once)"
    rm -rf "$dir"
    mkdir -p "$dir"
    (
        export WINEPREFIX=$dir
        mirovel_wine wineboot -i >/dev/null 2>&1
        local reg="mirovel_wine reg add"
        $reg 'HKCU\Software\Wine\Fonts\Replacements' /v "MS UI Gothic" /t REG_SZ /d "IPAGothic" /f
        $reg 'HKCU\Software\Wine\Fonts\Replacements' /v "MS Shell Dlg" /t REG_SZ /d "IPAGothic" /f
        $reg 'HKCU\Software\Wine\Fonts\Replacements' /v "MS Shell Dlg 2" /t REG_SZ /d "IPAGothic" /f
        $reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
        $reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
        $reg 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f
        wineserver -w
    ) >/dev/null 2>&1 || return 1
    touch "$dir/.mirovel-ready"
}

# Starts a persistent Wine server for a prefix, with Wine's own background
# programs already running, so that a program start costs little and no
# background program holds on to the output of the first program started.
mirovel_start_server() {
    local dir
    dir=$(mirovel_prefix_dir "${1:-96}")
    WINEPREFIX=$dir wineserver -p
    WINEPREFIX=$dir mirovel_wine cmd /c exit </dev/null >/dev/null 2>&1
}

mirovel_stop_server() {
    WINEPREFIX=$(mirovel_prefix_dir "${1:-96}") wineserver -k 2>/dev/null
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
