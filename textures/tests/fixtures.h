// Pictures and scene slots for the texture tool tests: ImageMagick's built-in images read back
// from `convert` as PAM, and helpers that fill and empty the edited scene's slots.
#pragma once

#include "core/messages.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Objects freed whole (arrays and record).
struct ObjectDeleter {
    void operator()(CObject3D* o) const
    {
        if (o) o->Free();
        delete o;
    }
};
using ObjectPtr = std::unique_ptr<CObject3D, ObjectDeleter>;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // 4 bytes a pixel
    const unsigned char* at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

// Runs `convert ARGS -depth 8 pam:-` (ARGS: a source and any operators) and reads the picture;
// grey and RGB pictures get alpha 255. Each picture is made once per test process.
inline Picture Magick(const std::string& args)
{
    static std::map<std::string, Picture> made;
    auto known = made.find(args);
    if (known != made.end()) return known->second;
    Picture pic;
    const std::string cmd = "convert " + args + " -depth 8 pam:- 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) {
        ADD_FAILURE() << "cannot run convert";
        return pic;
    }
    int w = 0, h = 0, depth = 0, maxval = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "ENDHDR", 6) == 0) break;
        std::sscanf(line, "WIDTH %d", &w);
        std::sscanf(line, "HEIGHT %d", &h);
        std::sscanf(line, "DEPTH %d", &depth);
        std::sscanf(line, "MAXVAL %d", &maxval);
    }
    if (w <= 0 || h <= 0 || depth < 1 || depth > 4 || maxval != 255) {
        pclose(f);
        ADD_FAILURE() << "convert gave no PAM for " << args << " (imagemagick installed?)";
        return pic;
    }
    std::vector<unsigned char> raw((size_t)w * h * depth);
    const size_t got = std::fread(raw.data(), 1, raw.size(), f);
    pclose(f);
    if (got != raw.size()) {
        ADD_FAILURE() << "short PAM from convert for " << args;
        return pic;
    }
    pic.width = w;
    pic.height = h;
    pic.rgba.resize((size_t)w * h * 4);
    for (size_t i = 0; i < (size_t)w * h; i++) {
        const unsigned char* p = &raw[i * depth];
        unsigned char* q = &pic.rgba[i * 4];
        const bool grey = depth <= 2;
        q[0] = p[0];
        q[1] = grey ? p[0] : p[1];
        q[2] = grey ? p[0] : p[2];
        q[3] = depth == 2 ? p[1] : depth == 4 ? p[3] : 255;
    }
    made[args] = pic;
    return pic;
}

// Peak signal-to-noise ratio of two pictures of one size over R, G and B (dB; 99 when equal).
inline double Psnr(const unsigned char* a, const unsigned char* b, size_t pixels, int stride = 4, int channels = 3)
{
    double se = 0;
    for (size_t i = 0; i < pixels; i++)
        for (int k = 0; k < channels; k++) {
            const double d = (double)a[i * stride + k] - (double)b[i * stride + k];
            se += d * d;
        }
    if (se == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * (double)pixels * channels / se);
}

inline void EmptySlot(InfoTexture& t)
{
    std::free(t.pixels);
    std::free(t.png);
    std::free(t.jp2);
    std::free(t.pixels512);
    std::free(t.normalMap);
    t = InfoTexture();
}

// Empties every colour and bump slot of the edited scene.
inline void EmptySlots()
{
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        EmptySlot(Scene.Textures[s]);
        EmptySlot(Scene.Bumps[s]);
    }
}

// Fills colour slot s with a copy of the picture.
inline void SetSlot(int s, const Picture& p)
{
    EmptySlot(Scene.Textures[s]);
    InfoTexture& t = Scene.Textures[s];
    t.pixels = (unsigned char*)std::malloc(p.rgba.size());
    std::memcpy(t.pixels, p.rgba.data(), p.rgba.size());
    t.width = p.width;
    t.height = p.height;
    t.used = 1;
}

// A w x h picture of one colour.
inline Picture Plain(int w, int h, unsigned r, unsigned g, unsigned b, unsigned a = 255)
{
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize((size_t)w * h * 4);
    for (size_t i = 0; i < (size_t)w * h; i++) {
        p.rgba[4 * i] = (unsigned char)r;
        p.rgba[4 * i + 1] = (unsigned char)g;
        p.rgba[4 * i + 2] = (unsigned char)b;
        p.rgba[4 * i + 3] = (unsigned char)a;
    }
    return p;
}

// While alive, the texts shown through POK_INFO are kept in Texts() instead of printed.
struct InfoCapture {
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static void Keep(const char* text) { Texts().push_back(text); }
    void (*saved)(const char*) = POK_INFO;
    InfoCapture()
    {
        Texts().clear();
        POK_INFO = Keep;
    }
    ~InfoCapture() { POK_INFO = saved; }
    InfoCapture(const InfoCapture&) = delete;
    InfoCapture& operator=(const InfoCapture&) = delete;
};
