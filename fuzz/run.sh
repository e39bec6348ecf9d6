#!/bin/sh
# Runs each fuzzer for SECONDS under its sanitizers, from the committed
# seeds, with a 10 s limit per input and a memory limit: 512 MB for the
# picture readers, so that a file which makes them hold far more than any
# sheet needs (the largest takes 266 MB) is a finding, 2 GB for the script
# parser. New inputs grow a working corpus in the build folder; the
# committed seeds stay as they are. A finding stops the run and is left in
# BUILD/findings/, to become a fixture under fuzz/findings/ (the ordinary
# tests replay those).
# usage: fuzz/run.sh BUILD SECONDS
set -e
build=$1
seconds=$2
cd "$(dirname "$0")/.."
mkdir -p "$build/findings"
# A small quarantine: the loaders free pictures of up to 256 MB, and the
# default one spends more time poisoning them than trying inputs.
ASAN_OPTIONS="quarantine_size_mb=16:max_free_fill_size=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export ASAN_OPTIONS

# fuzz NAME SEEDS LIMIT_MB [DICTIONARY]
fuzz() {
    name=$1
    seeds=fuzz/corpus/$2
    work=$build/corpus/$name
    mkdir -p "$work"
    echo "== fuzz_$name, $seconds s"
    if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb="$3" -malloc_limit_mb="$3" \
            ${4:+-dict="$4"} -timeout=10 -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
            "$work" "$seeds" >"$build/findings/$name.log" 2>&1; then
        tail -n 40 "$build/findings/$name.log"
        echo "fuzz_$name found a fault: $build/findings/$name-*" >&2
        exit 1
    fi
    grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$build/findings/$name.log" || true
}

fuzz pcx_decode_memory pcx 512
fuzz pcx_load pcx 512
fuzz png_read png 512 fuzz/png.dict
fuzz script_parse script 2048
