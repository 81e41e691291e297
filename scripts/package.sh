#!/usr/bin/env bash
# Builds what a release needs from a clean tree and leaves it in out/dist/:
#   ArdyxTARV-<version>-windows-x64-setup.exe   the Windows installer (NSIS)
#   ArdyxTARV-<version>-windows-x64.zip         the Windows bundle, to copy by hand
#   ardyx-tarv_<version>-1_amd64.deb            the Debian package
#   ardyx-tarv-<version>-linux-x86_64.tar.gz    the portable Linux archive
#   SHA256SUMS
# The version is the CMake project's. Every binary is built against JUCE
# 7.0.12, the framework whose identity hosts are meant to see, found as
# scripts/juce712.sh says.
#
# The artefacts are reproducible: every time stamp is the last commit's
# (SOURCE_DATE_EPOCH), the binaries hold no path of the machine that built
# them, and archive members are sorted with fixed owners.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/juce712.sh
bash scripts/install-deps.sh --release

if [[ -n "$(git status --porcelain --untracked-files=no)" ]]; then
    echo "warning: the tree has uncommitted changes; the artefacts will not match the last commit" >&2
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8
umask 022

jobs=${TARV_JOBS:-$(nproc)}
work=build/package
dist=out/dist
rm -rf "$work" "$dist"
mkdir -p "$work" "$dist"

# --- Builds ------------------------------------------------------------------

# The Linux binaries link the system's zlib, libpng, libjpeg, FLAC and Ogg
# Vorbis, as the build on Debian's JUCE does, instead of the copies JUCE
# 7.0.12 compiles in: the system's security updates then reach them, and
# the package holds no embedded copy of a Debian library.
system_codecs="-DJUCE_INCLUDE_ZLIB_CODE=0 -DJUCE_INCLUDE_PNGLIB_CODE=0 -DJUCE_INCLUDE_JPEGLIB_CODE=0"
system_codecs+=" -DJUCE_INCLUDE_FLAC_CODE=0 -DJUCE_INCLUDE_OGGVORBIS_CODE=0"
linux_build=$work/linux
windows_build=$work/windows
# The two builds run side by side, each on half the jobs: each waits most
# of its time on a few large framework files that compile on one core.
build_jobs=$(( jobs > 1 ? jobs / 2 : 1 ))
linux_log=$work/linux-build.log
(
    cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARV_BUILD_TESTS=OFF \
        -DTARV_REPRODUCIBLE=ON -DTARV_JUCE_DIR="$juce_dir" \
        -DCMAKE_C_FLAGS="$system_codecs" -DCMAKE_CXX_FLAGS="$system_codecs" &&
        cmake --build "$linux_build" -j "$build_jobs" --target TarvPlugin_VST3 TarvPlugin_LV2 TarvPlugin_Standalone tarv-render
) > "$linux_log" 2>&1 &
linux_pid=$!
windows_status=0
TARV_JOBS=$build_jobs bash scripts/build-windows.sh --build-dir "$windows_build" -- -DTARV_REPRODUCIBLE=ON ||
    windows_status=$?
