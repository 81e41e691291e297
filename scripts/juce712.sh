# Sourced by every script that builds against JUCE 7.0.12, the framework
# whose identity hosts are meant to see: the one place that says where it
# is. Sets juce_dir to its absolute path, taken from TARV_JUCE_DIR
# (environment) or ../shared/juce-7.0.12 beside the checkout. Without it the
# calling script stops with one message that says where to get it; with
# --optional (". scripts/juce712.sh --optional", as scripts/test.sh does)
# juce_dir is left empty instead, unless TARV_JUCE_DIR names a folder that
# is not JUCE 7.0.12. The caller is in the top of the checkout.
juce_dir=${TARV_JUCE_DIR:-}
if [[ -z "$juce_dir" && -d ../shared/juce-7.0.12 ]]; then
    juce_dir=$(cd ../shared/juce-7.0.12 && pwd)
fi
if [[ -n "$juce_dir" && -d "$juce_dir" ]]; then
    juce_dir=$(cd "$juce_dir" && pwd)
fi
if [[ -z "$juce_dir" && "${1:-}" == --optional ]]; then
    : # absent, and the caller goes on without it
elif [[ -z "$juce_dir" ]] || ! grep -qE "^project\(JUCE VERSION 7\.0\.12[ )]" "$juce_dir/CMakeLists.txt" 2>/dev/null; then
    echo "error: $(basename "$0") needs a JUCE 7.0.12 checkout (its CMakeLists.txt, modules/ and extras/Build/)," \
         "${juce_dir:+and $juce_dir is not one; }get it with" \
         "\"git clone --branch 7.0.12 --depth 1 https://github.com/juce-framework/JUCE\" and point to it with" \
         "TARV_JUCE_DIR=/path/to/JUCE bash scripts/$(basename "$0") (or put it at ../shared/juce-7.0.12)" >&2
    exit 1
fi
