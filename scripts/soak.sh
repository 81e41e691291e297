#!/usr/bin/env bash
# The long robustness run, for nightly builds: 30 minutes of audio at 48 kHz
# played by a random performer (TARV_SOAK_MINUTES overrides the length,
# TARV_SOAK_SEED the performance; the date is the default), then a
# third of that length of each kind of bad audio at the input (NaN,
# infinities, denormals, numbers near the float limit, all of them, and
# full-scale squares), with the release build of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests

# TARV_JOBS caps the parallel build jobs (default: every core).
jobs=${TARV_JOBS:-$(nproc)}
build_dir=build/tests
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$jobs" --target tarv_stress_tests

export TARV_SOAK_MINUTES="${TARV_SOAK_MINUTES:-30}"
export TARV_SOAK_SEED="${TARV_SOAK_SEED:-$(date +%Y%m%d)}"
echo "Soak: ${TARV_SOAK_MINUTES} minutes of audio, random start ${TARV_SOAK_SEED}"
"$build_dir/tests/stress/tarv_stress_tests"
