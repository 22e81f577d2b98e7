#!/usr/bin/env bash
# Installs what is needed, builds Linux (tests with address and undefined-behaviour
# sanitizers, plus an optimized build for the host checks) and Windows, runs every
# test natively and under Wine, scans the plug-in with an independent host and
# Steinberg's validator, and runs the fuzz targets for a bounded time. Warnings
# in the project's own code are errors in every build here.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${KORVEL_FUZZ_SECONDS:-30}

scripts/install-deps.sh --test

started=$SECONDS
step() { printf '\n==== %s (at %ds) ====\n' "$*" $((SECONDS - started)); }
failures=()

step "Linux build with sanitizers"
cmake -S . -B build/linux-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE=ON \
  -DKORVEL_WERROR=ON -DKORVEL_BENCH=OFF >/dev/null
cmake --build build/linux-asan -j"$jobs"

step "Linux tests (sanitized)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/linux-asan && ctest --output-on-failure -j"$jobs") || failures+=("linux tests")

step "Linux thread-sanitizer build and tests (engine, controller, message thread against audio thread)"
cmake -S . -B build/linux-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE_THREAD=ON \
  -DKORVEL_WERROR=ON -DKORVEL_BENCH=OFF >/dev/null
cmake --build build/linux-tsan -j"$jobs" --target engine_tests korvel_controller_tests korvel_integration_tests \
  korvel_bridge_tests
(
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  cd build/linux-tsan/tests
  engine/engine_tests && controller/korvel_controller_tests &&
    integration/korvel_integration_tests --gtest_filter='EngineSafetyTest.MessageThreadAgainstAPlayingAudioThread:EngineSafetyTest.FlushWhileAnotherThreadHoldsTheEngineIsNotLost' &&
    standalone/korvel_bridge_tests   # MIDI and edit producers against the audio thread
) || failures+=("thread sanitizer")

step "Linux release build"
# Release, the build type users pick first: its optimizer warns where others do not.
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_WERROR=ON >/dev/null
cmake --build build/linux -j"$jobs"

step "Independent host: Ardour's VST 3 scanner"
bundle=build/linux/out/VST3/Korvel.vst3
scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$bundle" 2>&1) || true
echo "$scan" | tail -n 20
# The scanner reports the class count, names the processor class and skips the
# controller class by its category.
if grep -q "Class count: 2" <<<"$scan" && grep -q "Found Plugin: Kor-Vel" <<<"$scan" &&
   grep -q "Component Controller Class" <<<"$scan"; then
  echo "scanner lists both classes and accepts the instrument"
else
  failures+=("ardour scan")
fi

step "Steinberg's VST 3 validator (normal and extensive)"
# The validator is a test tool kept outside the repository (see its README).
validator=${KORVEL_VST3_VALIDATOR:-}
if [[ -z "$validator" ]]; then
  # Beside the checkout, or in the workplace's shared folder when the checkout is a worktree elsewhere.
  for candidate in "$root/../shared/tools/vst3-validator/validator" /work/shared/tools/vst3-validator/validator; do
    [[ -x "$candidate" ]] && { validator=$candidate; break; }
  done
  validator=${validator:-$root/../shared/tools/vst3-validator/validator}
fi
if [[ ! -x "$validator" ]]; then
  echo "validator not found at $validator (set KORVEL_VST3_VALIDATOR)"; failures+=("validator missing")
else
  validator_home=$(mktemp -d)
  for mode in normal extensive; do
    flags=(); [[ $mode == extensive ]] && flags=(-e)
    log="build/linux/validator-$mode.log"
    # A scratch HOME keeps the plug-in's log out of the user's folders.
    env -u XDG_DOCUMENTS_DIR -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$validator_home" timeout 900 \
      "$validator" "${flags[@]}" "$bundle" >"$log" 2>&1 && status=0 || status=$?
    grep -E '^Result:' "$log" || true
    if ((status != 0)) || ! grep -qE '^Result: [0-9]+ tests passed, 0 tests failed' "$log"; then
      grep -B3 -E 'Failed\]' "$log" | tail -n 40; failures+=("validator $mode")
    fi
  done
  rm -rf "$validator_home"
