#!/usr/bin/env bash
# Draws the program's icon (a stylised waveform over a keyboard edge in the
# product's blue) at 16, 32 and 48 pixels and packs it into KorvelApp.ico.
# Run once by hand when the design changes; the .ico is committed.
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 32 48; do
  convert -size ${s}x${s} xc:'#1f3b63' \
    -fill white -draw "rectangle 0,$((s*3/4)) $((s-1)),$((s-1))" \
    -fill '#1f3b63' -draw "line $((s/3)),$((s*3/4)) $((s/3)),$((s-1)) line $((s*2/3)),$((s*3/4)) $((s*2/3)),$((s-1))" \
    -stroke '#7fd0ff' -strokewidth $((s/12 + 1)) -fill none \
    -draw "polyline $((s/8)),$((s/2)) $((s*3/8)),$((s/5)) $((s*5/8)),$((s*3/5)) $((s*7/8)),$((s/4))" \
    /tmp/korvel-icon-$s.png
done
convert /tmp/korvel-icon-16.png /tmp/korvel-icon-32.png /tmp/korvel-icon-48.png KorvelApp.ico
rm -f /tmp/korvel-icon-{16,32,48}.png
