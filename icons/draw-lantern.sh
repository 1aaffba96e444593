#!/bin/sh
# Draws the Lanternwell lantern with ImageMagick at 1024 x 1024 and writes the icon files of this folder:
# 32x32.png, 128x128.png, 128x128@2x.png (256 x 256), icon.ico and icon.icns.
#   icons/draw-lantern.sh [output-folder]
set -eu
out=$(cd "${1:-$(dirname "$0")}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Body: a red paper ellipse lit from inside (a radial gradient from gold to deep red), cut to the ellipse.
convert -size 1024x1024 radial-gradient:'#ffb347'-'#8f0c08' -gravity center -crop 700x620+0+30 +repage \
  -resize 700x620! body_gradient.png
convert -size 700x620 xc:none -fill white -draw "ellipse 350,310 345,305 0,360" body_mask.png
convert body_gradient.png body_mask.png -alpha off -compose CopyOpacity -composite body.png

# Hanging ring and string, the body, its gold ribs and dark outline, the two caps and the tassel.
convert -size 1024x1024 xc:none \
  -stroke '#7a3b00' -strokewidth 22 -draw "line 512,60 512,215" \
  -fill none -stroke '#e0a526' -strokewidth 24 -draw "ellipse 512,70 42,42 0,360" \
  body.png -geometry +162+235 -composite \
  -fill none -stroke '#f2c14e' -strokewidth 18 \
  -draw "ellipse 512,545 235,305 0,360" \
  -draw "ellipse 512,545 115,305 0,360" \
  -draw "line 512,240 512,850" \
  -stroke '#7a1a0c' -strokewidth 10 -fill none -draw "ellipse 512,545 345,305 0,360" \
  -stroke '#8a5a00' -strokewidth 8 -fill '#e6ae2e' \
  -draw "roundrectangle 352,195 672,275 24,24" \
  -draw "roundrectangle 372,815 652,895 24,24" \
  -stroke '#e0a526' -strokewidth 22 -draw "line 512,895 512,950" \
  -stroke '#8a5a00' -strokewidth 6 -fill '#d8362a' -draw "polygon 470,940 554,940 590,1015 434,1015" \
  lantern.png

for size in 16 32 64 128 256 512; do
  convert lantern.png -filter Lanczos -resize ${size}x${size} -strip -define png:exclude-chunks=date,time \
    PNG32:lantern-$size.png
done
cp lantern-32.png "$out/32x32.png"
cp lantern-128.png "$out/128x128.png"
cp lantern-256.png "$out/128x128@2x.png"
convert lantern-16.png lantern-32.png lantern-64.png lantern-128.png lantern-256.png "$out/icon.ico"

# ICNS is a plain container: "icns" and the total length, then for each image a four-letter type, the entry's
# length (8 header bytes included) and the PNG itself; lengths are big-endian 32-bit numbers.
python3 - "$out/icon.icns" icp4:lantern-16.png icp5:lantern-32.png icp6:lantern-64.png ic07:lantern-128.png \
  ic08:lantern-256.png ic09:lantern-512.png <<'PY'
import struct, sys
entries = b""
for spec in sys.argv[2:]:
    kind, path = spec.split(":", 1)
    data = open(path, "rb").read()
    entries += kind.encode("ascii") + struct.pack(">I", len(data) + 8) + data
open(sys.argv[1], "wb").write(b"icns" + struct.pack(">I", len(entries) + 8) + entries)
PY