linux_status=0
wait "$linux_pid" || linux_status=$?
echo "== the Linux build"
cat "$linux_log"
(( linux_status == 0 )) || { echo "error: the Linux build failed" >&2; exit 1; }
(( windows_status == 0 )) || { echo "error: the Windows build failed" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux_build/CMakeCache.txt")
[[ -n "$version" ]] || { echo "error: no project version in $linux_build/CMakeCache.txt" >&2; exit 1; }
linux_artefacts=$linux_build/source/TarvPlugin_artefacts/Release
# Nothing is signed. A signed release signs the module inside this bundle
# here, before the zip and the installer take copies of it; the installer
# script says where the installer and its uninstaller are signed.
windows_bundle="$windows_build/source/TarvPlugin_artefacts/Release/VST3/Ardyx TARV.vst3"
render=$linux_build/tools/tarv-render/tarv-render

# --- Shared pieces -----------------------------------------------------------

presets=()
if [[ -d presets/vst3 ]]; then
    mapfile -t presets < <(find presets/vst3 -maxdepth 1 -name '*.vstpreset' | sort)
fi
# copy_guide DIR: the user guide, its pages and their pictures, keeping the
# folders their links name.
copy_guide() {
    mkdir -p "$1"
    cp docs/*.md docs/*.png "$1/"
    if [[ -d docs/presets ]]; then
        mkdir -p "$1/presets"
        cp docs/presets/*.png "$1/presets/"
    fi
}

# strip_linux FILE...: the symbol tables and the compiler's notes go, as
# Debian's own packages do; the dynamic symbols hosts look up stay.
strip_linux() {
    for file in "$@"; do
        strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"
    done
}

# The Linux files, laid out once and copied into the package and the archive.
linux_files=$work/linux-files
mkdir -p "$linux_files/bin"
cp -R "$linux_artefacts/VST3/Ardyx TARV.vst3" "$linux_artefacts/LV2/Ardyx TARV.lv2" "$linux_files/"
cp "$linux_artefacts/Standalone/Ardyx TARV" "$linux_files/bin/ardyx-tarv"
cp "$render" "$linux_files/bin/tarv-render"
strip_linux "$linux_files/Ardyx TARV.vst3/Contents/x86_64-linux/Ardyx TARV.so" \
    "$linux_files/Ardyx TARV.lv2/libArdyx TARV.so" "$linux_files/bin/ardyx-tarv" "$linux_files/bin/tarv-render"
linux_binaries=("$linux_files/Ardyx TARV.vst3/Contents/x86_64-linux/Ardyx TARV.so"
    "$linux_files/Ardyx TARV.lv2/libArdyx TARV.so" "$linux_files/bin/ardyx-tarv" "$linux_files/bin/tarv-render")

# normalise DIR: modes that do not depend on the umask of whoever built it,
# and every time stamp at the commit's.
normalise() {
    find "$1" -type d -exec chmod 755 {} +
    find "$1" -type f -exec chmod go-w,a+r {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# tar_gz DIR NAME OUT: DIR's contents under the top folder NAME, sorted,
# owned by root, at the commit's time.
tar_gz() {
    tar -C "$1" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        --format=gnu --transform="s,^\\.,$2," -cf - . | gzip -9n > "$3"
}

# --- Debian package ----------------------------------------------------------

# No address for the package is published yet; .invalid says so.
maintainer="Ardyx <tarv@ardyx.invalid>"
deb_root=$work/deb
deb_doc=$deb_root/usr/share/doc/ardyx-tarv
mkdir -p "$deb_root/DEBIAN" "$deb_root/usr/lib/vst3" "$deb_root/usr/lib/lv2" "$deb_root/usr/bin" \
    "$deb_root/usr/share/applications" "$deb_root/usr/share/icons/hicolor/scalable/apps" \
    "$deb_root/usr/share/man/man1" "$deb_doc"
cp -R "$linux_files/Ardyx TARV.vst3" "$deb_root/usr/lib/vst3/"
cp -R "$linux_files/Ardyx TARV.lv2" "$deb_root/usr/lib/lv2/"
cp "$linux_files/bin/ardyx-tarv" "$linux_files/bin/tarv-render" "$deb_root/usr/bin/"
if [[ ${#presets[@]} -gt 0 ]]; then
    mkdir -p "$deb_root/usr/share/vst3/presets/Ardyx/Ardyx TARV"
    cp "${presets[@]}" "$deb_root/usr/share/vst3/presets/Ardyx/Ardyx TARV/"
fi
cp packaging/linux/ardyx-tarv.desktop "$deb_root/usr/share/applications/"
cp packaging/linux/ardyx-tarv.svg "$deb_root/usr/share/icons/hicolor/scalable/apps/"
bash packaging/linux/help-to-man.sh "$render" "$version" | gzip -9n > "$deb_root/usr/share/man/man1/tarv-render.1.gz"
gzip -9n < packaging/linux/ardyx-tarv.1 > "$deb_root/usr/share/man/man1/ardyx-tarv.1.gz"
cp packaging/linux/copyright "$deb_doc/copyright"
copy_guide "$deb_doc"
gzip -9n < CHANGELOG.md > "$deb_doc/changelog.gz"
{
    echo "ardyx-tarv ($version-1) unstable; urgency=medium"
    echo
    echo "  * Release $version; see changelog.gz for what changed."
    echo
    echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$deb_doc/changelog.Debian.gz"

# dpkg-shlibdeps finds the packages of the libraries the binaries link; it
# reads the package's name from a debian/control of its own.
shlibdeps=$work/shlibdeps
mkdir -p "$shlibdeps/debian"
printf 'Source: ardyx-tarv\n\nPackage: ardyx-tarv\nArchitecture: amd64\n' > "$shlibdeps/debian/control"
deb_binaries=("$deb_root/usr/lib/vst3/Ardyx TARV.vst3/Contents/x86_64-linux/Ardyx TARV.so"
    "$deb_root/usr/lib/lv2/Ardyx TARV.lv2/libArdyx TARV.so" "$deb_root/usr/bin/ardyx-tarv" "$deb_root/usr/bin/tarv-render")
deb_binaries=("${deb_binaries[@]/#/$PWD/}")
linked=$(cd "$shlibdeps" && dpkg-shlibdeps -O -xardyx-tarv "${deb_binaries[@]}" | sed -n 's/^shlibs:Depends=//p')
[[ -n "$linked" ]] || { echo "error: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# The framework opens libX11 and its extensions with dlopen, so no linker
# records them (libXss, for keeping the screen saver away, is optional);
# the window draws its text in DejaVu Sans.
depends="$linked, libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, fonts-dejavu-core"

normalise "$deb_root"
chmod 755 "$deb_root/usr/bin/ardyx-tarv" "$deb_root/usr/bin/tarv-render"
(cd "$deb_root" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
cat > "$deb_root/DEBIAN/control" <<CONTROL
Package: ardyx-tarv
Version: $version-1
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$deb_root" | cut -f1)
Depends: $depends
Recommends: libjack-jackd2-0 | libjack0, libxss1
Suggests: jackd2
Section: sound
Priority: optional
Description: stereo live-capture performance effect (VST3, LV2, JACK)
 TARV records the last 16 seconds of its input and passes the signal
 through. CAPTURE freezes the most recent note length of the tempo and
 repeats it as a loop that starts on the first loud event; TIGHTEN shortens
 the loop, by hand or swept over a number of beats. Each repeat goes
 through a decay, bit crush, filter, drive, chorus, phaser, a tempo-synced
 ping-pong delay and a room.
 .
 This package holds the VST3 plug-in (/usr/lib/vst3), the LV2 plug-in
 (/usr/lib/lv2), the standalone app on JACK (ardyx-tarv) and the offline
 renderer tarv-render.
CONTROL
normalise "$deb_root/DEBIAN"
deb=$dist/ardyx-tarv_${version}-1_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$deb_root" "$deb"

# --- Portable Linux archive --------------------------------------------------

tar_name=ardyx-tarv-$version-linux-x86_64
tar_root=$work/tar
mkdir -p "$tar_root/doc"
cp -R "$linux_files/." "$tar_root/"
if [[ ${#presets[@]} -gt 0 ]]; then
    mkdir -p "$tar_root/presets"
    cp "${presets[@]}" "$tar_root/presets/"
fi
copy_guide "$tar_root/doc"
cp CHANGELOG.md "$tar_root/doc/"
cp LICENSE packaging/linux/install.sh packaging/linux/uninstall.sh "$tar_root/"

# What the binaries need, measured on them: the newest glibc symbol version
# any of them asks for, the libraries ldd resolves, and the ones the
# framework names for dlopen.
glibc=$(objdump -T "${linux_binaries[@]}" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
linked_names=$(ldd "${linux_binaries[@]}" | sed -n 's/^\t\([^ ]*\) => .*/\1/p' | sort -u)
linked_list=$(sed 's/^/    /' <<< "$linked_names")
loaded_list=$(strings "${linux_binaries[@]}" | grep -E '^lib[A-Za-z0-9_+-]+\.so(\.[0-9]+)*$' | sort -u |
    comm -23 - <(echo "$linked_names") | sed 's/^/    /')
# fill_template TEMPLATE: the @NAME@ fields filled in.
fill_template() {
    local line
    while IFS= read -r line; do
        case "$line" in
            @LINKED@) echo "$linked_list" ;;
            @LOADED@) echo "$loaded_list" ;;
            *) line=${line//@VERSION@/$version}; echo "${line//@GLIBC@/$glibc}" ;;
        esac
    done < "$1"
}
fill_template packaging/linux/README.txt.in > "$tar_root/README.txt"
normalise "$tar_root"
chmod 755 "$tar_root/install.sh" "$tar_root/uninstall.sh" "$tar_root/bin/ardyx-tarv" "$tar_root/bin/tarv-render"
tar_gz "$tar_root" "$tar_name" "$dist/$tar_name.tar.gz"

