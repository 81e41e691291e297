#!/usr/bin/env bash
# Builds the Google Benchmark suite in Release and runs it: per-frame cost
# and real-time factor of the audio path, the JUCE dsp peer chain, memory per
# instance and the editor's repaint. Medians of repetitions run in random
# order, so that a change of machine load falls on every benchmark alike:
# fifteen short ones for the per-frame figures, five for the rest; extra
# arguments go to the benchmark binary (e.g. --benchmark_filter=engine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests

build_dir=build/bench
# TARV_JOBS caps the parallel build jobs (default: every core).
jobs=${TARV_JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARV_BUILD_BENCHMARKS=ON -DTARV_BUILD_TESTS=OFF
cmake --build "$build_dir" --target tarv_benchmarks -j "$jobs"

"$build_dir/benchmarks/tarv_benchmarks" \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@"
