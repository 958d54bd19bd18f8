// Marking of walkable faces.
#include "ai/walkable.h"

#include "mesh/object3d.h"

int MarkWalkableFaces(CObject3D* o)
{
    int tagged = 0;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        f.tag = f.tag2 != 0 ? 1 : 0;
        if (!f.tag) continue;
        tagged++;
        o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = 1;
    }
    if (tagged) return tagged;
    // With no face tagged above, the whole object counts as walkable. An object without faces also
    // comes here: its vertices are all tagged 1 and the result is 0.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 1;
    return o->nFaces;
}
