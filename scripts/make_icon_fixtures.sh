#!/bin/sh
# Makes the small pictures that the icon decoder's tests read, with ImageMagick and cwebp
# (Debian's imagemagick and webp). Run from the repository's root; the files are committed.
set -eu
out=core/tests/fixtures/images
mkdir -p "$out"
im="convert -strip -define png:exclude-chunks=date,time"
# A red disc on a transparent square: partial alpha at its edge.
$im -size 48x48 xc:none -fill '#FF0000' -draw 'circle 24,24 24,4' "png32:$out/disc48.png"
# An icon file of three sizes of a blue square whose top-left quarter is transparent (32-bit entries).
for size in 16 32 48; do
    $im -size ${size}x${size} xc:'#0000FF' -alpha set -channel A -fx 'i<w/2 && j<h/2 ? 0 : 1' +channel \
        "png32:/tmp/kes_ico_$size.png"
done
$im /tmp/kes_ico_16.png /tmp/kes_ico_32.png /tmp/kes_ico_48.png "$out/square.ico"
rm -f /tmp/kes_ico_16.png /tmp/kes_ico_32.png /tmp/kes_ico_48.png
# Paletted icon files (1 and 4 bits a pixel, transparency from the mask): a red top-left quarter on blue,
# and in the second a green bottom-right quarter.
$im -size 16x16 xc:'#0000FF' -fill '#FF0000' -draw 'rectangle 0,0 7,7' -type Palette "$out/two16.ico"
$im -size 16x16 xc:'#0000FF' -fill '#FF0000' -draw 'rectangle 0,0 7,7' -fill '#00FF00' \
    -draw 'rectangle 8,8 15,15' -type Palette "$out/three16.ico"
# An icon file whose one 256-pixel entry is stored as PNG.
$im -size 256x256 xc:'#00FF00' "png32:/tmp/kes_ico_256.png"
$im /tmp/kes_ico_256.png "$out/green256.ico"
rm -f /tmp/kes_ico_256.png
$im -size 24x24 xc:'#00FF00' "bmp3:$out/green24.bmp"
$im -size 16x16 xc:'#FFFF00' "$out/yellow16.gif"
$im -size 32x32 xc:'#808080' -quality 90 "$out/grey32.jpg"
$im -size 40x20 xc:'#FF00FF' "png32:/tmp/kes_webp.png"
cwebp -quiet -lossless /tmp/kes_webp.png -o "$out/magenta40x20.webp"
rm -f /tmp/kes_webp.png
