#!/usr/bin/env bash
# Runs every release package test over the artefacts in DIST_FOLDER (what
# scripts/package.sh leaves in out/dist) and fails when any of them fails.
#
# Usage: run-tests.sh DIST_FOLDER
set -uo pipefail
here=$(dirname "$0")
# lintian, lilv's tools, JACK and Xvfb; Wine came with the Windows build.
bash "$here/../../scripts/install-deps.sh" --tests --release || exit 1
failed=()
for test in test-archives.sh test-deb.sh test-installer.sh; do
    echo "=== $test"
    bash "$here/$test" "$@" || failed+=("$test")
done
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "=== every package test passed"
