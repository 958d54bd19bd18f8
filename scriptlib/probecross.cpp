/*
 * Turns the cube cross held in probic into a latitude-longitude image by walking the output
 * pixels, forming a direction for each and copying the nearest texel of the tile it hits.
 */
#include "scriptlib/probecross.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

IMAGE_DATAS probic = {nullptr, 0, 0, 0, 0};
int size_probic = 0;

unsigned char* CalculateEnvMapFromProbe(int size) {
    // The column step divides by size - 1; a cross narrower than its three tiles has no pixel.
    if (!probic.data || probic.X < 3 || probic.Y < 4 || size < 2) return nullptr;
    unsigned char* out = (unsigned char*)std::malloc((size_t)size * (size_t)size * 4);
    if (!out) return nullptr;
    // The tile side comes from the image width and serves for height too, so tiles are taken as
    // square; size_probic is not consulted.
    const int b = probic.X / 3;
    const float pi = 3.14159265f;
    for (int i = 0; i < size; i++) {
        // With size 4 the rows look at 90, 45, 0 and -45 degrees: the top pole has a row, the
        // bottom one does not.
        const float theta = pi / 2.0f - (float)i * pi / (float)size;
        for (int j = 0; j < size; j++) {
            const float phi = (float)j * 2.0f * pi / (float)(size - 1);
            const float a = std::cos(phi) * std::cos(theta), s = std::sin(theta), c = std::sin(phi) * std::cos(theta);
            const float aa = std::fabs(a), as = std::fabs(s), ac = std::fabs(c);
            // The largest component; on a tie (cube edges and corners) the first of a, s, c.
            int col, row;
            float u, v;
            // A unit direction's largest component is at least 0.577, so the divisions below
            // cannot meet zero.
            if (aa >= as && aa >= ac) {
                col = 1;
                row = a >= 0 ? 1 : 3;
                u = (1 - s / aa) / 2;
                v = a >= 0 ? (1 - c / aa) / 2 : (1 + c / aa) / 2;
            } else if (as >= ac) {
                row = 1;
                col = s >= 0 ? 0 : 2;
                u = s >= 0 ? (1 + a / as) / 2 : (1 - a / as) / 2;
                v = (1 - c / as) / 2;
            } else {
                col = 1;
                row = c >= 0 ? 0 : 2;
                u = (1 - s / ac) / 2;
                v = c >= 0 ? (1 + a / ac) / 2 : (1 - a / ac) / 2;
            }
            // For direction (1, 0, 0) in a 192 x 256 cross, u = v = 0.5 gives px = py = 32, then x
            // = y = 64 + 32 = 96.
            int px = (int)(u * (float)b), py = (int)(v * (float)b);
            // u or v reaches 1 on a tile edge, which would give b, the first texel of the
            // neighbouring tile.
            px = px < 0 ? 0 : px > b - 1 ? b - 1 : px;
            py = py < 0 ? 0 : py > b - 1 ? b - 1 : py;
            int x = col * probic.X / 3 + px, y = row * probic.Y / 4 + py;
            x = x < 0 ? 0 : x > probic.X - 1 ? probic.X - 1 : x;
            y = y < 0 ? 0 : y > probic.Y - 1 ? probic.Y - 1 : y;
            unsigned char* d = out + 4 * ((size_t)i * size + j);
            std::memcpy(d, probic.data + 4 * ((size_t)y * probic.X + x), 3);
            d[3] = 255;
        }
    }
    return out;
}
