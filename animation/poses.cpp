// Procedural poses, key inversion and the new-skeleton commands.
#include "animation/poses.h"

#include "animation/bones/tree.h"
#include "core/vector.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <vector>

namespace {

// Shifts every local y and morph-key y by -dy and the position by +dy.
CObject3D* ShiftY(CObject3D* o, bool ground) {
    if (!o || o->nVertices < 1) return o;
    // The reference height is the largest local y for ground and the smallest for top. With
    // heights -2, 0 and 3, ground picks 3: the vertices become -5, -3 and 0, and Coo.y grows by 3,
    // so position plus local height stays the same.
    float y = o->Vertices[0].Stok.y;
    for (int v = 1; v < o->nVertices; v++) y = ground ? fmaxf(y, o->Vertices[v].Stok.y) : fminf(y, o->Vertices[v].Stok.y);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.y -= y;
    // A key stores six floats per vertex, position then normal, so y sits at 6 * v + 1. Keys must
    // shift with the mesh, or playing a morph would jump by y. Null keys are skipped.
    for (int k = 0; k < o->nKeys && k < 1024; k++)
        if (o->Keys[k])
            for (int v = 0; v < o->nVertices; v++) o->Keys[k][6 * v + 1] -= y;
    o->Coo.y += y;
    o->Modified = 1;
    return o;
}

// Allocates count keys; key k holds p + w' (q - p) for each vertex, q from the caller.
template <class Target>
void MakeKeys(CObject3D* o, int count, Target target) {
    // Old key pointers are overwritten without being freed, so callers first check through
    // CanGenerate that the object has no keys.
    o->nKeys = count;
    for (int k = 0; k < count; k++) {
        o->Keys[k] = new float[6 * (size_t)o->nVertices];
        for (int v = 0; v < o->nVertices; v++) {
            // target returns the finished position with its blend already applied; nothing is
            // weighted here.
            CVector q = target(k, v);
            float* r = o->Keys[k] + 6 * v;
            r[0] = q.x;
            r[1] = q.y;
            r[2] = q.z;
            // Normals are copied from the base mesh as a starting value. Both callers run
            // CalculateNormals(-1) once the keys exist.
            r[3] = o->Vertices[v].Norm.x;
            r[4] = o->Vertices[v].Norm.y;
            r[5] = o->Vertices[v].Norm.z;
        }
    }
}

bool CanGenerate(CObject3D* o, int count) {
    // Zero existing keys keeps MakeKeys from leaking old ones, and 1024 is the same key limit that
    // the loops in ShiftY and Unkeying use.
    return o && o->nKeys == 0 && o->AddedReference == -1 && o->nVertices > 0 && count > 0 && count <= 1024;
}

void Wind(CObject3D* o, const CMatrix* m, int count, bool second) {
    if (CanGenerate(o, count)) {
        o->Calculate();
        // tag decides which vertices may move: the selected ones while vertex selection is on,
        // otherwise the whole mesh. It also limits which vertices define the height range below.
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = Scene.VertexSelection ? o->Vertices[v].tag2 : 1;
        // If no vertex is tagged, ymax stays below ymin and the weight formula falls back to 0.
        float ymin = 1e7f, ymax = -1e7f;
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag) {
                ymin = fminf(ymin, o->Vertices[v].Stok.y);
                ymax = fmaxf(ymax, o->Vertices[v].Stok.y);
            }
        std::vector<float> weight(o->nVertices);
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Stok;
            // The weight is 1 at ymin and 0 at ymax, so the largest y stays fixed. With ymin -10
            // and ymax 0, a vertex at -5 gets (-10 + 5) / 10 + 1 = 0.5. A flat mesh gets 0, which
            // also avoids a division by zero.
            float w = ymax > ymin ? (ymin - p.y) / (ymax - ymin) + 1 : 0.0f;
            // The sine product lies between -1 and 1, so this factor lies between 0 and 1 and can
            // weaken the bend but not reverse it.
            if (second) w *= 0.5f * sinf(p.x) * sinf(3.1415927f * p.z) + 0.5f;
            // Untagged vertices may lie outside the measured range, hence the clamp.
            weight[v] = fminf(1.0f, fmaxf(0.0f, w));
        }
        MakeKeys(o, count, [&](int k, int v) {
            const CVector& p = o->Vertices[v].Stok;
            if (!o->Vertices[v].tag) return p;
            CVector q = vmulPoint(p, m[k]);
            // Squaring keeps the part near ymax stiff: a weight of 0.5 takes 0.25 of the matrix's
            // displacement.
            float w2 = weight[v] * weight[v];
            return vadd(p, vscale(vsub(q, p), w2));
        });
        o->CalculateNormals(-1);
        o->Modified = 1;
    }
    for (int& s : o->Rare->MorphState) s = 0;
}

}  // namespace