# --- Windows zip -------------------------------------------------------------

# crlf FILE OUT: text for Notepad.
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }

zip_name=ArdyxTARV-$version-windows-x64
zip_root=$work/zip/$zip_name
mkdir -p "$zip_root/Guide"
cp -R "$windows_bundle" "$zip_root/"
if [[ ${#presets[@]} -gt 0 ]]; then
    mkdir -p "$zip_root/Presets"
    cp "${presets[@]}" "$zip_root/Presets/"
fi
copy_guide "$zip_root/Guide"
crlf LICENSE "$zip_root/LICENSE.txt"
fill_template packaging/windows/README.txt.in > "$work/README.txt"
crlf "$work/README.txt" "$zip_root/README.txt"
normalise "$work/zip"
# zip stores local times: under TZ=UTC they are the commit's. -X leaves out
# owners and extra time fields, -D the directory entries; names go in sorted.
(cd "$work/zip" && find "$zip_name" -type f | sort | zip -q -X -D -9 "$OLDPWD/$dist/$zip_name.zip" -@)

# --- Windows installer -------------------------------------------------------

nsis=$work/nsis
mkdir -p "$nsis/bundle" "$nsis/presets" "$nsis/docs"
cp -R "$windows_bundle" "$nsis/bundle/"
if [[ ${#presets[@]} -gt 0 ]]; then
    cp "${presets[@]}" "$nsis/presets/"
fi
copy_guide "$nsis/docs"
crlf LICENSE "$nsis/docs/LICENSE.txt"
normalise "$nsis"

# nsis_lists SOURCE DESTINATION: appends the File lines that install SOURCE's
# files under DESTINATION to install-files.nsh, and the Delete and RMDir
# lines that take them away again to uninstall-files.nsh (folders deepest
# first, each only when empty).
nsis_lists() {
    local source=$1 destination=$2 file dir
    while IFS= read -r -d '' dir; do
        dir=${dir#"$source"}
        echo "SetOutPath \"$destination${dir//\//\\}\""
        while IFS= read -r -d '' file; do
            echo "File \"$PWD/$file\""
        done < <(find "$source$dir" -mindepth 1 -maxdepth 1 -type f -print0 | sort -z)
    done < <(find "$source" -type d -print0 | sort -z) >> "$nsis/install-files.nsh"
    {
        while IFS= read -r -d '' file; do
            file=${file#"$source"}
            echo "Delete \"$destination${file//\//\\}\""
        done < <(find "$source" -type f -print0 | sort -z)
        while IFS= read -r -d '' dir; do
            dir=${dir#"$source"}
            echo "RMDir \"$destination${dir//\//\\}\""
        done < <(find "$source" -type d -print0 | sort -rz)
    } >> "$nsis/uninstall-files.nsh"
}
: > "$nsis/install-files.nsh"
: > "$nsis/uninstall-files.nsh"
nsis_lists "$nsis/bundle" '$COMMONFILES64\VST3'
if [[ ${#presets[@]} -gt 0 ]]; then
    nsis_lists "$nsis/presets" '$COMMONFILES64\VST3 Presets\Ardyx\Ardyx TARV'
    printf 'RMDir "%s"\n' '$COMMONFILES64\VST3 Presets\Ardyx' '$COMMONFILES64\VST3 Presets' >> "$nsis/uninstall-files.nsh"
fi
nsis_lists "$nsis/docs" '$INSTDIR'
size_kb=$(du -sk "$nsis/bundle" "$nsis/presets" "$nsis/docs" | awk '{ total += $1 } END { print total }')
installer=$dist/$zip_name-setup.exe
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$PWD/$nsis" -DOUTFILE="$PWD/$installer" -DSIZE_KB="$size_kb" \
    packaging/windows/installer.nsi

# --- Checksums ---------------------------------------------------------------

(cd "$dist" && sha256sum -- * > SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$dist"/*
echo "Release $version in $PWD/$dist:"
(cd "$dist" && ls -l && cat SHA256SUMS)
