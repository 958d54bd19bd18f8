/*
 * Draws the object's triangles with a software renderer of its own and turns the resulting depths
 * into bytes. The box around the vertices' Stok positions comes first, since it scales x and z to
 * pixels and y to a depth from 1 to 2. Colour only tells covered pixels from empty ones.
 */
#include "editor/tool_bumpmap.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/softrenderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

unsigned char* CreateBumpMapFromObject(CObject3D* object, int width, int height) {
    if (!object || width <= 0 || height <= 0 || width > SOFT_LARGEST_SIDE || height > SOFT_LARGEST_SIDE) return nullptr;
    unsigned char* map = static_cast<unsigned char*>(std::calloc((size_t)width * height, 1));
    if (!map) return nullptr;
    // Without vertices the box stays inverted, dx comes out as -20000 and the extent test below
    // returns the zeroed map.
    CVector lo = vmake(10000, 10000, 10000), hi = vmake(-10000, -10000, -10000);
    for (int i = 0; i < object->nVertices; i++) {
        const CVector& p = object->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // No extent across the image: no face covers a pixel, the map stays flat.
    if (!(dx > 0) || !(dz > 0)) return map;
    CSoftwareRenderer r;
    r.SetScreen(width, height);
    if (r.AddSurface() < 0) {
        r.Free();
        std::free(map);
        return nullptr;
    }
    r.SetRenderTarget(0);
    // Faces are drawn with colour -1, so 0 marks an uncovered pixel; depth 100 lies beyond the 1
    // to 2 given to vertices.
    r.Clear(0, 100);
    r.SetParams(1, 0);
    auto screen = [&](const CVertex* v) {
        const CVector& p = v->Stok;
        // A flat object lies at the bottom of its box.
        const float depth = dy > 0 ? (p.y - lo.y) / dy + 1 : 1.0f;
        return vmake((p.x - lo.x) * (float)width / dx, (p.z - lo.z) * (float)height / dz, depth);
    };
    for (int i = 0; i < object->nFaces; i++) {
        const CFace& f = object->Faces[i];
        CVector a = screen(f.p0), b = screen(f.p1), c = screen(f.p2);
        r.PrimitiveFlatZ(a, b, c, -1);
        r.PrimitiveFlatZ(a, c, b, -1);
    }
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Uncovered pixels keep 0, not the low byte of (2 - 100) x 255.
            if (r.GetValue(x, y) == 0) continue;
            // A surface halfway up the box has depth 1.5 and gives (2 - 1.5) x 255 = 127.5, stored
            // as 127.
            const int h = (int)((2 - r.GetZ(x, y)) * 255);
            map[(size_t)y * width + x] = (unsigned char)std::clamp(h, 0, 255);
        }
    r.Free();
    return map;
}
