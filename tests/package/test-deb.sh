#!/usr/bin/env bash
# The Debian package, installed as a system installs it (as root): lintian
# finds no errors; after dpkg -i, Steinberg's validator passes the bundle in
# /usr/lib/vst3, lv2ls finds the plug-in in /usr/lib/lv2, ardyx-tarv opens
# its ports on a JACK server, and tarv-render renders its demo from /usr/bin
# with the same bits as the tested build; dpkg -r leaves none of its files
# and dpkg --purge leaves the system's file list as it was.
#
# Usage: test-deb.sh DIST_FOLDER
. "$(dirname "$0")/common.sh"
[[ $(id -u) -eq 0 ]] || fail "the package test installs with dpkg and needs root"
deb=$dist/ardyx-tarv_${version}-1_amd64.deb
validator=$top/../shared/tools/vst3-validator/linux-x86_64/validator
work=$(mktemp -d)
jackd_pid="" xvfb_pid="" app_pid="" authority="" installed=""
stop() { # PID: SIGTERM, then SIGKILL after 10 s
    [[ -n "$1" ]] || return 0
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    # A failed check leaves no package behind for the builds' own tests to
    # find beside their bundles.
    if [[ -n "$installed" ]]; then dpkg --purge ardyx-tarv > /dev/null 2>&1 || true; fi
    stop "$app_pid"
    stop "$xvfb_pid"
    if [[ -n "$authority" ]]; then
        for server in $(pgrep -f -- "Xvfb .*-auth $authority\$"); do stop "$server"; done
    fi
    stop "$jackd_pid"
    rm -rf "$work"
}
trap cleanup EXIT

echo "== lintian"
lintian "$deb" > "$work/lintian.txt" 2>&1 || true
sed 's/^/    /' "$work/lintian.txt"
grep -q '^E: ' "$work/lintian.txt" && fail "lintian reports errors"
echo "ok: lintian reports no errors"

check "the package's version is the project's" \
    test "$(dpkg-deb -f "$deb" Version)" = "$version-1"

# The system's files, to compare with once the package is purged. The
# package's own paths are the ones that matter; the rest shows a stray
# file that a maintainer script would leave.
system_files() { find /usr /etc /opt /var/lib/dpkg/info -xdev -path /usr/local -prune -o -print 2>/dev/null | LC_ALL=C sort; }
if dpkg-query -W -f='${Status}' ardyx-tarv 2>/dev/null | grep -q "installed\|config-files"; then
    echo "(purging the ardyx-tarv left installed before)"
    dpkg --purge ardyx-tarv > /dev/null
fi
system_files > "$work/before"

echo "== dpkg -i"
installed=yes
dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
dpkg -L ardyx-tarv | LC_ALL=C sort > "$work/owned"
for path in "/usr/lib/vst3/Ardyx TARV.vst3/Contents/x86_64-linux/Ardyx TARV.so" \
    "/usr/lib/lv2/Ardyx TARV.lv2/manifest.ttl" /usr/bin/ardyx-tarv /usr/bin/tarv-render \
    /usr/share/applications/ardyx-tarv.desktop /usr/share/icons/hicolor/scalable/apps/ardyx-tarv.svg \
    /usr/share/man/man1/tarv-render.1.gz /usr/share/man/man1/ardyx-tarv.1.gz \
    /usr/share/doc/ardyx-tarv/copyright /usr/share/doc/ardyx-tarv/changelog.gz /usr/share/doc/ardyx-tarv/manual.md; do
    [[ -f "$path" ]] || fail "the package installed no $path"
done
for preset in "${presets[@]}"; do
    [[ -f "/usr/share/vst3/presets/Ardyx/Ardyx TARV/$preset" ]] || fail "the package installed no preset $preset"
done
echo "ok: the files are where the system and hosts look"

check "man shows tarv-render's page with its options" \
    bash -c 'man -l /usr/share/man/man1/tarv-render.1.gz 2>/dev/null | grep -q -- "--list-parameters"'

if [[ -x "$validator" ]]; then
    "$validator" -e "/usr/lib/vst3/Ardyx TARV.vst3" > "$work/validator.log" 2>&1 || true
    tail -n 3 "$work/validator.log"
    grep -Eq "Result: [0-9]+ tests passed, 0 tests failed" "$work/validator.log" ||
        fail "Steinberg's validator fails the installed bundle"
    echo "ok: Steinberg's validator (its extensive run) passes /usr/lib/vst3/Ardyx TARV.vst3"
else
    echo "(no validator at $validator: left out)"
fi

