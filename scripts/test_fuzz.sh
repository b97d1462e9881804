#!/usr/bin/env bash
# Fuzz stage: builds the command-line reading with libFuzzer, ASan and UBSan (Debian's clang) and
# runs it for about a minute from the corpus in tests/fuzz, against two other readings of the
# rules. New inputs it finds go to the build folder; the repository's corpus is only read.
#     scripts/test_fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
out=build/fuzz
mkdir -p "$out/corpus"

clang++-14 -std=c++20 -O1 -g -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Ishell shell/start_seconds.cpp tests/fuzz/start_seconds_fuzz.cpp \
    -o "$out/start_seconds_fuzz"

# The first corpus folder is where libFuzzer writes; crashes go to $out too.
"$out/start_seconds_fuzz" "$out/corpus" tests/fuzz/start_seconds_corpus \
    -max_total_time="$seconds" -max_len=512 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/" 2>&1 | tail -n 40
