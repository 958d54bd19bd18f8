// Pictures for the keypoint and texture tests: ImageMagick's built-in images (`logo:`, `wizard:`)
// read back from `convert` as binary PPM, and grey and RGBA forms of them; the look of a mesh
// against a picture laid on a sphere.
#pragma once

#include "mesh/object3d.h"
#include "pointcloud/sift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct RgbaPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// Runs `convert SOURCE -depth 8 ppm:-` and reads the binary PPM it writes.
inline RgbaPicture MagickPicture(const std::string& source)
{
    RgbaPicture pic;
    const std::string cmd = "convert " + source + " -depth 8 ppm:- 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) {
        ADD_FAILURE() << "cannot run convert";
        return pic;
    }
    int w = 0, h = 0, maxval = 0;
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) != 3 || maxval != 255 || w <= 0 || h <= 0) {
        pclose(f);
        ADD_FAILURE() << "convert gave no PPM for " << source << " (imagemagick installed?)";
        return pic;
    }
    std::fgetc(f);  // the single whitespace after the header
    std::vector<unsigned char> rgb((size_t)w * h * 3);
    size_t got = std::fread(rgb.data(), 1, rgb.size(), f);
    pclose(f);
    if (got != rgb.size()) {
        ADD_FAILURE() << "short PPM from convert for " << source;
        return pic;
    }
    pic.width = w;
    pic.height = h;
    pic.rgba.resize((size_t)w * h * 4);
    for (size_t i = 0; i < (size_t)w * h; i++) {
        pic.rgba[4 * i] = rgb[3 * i];
        pic.rgba[4 * i + 1] = rgb[3 * i + 1];
        pic.rgba[4 * i + 2] = rgb[3 * i + 2];
        pic.rgba[4 * i + 3] = 255;
    }
    return pic;
}

// Grey levels as the keypoint fits make them: (3 R + 6 G + B) / 10.
inline ezsift::Image<unsigned char> GreyOf(const RgbaPicture& p)
{
    ezsift::Image<unsigned char> g(p.width, p.height);
    for (size_t i = 0; i < (size_t)p.width * p.height; i++)
        g.data[i] = (unsigned char)((3 * p.rgba[4 * i] + 6 * p.rgba[4 * i + 1] + p.rgba[4 * i + 2]) / 10);
    return g;
}

// How far a mesh about the origin looks from a picture laid on the sphere by spherical mapping
// (u the angle about y from +z toward +x, v the latitude): the mean channel difference between
// each face's colour, through the mean of its corners' mapping in the w x h RGBA texture, and the
// picture at the direction of the face's centre. Faces near the poles, the sphere's seam (+z) and
// faces whose corners straddle their own mapping's seam are left out; count gets the channels
// compared.
inline double SphericalLookError(const CObject3D* o, const unsigned char* texture, int w, int h, const RgbaPicture& picture,
                                 int& count)
{
    auto texel = [](const unsigned char* p, int pw, int ph, float u, float v) {
        const float fu = u - std::floor(u), fv = v - std::floor(v);
        const int x = std::min(pw - 1, std::max(0, (int)(fu * (float)pw))), y = std::min(ph - 1, std::max(0, (int)(fv * (float)ph)));
        return p + 4 * ((size_t)y * pw + x);
    };
    double error = 0;
    count = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = f.p0->Stok, &b = f.p1->Stok, &c = f.p2->Stok;
        const float cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3, cz = (a.z + b.z + c.z) / 3;
        const float len = std::sqrt(cx * cx + cy * cy + cz * cz);
        if (!(len > 0) || std::fabs(cy / len) > 0.9f || (cz > 0 && std::fabs(cx / len) < 0.2f)) continue;
        const float u0 = f.p0->Map.x, u1 = f.p1->Map.x, u2 = f.p2->Map.x;
        if (std::fmax(u0, std::fmax(u1, u2)) - std::fmin(u0, std::fmin(u1, u2)) > 0.2f) continue;
        const unsigned char* s = texel(texture, w, h, (u0 + u1 + u2) / 3, (f.p0->Map.y + f.p1->Map.y + f.p2->Map.y) / 3);
        float theta = std::atan2(cx, cz);
        if (theta < 0) theta += 6.2831853f;
        const unsigned char* r = texel(picture.rgba.data(), picture.width, picture.height, theta / 6.2831853f,
                                       (std::asin(cy / len) + 1.5707964f) / 3.1415927f);
        for (int k = 0; k < 3; k++) error += std::abs((int)s[k] - (int)r[k]);
        count += 3;
    }
    return count ? error / count : 0.0;
}
