#!/usr/bin/env bash
# Runs one fuzz target once over each input of its seed corpus and its regression
# inputs, without fuzzing: replay.sh BINARY TARGET WORKDIR
set -euo pipefail
binary=$1 target=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work/$target"
mkdir -p "$work/$target/tmp"
python3 "$here/seeds.py" "$target" "$work/$target/inputs"
export TMPDIR=$work/$target/tmp
"$binary" "$work/$target/inputs"/*