# lv2ls with nothing in the user's folders: it can only find the system's.
mkdir -p "$work/home"
check "lv2ls lists urn:ardyx:tarv from /usr/lib/lv2" \
    bash -c 'env -u LV2_PATH HOME="$1" lv2ls | grep -Fxq urn:ardyx:tarv' _ "$work/home"
check "lv2info finds it in /usr/lib/lv2" \
    bash -c 'env -u LV2_PATH HOME="$1" lv2info urn:ardyx:tarv | grep -q "file:///usr/lib/lv2/Ardyx%20TARV.lv2/"' _ "$work/home"

echo "== tarv-render from /usr/bin"
(cd "$work" && HOME=$work/home tarv-render --demo demo.wav --quiet) || fail "tarv-render --demo failed"
[[ "$(head -c 4 "$work/demo.wav")" == RIFF && $(stat -c %s "$work/demo.wav") -gt 100000 ]] ||
    fail "tarv-render --demo wrote no WAV file"
echo "ok: tarv-render --demo renders"
# The release's build (Release, paths mapped, the system's codecs, stripped)
# must not change a bit of the output: the demo matches that of the tested
# JUCE 7.0.12 build, when that build is there.
reference=${TARV_REFERENCE_RENDER:-$top/build/juce712/tools/tarv-render/tarv-render}
if [[ -x "$reference" ]]; then
    (cd "$work" && HOME=$work/home "$reference" --demo reference.wav --quiet) || fail "$reference --demo failed"
    cmp -s "$work/demo.wav" "$work/reference.wav" || fail "the packaged tarv-render's demo differs from $reference's"
    echo "ok: the demo is bit for bit that of $reference"
else
    echo "(no $reference: the comparison with the tested build is left out)"
fi

echo "== ardyx-tarv on a JACK server"
# The dummy backend needs no sound card and no real-time rights; the app,
# in a virtual display, opens JACK by itself when a server runs.
export JACK_DEFAULT_SERVER=tarv-package-test JACK_NO_START_SERVER=1
jackd --no-realtime -t 20000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
jack_lsp > /dev/null 2>&1 || { cat "$work/jackd.log" >&2; fail "the JACK server did not start"; }
HOME=$work/home xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash -c 'echo "$$ $XAUTHORITY" > "$0.tmp" && mv "$0.tmp" "$0" && exec ardyx-tarv' "$work/app.pid" \
    > "$work/app.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -f "$work/app.pid" ]] && break; sleep 0.1; done
[[ -f "$work/app.pid" ]] || fail "ardyx-tarv did not start"
read -r app_pid authority < "$work/app.pid"
ports=""
for _ in $(seq 300); do
    ports=$(jack_lsp 2>/dev/null | grep -F "Ardyx TARV:" | LC_ALL=C sort | tr '\n' ' ' || true)
    [[ "$ports" == "Ardyx TARV:in_1 Ardyx TARV:in_2 Ardyx TARV:out_1 Ardyx TARV:out_2 " ]] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
[[ "$ports" == "Ardyx TARV:in_1 Ardyx TARV:in_2 Ardyx TARV:out_1 Ardyx TARV:out_2 " ]] ||
    { cat "$work/app.log" >&2; fail "ardyx-tarv showed no JACK ports (found: $ports)"; }
mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$app_pid/status")
(( (16#$mask >> 14) & 1 )) || fail "ardyx-tarv showed its ports before it took SIGTERM"
kill -TERM "$app_pid"
status=0
wait "$xvfb_pid" || status=$?
app_pid="" xvfb_pid=""
[[ $status -eq 0 ]] || { cat "$work/app.log" >&2; fail "ardyx-tarv exited with status $status after SIGTERM"; }
echo "ok: ardyx-tarv opens its JACK ports and quits on SIGTERM"
stop "$jackd_pid"
jackd_pid=""

echo "== dpkg -r and dpkg --purge"
dpkg -r ardyx-tarv > /dev/null
installed=""
left=$(while IFS= read -r path; do [[ -f "$path" || -L "$path" ]] && echo "$path"; done < "$work/owned" || true)
[[ -z "$left" ]] || fail "dpkg -r left these files: $left"
echo "ok: dpkg -r removes every file of the package"
# With no configuration files, dpkg -r has taken its record too.
if dpkg-query -W -f='${Status}' ardyx-tarv 2>/dev/null | grep -q "config-files"; then
    dpkg --purge ardyx-tarv > /dev/null
fi
system_files > "$work/after"
same_lists "$work/before" "$work/after" || fail "the system's files differ from before the package was installed"
echo "ok: after dpkg --purge the system's files are as before"
