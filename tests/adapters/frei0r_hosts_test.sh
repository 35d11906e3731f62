#!/usr/bin/env bash
# The frei0r filter under a real host: ffmpeg, melt or gst-launch-1.0 renders
# a keyframed look onto a real clip, and the decoded frames must equal those
# of `vitrelle render` with the same settings file, byte for byte.
# Usage: frei0r_hosts_test.sh ffmpeg|melt|gst. Exits 77 (skipped) when the
# host or its frei0r support is not installed.
set -euo pipefail
host=$1
bin=${VITRELLE_BIN:?}
data=${VITRELLE_TEST_DATA:?}
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

case $host in
ffmpeg) command -v ffmpeg >/dev/null || skip "ffmpeg is not installed"
        [[ $(ffmpeg -hide_banner -filters 2>/dev/null) == *" frei0r "* ]] || skip "this ffmpeg has no frei0r filter" ;;
melt) command -v melt >/dev/null || skip "melt is not installed" ;;
gst) command -v gst-launch-1.0 >/dev/null || skip "gst-launch-1.0 is not installed" ;;
*) fail "unknown host '$host'" ;;
esac
command -v ffmpeg >/dev/null || skip "ffmpeg is needed to make and decode the clips"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FREI0R_PATH=$bin/frei0r-1
# A sanitized plug-in needs the sanitizer runtime loaded first in a host that is not.
run_host() {
  if [ -n "${VITRELLE_ASAN_RUNTIME:-}" ]; then
    LD_PRELOAD=$VITRELLE_ASAN_RUNTIME ASAN_OPTIONS=detect_leaks=0:detect_odr_violation=0 "$@"
  else
    "$@"
  fi
}
# Decoded RGBA bytes of a clip, as a checksum.
frames_sum() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgba - | md5sum | cut -d' ' -f1; }

# A real clip: a photograph panned under a 192x144 window, 8 frames at 25 fps.
ffmpeg -v error -loop 1 -i "$data/pictures/chelsea.png" -vf "crop=192:144:x='40+12*n':y=60" \
  -frames:v 8 -start_number 0 "$work/clip_%04d.png"
clip=$work/clip_%04d.png
frames=8
clip_length=0.000008 # 8 frames, in millions
rate=0.025           # 25 fps, in thousands

# Two keyframed looks saved by the host program, with its renders as the reference.
"$bin/vitrelle" render "$clip" --fps 25 -o "$work/refA_%04d.png" -q --set "Object Type=Droplet" \
  --set "Geometry/Size=280" --key "Position/Center X@0=-500" --key "Position/Center X@7=500" \
  --key "Optics/Color@0=#FF8000" --key "Optics/Color@7=#2060FF" --save-settings "$work/a.vts"
"$bin/vitrelle" render "$clip" --fps 25 -o "$work/refB_%04d.png" -q --set "Object Type=Diamond" \
  --key "Position/Direction Y@0=0" --key "Position/Direction Y@7=200" --set "Lighting/Color=#80FF80" \
  --save-settings "$work/b.vts"
refA=$(frames_sum "$work/refA_%04d.png")
refB=$(frames_sum "$work/refB_%04d.png")
[ "$refA" != "$(frames_sum "$clip")" ] || fail "the reference render left the clip unchanged"
[ "$refA" != "$refB" ] || fail "the two looks render alike"

case $host in
ffmpeg)
  params() { echo "filter_name=vitrelle:filter_params=$1|$clip_length|$rate"; }
  run_host ffmpeg -v error -framerate 25 -i "$clip" -vf "frei0r=$(params "$work/a.vts")" \
    -c:v ffv1 "$work/outA.mkv"
  [ "$(frames_sum "$work/outA.mkv")" = "$refA" ] || fail "ffmpeg's frames differ from vitrelle render's"
  # Two instances with different looks in one filter graph.
  run_host ffmpeg -v error -framerate 25 -i "$clip" -filter_complex \
    "[0:v]split[a][b];[a]frei0r=$(params "$work/a.vts")[oa];[b]frei0r=$(params "$work/b.vts")[ob]" \
    -map "[oa]" -c:v ffv1 "$work/twoA.mkv" -map "[ob]" -c:v ffv1 "$work/twoB.mkv"
  [ "$(frames_sum "$work/twoA.mkv")" = "$refA" ] || fail "first of two instances differs"
  [ "$(frames_sum "$work/twoB.mkv")" = "$refB" ] || fail "second of two instances differs"
  # A missing settings file: frames unchanged and one line saying so.
  run_host ffmpeg -v error -framerate 25 -i "$clip" -vf "frei0r=$(params "$work/none.vts")" \
    -c:v ffv1 "$work/none.mkv" 2>"$work/none.err"
  [ "$(frames_sum "$work/none.mkv")" = "$(frames_sum "$clip")" ] || fail "a missing file changed the frames"
  [ "$(grep -c 'none.vts' "$work/none.err")" = 1 ] || fail "expected one line about none.vts: $(cat "$work/none.err")"
  # Older ffmpeg pads the rows of frames that are not a multiple of 16 wide: said once.
  major=$(ffmpeg -version | sed -n 's/^ffmpeg version n\{0,1\}\([0-9]*\).*/\1/p')
  if [ "${major:-99}" -lt 7 ]; then
    run_host ffmpeg -v error -framerate 25 -i "$clip" -vf "crop=180:144:0:0,frei0r=$(params "$work/a.vts")" \
      -f null - 2>"$work/pad.err"
    [ "$(grep -c 'pads the rows' "$work/pad.err")" = 1 ] || fail "expected one line about padded rows: $(cat "$work/pad.err")"
  fi
  ;;
melt)
  cat >"$work/profile" <<PROFILE
description=test
frame_rate_num=25
frame_rate_den=1
width=192
height=144
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=4
display_aspect_den=3
colorspace=601
PROFILE
  ffmpeg -v error -framerate 25 -i "$clip" -c:v ffv1 -pix_fmt bgra "$work/clip.mkv"
  run_host melt -quiet -profile "$work/profile" "$work/clip.mkv" -filter frei0r.vitrelle \
    "Settings File=$work/a.vts" "Clip Length=$clip_length" "Frame Rate=$rate" \
    -consumer "avformat:$work/melt.mkv" vcodec=ffv1 pix_fmt=bgra mlt_image_format=rgba an=1 \
    >"$work/melt.log" 2>&1 || { cat "$work/melt.log"; fail "melt failed"; }
  got=$(frames_sum "$work/melt.mkv")
  [ "$got" = "$refA" ] || fail "melt's frames differ from vitrelle render's"
  ;;
gst)
  export GST_REGISTRY=$work/registry.bin
  run_host gst-inspect-1.0 frei0r-filter-vitrelle >/dev/null 2>&1 || skip "GStreamer's frei0r element is not available"
  run_host gst-launch-1.0 -q multifilesrc location="$clip" index=0 stop-index=$((frames - 1)) \
    caps="image/png,framerate=25/1" ! pngdec ! videoconvert ! video/x-raw,format=RGBA \
    ! frei0r-filter-vitrelle settings-file="$work/a.vts" clip-length=$clip_length frame-rate=$rate \
    ! videoconvert ! video/x-raw,format=RGBA ! pngenc ! multifilesink location="$work/gst_%04d.png" \
    >"$work/gst.log" 2>&1 || { cat "$work/gst.log"; fail "gst-launch-1.0 failed"; }
  [ "$(frames_sum "$work/gst_%04d.png")" = "$refA" ] || fail "GStreamer's frames differ from vitrelle render's"
  ;;
esac
echo "$host: frames identical to vitrelle render"
