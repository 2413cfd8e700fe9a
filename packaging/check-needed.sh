#!/bin/bash
# check-needed.sh BINARY NAME...: fails when BINARY's dynamic section lists a library whose file
# name starts with one of the NAMEs among those it needs (DT_NEEDED), or cannot be read.
set -euo pipefail
bin=$1
shift
needed=$(readelf -d -W "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
if [[ -z $needed ]]; then
    echo "check-needed: no needed libraries found in $bin (not a dynamic ELF file?)" >&2
    exit 1
fi
status=0
for name in "$@"; do
    while read -r lib; do
        if [[ $lib == "$name"* ]]; then
            echo "check-needed: $bin needs $lib, which it should load only when first used" >&2
            status=1
        fi
    done <<<"$needed"
done
[[ $status == 0 ]] && echo "check-needed: $bin needs none of: $*"
exit $status
