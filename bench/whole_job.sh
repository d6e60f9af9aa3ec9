#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole job as a user runs it, one process per run, side by side in one
# run: `ombrix decode IN OUT.bmp` against a small libpng program doing the
# same (bench/libpng_decode.c), LoadPNG in `ombrix script` against `ombrix
# decode`, peak memory against the 32-bit image, start-up on a 1 x 1 PNG and
# a batch of 1000 PNGs of 16 x 16, one process each.
# Times are medians of RUNS runs (the pictures in interleaved rounds, start-up
# and batch by hyperfine); memory the median maximum RSS.
#
#   bash bench/whole_job.sh [BUILD] [IMAGE.png ...]
#
# BUILD is a build with -DOMBRIX_BENCH=ON (default build-bench). BASE=other/build
# adds that build's ombrix beside it (before and after in the same run).
# SMALL=1 without images runs only the start-up and the batch lines.
# Without images, the wallpapers Altai (RGB) and Patak (RGBA) of
# plasma-workspace-wallpapers are used.
set -euo pipefail
build=${1:-build-bench}
shift || true
runs=${RUNS:-5}
ombrix=$build/bin/ombrix
libpng=$build/bin/libpng_decode
for tool in "$ombrix" "$libpng"; do
  [[ -x $tool ]] || { echo "missing $tool: build with -DOMBRIX_BENCH=ON" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 2; }
