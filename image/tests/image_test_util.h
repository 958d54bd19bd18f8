#pragma once
#include "image/image.h"

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string fixture(const std::string& name) { return std::string(KESTOMAR_TEST_DATA) + "/" + name; }

inline std::vector<unsigned char> read_file(const std::string& path)
{
    std::vector<unsigned char> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return v;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}

inline void write_file(const std::string& path, const std::vector<unsigned char>& d)
{
    // A new file rather than a truncated one: ext4 flushes a file rewritten after truncation,
    // which makes the mutation loops a hundred times slower.
    remove(path.c_str());
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    if (!d.empty()) fwrite(d.data(), 1, d.size(), f);
    fclose(f);
}

// The record's pixels as a vector (4 bytes a pixel, or 1 when grey).
inline std::vector<unsigned char> pixels(const IMAGE_DATAS& im)
{
    if (!im.data || im.X <= 0 || im.Y <= 0) return {};
    const size_t n = (size_t)im.X * im.Y * (im.Grey ? 1 : 4);
    return std::vector<unsigned char>(im.data, im.data + n);
}

// ImageMagick's decode of a file as 8-bit RGBA; empty when it fails.
inline std::vector<unsigned char> imagemagick_rgba(const std::string& path, int* w = nullptr, int* h = nullptr)
{
    const std::string out = path + ".im.rgba";
    std::string cmd = "convert '" + path + "' -depth 8 rgba:'" + out + "' 2>/dev/null";
    if (system(cmd.c_str()) != 0) return {};
    if (w && h) {
        cmd = "identify -format '%w %h' '" + path + "' 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        if (p) { if (fscanf(p, "%d %d", w, h) != 2) *w = *h = -1; pclose(p); }
    }
    auto v = read_file(out);
    remove(out.c_str());
    return v;
}

inline IMAGE_DATAS empty_record() { return IMAGE_DATAS{nullptr, 0, 0, 0, 0}; }

// A deterministic photo-like RGBA picture of the given size (gradients and some noise).
inline std::vector<unsigned char> test_picture(int w, int h, bool alpha)
{
    std::vector<unsigned char> v((size_t)w * h * 4);
    uint32_t s = 12345;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            s = s * 1103515245u + 12345u;
            unsigned char* p = &v[((size_t)y * w + x) * 4];
            p[0] = (unsigned char)(x * 255 / (w > 1 ? w - 1 : 1) + (s >> 28));
            p[1] = (unsigned char)(y * 255 / (h > 1 ? h - 1 : 1));
            p[2] = (unsigned char)((x + y) * 3 + (s >> 29));
            p[3] = alpha ? (unsigned char)(64 + (x * 7 + y * 3) % 192) : 255;
        }
    return v;
}

// Reads a binary PPM (P6) or PGM (P5) of maxval 255; channels 3 or 1.
inline std::vector<unsigned char> read_pnm(const std::string& path, int* w, int* h, int* channels)
{
    auto d = read_file(path);
    *w = *h = *channels = 0;
    if (d.size() < 3 || d[0] != 'P' || (d[1] != '6' && d[1] != '5')) return {};
    *channels = d[1] == '6' ? 3 : 1;
    size_t i = 2;
    int vals[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++) {
        while (i < d.size() && (isspace(d[i]) || d[i] == '#')) {
            if (d[i] == '#') while (i < d.size() && d[i] != '\n') i++;
            else i++;
        }
        while (i < d.size() && isdigit(d[i])) vals[k] = vals[k] * 10 + (d[i++] - '0');
    }
    i++;  // the single white space before the samples
    *w = vals[0];
    *h = vals[1];
    return std::vector<unsigned char>(d.begin() + (long)i, d.end());
}

// netpbm's decode of a TGA file as RGBA (alpha 255 unless withAlpha).
inline std::vector<unsigned char> netpbm_tga_rgba(const std::string& path, int* w, int* h, bool withAlpha)
{
    const std::string ppm = path + ".ppm", pgm = path + ".alpha.pgm";
    std::string cmd = "tgatoppm -alphaout='" + pgm + "' '" + path + "' > '" + ppm + "' 2>/dev/null";
    if (system(cmd.c_str()) != 0) return {};
    int c = 0, aw = 0, ah = 0, ac = 0;
    auto rgb = read_pnm(ppm, w, h, &c);
    auto a = read_pnm(pgm, &aw, &ah, &ac);
    remove(ppm.c_str());
    remove(pgm.c_str());
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 3 <= rgb.size(); i += 3) {
        out.insert(out.end(), rgb.begin() + (long)i, rgb.begin() + (long)i + 3);
        out.push_back(withAlpha && a.size() == rgb.size() / 3 ? a[i / 3] : 255);
    }
    return out;
}
