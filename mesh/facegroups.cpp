// Numbering of the connected groups of selected faces (1..G in the face tag).
#include "mesh/object3d.h"

namespace {

int numberGroups(CObject3D* o, bool near)
{
    bool sel = false;
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 0;
        if (o->Faces[i].tag2 != 0) sel = true;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    if (near) o->SetF012Near();
    else o->SetF012();
    // The fill enters faces of tag 0 alone, so this mark keeps it out of the unselected ones; with
    // nothing selected, every face is numbered.
    if (sel)
        for (int i = 0; i < o->nFaces; i++)
            if (o->Faces[i].tag2 == 0) o->Faces[i].tag = -666;
    int g = 1;
    int seed = 0;
    // Tags never go back to 0 in this loop, so seed only moves forward.
    for (;; g++) {
        while (seed < o->nFaces && o->Faces[seed].tag != 0) seed++;
        if (seed >= o->nFaces) break;
        o->TagCloseToCloseFaces2(seed, seed, g);
        o->Faces[seed].tag = g;
    }
    if (sel)
        for (int i = 0; i < o->nFaces; i++)
            if (o->Faces[i].tag2 == 0) o->Faces[i].tag = 0;
    // g is one past the last number given: two groups return 3, a mesh without faces 1.
    return g;
}

}  // namespace

int CObject3D::TagSelectingFacesClose() { return numberGroups(this, false); }

int CObject3D::TagSelectingFacesCloseNear() { return numberGroups(this, true); }
