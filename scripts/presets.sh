#!/usr/bin/env bash
# Writes the factory presets' files anew from the preset table
# (source/processor/FactoryPresets.h): presets/vst3/<Name>.vstpreset, the
# component state that the built VST3 module writes once the preset's values
# are set, and presets/lv2/<slug>.ttl, the state saved through lilv from the
# built LV2 plug-in. The files depend only on the code, so a second run
# changes no byte. The build puts the LV2 presets into the bundle; build.sh
# installs the VST3 presets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests

# TARV_JOBS caps the parallel jobs (default: every core).
jobs=${TARV_JOBS:-$(nproc)}

# The generator drives the bundles through the test suites' hosts, so this
# build has the tests on; it builds only what the generator needs.
build_dir=build/presets
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --target tarv-presets -j "$jobs"
"$build_dir/tools/tarv-presets/tarv-presets" presets

git status --short -- presets 2>/dev/null || true
