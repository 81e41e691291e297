#!/usr/bin/env bash
# Builds every test suite and runs them all, then builds them again with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang) and runs them all
# once more, the bounded fuzz runs included, and finally builds the
# concurrency suite with ThreadSanitizer and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests

jobs=$(nproc)

build_dir=build/tests
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"

sanitize_dir=build/sanitize
CC=clang-14 CXX=clang++-14 cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARV_SANITIZE=ON -DTARV_FUZZ=ON
cmake --build "$sanitize_dir" -j "$jobs"
ASAN_OPTIONS=strict_string_checks=1:check_initialization_order=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$sanitize_dir" --output-on-failure -j "$jobs"

# ThreadSanitizer needs a build of its own; only the suite labelled "tsan"
# is built and run with it.
tsan_dir=build/tsan
CC=clang-14 CXX=clang++-14 cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARV_TSAN=ON
cmake --build "$tsan_dir" -j "$jobs" --target tarv_concurrency_tests
# clang 14's ThreadSanitizer cannot place its shadow memory under the wider
# address randomisation of recent kernels; without randomisation it can.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    no_aslr=(setarch "$(uname -m)" -R)
fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "${no_aslr[@]}" ctest --test-dir "$tsan_dir" -L tsan --output-on-failure -j "$jobs"
