/*
 * Draws the mapping edges of an object's faces in black over copies of the textures they use and
 * saves each copy as a PNG. One pass over the faces copies the pixels of the slots in use, a
 * second draws into those copies, and a last loop writes them under current_path. An empty copy
 * means a slot to skip, and the scene's own pixels are only read.
 */
#include "modelling/mapping.h"

#include "core/framestate.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

void BUFLine(char* img, int x0, int y0, int x1, int y1, int w, int h)
{
    int dx = x1 - x0, dy = y1 - y0;
    // The longer axis sets the step count, and the end point is left out: (0,0) to (4,2) draws
    // (0,0), (1,0), (2,1), (3,1). An edge of zero length draws nothing.
    int n = std::abs(dy) < std::abs(dx) ? std::abs(dx) : std::abs(dy);
    for (int i = 0; i < n; i++) {
        // The product needs 64 bits, since ends far outside the picture make i * dx overflow an
        // int.
        int x = x0 + (int)((long long)i * dx / n), y = y0 + (int)((long long)i * dy / n);
        if (x < 0 || x >= w || y < 0 || y >= h) continue;
        unsigned char* p = reinterpret_cast<unsigned char*>(img) + ((size_t)y * w + x) * 4;
        p[0] = p[1] = p[2] = 0;
    }
}

void GenereMappingPicture(CObject3D* o)
{
    const int SLOTS = 448;
    std::vector<std::vector<char>> pictures(SLOTS);
    for (int j = 0; j < o->nFaces; j++) {
        int t = o->Faces[j].nT;
        if (t < 0 || t >= SLOTS || !pictures[t].empty()) continue;
        const InfoTexture& s = Scene.Textures[t];
        if (!s.pixels || s.width <= 0 || s.height <= 0) continue;
        size_t n = (size_t)s.width * s.height * 4;
        pictures[t].assign(reinterpret_cast<const char*>(s.pixels), reinterpret_cast<const char*>(s.pixels) + n);
    }
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        int t = f.nT;
        if (t < 0 || t >= SLOTS || pictures[t].empty()) continue;
        int w = Scene.Textures[t].width, h = Scene.Textures[t].height;
        const CVector2* m[3] = {&o->Vertices[f.v0].Map, &o->Vertices[f.v1].Map, &o->Vertices[f.v2].Map};
        for (int e = 0; e < 3; e++) {
            const CVector2 &a = *m[e], &b = *m[(e + 1) % 3];
            // A pixel position beyond the integer range (or not a number) has no pixel: such
            // edges are not drawn.
            float px[4] = {a.x * w, a.y * h, b.x * w, b.y * h};
            bool inRange = true;
            // The limit also keeps the difference of two positions, at most 2e9, within an int in
            // BUFLine.
            for (float v : px) inRange = inRange && std::fabs(v) < 1e9f;
            if (!inRange) continue;
            BUFLine(pictures[t].data(), (int)(a.x * w), (int)(a.y * h), (int)(b.x * w), (int)(b.y * h), w, h);
        }
    }
    for (int t = 0; t < SLOTS; t++) {
        if (pictures[t].empty()) continue;
        char name[1024];
        int len = std::snprintf(name, sizeof name, "%s/mapping_edges_%d.png", current_path, t);
        // snprintf returns the length the full name needs, so 1024 or more means it was cut.
        if (len < 0 || len >= (int)sizeof name) {
            std::fprintf(stderr, "mapping picture of slot %d: the file name does not fit %d characters\n", t,
                         (int)sizeof name);
            continue;
        }
        IMAGE_DATAS picture = {reinterpret_cast<unsigned char*>(pictures[t].data()), Scene.Textures[t].width,
                               Scene.Textures[t].height, 1, 0};
        SAVE_PNG(name, &picture, 0);
    }
}
