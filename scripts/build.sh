#!/usr/bin/env bash
# Builds the VST3 plug-in in Release and installs it into ~/.vst3, then
# renders the built-in demo with tarv-render so there is something to hear.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=build/release
jobs=$(nproc)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARV_BUILD_TESTS=OFF
cmake --build "$build_dir" --target TarvPlugin_VST3 tarv-render -j "$jobs"

bundle="$build_dir/source/TarvPlugin_artefacts/Release/VST3/Ardyx TARV.vst3"
destination="$HOME/.vst3"
mkdir -p "$destination"
rm -rf "$destination/Ardyx TARV.vst3"
cp -R "$bundle" "$destination/"

# Debian's JUCE links the system's codecs and image libraries: make sure
# the module resolves every symbol against them.
module="$destination/Ardyx TARV.vst3/Contents/x86_64-linux/Ardyx TARV.so"
if ldd -r "$module" 2>&1 | grep -E "undefined symbol|not found"; then
    echo "error: $module has unresolved symbols" >&2
    exit 1
fi

echo "Installed $destination/Ardyx TARV.vst3"

# The same processor code, run offline over a synthesised drum phrase.
mkdir -p out
"$build_dir/tools/tarv-render/tarv-render" --demo out/tarv-demo.wav --plot out/tarv-demo.png --quiet
echo "Demo render: $PWD/out/tarv-demo.wav (listen) and $PWD/out/tarv-demo.png (look)"
