# Sourced by the release package tests. Sets top (the checkout), dist (the
# folder the artefacts are in, the first argument), version (the CMake
# project's), presets and lv2_presets (the factory presets' file names) and preset_plots
# (the guide's pictures of them), and gives fail and check.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(cd "${1:?usage: $0 DIST_FOLDER}" && pwd)
version=$(sed -n 's/^project(TARV VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
presets=()
if [[ -d "$top/presets/vst3" ]]; then
    mapfile -t presets < <(cd "$top/presets/vst3" && ls -1 -- *.vstpreset 2>/dev/null | LC_ALL=C sort)
fi
lv2_presets=()
if [[ -d "$top/presets/lv2" ]]; then
    mapfile -t lv2_presets < <(cd "$top/presets/lv2" && ls -1 -- *.ttl 2>/dev/null | LC_ALL=C sort)
fi
preset_plots=()
if [[ -d "$top/docs/presets" ]]; then
    mapfile -t preset_plots < <(cd "$top/docs/presets" && ls -1 -- *.png 2>/dev/null | LC_ALL=C sort)
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# check DESCRIPTION COMMAND...: runs the command and fails with the
# description when it fails.
check() {
    local description=$1
    shift
    "$@" || fail "$description"
    echo "ok: $description"
}

# expected_files LIST: the list's lines with @VERSION@ filled in and each
# each line holding @PRESET@ repeated once per factory preset and each
# holding @LV2_PRESET@ once per LV2 preset file and @PRESET_PLOT@ once per
# picture of a preset, sorted.
expected_files() {
    local line preset plot
    while IFS= read -r line; do
        line=${line//@VERSION@/$version}
        if [[ "$line" == *@PRESET@* ]]; then
            for preset in "${presets[@]}"; do echo "${line//@PRESET@/$preset}"; done
        elif [[ "$line" == *@LV2_PRESET@* ]]; then
            for preset in "${lv2_presets[@]}"; do echo "${line//@LV2_PRESET@/$preset}"; done
        elif [[ "$line" == *@PRESET_PLOT@* ]]; then
            for plot in "${preset_plots[@]}"; do echo "${line//@PRESET_PLOT@/$plot}"; done
        else
            echo "$line"
        fi
    done < "$1" | LC_ALL=C sort
}

# same_lists EXPECTED ACTUAL: true when they agree; prints the difference.
same_lists() {
    diff -u --label expected --label actual "$1" "$2" >&2
}
