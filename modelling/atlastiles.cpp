// Tile placements of packed atlases and the remap into them (see atlastiles.h).
#include "modelling/atlastiles.h"

#include "core/zerotable.h"
#include "mesh/object3d.h"

#include <cmath>
#include <initializer_list>

ZeroedArray<TexCoo[TEXCOO_ROWS]> texcoo;

float modulone(float x)
{
    // Both ends are kept, so a tile's far edge at 1 does not jump back to 0; 1.25 gives 0.25 and
    // -0.25 gives 0.75.
    if (x >= 0.0f && x <= 1.0f) return x;
    if (x != x) return 0.0f;
    return x - std::floor(x);
}

CObject3D* RemapIntoTiles(CObject3D* obj, int slot, int how)
{
    for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].tag = 0;
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& F = obj->Faces[f];
        const int t = (how & REMAP_BY_LIGHTMAP) ? F.nL : F.nT;
        if ((how & REMAP_BY_LIGHTMAP) && t < 0) continue;
        for (int v : {F.v0, F.v1, F.v2}) {
            CVertex& V = obj->Vertices[v];
            if (V.tag) continue;
            // The mark is set before the row is checked, so a vertex first reached through a row
            // outside the table is not moved by a later face either.
            V.tag = 1;
            if (t < 0 || t >= TEXCOO_ROWS) continue;
            const TexCoo& c = texcoo[t];
            float u = V.Map.x, w = V.Map.y;
            if (how & REMAP_WRAP) {
                u = modulone(u);
                w = modulone(w);
            }
            // With offset (0.5, 0), size (0.25, 0.5) and mapping (0.2, 0.8), a turned tile gives
            // (0.7, 0.1).
            if (c.turned)
                V.Map.Init(w * c.su + c.u, u * c.sv + c.v);
            else
                V.Map.Init(u * c.su + c.u, w * c.sv + c.v);
        }
        F.nT = (short)slot;
    }
    for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].tag = 0;
    obj->Modified = 1;
    return obj;
}

CObject3D* PTTS_remapNoMod(CObject3D* obj, int slot) { return RemapIntoTiles(obj, slot, 0); }
