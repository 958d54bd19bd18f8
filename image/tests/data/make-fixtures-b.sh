#!/usr/bin/env bash
# Regenerates the JPEG, TIFF, GIF and JPEG 2000 fixtures (jpeg_*, tiff_*, gif_*, jp2_*) with
# standard tools: ImageMagick and OpenJPEG's opj_compress. The pictures are tiny and made of
# known pixels, so the tests compute what each file must decode to:
#   pattern(x, y) = (x * 40 + y * 3, y * 50, (x + y) * 20) & 255 on a 6 x 5 picture,
#   alpha(x, y)   = 60 + x * 30 + y * 7, grey(x, y) = x * 40 + y * 9.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp" <<'EOF'
import sys
d = sys.argv[1]
W, H = 6, 5
def rgb(x, y): return ((x * 40 + y * 3) & 255, (y * 50) & 255, ((x + y) * 20) & 255)
def alpha(x, y): return 60 + x * 30 + y * 7
def grey(x, y): return x * 40 + y * 9
def write(name, header, body):
    with open(f"{d}/{name}", "wb") as f:
        f.write(header.encode() + bytes(body))
write("rgb.ppm", f"P6\n{W} {H}\n255\n", [c for y in range(H) for x in range(W) for c in rgb(x, y)])
write("grey.pgm", f"P5\n{W} {H}\n255\n", [grey(x, y) for y in range(H) for x in range(W)])
write("rgba.pam", f"P7\nWIDTH {W}\nHEIGHT {H}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
      [c for y in range(H) for x in range(W) for c in rgb(x, y) + (alpha(x, y),)])
write("greyalpha.pam", f"P7\nWIDTH {W}\nHEIGHT {H}\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n",
      [v for y in range(H) for x in range(W) for v in (grey(x, y), alpha(x, y))])
# Planar raw RGBA for opj_compress (its PNG input alters the colours of translucent pixels).
px = [rgb(x, y) + (alpha(x, y),) for y in range(H) for x in range(W)]
write("rgba.raw", "", [p[c] for c in range(4) for p in px])
# 8 x 6 planar raw data of 1 to 5 components: component c of pixel (x, y) is x * 30 + y * 7 + c * 50.
for n in range(1, 6):
    write(f"c{n}.raw", "", [(x * 30 + y * 7 + c * 50) & 255 for c in range(n) for y in range(6) for x in range(8)])