images=("$@")
if [[ ${#images[@]} -eq 0 && -z ${SMALL:-} ]]; then
  for name in Altai Patak; do
    f=/usr/share/wallpapers/$name/contents/images/5120x2880.png
    [[ -f $f ]] && images+=("$f")
  done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 1 x 1 RGB PNG for the start-up.
python3 - "$work/one.png" <<'PY'
import struct, sys, zlib
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
ihdr = struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0)
data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(b'\x00\x10\x20\x30')) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(data)
PY

# 1000 PNGs of 16 x 16 (RGBA, each its own noise) for the tiny-files batch, and
# the loop that runs one program over them, one process per file.
mkdir -p "$work/tiny"
python3 - "$work/tiny" <<'PY'
import random, struct, sys, zlib
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
rng = random.Random(7)
for i in range(1000):
    raw = b''.join(b'\x01' + bytes(rng.randrange(256) for _ in range(64)) for _ in range(16))
    ihdr = struct.pack('>IIBBBBB', 16, 16, 8, 6, 0, 0, 0)
    with open('%s/t%04d.png' % (sys.argv[1], i), 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
PY
cat > "$work/tiny.sh" <<'SH'
# tiny.sh FOLDER OUT PROGRAM [ARGS...]: PROGRAM ARGS FILE OUT for every FILE.png of FOLDER
folder=$1 out=$2
shift 2
for f in "$folder"/*.png; do "$@" "$f" "$out" || exit 1; done
SH

# The median time in seconds of each command, in the order given.
medians() {
  hyperfine -N -w 1 -r "$runs" --export-json "$work/t.json" "$@" >/dev/null 2>&1
  python3 -c 'import json,sys; print(" ".join("%.6f" % r["median"] for r in json.load(open(sys.argv[1]))["results"]))' "$work/t.json"
}
# The same for the pictures, run in rounds (each command once a round, the
# order turned by one each round, a first round not counted), so that a
# machine that gets busier, or the writeback of the files written before,
# weighs on every command alike rather than on the one hyperfine runs first.
interleaved_medians() {
  python3 - "$runs" "$@" <<'PY'
import os, statistics, sys, time
runs, cmds = int(sys.argv[1]), [c.split() for c in sys.argv[2:]]
times = [[] for _ in cmds]
quiet = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
for r in range(runs + 1):
    for k in range(len(cmds)):
        i = (k + r) % len(cmds)
        start = time.perf_counter()
        pid = os.posix_spawn(cmds[i][0], cmds[i], os.environ, file_actions=quiet)
        os.waitpid(pid, 0)
        if r:
            times[i].append(time.perf_counter() - start)
print(" ".join("%.6f" % statistics.median(t) for t in times))
PY
}
# The median maximum RSS in KB of a command.
peak() {
  local all=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
    all+=("$(tail -1 "$work/rss")")
  done
  printf '%s\n' "${all[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}
ratio() { python3 -c "print('%.2f' % ($1 / $2))"; }
ms() { python3 -c "print('%.1f' % ($1 * 1000))"; }

printf '%-28s %-34s %10s %10s %7s\n' image job ours_ms yardstick_ms ratio
for img in ${images[@]+"${images[@]}"}; do
  name=$(basename "$(dirname "$(dirname "$(dirname "$img")")")")/$(basename "$img")
  script="$work/load.txt"
  printf 'form 64 48\nadd xpPicture P1 0 0 64 48\nP1.LoadPNG "%s"\n' "$img" > "$script"
  # The same bytes out of both programs, or the comparison means nothing.
  "$ombrix" decode "$img" "$work/a.bmp"
  "$libpng" "$img" "$work/b.bmp"
  cmp -s "$work/a.bmp" "$work/b.bmp" || echo "note: $name: the two BMP files differ" >&2
  cmds=("$ombrix decode $img $work/a.bmp" "$libpng $img $work/b.bmp" "$ombrix script $script")
  [[ -n ${BASE:-} ]] && cmds+=("$BASE/bin/ombrix decode $img $work/c.bmp" "$BASE/bin/ombrix script $script")
  read -r -a t <<<"$(interleaved_medians "${cmds[@]}")"
  printf '%-28s %-34s %10s %10s %7s\n' "$name" "ombrix decode / libpng" "$(ms "${t[0]}")" "$(ms "${t[1]}")" "$(ratio "${t[0]}" "${t[1]}")"
  printf '%-28s %-34s %10s %10s %7s\n' "$name" "LoadPNG in script / decode" "$(ms "${t[2]}")" "$(ms "${t[0]}")" "$(ratio "${t[2]}" "${t[0]}")"
  if [[ -n ${BASE:-} ]]; then
    printf '%-28s %-34s %10s %10s %7s\n' "$name" "BASE decode / libpng" "$(ms "${t[3]}")" "$(ms "${t[1]}")" "$(ratio "${t[3]}" "${t[1]}")"
    printf '%-28s %-34s %10s %10s %7s\n' "$name" "BASE LoadPNG in script / decode" "$(ms "${t[4]}")" "$(ms "${t[3]}")" "$(ratio "${t[4]}" "${t[3]}")"
  fi
  # Peak memory against the image at 32 bits per pixel.
  image_kb=$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); w,h=struct.unpack('>II',d[16:24]); print(w*h*4/1024)" "$img")
  for job in "decode:$ombrix decode $img $work/a.bmp" "libpng:$libpng $img $work/b.bmp" "script:$ombrix script $script" \
             ${BASE:+"BASE decode:$BASE/bin/ombrix decode $img $work/c.bmp"}; do
    label=${job%%:*}
    read -r -a cmd <<<"${job#*:}"
    kb=$(peak "${cmd[@]}")
    printf '%-28s %-34s %10s %10s %7s\n' "$name" "peak MB $label / 32-bit image" "$(python3 -c "print('%.1f' % ($kb / 1024))")" \
      "$(python3 -c "print('%.1f' % ($image_kb / 1024))")" "$(ratio "$kb" "$image_kb")"
  done
done
cmds=("$ombrix decode $work/one.png $work/o.bmp" "$libpng $work/one.png $work/p.bmp")
[[ -n ${BASE:-} ]] && cmds+=("$BASE/bin/ombrix decode $work/one.png $work/q.bmp")
read -r -a t <<<"$(runs=$(( runs < 20 ? 20 : runs )) medians "${cmds[@]}")"
printf '%-28s %-34s %10s %10s %7s\n' "1x1.png" "start-up: ombrix decode / libpng" "$(ms "${t[0]}")" "$(ms "${t[1]}")" "$(ratio "${t[0]}" "${t[1]}")"
[[ -n ${BASE:-} ]] && printf '%-28s %-34s %10s %10s %7s\n' "1x1.png" "start-up: BASE decode / libpng" "$(ms "${t[2]}")" "$(ms "${t[1]}")" "$(ratio "${t[2]}" "${t[1]}")"
cmds=("bash $work/tiny.sh $work/tiny $work/o.bmp $ombrix decode" "bash $work/tiny.sh $work/tiny $work/p.bmp $libpng")
[[ -n ${BASE:-} ]] && cmds+=("bash $work/tiny.sh $work/tiny $work/q.bmp $BASE/bin/ombrix decode")
read -r -a t <<<"$(runs=$(( runs < 5 ? 5 : runs )) medians "${cmds[@]}")"
printf '%-28s %-34s %10s %10s %7s\n' "1000 x 16x16.png" "batch: ombrix decode / libpng" "$(ms "${t[0]}")" "$(ms "${t[1]}")" "$(ratio "${t[0]}" "${t[1]}")"
[[ -n ${BASE:-} ]] && printf '%-28s %-34s %10s %10s %7s\n' "1000 x 16x16.png" "batch: BASE decode / libpng" "$(ms "${t[2]}")" "$(ms "${t[1]}")" "$(ratio "${t[2]}" "${t[1]}")"
exit 0
