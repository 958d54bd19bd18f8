/*
 * Builds a cloud layer in one pass: a fresh system is set up in the slot, an image is read into a
 * grey map, puffs are scattered over the map's bright pixels, and the result is baked. The path
 * check comes before the image is opened, and baking comes after the last puff is added. An
 * unusable image gives an empty map, which still leaves a valid system without puffs and a true
 * result.
 */
#include "fx/clouds.h"

#include "core/random.h"
#include "fx/particleengine.h"
#include "image/dispatch.h"
#include "scene/scriptpaths.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

void cloudPuffs(particules& s, const unsigned char* map, int nt, float dim, float high) {
    for (int k = 0; k < CLOUD_PUFFS; k++) {
        int u = 0, v = 0, g = 0;
        // The table holds 32,768 pairs: a search that has seen them all finds no bright pixel.
        for (int tries = 0; tries < 32768 && g < 231; tries++) {
            u = staticrandom() % 10000;
            v = staticrandom() % 10000;
            g = map[(int)(v * 0.0256f) * CLOUD_MAP + (int)(u * 0.0256f)];
        }
        // Reached with a dim g only after the whole table was searched, so further puffs would
        // fail too.
        if (g < 231) return;
        // Maps u from 0..9999 onto +8 dim down to almost -8 dim: u = 2500 gives x = 4 dim.
        const float x = 8.0f * dim * (1.0f - 2.0f * (u * 0.0001f)), z = 8.0f * dim * (1.0f - 2.0f * (v * 0.0001f));
        const float grey = (float)g / 256.0f;
        s.addClouds(x, high, z, grey, grey, grey, 35.0f, nt);
    }
}

namespace {

std::vector<unsigned char> greyMap(const char* fileName) {
    std::vector<unsigned char> map;
    // The image reader tries the name's extensions itself: the folder is what is checked.
    if (!fileName || ScriptPathCheck(fileName, nullptr, nullptr) != SCRIPT_PATH_GRANTED) return map;
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    if (!READ_IMG(fileName, &image, 0) || !image.data) return map;
    if (image.X == CLOUD_MAP && image.Y == CLOUD_MAP) {
        map.resize((size_t)CLOUD_MAP * CLOUD_MAP);
        // A colour image is stepped four bytes at a time, so the first byte of each pixel serves
        // as its grey level.
        const int step = image.Grey ? 1 : 4;
        for (size_t i = 0; i < map.size(); i++) map[i] = image.data[i * step];
    }
    // Also reached when the size is wrong, so the pixels are released either way.
    std::free(image.data);
    return map;
}

}  // namespace

bool createClouds(int cnt, const char* fileName, int nt, float dim, float high) {
    if (!initParticleSystem(cnt, CLOUD_PUFFS)) return false;
    particules* s = particleSystem(cnt);
    s->secondPass = 1;
    const std::vector<unsigned char> map = greyMap(fileName);
    if (!map.empty()) cloudPuffs(*s, map.data(), nt, dim, high);
    makeParticleSystemStatic(s);
    return true;
}
