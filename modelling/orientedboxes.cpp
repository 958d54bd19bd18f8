/*
 * Computes oriented boxes round an object's selection and uses them for display and alignment,
 * next to two vertex tools that fit and stretch selections. For alignment the selection marks in
 * tag2 are first turned into work tags, the box generator runs on those, and the object is then
 * rotated about the box centre. For display a box becomes a coloured cuboid already in world
 * space, kept in one of eight shared slots until it is replaced or cleared. The tools that move
 * vertices set Modified on the object.
 */
#include "modelling/orientedboxes.h"

#include "animation/bones/tree.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/cleanup.h"
#include "modelling/mapping.h"
#include "modelling/pointcloudhooks.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

#include <cmath>
#include <vector>

CVertexBuffer* vb_mapping_oriented[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

void (*UploadVertexBufferPOB)(int slot, CObject3D* o, CPOB* box) = BuildVertexBufferPOB;

namespace {

void releaseSlot(int slot)
{
    if (!vb_mapping_oriented[slot]) return;
    vb_mapping_oriented[slot]->Release();
    delete vb_mapping_oriented[slot];
    vb_mapping_oriented[slot] = nullptr;
}

// Rows 0 to 2 the box's normalised axes.
CMatrix boxAxes(const CPOB* box)
{
    CVector a[3] = {box->axis1, box->axis2, box->axis3};
    for (CVector& v : a) v.Normalise();
    CMatrix R;
    R.Base(a[0], a[1], a[2]);
    return R;
}

// Turns the object's vertices (and the tree's pivots) about the box centre by the inverse of its
// axes.
void alignTo(CObject3D* o, CPOB* box, CTree* tree)
{
    // The rows of the matrix are the box axes, so its inverse carries the first axis onto x, the
    // second onto y and the third onto z.
    CMatrix Rinv;
    Rinv.Inverse4x4(boxAxes(box));
    // Subtracting the centre before the turn and adding it back afterwards leaves the box centre
    // where it was.
    const CVector c = box->centre;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(c, vmulDir(vsub(o->Vertices[i].Stok, c), Rinv));
    if (tree && tree->Root) {
        int count = 0;
        tree->GetNbEntries(tree->Root, &count);
        for (int id = 0; id < count; id++) {
            CNode* n = nullptr;
            tree->GetNodeById(tree->Root, &n, id);
            // Pivots take the very same turn as the vertices, which keeps the skeleton in place
            // inside the mesh.
            if (n) n->Pivot = vadd(c, vmulDir(vsub(n->Pivot, c), Rinv));
        }
    }
    o->Modified = 1;
}

// The faces and vertices tagged 1 that make the box: those of the selected vertices, else of
// the selected faces, else all.
void tagSelection(CObject3D* o)
{
    bool vertices = false, faces = false;
    for (int i = 0; i < o->nVertices && !vertices; i++) vertices = o->Vertices[i].tag2 != 0;
    for (int j = 0; j < o->nFaces && !faces; j++) faces = o->Faces[j].tag2 != 0;
    if (vertices) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            // One selected corner is enough to bring in the whole face, so the tagged faces can
            // reach past the selected vertices.
            o->Faces[j].tag = o->Vertices[f.v0].tag || o->Vertices[f.v1].tag || o->Vertices[f.v2].tag ? 1 : 0;
        }
    } else if (faces) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            f.tag = f.tag2;
            if (f.tag) o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = 1;
        }
    } else {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
    }
}

// Levels are spread from the mean height of the selection to the object's extreme, and each one
// pushes what lies beyond it 10 % further out. Stretching down with selected heights 0 and 10 and
// an extreme of 45 gives mean 5, span 40 and trunc(40 / 10 + 1) = 5 levels, at 5, 13, 21, 29 and
// 37.
CObject3D* stretch(CObject3D* o, bool down)
{
    float extreme = down ? -10000000.0f : 10000000.0f, hi = -1e30f, lo = 1e30f;
    double sum = 0;
    int n = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        extreme = down ? std::fmax(extreme, v.Stok.y) : std::fmin(extreme, v.Stok.y);
        if (!v.tag2) continue;
        n++;
        sum += v.Stok.y;
        hi = std::fmax(hi, v.Stok.y);
        lo = std::fmin(lo, v.Stok.y);
    }
    // Cleared ahead of the early returns, so the selection is gone even when nothing moves.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    o->Modified = 1;
    // A selection at one height has no level spacing: nothing moves.
    if (n == 0 || !(hi - lo > 0)) return o;
    const float mean = (float)(sum / n);
    const float span = down ? extreme - mean : mean - extreme;
    const double count = std::trunc((double)span / (hi - lo) + 1);
    // Written as a negated comparison so that a NaN count also stops here.
    if (!(count >= 1)) return o;
    // The cap is applied while the count is still a double, as a very thin selection can give a
    // quotient too large for an int.
    const int levels = count > 16 ? 16 : (int)count;
    for (int i = 0; i < levels; i++) {
        const float e = mean + (float)i * (extreme - mean) / (float)levels;
        for (int k = 0; k < o->nVertices; k++) {
            float& y = o->Vertices[k].Stok.y;
            // Later levels test the height already moved, so the stretch builds up: 45 becomes 49
            // at level 5, then 52.6 at level 13.
            if (down ? y > e : y < e) y = e + (y - e) * 1.1f;
        }
    }
    return o;
}

}  // namespace

