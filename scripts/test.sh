#!/usr/bin/env bash
# Builds every test suite and runs them all, then builds them again with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang) and runs them all
# once more, the bounded fuzz runs included.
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
