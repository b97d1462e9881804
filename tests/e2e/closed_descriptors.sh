#!/usr/bin/env bash
# Starts a program as a careless launcher would: with some of descriptors 0-2 closed and a font
# configuration that makes fontconfig complain on standard error (it still finds the fonts).
#     tests/e2e/closed_descriptors.sh "0 1 2" build/linux-debug/ovenbell 90
set -euo pipefail
closed=$1
shift
export FONTCONFIG_FILE
FONTCONFIG_FILE="$(cd "$(dirname "$0")" && pwd)/complaining_fonts.conf"
for descriptor in $closed; do
    eval "exec $descriptor>&-"
done
exec "$@"
