/*
 * Grows face selections across shared edges, with tag2 as the selection and tag as the work mark.
 * The two single-step growers read one mark while writing the other, so a face added in a pass
 * does not spread further in that pass. The floods use the neighbour links and tags as they find
 * them, so links must be built and tags cleared first.
 */
#include "modelling/selectiongrow.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <vector>

void CloseSelectionWithSelectedFaces(CObject3D* object)
{
    if (object->nFaces == 0) return;
    object->SetF012();
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag = object->Faces[j].tag2;
    for (int j = 0; j < object->nFaces; j++) {
        const CFace& f = object->Faces[j];
        if (!f.tag) continue;
        for (int g : {f.f01, f.f12, f.f20})
            if (g >= 0 && object->Faces[g].tag2 == 0) object->Faces[g].tag2 = 1;
    }
}

void CloseSelectionWithSelectedFacesMinimalEdges(CObject3D* object)
{
    if (object->nFaces == 0) return;
    object->SetF012Near();
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag = object->Faces[j].tag2;
    for (int j = 0; j < object->nFaces; j++) {
        CFace& f = object->Faces[j];
        if (f.tag2) continue;
        int selected = 0;
        for (int g : {f.f01, f.f12, f.f20})
            if (g >= 0 && object->Faces[g].tag2) selected++;
        // The mark goes into tag because later faces still count tag2; filling one face cannot
        // make its neighbour reach two in the same call.
        if (selected == 2) f.tag = 1;
    }
    for (int j = 0; j < object->nFaces; j++)
        if (object->Faces[j].tag) object->Faces[j].tag2 = 1;
}

void SelectContinuousSameNormals(CObject3D* object)
{
    if (object->nFaces == 0) return;
    object->SetF012Near();
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag = 0;
    // Seeds are read from tag2, which stays unchanged until the last loop; a seed already reached
    // by an earlier flood is refused at once.
    for (int j = 0; j < object->nFaces; j++)
        if (object->Faces[j].tag2) TagCloseFacesZ(object, object->Faces[j].Norm, j);
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag2 = (short)object->Faces[j].tag;
}

// Normals are compared pairwise, so a smooth bend can go far: steps of 15 degrees give a dot
// product near 0.966, and six of them turn 90 degrees.
void TagCloseFacesZ(CObject3D* object, CVector n, int face)
{
    auto accept = [&](int f, const CVector& from) {
        CFace& c = object->Faces[f];
        if (c.tag != 0 || !(vdot(c.Norm, from) > 0.94f)) return false;
        c.tag = 1;
        return true;
    };
    if (face < 0 || face >= object->nFaces || !accept(face, n)) return;
    // Each frame is a face whose neighbours are being visited, with the next edge to try.
    struct Frame {
        int face, edge;
    };
    std::vector<Frame> stack{{face, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.edge == 3) {
            stack.pop_back();
            continue;
        }
        const CFace& f = object->Faces[top.face];
        const int g = top.edge == 0 ? f.f01 : top.edge == 1 ? f.f12 : f.f20;
        // Advanced before the push below, since push_back may move the frames and leave top
        // dangling.
        top.edge++;
        if (g < 0 || g >= object->nFaces || object->Faces[g].tag != 0) continue;
        if (accept(g, f.Norm)) stack.push_back({g, 0});
    }
}

void TagCloseFaces(CObject3D* object, int face)
{
    if (face < 0 || face >= object->nFaces) return;
    std::vector<int> work{face};
    // Tagged when queued, not when taken, so a face enters the list once.
    object->Faces[face].tag = 1;
    while (!work.empty()) {
        const CFace& f = object->Faces[work.back()];
        work.pop_back();
        for (int g : {f.f01, f.f12, f.f20})
            if (g >= 0 && g < object->nFaces && object->Faces[g].tag == 0) {
                object->Faces[g].tag = 1;
                work.push_back(g);
            }
    }
}
