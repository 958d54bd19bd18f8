#!/usr/bin/env bash
# Regenerates the image fixtures: reference pixels from python3, files written by ImageMagick
# (convert) and, for layouts ImageMagick does not write (top-down BMP/TGA, colour-mapped TGA,
# PBM-style LBM, split-IDAT PNG with every filter type), by python3 with its zlib.
# Expected pixels: ref_*.rgba (RGBA) and ref_grey.gray; DXT files also get IM's decode *.dds.rgba.
set -euo pipefail
cd "$(dirname "$0")"
W=11; H=7

python3 - <<'PY'
import struct, zlib
W, H = 11, 7
def px_rgba(x, y): return (x*23 % 256, y*37 % 256, (x*y*5+40) % 256, 30 + (x+2*y)*13 % 200)
def px_rgb(x, y): return px_rgba(x, y)[:3] + (255,)
pal = [((i*53) % 256, (i*97+20) % 256, (i*31+200) % 256) for i in range(24)]
def idx(x, y): return (x + 3*y) % 24
open('ref_rgba.rgba', 'wb').write(bytes(c for y in range(H) for x in range(W) for c in px_rgba(x, y)))
open('ref_rgb.rgba', 'wb').write(bytes(c for y in range(H) for x in range(W) for c in px_rgb(x, y)))
open('ref_pal.rgba', 'wb').write(bytes(c for y in range(H) for x in range(W) for c in pal[idx(x, y)] + (255,)))
open('ref_grey.gray', 'wb').write(bytes((x*20 + y*9) % 256 for y in range(H) for x in range(W)))

# --- TGA: types 1/2/3/9/10, both row orders -------------------------------------------------
def rle(pixels, psize):
    out, i, n = bytearray(), 0, len(pixels)
    while i < n:
        j = i
        while j + 1 < n and j - i < 127 and pixels[j+1] == pixels[i]: j += 1
        if j > i:
            out += bytes([0x80 | (j - i)]) + pixels[i]; i = j + 1; continue
        j = i
        while j + 1 < n and j - i < 127 and pixels[j+1] != pixels[j]: j += 1
        out += bytes([j - i]) + b''.join(pixels[i:j+1]); i = j + 1
    return bytes(out)
