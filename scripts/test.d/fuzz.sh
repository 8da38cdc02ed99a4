#!/usr/bin/env bash
# The fuzz smoke step of the test command: builds the fuzz targets with clang into
# build-fuzz and runs each for a fixed number of runs over its seeds and the inputs
# that once found faults, so that a regression fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/fuzz --build build-fuzz --runs "${FUZZ_SMOKE_RUNS:-20000}"
