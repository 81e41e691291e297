#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 bundle on Debian with MinGW-w64
# against JUCE 7.0.12 and leaves it in out/windows/. With --tests it also
# builds the Windows test programs (scripts/test.sh runs them under Wine).
#
# Usage: build-windows.sh [--tests] [--build-dir DIR] [-- CMAKE_OPTION...]
#   --build-dir  build there instead of build/windows (package.sh builds
#                its release apart from the test build)
#   -- ...       more options for CMake's configure step
#
# JUCE 7.0.12 is found as scripts/juce712.sh says (TARV_JUCE_DIR, or the copy
# beside the checkout).
set -euo pipefail
cd "$(dirname "$0")/.."

with_tests=OFF
build_dir=build/windows
cmake_options=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --tests) with_tests=ON ;;
        --build-dir) build_dir=$2; shift ;;
        --) shift; cmake_options=("$@"); break ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

. scripts/juce712.sh

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

# The native tools (the framework builds its juceaide natively), then the
# cross compiler and Wine.
bash scripts/install-deps.sh
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64)
if [[ $with_tests == ON ]]; then
    packages+=(googletest libexpat1-dev)
fi
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
fi

# Debian has no MinGW build of expat, so the build compiles Debian's source
# of it; apt fetches that only with a source entry.
deps_dir=build/deps
expat_tarball=$(ls "$deps_dir"/expat_*.orig.tar.gz 2>/dev/null | head -n 1 || true)
if [[ -z "$expat_tarball" ]]; then
    if ! apt-get source --print-uris expat >/dev/null 2>&1; then
        . /etc/os-release
        "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/tarv-debian-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
        "${sudo_cmd[@]}" apt-get update -qq
    fi
    mkdir -p "$deps_dir"
    (cd "$deps_dir" && apt-get source --download-only --tar-only expat 2>&1 | grep -v "^W: Download is performed unsandboxed" || true)
    expat_tarball=$(ls "$deps_dir"/expat_*.orig.tar.gz 2>/dev/null | head -n 1 || true)
    if [[ -z "$expat_tarball" ]]; then
        echo "error: could not fetch expat's source with apt-get source" >&2
        exit 1
    fi
fi

jobs=${TARV_JOBS:-$(nproc)}

# Build steps (the framework's moduleinfo helper, test discovery) run under
# Wine, in a prefix of the build's own, without a display.
# Wine's Mono and Gecko are not needed, so a new prefix does not ask for them.
export WINEPREFIX=$PWD/$build_dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/MinGW64.cmake" \
    -DTARV_JUCE_DIR="$juce_dir" \
    -DTARV_EXPAT_TARBALL="$PWD/$expat_tarball" \
    -DTARV_BUILD_TESTS=$with_tests "${cmake_options[@]}"
targets=(TarvPlugin_VST3)
if [[ $with_tests == ON ]]; then
    targets+=(tarv_windows_tests)
fi
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

bundle="$build_dir/source/TarvPlugin_artefacts/Release/VST3/Ardyx TARV.vst3"
rm -rf "out/windows/Ardyx TARV.vst3"
mkdir -p out/windows
cp -R "$bundle" out/windows/
echo "Windows bundle: $PWD/out/windows/Ardyx TARV.vst3"
