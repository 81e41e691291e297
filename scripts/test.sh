#!/usr/bin/env bash
# Checks that every C++ file is formatted, then builds every test suite and
# runs them all, then builds them again with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang) and runs them all once more, the
# bounded fuzz runs included, and finally builds the concurrency suite with
# ThreadSanitizer and runs it. With JUCE 7.0.12 (scripts/juce712.sh) it also
# builds and tests against that framework, the Windows module and the
# release packages.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's wall time, to keep the whole run inside CI's budget.
stage_start=$SECONDS
stage_done() {
    echo "== $1 took $((SECONDS - stage_start)) s"
    stage_start=$SECONDS
}

# The format check first: it needs only clang-format and takes seconds, so
# an unformatted file fails the run before any build starts.
bash scripts/install-deps.sh --format
bash scripts/format.sh --check
stage_done "format check"

bash scripts/install-deps.sh --tests

# TARV_JOBS caps the parallel jobs (default: every core).
jobs=${TARV_JOBS:-$(nproc)}

# JUCE 7.0.12, the framework whose identity hosts are meant to find, for the
# stages that build against it; juce_dir stays empty without it. The builds
# on Debian's JUCE must not take it from the environment.
. scripts/juce712.sh --optional
unset TARV_JUCE_DIR

# The standalone app's JACK suite plays in real time on one core for over
# two minutes, so each build's suite runs beside the next stage, whose
# compilers run at a lower priority meanwhile: the app's message thread
# must still answer MIDI within two periods. Its output follows when it
# ends.
jack_suite_pid="" jack_suite_log="" jack_suite_name=""
start_jack_suite() { # NAME BUILD_DIR
    jack_suite_name=$1 jack_suite_log=$(mktemp)
    (
        start=$SECONDS status=0
        ctest --test-dir "$2" --output-on-failure -L jack || status=$?
        echo "== $1 took $((SECONDS - start)) s"
        exit $status
    ) > "$jack_suite_log" 2>&1 &
    jack_suite_pid=$!
}
finish_jack_suite() {
    [[ -n "$jack_suite_pid" ]] || return 0
    local status=0
    wait "$jack_suite_pid" || status=$?
    cat "$jack_suite_log"
    rm -f "$jack_suite_log"
    jack_suite_pid=""
    (( status == 0 )) || { echo "FAILED: $jack_suite_name" >&2; exit 1; }
}
# When a stage beside it fails, the suite still ends on its own, with its
# servers, and says how it went.
trap '[[ -z "$jack_suite_pid" ]] || { wait "$jack_suite_pid"; cat "$jack_suite_log"; rm -f "$jack_suite_log"; }' EXIT
beside_jack_suite() { # COMMAND...: runs it at a lower priority while a suite plays
    if [[ -n "$jack_suite_pid" ]]; then nice -n 15 "$@"; else "$@"; fi
}

build_dir=build/tests
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$jobs"
stage_done "normal build"
# The Ardour round trip is a stage of its own, at the end.
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE "ardour|jack"
stage_done "normal tests"
start_jack_suite "normal JACK suite" "$build_dir"

# The same build and every suite once more against JUCE 7.0.12.
if [[ -n "$juce_dir" ]]; then
    juce712_dir=build/juce712
    # The states of the build above must pass to this one and back.
    cmake -S . -B "$juce712_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARV_JUCE_DIR="$juce_dir" \
        -DTARV_OTHER_VST3_BUNDLE="$PWD/$build_dir/source/TarvPlugin_artefacts/RelWithDebInfo/VST3/Ardyx TARV.vst3"
    beside_jack_suite cmake --build "$juce712_dir" -j "$jobs"
    stage_done "JUCE 7.0.12 build"
    finish_jack_suite
    stage_done "the rest of the normal JACK suite"
    ctest --test-dir "$juce712_dir" --output-on-failure -j "$jobs" -LE "ardour|jack"
    stage_done "JUCE 7.0.12 tests"
    start_jack_suite "JUCE 7.0.12 JACK suite" "$juce712_dir"
else
    echo "== JUCE 7.0.12 stage skipped: no JUCE 7.0.12 (TARV_JUCE_DIR or ../shared/juce-7.0.12)"
fi

sanitize_dir=build/sanitize
CC=clang-14 CXX=clang++-14 cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARV_SANITIZE=ON -DTARV_FUZZ=ON
beside_jack_suite cmake --build "$sanitize_dir" -j "$jobs"
stage_done "sanitizer build"
finish_jack_suite
stage_done "the rest of the last JACK suite"
ASAN_OPTIONS=strict_string_checks=1:check_initialization_order=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$sanitize_dir" --output-on-failure -j "$jobs"
stage_done "sanitizer tests and fuzzing"

# ThreadSanitizer needs a build of its own; only the suite labelled "tsan"
# is built and run with it.
tsan_dir=build/tsan
CC=clang-14 CXX=clang++-14 cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARV_TSAN=ON
cmake --build "$tsan_dir" -j "$jobs" --target tarv_concurrency_tests
stage_done "ThreadSanitizer build"
# clang 14's ThreadSanitizer cannot place its shadow memory under the wider
# address randomisation of recent kernels; without randomisation it can.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    no_aslr=(setarch "$(uname -m)" -R)
fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "${no_aslr[@]}" ctest --test-dir "$tsan_dir" -L tsan --output-on-failure -j "$jobs"
stage_done "ThreadSanitizer test"

# The Windows module, cross-built against JUCE 7.0.12 and tested under Wine.
if [[ -n "$juce_dir" ]]; then
    TARV_JOBS=$jobs TARV_JUCE_DIR=$juce_dir bash scripts/build-windows.sh --tests
    (
        export WINEPREFIX=$PWD/build/windows/wineprefix
        trap 'wineserver -k 2>/dev/null || true' EXIT
        ctest --test-dir build/windows --output-on-failure -j "$jobs"
    )
    stage_done "Windows build and Wine tests"
else
    echo "== Windows build and Wine tests skipped: no JUCE 7.0.12"
fi

# The release artefacts (scripts/package.sh: the Windows installer and zip,
# the Debian package, the Linux archive), built from scratch and installed
# as users and systems install them, when JUCE 7.0.12 is there.
if [[ -n "$juce_dir" ]]; then
    TARV_JOBS=$jobs TARV_JUCE_DIR=$juce_dir bash scripts/package.sh
    bash tests/package/run-tests.sh out/dist
    stage_done "Release packages"
else
    echo "== Release packages skipped: no JUCE 7.0.12"
fi

# A real DAW: Debian's Ardour 7, headless, round-trips a session with the
# VST3 and the LV2 bundle of the first build.
bash scripts/install-deps.sh --ardour
ctest --test-dir "$build_dir" -L ardour --output-on-failure
stage_done "Ardour round trip"
