#!/usr/bin/env bash
# `vitrelle submit` on a one-machine Slurm cluster (scripts/slurm-local): a keyframed look over a
# 100-frame clip in 4 chunks joins into the same frames as one `vitrelle render`, and a job one of
# whose chunks is cancelled makes `--wait` fail naming that chunk, with no output written.
# Exits 77 (ctest's skip) where Slurm or munge is missing or the cluster does not start.
# Usage: slurm_render_test.sh BIN_FOLDER SLURM_LOCAL_SCRIPT
set -euo pipefail

bin=$1
slurm_local=$2
vitrelle=$bin/vitrelle
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in munged slurmctld slurmd sbatch squeue scancel scontrol ffmpeg; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done

top=$(mktemp -d /tmp/vitrelle-slurm-test-XXXXXX)
# A cluster of its own, on ports of its own, so a cluster someone runs is left alone.
export VITRELLE_SLURM_DIR=$top/cluster
export VITRELLE_SLURM_PORT=$((20000 + $$ % 20000))
cleanup() {
  "$slurm_local" stop >/dev/null 2>&1 || true
  rm -rf "$top"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

started=$("$slurm_local" start) || skip "the local Slurm cluster does not start"
eval "$started"

# Every path goes through the batch scripts: quotes, blanks and a command substitution in the
# folder's name must stay just a name.
work="$top/it's a \$(touch injected) folder"
mkdir -p "$work"
cd "$work"
ffmpeg -v error -f lavfi -i testsrc2=size=160x90:rate=25 -frames:v 100 -pix_fmt yuv420p clip.mp4
look=(--set "Object Type=Droplet" --set "Geometry/Size=120"
  --key "Position/Center X@0=-60" --key "Position/Center X@99=60" --key "Refraction@50=80")

seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
start=$(date +%s.%N)
"$vitrelle" render clip.mp4 -o single.mkv "${look[@]}" -q
single_s=$(seconds_since "$start")

start=$(date +%s.%N)
"$vitrelle" submit clip.mp4 -o joined.mkv "${look[@]}" --chunk-frames 25 --wait -q >ids ||
  fail "submit --wait failed: $(cat joined.mkv.job/logs/*.log 2>/dev/null | tail -n 5)"
chunked_s=$(seconds_since "$start")
echo "one render ${single_s} s, 4 chunks and the join on the local cluster ${chunked_s} s"

[ "$(ls joined.mkv.job/seg_*.mkv | wc -l)" -eq 4 ] || fail "expected 4 segments"
ffmpeg -v error -i single.mkv -f framemd5 single.md5
ffmpeg -v error -i joined.mkv -f framemd5 joined.md5
[ "$(grep -vc '^#' single.md5)" -eq 100 ] || fail "the single render does not hold 100 frames"
diff single.md5 joined.md5 >/dev/null || fail "the joined frames differ from one render"
cmp -s single.mkv joined.mkv || fail "the joined FFV1 file is not byte for byte the single render's"
[ ! -e "$top/injected" ] && [ ! -e "$work/injected" ] || fail "a file name was run as a command"

# A job whose chunk 2 is cancelled before it runs: --wait names it and no output appears.
"$vitrelle" submit clip.mp4 -o cancelled.mkv "${look[@]}" --chunk-frames 25 --sbatch-arg=--hold \
  --wait -q >ids2 2>err2 &
waiter=$!
for _ in $(seq 100); do [ -s ids2 ] && break; sleep 0.2; done
read -r chunks join <ids2 || fail "submit printed no job ids: $(cat err2)"
scancel "${chunks}_2"
scontrol release "$chunks" "$join"
status=0
wait "$waiter" || status=$?
[ "$status" -eq 1 ] || fail "submit --wait with a cancelled chunk exited $status: $(cat err2)"
[ "$(wc -l <err2)" -eq 1 ] || fail "expected one line of error, got: $(cat err2)"
grep -q "chunk 2 (frames 50:74) failed" err2 || fail "the error does not name chunk 2: $(cat err2)"
[ ! -e cancelled.mkv ] || fail "cancelled.mkv was written"
ls -A | grep -q '^\.cancelled' && fail "a temporary output was left: $(ls -A)"
squeue --noheader --jobs="$chunks,$join" 2>/dev/null | grep -q . && fail "jobs left in the queue"
echo "PASS"