void BuildVertexBufferPOB(int slot, CObject3D* object, CPOB* box)
{
    if (!box || !object || slot < 0 || slot > 7) return;
    CObject3D* cube = new CObject3D;
    // The upper values are half sizes measured from the centre, hence the doubling.
    cube->Cube2(2 * box->upper[0], 2 * box->upper[1], 2 * box->upper[2]);
    // The order matters: turn to the box axes, move to the box centre in the object's frame, then
    // apply the object's own rotation and position.
    CMatrix M = boxAxes(box);
    M.Translation(box->centre);
    M.RotationDegre(object->Rot);
    M.Translation(object->Coo);
    for (int i = 0; i < cube->nVertices; i++) {
        CVertex& v = cube->Vertices[i];
        v.Stok = vmulPoint(v.Stok, M);
        if (slot == 0) v.Diffuse.Init(1, 0, 0, 0.5f);
        else v.Diffuse.Init(0, 1, 1, 0.5f);
    }
    cube->CalculateNormals(-1);
    // The old buffer goes only after the arguments have passed the check, so a call without a box
    // leaves the slot's contents alone.
    releaseSlot(slot);
    // Positions and colours alone: with a mapping the buffer would be drawn through texture 1023,
    // which holds no pixels, and the box would come out black instead of in its colour.
    CVertexBuffer* vb = new CVertexBuffer;
    vb->CreateFrom2(cube, VB_POSITIONS | VB_COLORS | VB_MAPPING_PER_VERTEX);
    vb_mapping_oriented[slot] = vb;
    ReleaseObject(cube);
}

void DrawVertexBuffersPOB()
{
    // The cuboids were stored in world coordinates, so the identity is the right world matrix for
    // all of them.
    Render.LoadWorldMatrixId();
    for (CVertexBuffer* vb : vb_mapping_oriented) {
        if (!vb) continue;
        Render.SetParams(1, 1);
        Render.SetParams(1, 17);
        Render.SetParams(6, 1);
        Render.SetVertexBuffer(vb);
        Render.SetTexture(1023);
        Render.DrawVertexBuffer();
    }
}

void ClearMappingPOB()
{
    for (int slot = 0; slot < 8; slot++) releaseSlot(slot);
}

void UnsetFromOrientedBox(CObject3D* object) { UnsetFromOrientedBox(object, nullptr); }

void UnsetFromOrientedBox(CObject3D* object, CTree* tree)
{
    CleanNaN(object);
    CPOBGenerator gen;
    CPOB* box = nullptr;
    if (object->nFaces > 0) {
        tagSelection(object);
        box = gen.POBFrom2(object, 1, 0);
    } else if (tree || object->nVertices > 0) {
        // Vertices without faces lead here whether or not a tree was given.
        if (!ModelizePointCloud) {
            EditorServiceLogLine("UnsetFromOrientedBox: no faces and no point-cloud meshing: left as it is");
            return;
        }
        CObject3D* W = ModelizePointCloud(object, 50, 0);
        if (!W) return;
        // The mesh made from the points serves only to get a box, so all of it is tagged; the
        // object itself is what gets turned.
        for (int i = 0; i < W->nVertices; i++) W->Vertices[i].tag = 1;
        for (int j = 0; j < W->nFaces; j++) W->Faces[j].tag = 1;
        if (W->nFaces > 0) box = gen.POBFrom2(W, 1, 0);
        ReleaseObject(W);
    }
    // Still null when there was nothing to measure or the meshing gave no faces.
    if (!box) return;
    alignTo(object, box, tree);
    delete box;
}

void FitFromSelectedVertices(CObject3D* a, CObject3D* b)
{
    CleanNaN(a);
    CleanNaN(b);
    std::vector<int> sa, sb;
    for (int i = 0; i < a->nVertices; i++)
        if (a->Vertices[i].tag2) sa.push_back(i);
    for (int i = 0; i < b->nVertices; i++)
        if (b->Vertices[i].tag2) sb.push_back(i);
    if (sa.empty() || sb.empty()) return;
    CMatrix T;
    if (ICP_FIT_VERTICESSEL) {
        T = ICP_FIT_VERTICESSEL(a, b);
    } else {
        a->Calculate();
        b->Calculate();
        T.Id();
        EditorServiceLogLine("FitFromSelectedVertices: no scan registration: fitted with the identity");
    }
    for (int i : sa) a->Vertices[i].Calc = vmulPoint(a->Vertices[i].Calc, T);
    for (int i : sa) {
        CVertex& v = a->Vertices[i];
        int best = -1;
        // The distances compared are squared, so 10000 stands for a reach of 100. A vertex with no
        // target inside it keeps its fitted position, and several vertices may land on the same
        // target.
        float bestD = 10000.0f;
        for (int k : sb) {
            const float d = vdist2(v.Calc, b->Vertices[k].Calc);
            if (d < bestD) {
                bestD = d;
                best = k;
            }
        }
        if (best >= 0) v.Calc = b->Vertices[best].Calc;
    }
    // The fit worked on world positions in Calc. Each object's inverse placement brings them back
    // to local ones, for every vertex of both objects and not just the selected ones.
    for (CObject3D* o : {a, b}) {
        CMatrix M;
        M.Id();
        M.RotationDegre(o->Rot);
        M.Translation(o->Coo);
        CMatrix inv;
        inv.Inverse4x4(M);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vmulPoint(o->Vertices[i].Calc, inv);
        o->CalculateNormals(-1);
        o->Modified = 1;
    }
}

CObject3D* StretchDown(CObject3D* object) { return stretch(object, true); }
CObject3D* StretchUp(CObject3D* object) { return stretch(object, false); }
