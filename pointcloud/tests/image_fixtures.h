// Pictures for the keypoint tests: ImageMagick's built-in images (`logo:`, `wizard:`) read back
// from `convert` as binary PPM, and grey and RGBA forms of them.
#pragma once

#include "pointcloud/sift.h"

#include <gtest/gtest.h>

#include <cstdio>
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
