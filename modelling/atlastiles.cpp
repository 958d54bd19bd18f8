// Tile placements of packed atlases and the remap into them (see atlastiles.h).
#include "modelling/atlastiles.h"

#include "mesh/object3d.h"

#include <initializer_list>

TexCoo texcoo[TEXCOO_ROWS];

CObject3D* PTTS_remapNoMod(CObject3D* obj, int slot)
{
    for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].tag = 0;
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& F = obj->Faces[f];
        const int t = F.nT;
        for (int v : {F.v0, F.v1, F.v2}) {
            CVertex& V = obj->Vertices[v];
            if (V.tag) continue;
            V.tag = 1;
            if (t < 0 || t >= TEXCOO_ROWS) continue;
            const TexCoo& c = texcoo[t];
            const float u = V.Map.x, w = V.Map.y;
            if (c.turned)
                V.Map.Init(w * c.su + c.u, u * c.sv + c.v);
            else
                V.Map.Init(u * c.su + c.u, w * c.sv + c.v);
        }
    }
    for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].tag = 0;
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].nT = (short)slot;
    obj->Modified = 1;
    return obj;
}