def tga(name, itype, depth, top, alpha_bits=0):
    rows = list(range(H)) if top else list(range(H-1, -1, -1))
    pix = []
    for y in rows:
        for x in range(W):
            if itype in (1, 9): pix.append(bytes([idx(x, y)]))
            elif itype == 3: pix.append(bytes([(x*20 + y*9) % 256]))
            else:
                r, g, b, a = px_rgba(x, y) if depth == 32 else px_rgb(x, y)
                pix.append(bytes([b, g, r] + ([a] if depth == 32 else [])))
    # a few equal neighbours so the run-length files hold real runs
    mapped = itype in (1, 9)
    cmap = b''.join(bytes([b, g, r]) for r, g, b in pal) + bytes(3*(256-len(pal))) if mapped else b''
    ident = b'fixtu'
    head = struct.pack('<BBBHHBHHHHBB', len(ident), 1 if mapped else 0, itype, 0, 256 if mapped else 0,
                       24 if mapped else 0, 0, 0, W, H, depth, (0x20 if top else 0) | alpha_bits)
    data = rle(pix, depth//8) if itype >= 9 else b''.join(pix)
    open(name, 'wb').write(head + ident + cmap + data)
for top in (0, 1):
    o = 'top' if top else 'bottom'
    tga(f'tga_t1_{o}.tga', 1, 8, top); tga(f'tga_t9_{o}.tga', 9, 8, top)
    tga(f'tga_t3_{o}.tga', 3, 8, top)
    tga(f'tga_t2_24_{o}.tga', 2, 24, top); tga(f'tga_t10_24_{o}.tga', 10, 24, top)
tga('tga_t2_32_bottom.tga', 2, 32, 0, 8); tga('tga_t10_32_bottom.tga', 10, 32, 0, 8)
# TGA layouts no other tool here writes: 15/16-bit and 32-bit colour maps starting past entry 0,
# 16-bit indices, right-to-left rows, non-zero origins (a screen position, not a crop), grey with
# alpha. Each comes with the RGBA it must read as (ref_tga_*.rgba).
def tgafile(name, itype, depth, desc, pixels_rows, cmap=b'', cmap_first=0, cmap_len=0, cmap_bits=0, origin=(0, 0)):
    head = struct.pack('<BBBHHBHHHHBB', 0, 1 if cmap_len else 0, itype, cmap_first, cmap_len, cmap_bits,
                       origin[0], origin[1], W, H, depth, desc)
    open(name, 'wb').write(head + cmap + b''.join(pixels_rows))
def w5(v): v >>= 3; return v << 3 | v >> 2
def c16(r, g, b, a=1): return struct.pack('<H', a << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
def refrgba(name, f): open(name, 'wb').write(bytes(c for y in range(H) for x in range(W) for c in f(x, y)))
top_rows = list(range(H))
tgafile('tga_cmap16.tga', 1, 8, 0x20, [bytes(idx(x, y) + 3 for x in range(W)) for y in top_rows],
        cmap=bytes(6) + b''.join(c16(*c) for c in pal), cmap_first=0, cmap_len=3 + len(pal), cmap_bits=16)
refrgba('ref_tga_cmap16.rgba', lambda x, y: tuple(w5(v) for v in pal[idx(x, y)]) + (255,))
palA = [(r, g, b, (i * 37 + 20) % 256) for i, (r, g, b) in enumerate(pal)]
tgafile('tga_cmap32.tga', 1, 8, 0x28, [bytes(idx(x, y) for x in range(W)) for y in top_rows],
        cmap=b''.join(bytes([b, g, r, a]) for r, g, b, a in palA), cmap_len=len(pal), cmap_bits=32)
refrgba('ref_tga_cmap32.rgba', lambda x, y: palA[idx(x, y)])
tgafile('tga_idx16.tga', 1, 16, 0x20, [b''.join(struct.pack('<H', 1000 + idx(x, y)) for x in range(W)) for y in top_rows],
        cmap=b''.join(bytes([b, g, r]) for r, g, b in pal), cmap_first=1000, cmap_len=len(pal), cmap_bits=24)
tgafile('tga_rtl.tga', 2, 24, 0x10, [b''.join(bytes(px_rgb(x, y)[2::-1]) for x in range(W-1, -1, -1)) for y in range(H-1, -1, -1)])
tgafile('tga_origin.tga', 2, 24, 0x20, [b''.join(bytes(px_rgb(x, y)[2::-1]) for x in range(W)) for y in top_rows],
        origin=(W, H))
tgafile('tga_grey16.tga', 3, 16, 0x28, [b''.join(bytes([(x*20 + y*9) % 256, px_rgba(x, y)[3]]) for x in range(W)) for y in top_rows])
refrgba('ref_tga_grey16.rgba', lambda x, y: ((x*20 + y*9) % 256,) * 3 + (px_rgba(x, y)[3],))
tgafile('tga_16.tga', 2, 16, 0x01, [b''.join(c16(*px_rgb(x, y)[:3], a=(x + y) % 2) for x in range(W)) for y in range(H-1, -1, -1)])
refrgba('ref_tga_16.rgba', lambda x, y: tuple(w5(v) for v in px_rgb(x, y)[:3]) + (255 * ((x + y) % 2),))

# a long run (0xFF repeats 128 pixels) crossing rows
W2, H2 = 33, 17
run = struct.pack('<BBBHHBHHHHBB', 0, 0, 10, 0, 0, 0, 0, 0, W2, H2, 24, 0)
px = W2*H2; body = b''
while px > 0:
    n = min(128, px); body += bytes([0x80 | (n-1), 10, 20, 30]); px -= n
open('tga_long_runs.tga', 'wb').write(run + body)

# --- BMP top-down (negative height), 8/24/32 bits -------------------------------------------
def bmp(name, bits, topdown):
    rowlen = (W * bits // 8 + 3) & ~3
    ncol = len(pal) if bits == 8 else 0
    palb = b''.join(bytes([b, g, r, 0]) for r, g, b in pal) if bits == 8 else b''
    rows = []
    for y in (range(H) if topdown else range(H-1, -1, -1)):
        row = bytearray()
        for x in range(W):
            if bits == 8: row.append(idx(x, y))
            else:
                r, g, b, a = px_rgba(x, y)
                row += bytes([b, g, r] + ([a] if bits == 32 else []))
        rows.append(bytes(row) + bytes(rowlen - len(row)))
    data = b''.join(rows)
    off = 54 + len(palb)
    info = struct.pack('<IiiHHIIiiII', 40, W, -H if topdown else H, 1, bits, 0, len(data), 2835, 2835, ncol, 0)
    open(name, 'wb').write(b'BM' + struct.pack('<IHHI', off + len(data), 0, 0, off) + info + palb + data)
for bits in (8, 24, 32): bmp(f'bmp_{bits}_top.bmp', bits, True)

# --- BMP layouts ImageMagick does not write: the 108-byte header with masks in another order
# and a gap before the pixel data; a 40-byte header followed by 5-6-5 masks; 4-bit run-length.
def bmpfile(info, extra, data, gap=0):
    off = 14 + len(info) + len(extra) + gap
    return b'BM' + struct.pack('<IHHI', off + len(data), 0, 0, off) + info + extra + bytes(gap) + data
rows = []
for y in range(H-1, -1, -1):
    rows.append(b''.join(struct.pack('<I', r | g << 8 | b << 16 | a << 24) for r, g, b, a in (px_rgba(x, y) for x in range(W))))
info = struct.pack('<IiiHHIIiiII', 108, W, H, 1, 32, 3, W*H*4, 2835, 2835, 0, 0)
info += struct.pack('<4I', 0xFF, 0xFF00, 0xFF0000, 0xFF000000) + b'BGRs' + bytes(36) + bytes(12)
open('bmp4_32_fields.bmp', 'wb').write(bmpfile(info, b'', b''.join(rows), gap=10))
rows = []
for y in range(H-1, -1, -1):
    row = b''.join(struct.pack('<H', (r >> 3) << 11 | (g >> 2) << 5 | b >> 3) for r, g, b, a in (px_rgb(x, y) for x in range(W)))
    rows.append(row + bytes(-len(row) % 4))
info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 16, 3, 0, 2835, 2835, 0, 0)
open('bmp3_16_fields.bmp', 'wb').write(bmpfile(info, struct.pack('<3I', 0xF800, 0x7E0, 0x1F), b''.join(rows)))
# RLE4: row 0 of the file as one literal, the others as two-colour runs, then end of bitmap
pal16 = b''.join(bytes([b, g, r, 0]) for r, g, b in pal[:16])
def idx16(x, y): return idx(x, y) % 16
body = b''
for n, y in enumerate(range(H-1, -1, -1)):
    v = [idx16(x, y) for x in range(W)]
    if n == 0:
        lit = bytes(v[i] << 4 | (v[i+1] if i + 1 < W else 0) for i in range(0, W, 2))
        body += bytes([0, W]) + lit + bytes(len(lit) % 2)
    else:
        for i in range(0, W, 2):
            k = min(2, W - i)
            body += bytes([k, v[i] << 4 | (v[i+1] if k == 2 else 0)])
    body += bytes([0, 0])
body += bytes([0, 1])
info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 4, 2, len(body), 2835, 2835, 16, 0)
open('bmp3_4_rle.bmp', 'wb').write(bmpfile(info, pal16, body))
open('ref_pal16.rgba', 'wb').write(bytes(c for y in range(H) for x in range(W) for c in pal[idx16(x, y)] + (255,)))

# --- LBM (chunky "PBM " form), byte-run body -------------------------------------------------
def byterun(data):
    out, i = bytearray(), 0
    while i < len(data):
        j = i
        while j + 1 < len(data) and j - i < 127 and data[j+1] == data[i]: j += 1
        if j > i: out += bytes([(257 - (j - i + 1)) & 0xFF, data[i]]); i = j + 1; continue
        j = i
        while j + 1 < len(data) and j - i < 127 and data[j+1] != data[j]: j += 1
        out += bytes([j - i]) + data[i:j+1]; i = j + 1
    return bytes(out)
body = byterun(bytes(idx(x, y) for y in range(H) for x in range(W)))
def chunk(n, d): return n + struct.pack('>I', len(d)) + d + (b'\0' if len(d) % 2 else b'')
bmhd = struct.pack('>HHhhBBBBHBBhh', W, H, 0, 0, 8, 0, 1, 0, 0, 1, 1, W, H)
cmap = b''.join(bytes(c) for c in pal) + bytes(3*(256-len(pal)))
form = b'PBM ' + chunk(b'BMHD', bmhd) + chunk(b'CMAP', cmap) + chunk(b'BODY', body)
open('lbm_pal.lbm', 'wb').write(b'FORM' + struct.pack('>I', len(form)) + form)

# --- PNG with ancillary chunks, every filter type and the data split over three IDATs -------
def pchunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
def paeth(a, b, c):
    p = a + b - c; pa, pb, pc = abs(p-a), abs(p-b), abs(p-c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
def filt(rows, bpp):
    out, prev = bytearray(), bytes(len(rows[0]))
    for y, row in enumerate(rows):
        ft = y % 5; out.append(ft)
        for i, v in enumerate(row):
            a = row[i-bpp] if i >= bpp else 0; b = prev[i]; c = prev[i-bpp] if i >= bpp else 0
            pred = [0, a, b, (a+b)//2, paeth(a, b, c)][ft]
            out.append((v - pred) & 0xFF)
        prev = row
    return bytes(out)
def png(name, ctype, rows, bpp, extra_before=b'', plte=None, trns=None):
    z = zlib.compress(filt(rows, bpp), 9); k = len(z)//3
    ihdr = struct.pack('>IIBBBBB', W, H, 8, ctype, 0, 0, 0)
    s = b'\x89PNG\r\n\x1a\n' + pchunk(b'IHDR', ihdr) + pchunk(b'gAMA', struct.pack('>I', 45455))
    s += pchunk(b'tEXt', b'Comment\0fake IDAT and PLTE words') + extra_before
    if plte: s += pchunk(b'PLTE', plte)
    if trns: s += pchunk(b'tRNS', trns)
    s += pchunk(b'IDAT', z[:k]) + pchunk(b'tIME', bytes(7)) * 0 + pchunk(b'IDAT', z[k:2*k]) + pchunk(b'IDAT', z[2*k:])
    s += pchunk(b'tEXt', b'After\0data') + pchunk(b'IEND', b'')
    open(name, 'wb').write(s)
png('png_chunks_rgba.png', 6, [bytes(c for x in range(W) for c in px_rgba(x, y)) for y in range(H)], 4)
png('png_chunks_rgb.png', 2, [bytes(c for x in range(W) for c in px_rgb(x, y)[:3]) for y in range(H)], 3)
png('png_chunks_grey.png', 0, [bytes((x*20 + y*9) % 256 for x in range(W)) for y in range(H)], 1)
png('png_chunks_pal.png', 3, [bytes(idx(x, y) for x in range(W)) for y in range(H)], 1,
    plte=b''.join(bytes(c) for c in pal))
# a palette whose first entries are transparent or half transparent (tRNS shorter than PLTE)
png('png_pal_trns.png', 3, [bytes(idx(x, y) for x in range(W)) for y in range(H)], 1,
    plte=b''.join(bytes(c) for c in pal), trns=bytes([0, 128, 255, 64]))

# --- DDS DXT3 (ImageMagick writes DXT5 when asked for it): a plain min/max block encoder -----
def c565(r, g, b): return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)
def e565(c): r, g, b = c >> 11, c >> 5 & 63, c & 31; return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)
DW, DH = 9, 6
blocks = b''
for by in range(0, DH, 4):
    for bx in range(0, DW, 4):
        px = [px_rgba(min(bx+i % 4, DW-1), min(by+i//4, DH-1)) for i in range(16)]
        lum = lambda p: p[0]*2 + p[1]*7 + p[2]
        hi, lo = max(px, key=lum), min(px, key=lum)
        c0, c1 = c565(*hi[:3]), c565(*lo[:3])
        if c0 < c1: c0, c1 = c1, c0
        e0, e1 = e565(c0), e565(c1)
        pal4 = [e0, e1, tuple((2*a+b+1)//3 for a, b in zip(e0, e1)), tuple((a+2*b+1)//3 for a, b in zip(e0, e1))]
        idx4 = 0
        for i, p in enumerate(px):
            k = min(range(4), key=lambda k: sum((p[c]-pal4[k][c])**2 for c in range(3)))
            idx4 |= k << (2*i)
        alpha = 0
        for i, p in enumerate(px): alpha |= (p[3] >> 4) << (4*i)
        blocks += struct.pack('<QHHI', alpha, c0, c1, idx4)
hdr = b'DDS ' + struct.pack('<7I', 124, 0x81007, DH, DW, len(blocks), 0, 0) + bytes(44)
hdr += struct.pack('<2I4s5I', 32, 4, b'DXT3', 0, 0, 0, 0, 0) + struct.pack('<5I', 0x1000, 0, 0, 0, 0)
open('dds_dxt3.dds', 'wb').write(hdr + blocks)
PY

IM="convert -size ${W}x${H} -depth 8 -define png:exclude-chunk=date,time"
# PNG of every colour type at 8 bits, written by ImageMagick
$IM rgba:ref_rgb.rgba -alpha off -define png:color-type=2 -define png:bit-depth=8 png_rgb.png
$IM rgba:ref_rgba.rgba -define png:color-type=6 -define png:bit-depth=8 png_rgba.png
$IM gray:ref_grey.gray -define png:color-type=0 -define png:bit-depth=8 png_grey.png
$IM rgba:ref_pal.rgba -alpha off -define png:color-type=3 -define png:bit-depth=8 png_pal.png
$IM gray:ref_grey.gray -alpha set -channel A -evaluate set 50% +channel -define png:color-type=4 -define png:bit-depth=8 png_greyalpha.png
# other bit depths and Adam7 interlacing
$IM rgba:ref_rgb.rgba -alpha off -depth 16 -define png:bit-depth=16 png_16bit.png
$IM rgba:ref_rgb.rgba -alpha off -define png:color-type=2 -interlace PNG png_interlaced.png
for d in 1 2 4 16; do
  $IM gray:ref_grey.gray -depth $d -define png:bit-depth=$d -define png:color-type=0 png_grey$d.png
done
$IM rgba:ref_rgba.rgba -depth 16 -define png:bit-depth=16 -define png:color-type=6 png_rgba16.png
$IM gray:ref_grey.gray -alpha set -channel A -evaluate set 50% +channel -depth 16 -define png:color-type=4 \
  -define png:bit-depth=16 png_greyalpha16.png
$IM rgba:ref_pal.rgba -alpha off -colors 12 png_pal4.png
$IM rgba:ref_rgba.rgba -interlace PNG -define png:color-type=6 png_interlaced_rgba.png
$IM gray:ref_grey.gray -depth 2 -interlace PNG -define png:bit-depth=2 -define png:color-type=0 png_interlaced_grey2.png
$IM rgba:ref_rgb.rgba -alpha off -depth 16 -define png:bit-depth=16 -interlace PNG png_interlaced_16bit.png
# tRNS on grey and RGB images, 1- and 2-bit palettes and an interlaced palette with tRNS: netpbm's pnmtopng
$IM rgba:ref_rgb.rgba -alpha off ppm:nb_rgb.ppm
$IM rgba:ref_pal.rgba -alpha off ppm:nb_pal.ppm
$IM gray:ref_grey.gray pgm:nb_grey.pgm
pnmtopng -transparent=gray0 nb_grey.pgm > png_nb_grey_trns.png
pnmtopng -force -transparent=rgb:00/14/c8 nb_pal.ppm > png_nb_rgb_trns.png
pnmtopng -interlace -transparent=rgb:00/14/c8 nb_pal.ppm > png_nb_pal_interlaced.png
ppmquant 2 nb_pal.ppm 2>/dev/null | pnmtopng > png_nb_pal1.png
ppmquant 4 nb_pal.ppm 2>/dev/null | pnmtopng > png_nb_pal2.png
# true 16-bit samples (not multiples of 257) with a 16-bit transparent colour
python3 -c "
import sys
W, H = 11, 7
px = [((x*4099 + y*77) % 65536, (y*9001) % 65536, (x*y*300 + 5) % 65536) for y in range(H) for x in range(W)]
sys.stdout.buffer.write(b'P6\\n%d %d\\n65535\\n' % (W, H) + b''.join(v.to_bytes(2, 'big') for p in px for v in p))
" > nb_rgb16.ppm
pnmtopng -transparent==rgb:1003/0000/0005 nb_rgb16.ppm > png_nb_rgb16_trns.png
rm nb_rgb.ppm nb_pal.ppm nb_grey.pgm nb_rgb16.ppm
# TGA from netpbm's ppmtotga: true colour plain and run-length, grey plain and run-length
$IM rgba:ref_rgb.rgba -alpha off ppm:nb_ref.ppm
$IM gray:ref_grey.gray pgm:nb_ref.pgm
ppmtotga -rgb -norle nb_ref.ppm > nb_t2.tga
ppmtotga -rgb nb_ref.ppm > nb_t10.tga
ppmtotga -mono -norle nb_ref.pgm > nb_t3.tga
ppmtotga -mono nb_ref.pgm > nb_t11.tga
rm nb_ref.ppm nb_ref.pgm
# TGA from ImageMagick with -orient TopLeft (6.9.11 writes its rows top first under a bottom-first
# descriptor otherwise; netpbm's tgatoppm, which follows the format, shows them upside down):
# colour maps of just the colours used (24 entries), descriptor 0x28, 16 bits with 1 alpha bit.
$IM rgba:ref_pal.rgba -alpha off -type Palette -orient TopLeft tga_im_pal.tga
$IM rgba:ref_pal.rgba -alpha off -type Palette -orient TopLeft -compress RLE tga_im_pal_rle.tga
$IM gray:ref_grey.gray -orient TopLeft -compress RLE tga_im_grey_rle.tga
$IM rgba:ref_rgba.rgba -orient TopLeft tga_im_rgba.tga
$IM rgba:ref_rgba.rgba -orient TopLeft -compress RLE tga_im_rgba_rle.tga
$IM rgba:ref_rgba.rgba -depth 5 -orient TopLeft tga_im_16.tga
# BMP (40-byte information header), bottom-up
$IM rgba:ref_rgb.rgba -alpha off BMP3:bmp_24_bottom.bmp
$IM rgba:ref_pal.rgba -alpha off -type Palette -compress none BMP3:bmp_8_bottom.bmp
$IM rgba:ref_rgba.rgba -define bmp3:alpha=true BMP3:bmp_32_bottom.bmp
# BMP as ImageMagick writes it by default: the 12-byte OS/2 header (BMP2), the 40-byte one with
# run-length palettes (BMP3) and the 124-byte one with bit fields (BMP, v5); 1, 4, 8, 16, 24, 32 bits
$IM rgba:ref_rgb.rgba -alpha off BMP2:bmp2_24.bmp
$IM rgba:ref_pal.rgba -alpha off -type Palette BMP2:bmp2_8.bmp
$IM rgba:ref_rgb.rgba -alpha off -monochrome BMP2:bmp2_1.bmp
$IM rgba:ref_pal.rgba -alpha off -type Palette BMP3:bmp3_8_rle.bmp
$IM rgba:ref_rgb.rgba -alpha off -colors 12 BMP3:bmp3_4.bmp
$IM rgba:ref_rgb.rgba -alpha off BMP:bmp5_24.bmp
$IM rgba:ref_rgba.rgba BMP:bmp5_32.bmp
$IM rgba:ref_pal.rgba -alpha off -type Palette BMP:bmp5_8_rle.bmp
$IM rgba:ref_rgb.rgba -alpha off -define bmp:subtype=RGB565 BMP:bmp5_16_565.bmp
$IM rgba:ref_rgba.rgba -define bmp:subtype=ARGB1555 BMP:bmp5_16_1555.bmp
$IM rgba:ref_rgba.rgba -define bmp:subtype=ARGB4444 BMP:bmp5_16_4444.bmp
# PCX, 8-bit palette (odd width: rows padded to an even byte count)
$IM rgba:ref_pal.rgba -alpha off -type Palette pcx_pal.pcx
# DDS: DXT1/3/5 (9x6: partial blocks) and uncompressed; expected pixels are IM's decode
head -c $((9*6*4)) ref_rgba.rgba > dds_src.rgba
for c in dxt1 dxt5 none; do
  convert -size 9x6 -depth 8 rgba:dds_src.rgba -define dds:compression=$c \
    -define dds:mipmaps=0 dds_$c.dds
  convert dds_$c.dds -depth 8 rgba:dds_$c.dds.rgba
done
rm dds_src.rgba
convert dds_dxt3.dds -depth 8 rgba:dds_dxt3.dds.rgba
# Layouts netpbm writes that the palette readers refuse: an interleaved-bitplane ILBM and a
# 16-colour PCX of four 1-bit planes with its palette in the header (both read as noise once).
$IM rgba:ref_pal.rgba -alpha off ppm:- | ppmtoilbm > lbm_ilbm.lbm 2>/dev/null
$IM rgba:ref_pal.rgba -alpha off -colors 12 ppm:- | ppmtopcx > pcx_planes.pcx 2>/dev/null