CObject3D* ApplyToGround(CObject3D* o) { return ShiftY(o, true); }
CObject3D* ApplyToTop(CObject3D* o) { return ShiftY(o, false); }

// Positions come back from key 0, but its normals are not copied to the vertices. With nKeys at 0,
// the object can pass CanGenerate again.
int Unkeying(CObject3D* o) {
    if (!o || o->nKeys <= 0) return 0;
    int n = o->nKeys;
    // When key 0 is null the vertices keep their current positions, and the keys are still
    // released.
    if (o->Keys[0])
        for (int v = 0; v < o->nVertices; v++) {
            const float* r = o->Keys[0] + 6 * v;
            o->Vertices[v].Stok.Init(r[0], r[1], r[2]);
        }
    for (int k = 0; k < n && k < 1024; k++) {
        // Matches the new[] in MakeKeys; clearing the pointer leaves no reference to freed memory.
        delete[] o->Keys[k];
        o->Keys[k] = nullptr;
    }
    o->nKeys = 0;
    return n;
}

void CalculatePosesHazard(CObject3D* o, const CMatrix* m, int count) {
    if (!o) return;
    if (CanGenerate(o, count)) {
        o->Calculate();
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
        // Flat pieces (a blade, a leaf) become groups 1, 2, ...
        int groups = 0;
        for (int f = 0; f < o->nFaces; f++) {
            // tag2 was zeroed above, so a nonzero value means an earlier group already took this
            // face.
            if (o->Faces[f].tag2 != 0) continue;
            // Group numbers are stored in a short. Faces left at 0 are skipped below, so vertices
            // used by no numbered face keep weight 0 and stay still.
            if (groups >= 32767) break;
            groups++;
            o->Faces[f].tag2 = (short)groups;
            o->TagNearToNearFaces(f, f, groups);
        }
        std::vector<float> weight(o->nVertices, 0.0f);
        // Slot 0 stands for "no group" and stays unused, hence groups + 1 entries.
        std::vector<float> ymin(groups + 1, 1e7f), ymax(groups + 1, -1e7f);
        std::vector<double> sx(groups + 1, 0), sz(groups + 1, 0), sn(groups + 1, 0);
        for (int f = 0; f < o->nFaces; f++) {
            int g = o->Faces[f].tag2;
            if (g < 1 || g > groups) continue;
            const CFace& face = o->Faces[f];
            // Corners are counted per face, so a shared vertex weighs more in the mean. Two
            // triangles with x values 0, 4, 4 and 0, 4, 0 give 12 / 6 = 2.
            for (int c : {face.v0, face.v1, face.v2}) {
                const CVertex& x = o->Vertices[c];
                ymin[g] = fminf(ymin[g], x.Calc.y);
                ymax[g] = fmaxf(ymax[g], x.Calc.y);
                sx[g] += x.Stok.x;
                sz[g] += x.Stok.z;
                sn[g] += 1;
            }
        }
        for (int f = 0; f < o->nFaces; f++) {
            int g = o->Faces[f].tag2;
            if (g < 1 || g > groups) continue;
            // The pivot is the mean x and z of the group at its largest y, the end that keeps
            // weight 0. sn is at least 3 here, because the face itself added its corners.
            CVector pivot = vmake((float)(sx[g] / sn[g]), ymax[g], (float)(sz[g] / sn[g]));
            const CFace& face = o->Faces[f];
            for (int c : {face.v0, face.v1, face.v2}) {
                CVertex& x = o->Vertices[c];
                // A vertex shared by several groups takes its pivot and weight from the first face
                // that lists it.
                if (x.tag) continue;
                // A group without height does not bend.
                weight[c] = ymax[g] > ymin[g] ? (ymin[g] - x.Calc.y) / (ymax[g] - ymin[g]) + 1 : 0.0f;
                x.tag = 1;
                x.Stok2 = pivot;
            }
        }
        MakeKeys(o, count, [&](int k, int v) {
            const CVertex& x = o->Vertices[v];
            const CVector& p = x.Stok;
            // The matrix works relative to the group's pivot kept in Stok2, so each piece turns
            // about its own base instead of the object's origin.
            CVector q = vadd(x.Stok2, vmulPoint(vsub(p, x.Stok2), m[k]));
            // The cube makes the base stiffer than the square used in Wind: a weight of 0.5 takes
            // 0.125 of the displacement.
            float w3 = weight[v] * weight[v] * weight[v];
            return vadd(p, vscale(vsub(q, p), w3));
        });
        // Texture coordinates snap to just inside the nearer edge: 0.3 becomes SMALLF3 and 0.8
        // becomes 1 - SMALLF3, while exactly 0.5 stays.
        for (int v = 0; v < o->nVertices; v++) {
            CVector2& map = o->Vertices[v].Map;
            if (map.x < 0.5f) map.x = SMALLF3;
            else if (map.x > 0.5f) map.x = 1 - SMALLF3;
            if (map.y < 0.5f) map.y = SMALLF3;
            else if (map.y > 0.5f) map.y = 1 - SMALLF3;
        }
        o->CalculateNormals(-1);
        o->Modified = 1;
    }
    for (int& s : o->Rare->MorphState) s = 0;
}

