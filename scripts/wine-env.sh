#!/usr/bin/env bash
# Source this to run Windows test binaries under Wine dependably: a scratch prefix
# and home, no crash dialog or debugger (a crashing test must fail, not hang), and
# one persistent wine server so that each test does not start its own.
# Usage: source scripts/wine-env.sh SCRATCH_DIR
scratch=${1:?scratch folder}
mkdir -p "$scratch/home" "$scratch/tmp" "$scratch/xdg"
export HOME="$scratch/home" TMPDIR="$scratch/tmp"
export XDG_CONFIG_HOME="$scratch/xdg/config" XDG_DATA_HOME="$scratch/xdg/data" \
       XDG_CACHE_HOME="$scratch/xdg/cache" XDG_RUNTIME_DIR="$scratch/xdg/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 || true
  wineserver -w
fi
wineserver -p
# Let Wine's background services start now, outside any test: otherwise the first
# test program started by ctest can keep ctest's output pipes open after it ends.
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 </dev/null || true
