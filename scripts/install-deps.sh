#!/usr/bin/env bash
# Installs the Debian packages that building and testing TARV need, when
# they are missing. Safe to run again: it installs nothing that is present.
#
# Usage: install-deps.sh [--format] [--tests] [--ardour] [--release]
#   (none)    what building the plug-in and the standalone app needs
#   --format  and clang-format, for scripts/format.sh
#   --tests   and what the test suites need
#   --ardour  and Ardour, for the test stage that round-trips a session
#   --release and what scripts/package.sh needs to pack the release
#             (scripts/build-windows.sh installs the cross compiler)
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source
    # The framework's mends (cmake/juce-patches) are applied with patch.
    patch
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev
    # The standalone app's JACK support (JUCE loads libjack at run time; the
    # app's MIDI port links it).
    libjack-jackd2-dev
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
    # tarv-render reads and writes audio files with libsndfile.
    libsndfile1-dev
    # Saved states are parsed with expat.
    libexpat1-dev
    # JUCE on Linux scans the font folders listed in /etc/fonts/fonts.conf
    # (from fontconfig-config) and takes "DejaVu Sans" as its default
    # sans-serif face when no Verdana, Bitstream Vera, Luxi or Liberation is
    # there; the editor draws all its text in that face's bold style.
    fonts-dejavu-core fontconfig-config
)

for group in "$@"; do
    case "$group" in
        --format)
            # The version the files are formatted with (scripts/format.sh).
            packages+=(clang-format-14)
            ;;
        --tests)
            packages+=(
                googletest libgtest-dev libgmock-dev libbenchmark-dev
                clang-14 libclang-rt-14-dev
                xvfb xauth
                # The LV2 test host and the LV2 tools that check the bundle,
                # with the LV2 schema files they check it against.
                liblilv-dev lilv-utils lv2-dev sordi
                # Speech to render the factory presets over.
                espeak-ng
                # sox and ffmpeg read tarv-render's outputs back, as a user's
                # tools would, and must not warn about their headers.
                sox ffmpeg
                # A JACK server for the standalone app's test, xwininfo to
                # look for its windows, and gdb to show where an app that
                # does not quit waits.
                jackd2 x11-utils gdb
            )
            ;;
        --ardour)
            # Headless Ardour (ardour7-lua) for the session round trip, and
            # sox to compare its exports.
            packages+=(ardour sox)
            ;;
        --release)
            # The Windows installer, the zip, the Debian package and its
            # checks (dpkg-shlibdeps, lintian).
            packages+=(nsis zip dpkg-dev lintian binutils)
            ;;
        *)
            echo "unknown option: $group" >&2
            exit 2
            ;;
    esac
done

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
