#!/usr/bin/env bash
# Renders the committed PNG icons from the SVG; run after changing the SVG (needs librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" org.veltikan.Veltikan.svg -o "${size}x${size}/org.veltikan.Veltikan.png"
done
