#!/usr/bin/env bash
# Builds the plug-in in Release, installs the VST3 bundle into ~/.vst3, its
# factory presets into ~/.vst3/presets and the LV2 bundle (which carries its
# presets) into ~/.lv2, builds the standalone app, then renders the
# built-in demo with tarv-render so there is something to hear.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=build/release
# TARV_JOBS caps the parallel jobs (default: every core).
jobs=${TARV_JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARV_BUILD_TESTS=OFF
cmake --build "$build_dir" --target TarvPlugin_VST3 TarvPlugin_LV2 TarvPlugin_Standalone tarv-render -j "$jobs"

artefacts="$build_dir/source/TarvPlugin_artefacts/Release"

# install BUNDLE DESTINATION MODULE: copies a bundle where hosts look and
# checks that its module resolves every symbol against the system's
# libraries (Debian's JUCE links the system's codecs and image libraries).
install_bundle() {
    local bundle=$1 destination=$2 module=$3
    local name
    name=$(basename "$bundle")
    mkdir -p "$destination"
    rm -rf "${destination:?}/$name"
    cp -R "$bundle" "$destination/"
    if ldd -r "$destination/$name/$module" 2>&1 | grep -E "undefined symbol|not found"; then
        echo "error: $destination/$name/$module has unresolved symbols" >&2
        exit 1
    fi
    echo "Installed $destination/$name"
}

install_bundle "$artefacts/VST3/Ardyx TARV.vst3" "$HOME/.vst3" "Contents/x86_64-linux/Ardyx TARV.so"
install_bundle "$artefacts/LV2/Ardyx TARV.lv2" "$HOME/.lv2" "libArdyx TARV.so"

# The factory presets, where VST3 hosts on Linux look for a plug-in's presets
# (the vendor's and the plug-in's names). Presets of the user's own in the
# same folder stay.
vst3_presets="$HOME/.vst3/presets/Ardyx/Ardyx TARV"
mkdir -p "$vst3_presets"
cp presets/vst3/*.vstpreset "$vst3_presets/"
echo "Installed $(find presets/vst3 -name '*.vstpreset' | wc -l) factory presets into $vst3_presets"

standalone="$PWD/$artefacts/Standalone/Ardyx TARV"
echo "Standalone app: $standalone"
echo "    Start a JACK server first (qjackctl, or: jackd -d alsa &), then run"
echo "        \"$standalone\""
echo "    It plays through JACK when a server runs, through ALSA otherwise;"
echo "    Options > Audio/MIDI Settings chooses another device."

# The same processor code, run offline over a synthesised drum phrase.
mkdir -p out
"$build_dir/tools/tarv-render/tarv-render" --demo out/tarv-demo.wav --plot out/tarv-demo.png --quiet
echo "Demo render: $PWD/out/tarv-demo.wav (listen) and $PWD/out/tarv-demo.png (look)"
