#!/usr/bin/env bash
# Installs the Debian packages that building and testing TARV need, when
# they are missing. Safe to run again: it installs nothing that is present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
    # Saved states are parsed with expat.
    libexpat1-dev
    # JUCE on Linux scans the font folders listed in /etc/fonts/fonts.conf
    # (from fontconfig-config) and takes "DejaVu Sans" as its default
    # sans-serif face when no Verdana, Bitstream Vera, Luxi or Liberation is
    # there; the editor draws all its text in that face's bold style.
    fonts-dejavu-core fontconfig-config
)

if [[ "${1:-}" == "--tests" ]]; then
    packages+=(
        googletest libgtest-dev libgmock-dev libbenchmark-dev
        clang-14 libclang-rt-14-dev
        xvfb xauth
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