# 16 x 16 JPEG source: four flat 8 x 8 blocks, so a quality 100 coding keeps them within a few levels.
blocks = [(200, 30, 40), (20, 180, 60), (30, 60, 220), (240, 240, 240)]
def block(x, y): return blocks[(y // 8) * 2 + x // 8]
write("blocks.ppm", "P6\n16 16\n255\n", [c for y in range(16) for x in range(16) for c in block(x, y)])
write("greyblocks.pgm", "P5\n16 16\n255\n", [(40, 200)[(x // 8 + y // 8) % 2] for y in range(16) for x in range(16)])
# GIF frames of 4 x 4: red, green, blue; the interlaced one is 3 x 10 with a value per row.
for name, c in (("f1", (255, 0, 0)), ("f2", (0, 255, 0)), ("f3", (0, 0, 255))):
    write(f"{name}.ppm", "P6\n4 4\n255\n", list(c) * 16)
write("rows.ppm", "P6\n3 10\n255\n", [v for y in range(10) for x in range(3) for v in (y * 25, 255 - y * 25, 0)])
# A 3 x 3 red frame that reaches past the 4 x 4 logical screen.
write("red3.ppm", "P6\n3 3\n255\n", [255, 0, 0] * 9)
# Second frame of the disposal test: only its top-left 2 x 2 is opaque yellow, the rest transparent.
write("yellow.ppm", "P6\n2 2\n255\n", [255, 255, 0] * 4)
write("corner.pam", "P7\nWIDTH 4\nHEIGHT 4\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
      [v for y in range(4) for x in range(4) for v in ((255, 255, 0, 255) if x < 2 and y < 2 else (0, 0, 0, 0))])
EOF

# JPEG: colour with 4:4:4 sampling, and grey.
convert "$tmp/blocks.ppm" -quality 100 -sampling-factor 1x1 jpeg_colour.jpg
convert "$tmp/greyblocks.pgm" -quality 100 -type Grayscale jpeg_grey.jpg

# TIFF: uncompressed RGB, LZW RGBA, grey, and a bottom-left oriented one.
convert "$tmp/rgb.ppm" -compress None tiff_rgb.tif
convert "$tmp/rgba.pam" -compress LZW tiff_rgba_lzw.tif
convert "$tmp/grey.pgm" -compress None -type Grayscale tiff_grey.tif
convert "$tmp/rgb.ppm" -flip -orient BottomLeft -compress None tiff_bottomleft.tif
# Alpha as ImageMagick writes it: unassociated (contiguous, planar, tiled, 16-bit, grey with
# alpha), and associated (premultiplied) on request.
convert "$tmp/rgba.pam" -compress None -interlace plane tiff_rgba_planar.tif
convert "$tmp/rgba.pam" -compress None -define tiff:tile-geometry=4x4 tiff_rgba_tiled.tif
convert "$tmp/rgba.pam" -depth 16 -compress None tiff_rgba16.tif
convert "$tmp/greyalpha.pam" -compress None tiff_greyalpha.tif
convert "$tmp/rgba.pam" -compress None -define tiff:alpha=associated tiff_rgba_assoc.tif

# GIF: three frames with delays 5, 0 and 7; the same with all delays 0; an interlaced still;
# a frame that only covers a corner and keeps what lies under its transparent pixels.
convert -delay 5 "$tmp/f1.ppm" -delay 0 "$tmp/f2.ppm" -delay 7 "$tmp/f3.ppm" gif_anim.gif
convert -delay 0 "$tmp/f1.ppm" "$tmp/f2.ppm" "$tmp/f3.ppm" gif_nodelay.gif
convert "$tmp/rows.ppm" -interlace GIF gif_interlaced.gif
convert -dispose None -delay 10 "$tmp/f3.ppm" -dispose None -delay 20 "$tmp/corner.pam" gif_corner.gif
# A 2 x 2 frame at (2, 1) after a frame disposed to the background (transparent).
convert -dispose Background -delay 10 "$tmp/f3.ppm" -dispose None -delay 10 -page 4x4+2+1 "$tmp/yellow.ppm" \
  gif_offset.gif
# A 3 x 3 frame at (2, 2) on the 4 x 4 screen of a blue frame: clipped to the screen.
convert -dispose None -delay 10 "$tmp/f3.ppm" -dispose None -delay 10 -page 4x4+2+2 "$tmp/red3.ppm" gif_clip.gif

# JPEG 2000, lossless: a JP2 file of RGB, a raw codestream of grey, a JP2 file of RGBA.
opj_compress -n 3 -i "$tmp/rgb.ppm" -o jp2_rgb.jp2 >/dev/null
opj_compress -n 3 -i "$tmp/grey.pgm" -o jp2_grey.j2k >/dev/null
opj_compress -n 3 -i "$tmp/rgba.raw" -F 6,5,4,8,u -o jp2_rgba.jp2 >/dev/null
# Codestreams of 1 to 5 components (8 x 6), and JP2 files of 2 and 5.
for n in 1 2 3 4 5; do
  opj_compress -n 3 -i "$tmp/c$n.raw" -F 8,6,$n,8,u -o jp2_c$n.j2k >/dev/null
done
opj_compress -n 3 -i "$tmp/c2.raw" -F 8,6,2,8,u -o jp2_c2.jp2 >/dev/null
opj_compress -n 3 -i "$tmp/c5.raw" -F 8,6,5,8,u -o jp2_c5.jp2 >/dev/null
