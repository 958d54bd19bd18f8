// Face and vertex tagging by flag bits, and the numbering of coplanar face groups.
#include "mesh/object3d.h"

int CObject3D::SetTag(unsigned int flags)
{
    if (flags & 0x2000000u)
        for (int i = 0; i < nFaces; i++) Faces[i].tag = (int)(flags & 0xffffffu);
    if (flags & 0x4000000u)
        for (int i = 0; i < nFaces; i++) Faces[i].flag = (unsigned char)(flags & 0xffu);
    if (flags & 0x8000000u)
        for (int i = 0; i < nFaces; i++) Faces[i].tag2 = (short)(flags & 0xffffu);
    if (flags & 0x10000000u)
        for (int i = 0; i < nVertices; i++) Vertices[i].tag = (int)(flags & 0xffffffu);
    int result = 0;
    // Seeds are the lowest-indexed untagged faces; each group gets the next number.
    auto group = [this](bool connected) {
        for (int i = 0; i < nFaces; i++) Faces[i].tag = 0;
        int t = 1;
        int s = 0;
        for (;;) {
            while (s < nFaces && Faces[s].tag != 0) s++;
            if (s >= nFaces) break;
            if (connected) TagCoplanarFaces(s, s, t);
            else TagCoplanarOnlyFaces(s, t);
            Faces[s].tag = t;
            t++;
        }
        return t;
    };
    if (flags & 0x1000000u) result = group(true);
    if (flags & 0x20000000u) result = group(false);
    return result;
}

void CleanTags(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 0;
        o->Faces[i].tag2 = 0;
        o->Faces[i].Flag = 0;
    }
}
