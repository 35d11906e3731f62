#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, then the installed tree on its own:
# vitrelle finds its plug-in, its looks in the preset folder beside the plug-in
# (where the setup dialog's Load and Save open) and the sample clip's
# photographs, and the frei0r filter in lib/frei0r-1/ finds the plug-in in
# lib/vitrelle/ and renders in ffmpeg, also by a look's name, with no build tree around.
# Usage: install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
data=${VITRELLE_TEST_DATA:?}
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vitrelle lib/vitrelle/libvitrellefx.so lib/vitrelle/libmeshport.so lib/frei0r-1/vitrelle.so \
  lib/vitrelle/vitrellefx.html lib/vitrelle/images/dialog.png share/doc/vitrelle/images/model-dialog.png share/doc/vitrelle/README.md share/doc/vitrelle/docs/looks.png share/kdenlive/effects/frei0r_vitrelle.xml; do
  [ -e "$prefix/$f" ] || fail "the installation lacks $f"
done
# Nothing may reach back into the build tree.
if readelf -d "$prefix"/bin/vitrelle "$prefix"/lib/*/*.so | grep -E 'R(UN)?PATH' | grep -q "$build"; then
  fail "an installed binary still searches the build tree"
fi

info=$(env -u VITRELLE_BIN "$prefix/bin/vitrelle" info) || fail "vitrelle info failed"
[[ $info == *"plug-in: $prefix/bin/../lib/vitrelle/libvitrellefx.so"* ]] || fail "unexpected plug-in: $info"

# Every look of the source tree, where the dialog's preset folder is: beside the plug-in.
source=$(cd "$(dirname "$0")/../.." && pwd)
presets=$prefix/lib/vitrelle/VitrelleIIISaves
shipped=0
while IFS= read -r look; do
  [ -f "$presets/$(basename "$look")" ] || fail "the installation lacks the look $(basename "$look")"
  shipped=$((shipped + 1))
done < <(ls "$source"/looks/*.vt3 "$source"/looks/*.vts "$source"/looks/*.3ds)
[ "$shipped" -ge 12 ] || fail "only $shipped look files in the source tree"
listed=$("$prefix/bin/vitrelle" looks) || fail "vitrelle looks failed"
[ "$(grep -c . <<<"$listed")" = "$(ls "$source"/looks/*.vt3 | wc -l)" ] || fail "vitrelle looks lists: $listed"
[[ $listed == *"Crystal Ball"*"mirrors"* ]] || fail "vitrelle looks lacks descriptions: $listed"
"$prefix/bin/vitrelle" render -o "$prefix/sample.png" --size 64x36 --duration 3 --at 1 -q --look "rock crystal" ||
  fail "the installed program cannot render a look with a model over the photographic sample clip"

command -v ffmpeg >/dev/null || { echo "ffmpeg not installed: frei0r part skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
ffmpeg -v error -i "$data/pictures/coffee.png" -vf scale=128:96 "$work/in.png"
"$prefix/bin/vitrelle" render "$work/in.png" -o "$work/ref.png" -q --set "Object Type=Star" \
  --save-settings "$work/star.vts"
preload=()
[ -z "${VITRELLE_ASAN_RUNTIME:-}" ] || preload=(env "LD_PRELOAD=$VITRELLE_ASAN_RUNTIME" \
  "ASAN_OPTIONS=detect_leaks=0:detect_odr_violation=0")
FREI0R_PATH=$prefix/lib/frei0r-1 "${preload[@]}" ffmpeg -v error -i "$work/in.png" \
  -vf "frei0r=filter_name=vitrelle:filter_params=$work/star.vts|0|0.025" -pix_fmt rgba "$work/out.png"
sum() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgba - | md5sum; }
[ "$(sum "$work/out.png")" = "$(sum "$work/ref.png")" ] || fail "the installed filter renders differently"
[ "$(sum "$work/out.png")" != "$(sum "$work/in.png")" ] || fail "the installed filter left the frame unchanged"
# A look by name: the filter's clip length 0 keeps the look's own 100 frames.
"$prefix/bin/vitrelle" render "$work/in.png" -o "$work/ball-ref.png" -q --look "Crystal Ball" --duration 100
FREI0R_PATH=$prefix/lib/frei0r-1 "${preload[@]}" ffmpeg -v error -i "$work/in.png" \
  -vf "frei0r=filter_name=vitrelle:filter_params=crystal ball|0|0.025" -pix_fmt rgba "$work/ball.png"
[ "$(sum "$work/ball.png")" = "$(sum "$work/ball-ref.png")" ] || fail "the installed filter renders the look differently"
echo "installed tree works"