fi

step "Debian package: built, installed with apt, checked, removed"
# From the release tree above; the check installs it on this machine.
if deb=$(scripts/package.sh linux build/linux | tail -n1) && [[ -f "$deb" ]]; then
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
  scripts/check-package.sh "$deb" || failures+=("debian package")
else
  failures+=("debian package")
fi

step "Windows build"
# The UI description reader: Debian's pugixml source, built with the rest.
pugixml_dir=$(scripts/fetch-pugixml.sh build/third-party)
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DKORVEL_WERROR=ON -DKORVEL_BENCH=OFF \
  -DKORVEL_PUGIXML_SOURCE_DIR="$pugixml_dir" >/dev/null
cmake --build build/windows -j"$jobs"

step "Windows tests under Wine"
# Tests that draw with Direct2D into WIC bitmaps or make windows need Wine's X11
# driver: they run with an X display of their own. All others run without one,
# where a message box an error path shows is refused at once instead of waiting
# for a click.
# The host tests with the real plug-in attach its editor to a real window.
wine_display_tests='KeyboardStripD2D|KeyboardWindow|korvel_win32_dialog|PanelImageTest|OffscreenImageTest|EditorWindowWin32|Win32TextEntry'
wine_display_tests+='|HostAudioTest.RealPlugin|HostMidiTest|AsioDeviceTest.ThePlugins'
(
  source scripts/wine-env.sh "$root/build/wine"
  # One at a time: under Wine every test shares the prefix's Documents folder, so
  # two tests that load the plug-in at once would log into each other's files.
  cd build/windows && ctest --output-on-failure -j1 -E "$wine_display_tests"
) || failures+=("windows tests")
(source scripts/wine-env.sh "$root/build/wine" >/dev/null 2>&1; wineserver -k) || true
(
  source tests/standalone/private_display.sh
  start_private_display 140 179 || { echo "no free X display for the Windows tests"; exit 1; }
  source scripts/wine-env.sh "$root/build/wine"
  cd build/windows && ctest --output-on-failure -j1 -R "$wine_display_tests"
) || failures+=("windows tests with a display")
(source scripts/wine-env.sh "$root/build/wine" >/dev/null 2>&1; wineserver -k) || true

step "Windows zip"
if zip=$(scripts/package.sh windows build/windows | tail -n1) && [[ -f "$zip" ]]; then
  echo "$(basename "$zip"): $(stat -c %s "$zip") bytes"
  scripts/check-package.sh "$zip" "$root/build/wine" || failures+=("windows zip")
else
  failures+=("windows zip")
fi

step "Fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_WERROR=ON -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$jobs"
for fuzzer in build/fuzz/fuzz/*Fuzzer; do
  [[ -x "$fuzzer" ]] || continue
  name=$(basename "$fuzzer")
  corpus_seed="fuzz/corpus/$(sed -E 's/Fuzzer$//' <<<"$name")"
  work="build/fuzz/corpus-$name"; mkdir -p "$work"
  seeds=(); [[ -d "$corpus_seed" ]] && seeds=("$corpus_seed")
  echo "-- $name"
  if ! "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 -artifact_prefix=build/fuzz/ \
       "$work" "${seeds[@]}" \
       >"build/fuzz/$name.log" 2>&1; then
    tail -n 40 "build/fuzz/$name.log"; failures+=("fuzz $name")
  else
    grep -E 'stat::number_of_executed_units' "build/fuzz/$name.log" || true
  fi
done

step "Summary"
if ((${#failures[@]})); then
  printf 'FAILED: %s\n' "${failures[@]}"
  exit 1
fi
echo "all test stages passed"
