#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes tools/ombrix/hot.order: the functions of the tool that a decode of a
# small PNG runs (start-up, decode, BMP output over a new and an existing
# file), mangled, one a line. The tool's link places them side by side when
# lld links it. Run it after large changes of the start-up or decode paths;
# names that no longer exist are skipped by the link.
#
#   bash scripts/hot_order.sh [BUILD]      (needs valgrind and python3)
set -euo pipefail
build=${1:-build}
tool=$(realpath "$build/bin/ombrix")
out=$(dirname "$0")/../tools/ombrix/hot.order
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import struct, sys, zlib
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
def png(name, w, h, colour, channels):
    raw = b''.join(b'\x01' + bytes((x * 37 + y * 11) & 255 for x in range(w * channels)) for y in range(h))
    ihdr = struct.pack('>IIBBBBB', w, h, 8, colour, 0, 0, 0)
    with open('%s/%s' % (sys.argv[1], name), 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
png('rgba.png', 16, 16, 6, 4)
png('rgb.png', 1, 1, 2, 3)
PY
for run in rgba.png rgb.png rgba.png; do
  valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$work/cg.%p" \
    "$tool" decode "$work/$run" "$work/out.bmp"
done
# Lines of callgrind_annotate: "COUNT (PERCENT)  FILE:FUNCTION [OBJECT]".
for f in "$work"/cg.*; do
  callgrind_annotate --threshold=100 "$f" | grep -F "[$tool]" |
    sed -E 's/^ *[0-9,]+ +\([ 0-9.]+%\) +//; s/ \[[^]]*\]$//; s/^.*://'
done | grep -v -e '^0x' -e ' ' | LC_ALL=C sort -u > "$out"
echo "$(wc -l < "$out") functions in $out"
