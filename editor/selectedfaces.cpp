#include "editor/selectedfaces.h"

#include <algorithm>
#include <vector>

#include "core/framestate.h"
#include "core/parallel.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

namespace {

// The faces as triangles of one colour: a buffer of 3n vertices and indices, drawn additively
// translucent with the white marker texture, then released.
// Corner order of the triangles: first, second, third, or first, third, second.
enum class Winding { AsFace, Swapped };

void drawFaces(CObject3D* o, const std::vector<int>& faces, bool world, float r, float g, float b, float a,
               bool identity, Winding winding = Winding::AsFace, bool depth = false) {
    if (faces.empty()) return;
    C3DAPIBASE& R = Render;
    const int n = (int)faces.size();
    static const int AS_FACE[3] = {0, 1, 2}, SWAPPED[3] = {0, 2, 1};
    const int* corner = winding == Winding::AsFace ? AS_FACE : SWAPPED;
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = VB_GL | VB_COLORS | VB_POSITIONS;
    vb->Init(3 * n, 3 * n);
    vb->LockVertices();
    vb->LockIndices();
    for (int k = 0; k < n; k++) {
        const CFace& f = o->Faces[faces[(size_t)k]];
        for (int c = 0; c < 3; c++) {
            const CVertex* v = f.vp[corner[c]];
            vb->SetVertex(3 * k + c, world ? v->Calc : v->Stok);
            vb->SetColor(3 * k + c, r, g, b, a);
        }
        vb->SetIndices(k, 3 * k, 3 * k + 1, 3 * k + 2);
    }
    vb->UnlockVertices();
    vb->UnlockIndices();
    if (depth) R.SetParams(1, 1);
    R.SetParams(6, 18);
    R.SetParams(6, 1);
    if (identity) {
        R.LoadWorldMatrixId();
        R.SetParams(4, 4);
    }
    R.SetTexture(1023);
    R.SetParams(11, 8);
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    R.SetParams(11, 0);
    R.SetParams(6, 0);
    if (identity) R.SetParams(4, 5);
    R.SetVertexBuffer(nullptr);
    vb->Release();
    delete vb;
}

bool complete(const CFace& f) { return f.vp[0] && f.vp[1] && f.vp[2]; }

// The faces of the editor's face selection, which the mapping editor works on too: the mark the
// face clicks and the macro's TAG set (`tag` is the operations' working copy, which they
// overwrite).
// Drawn every frame: over a million faces the walk is shared out in blocks, gathered in order.
std::vector<int> taggedFaces(const CObject3D* o) {
    constexpr int BLOCK = 65536;
    const int n = std::max(o->nFaces, 0), blocks = (n + BLOCK - 1) / BLOCK;
    std::vector<std::vector<int>> found((size_t)blocks);
    ParallelFor((size_t)blocks, 1, [&](size_t b0, size_t b1) {
        for (size_t b = b0; b < b1; b++)
            for (int f = (int)b * BLOCK, e = std::min(n, f + BLOCK); f < e; f++)
                if (o->Faces[f].tag2 != 0 && complete(o->Faces[f])) found[b].push_back(f);
    });
    std::vector<int> out;
    for (const std::vector<int>& part : found) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

void drawSelectedFaces(CObject3D* o) {
    if (o) drawFaces(o, taggedFaces(o), false, 1, 1, 0, 0.6f, false);
}

void drawSelectedFacesTree(CObject3D* o) {
    if (o) drawFaces(o, taggedFaces(o), true, 1, 1, 0, 0.6f, true);
}

void drawSelectedFacesSelectedNode(CObject3D* o) {
    if (!o) return;
    CMatrix m;
    m.Id();
    m.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    m.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    Render.LoadWorldMatrix(m);
    std::vector<int> faces;
    if (SELECTED_TEMP_NODE >= 0)
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& face = o->Faces[f];
            if (!complete(face)) continue;
            for (const CVertex* v : face.vp)
                if (v->Index[0] == SELECTED_TEMP_NODE) {
                    faces.push_back(f);
                    break;
                }
        }
    drawFaces(o, faces, false, 0, 0.4f, 1, 0.3f, false);
}

void drawSelectedFaces4(CObject3D* o, float orientation) {
    if (o)
        drawFaces(o, taggedFaces(o), false, 1, 1, 0, 0.3f, false,
                  orientation > 0 ? Winding::AsFace : Winding::Swapped, true);
}

void drawSelectedFacesTree4(CObject3D* o, float) {
    if (o) drawFaces(o, taggedFaces(o), true, 1, 1, 0, 0.3f, true, Winding::Swapped, true);
}