void CalculatePosesWind(CObject3D* o, const CMatrix* m, int count) {
    if (o) Wind(o, m, count, false);
}

void CalculatePosesWind2(CObject3D* o, const CMatrix* m, int count) {
    if (o) Wind(o, m, count, true);
}

void InvertAnimBones(int n, int first, int end) {
    ZOR& z = Scene;
    if (n < 0 || n >= SCENE_OBJECTS || !z.WorldTrees[n] || !z.WorldTrees[n]->Root) return;
    // end is exclusive, so it may equal NODE_KEYS; first equal to end is valid and swaps nothing.
    if (first < 0 || first > end || end > NODE_KEYS) return;
    CTree* t = z.WorldTrees[n];
    const int N = t->NbNodes();
    for (int id = 0; id < N; id++) {
        CNode* node = t->Node(id);
        if (!node) continue;
        // Pairs close in from both ends. For first 2 and end 7, keys 2 and 6 swap, then 3 and 5,
        // and key 4 stays. The four tracks swap together so that each key's values stay matched.
        for (int j = 0; first + j < end - 1 - j; j++) {
            int a = first + j, b = end - 1 - j;
            std::swap(node->KeyQuaternion[a], node->KeyQuaternion[b]);
            std::swap(node->KeyEuler[a], node->KeyEuler[b]);
            std::swap(node->KeyTranslation[a], node->KeyTranslation[b]);
            std::swap(node->KeyScale[a], node->KeyScale[b]);
        }
    }
}

// ---------------------------------------------------------------------------- new skeletons

