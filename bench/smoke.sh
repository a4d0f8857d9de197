#!/usr/bin/env bash
# Runs a benchmark program (with its arguments) in a new, empty temporary folder, removed
# afterwards: the benchmark must make everything it needs itself.
set -uo pipefail
dir=$(mktemp -d)
TMPDIR=$dir "$@"
rc=$?
rm -rf "$dir"
exit $rc