namespace {

// Registers an empty tree for the current object and returns it, or null if there is no such
// object or it already has a tree. s is written in both cases.
CTree* NewTreeFor(int& s) {
    ZOR& z = Scene;
    s = z.CurrentWorldObject;
    if (s < 0 || s >= z.NbWorldObjects || !z.WorldObjects[s] || z.WorldTrees[s]) return nullptr;
    CTree* t = new CTree;
    t->MakeEmpty();
    z.WorldTrees[s] = t;
    return t;
}

void Extremes(CTree* t, float* mn, float* mx) {
    mn[0] = mn[1] = mn[2] = 1e7f;
    mx[0] = mx[1] = mx[2] = -1e7f;
    t->GetMin_x(t->Root, &mn[0]);
    t->GetMin_y(t->Root, &mn[1]);
    t->GetMin_z(t->Root, &mn[2]);
    t->GetMax_x(t->Root, &mx[0]);
    t->GetMax_y(t->Root, &mx[1]);
    t->GetMax_z(t->Root, &mx[2]);
}

// The box of the object's model positions; false for an object without vertices.
bool ObjectBox(CObject3D* o, float* mn, float* mx) {
    o->Calculate();
    mn[0] = mn[1] = mn[2] = 1e7f;
    mx[0] = mx[1] = mx[2] = -1e7f;
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) {
            mn[k] = fminf(mn[k], c[k]);
            mx[k] = fmaxf(mx[k], c[k]);
        }
    }
    // Without vertices the box stays inverted (1e7 to -1e7), so callers must stop on false before
    // computing ratios.
    return o->nVertices > 0;
}

// a / b, or 1 when b is 0 (a template edited down to 0 on an axis).
float Ratio(float a, float b) { return b != 0 ? a / b : 1.0f; }

}  // namespace

void NewBiped() {
    int s;
    CTree* t = NewTreeFor(s);
    if (!t) return;
    CObject3D* o = Scene.WorldObjects[s];
    t->Biped();
    t->Position = o->Coo;
    t->Shift = vmake(0, 0, 0);
    float mn[3], mx[3], tmn[3], tmx[3];
    // An object without vertices keeps the template as it is.
    if (!ObjectBox(o, mn, mx)) return;
    Extremes(t, tmn, tmx);
    // Each side of the origin gets its own factor, because mesh and template need not be centred.
    // A mesh minimum of -50 against a template minimum of -25 gives 0.95 * 2 = 1.9; the 0.95 aims
    // slightly inside the box.
    float xa = Ratio(0.95f * mn[0], tmn[0]), xb = Ratio(0.95f * mx[0], tmx[0]);
    float za = Ratio(0.95f * mn[2], tmn[2]), zb = Ratio(0.95f * mx[2], tmx[2]);
    // The narrower horizontal axis is taken as the body's depth and its factors are cut to an
    // eighth. Equal widths take the else branch and flatten x.
    if (mx[0] - mn[0] > mx[2] - mn[2]) {
        za *= 0.125f;
        zb *= 0.125f;
    } else {
        xa *= 0.125f;
        xb *= 0.125f;
    }
    // The smaller-y side gets an extra half: a mesh minimum of -180 against a template minimum of
    // -90 gives 0.5 * 1.9 = 0.95.
    float ya = 0.5f * Ratio(0.95f * mn[1], tmn[1]), yb = Ratio(0.95f * mx[1], tmx[1]);
    t->ScaleY(xa, ya, za, xb, yb, zb);
}

void NewQuadriped() {
    int s;
    CTree* t = NewTreeFor(s);
    if (!t) return;
    CObject3D* o = Scene.WorldObjects[s];
    t->Quadriped();
    t->Position = o->Coo;
    t->Shift = vmake(0, 0, 0);
    float mn[3], mx[3], tmn[3], tmx[3];
    if (!ObjectBox(o, mn, mx)) return;
    Extremes(t, tmn, tmx);
    // Unlike NewBiped, one factor per axis is taken from the whole extent: a width of 40 over a
    // template width of 20 gives 1.9.
    float sx = Ratio(0.95f * (mx[0] - mn[0]), tmx[0] - tmn[0]);
    float sy = Ratio(0.95f * (mx[1] - mn[1]), tmx[1] - tmn[1]);
    float sz = Ratio(0.95f * (mx[2] - mn[2]), tmx[2] - tmn[2]);
    t->Scale(sx, sy, sz);
    // The offset is in mesh units, so it follows the scaling. A mesh 90 high moves the tree by -60
    // in y.
    t->Translate(0, -0.6666667f * (mx[1] - mn[1]), 0);
}
