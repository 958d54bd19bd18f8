// The "Clothing" commands of "Bones and Props": a piece of cloth (the previous world object, its
// selected vertices fixed to a node of the body's tree) simulated around the body (the current
// world object) as the body moves into each key, the shapes reached kept as the morph keys of a
// new object "MORPH".
#include "editor/bones.h"

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bonecloth {

// SUBSTEPS counts both ends of the movement: s runs from 0 to 16, so a single pass samples t = 0,
// 1/16 and so on up to 1. Each substep then runs RELAX rounds of collision and edge correction.
// SCRATCH_KEY is the node key slot borrowed for the start pose, so it must stay outside the keys
// being simulated.
constexpr int SUBSTEPS = 17, RELAX = 8, SCRATCH_KEY = NODE_KEYS - 1;

float len(CVector v) { return std::sqrt(vdot(v, v)); }

// The collision spheres of the body's bones into BallsTree: false, with nothing appended past
// the table, when they do not fit.
bool spheres(CObject3D* B, CTree* T)
{
    // The table is refilled from zero on each call, so spheres of an earlier body do not mix in.
    nBallsTree = 0;
    const int n = T->NbNodes();
    for (int id = 0; id < n; id++) {
        CNode* x = T->Node(id);
        if (!x) continue;
        bool any = false;
        for (int v = 0; v < B->nVertices; v++) any = any || B->Vertices[v].Index[0] == id;
        // A node no vertex has as first bone gets no sphere.
        if (!any) continue;
        // A node with exactly one son is treated as a limb and gets a row of five spheres along
        // its box. Ends and branchings get a single sphere from their vertex bounds.
        if (x->NbSons == 1) {
            for (int v = 0; v < B->nVertices; v++) B->Vertices[v].tag = B->Vertices[v].Index[0] == id ? 1 : 0;
            int tagged = 0;
            for (int f = 0; f < B->nFaces; f++) {
                const CFace& F = B->Faces[f];
                // One vertex of the bone is enough to take the face, so the box also covers the
                // faces that cross to a neighbouring bone.
                B->Faces[f].tag = (B->Vertices[F.v0].tag || B->Vertices[F.v1].tag || B->Vertices[F.v2].tag) ? 1 : 0;
                tagged += B->Faces[f].tag;
            }
            if (!tagged) continue;
            CPOBGenerator gen;
            CPOB* box = gen.POBFrom2F(B, 1, 0);
            if (!box) continue;
            // Extents, axes and centre are copied out because the box is freed before the spheres
            // are added. The early return on a full table therefore leaks nothing.
            const float e[3] = {box->upper[0], box->upper[1], box->upper[2]};
            const CVector axes[3] = {box->axis1, box->axis2, box->axis3};
            // The strictly longest half extent; with none (two or three equal), the first of the
            // longest.
            int k = 0;
            for (int j = 1; j < 3; j++)
                if (e[j] > e[k]) k = j;
            // The two other half extents give the half diagonal of the cross-section. With extents
            // {3, 4, 10}, k = 2 and r = 5, so the spheres have radius 2.5 and sit at -10, -6, -2,
            // 2 and 6 along the axis.
            const float a = e[(k + 1) % 3], b = e[(k + 2) % 3];
            const float r = std::sqrt(a * a + b * b);
            CVector u = axes[k];
            // The offsets below are not symmetric: they reach the -1 end but stop at 0.6 on the
            // other. Turning the axis towards +y makes the fully covered end the upper one.
            if (u.y < 0) u = vscale(u, -1);
            const CVector Q = box->centre;
            B->Physic->FreePob(box);
            for (float s : {-1.0f, -0.6f, -0.2f, 0.2f, 0.6f})
                if (!AddSphere(vadd(Q, vscale(u, s * e[k])), 0.5f * r, id, 0)) return false;
        } else {
            // Bounds start at +/-10000, so coordinates are expected inside that range. The sphere
            // sits at the middle of the box; with a diagonal of 6 an end node gets radius 2 and a
            // branching node 3.
            CVector mn = vmake(10000, 10000, 10000), mx = vmake(-10000, -10000, -10000);
            for (int v = 0; v < B->nVertices; v++) {
                if (B->Vertices[v].Index[0] != id) continue;
                const CVector p = B->Vertices[v].Stok;
                mn = vmake(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
                mx = vmake(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
            }
            const float d = len(vsub(mx, mn));
            if (!AddSphere(vscale(vadd(mn, mx), 0.5f), x->NbSons == 0 ? d / 3 : d * 0.5f, id, 0)) return false;
        }
    }
    return true;
}

// Refusals come first, and no object is made until they have all passed. Each key is then
// simulated on its own from the rest shape, written into the new object, and the borrowed node
// slots are given back before the object joins the scene.
void cloth(unsigned code)
{
    ZOR& z = Scene;
    Bouton[0] = 0;
    // m is the number of shapes kept per key. With 2, the first pass stops halfway to the key and
    // the second covers the other half; wave adds a ripple afterwards.
    const int m = (code == 18432 || code == 18944) ? 2 : 1;
    const bool wave = code == 18688 || code == 18944;
    const int K = KEYFRAMER_KEYNUM;
    const int b = z.CurrentWorldObject, c = z.PreviousWorldObject;
    // The result needs K * m key slots. With two passes 127 keys give 254 and are accepted, while
    // 128 give 256 and are refused.
    if (K * m >= 256) {
        POK_INFO("You must select an interval of keyframes inferior to 128 (x2).");
        return;
    }
    if (K <= 0) {
        POK_INFO("You must select an interval of keyframes.");
        return;
    }
    CObject3D* B = BoneWorldObject(b);
    CTree* T = B && z.WorldTrees ? z.WorldTrees[b] : nullptr;
    if (!T || !T->Root) {
        POK_INFO("You must select a *Tree* and another World object to convert.");
        return;
    }
    if (c < 0 || c == b || !BoneWorldObject(c)) {
        POK_INFO("You must select a Tree and another *World* object to convert.");
        return;
    }
    CObject3D* C = z.WorldObjects[c];
    int fixedCount = 0;
    // Only a tag2 of exactly 1 fixes a vertex. The count must be above zero because the anchor F
    // is divided by it.
    for (int v = 0; v < C->nVertices; v++) fixedCount += C->Vertices[v].tag2 == 1;
    if (C->nVertices == 0 || fixedCount == 0) {
        POK_INFO("You must select fixed vertices on second object.");
        return;
    }
    if (SELECTED_PIVOT < 0) {
        POK_INFO("You must select a node in Tree object.");
        return;
    }
    // The attachment node must exist and have a parent: the push direction comes from its bone.
    CNode* S = T->Node(SELECTED_PIVOT);
    if (!S || !S->Father) {
        POK_INFO("You must select a node in Tree object.");
        return;
    }
    // Room for the new object is checked here, before the long work, because the append at the end
    // does not test it again.
    if (z.NbWorldObjects >= SCENE_OBJECTS || !spheres(B, T)) {
        nBallsTree = 0;
        POK_NOTHING();
        return;
    }
    if (POK_WAIT) POK_WAIT();
    const int nv = C->nVertices;
    std::vector<CVector> rest((size_t)nv);
    std::vector<char> fixed((size_t)nv);
    std::vector<float> mobility((size_t)nv, 1);
    CVector F = vmake(0, 0, 0);
    for (int v = 0; v < nv; v++) {
        rest[(size_t)v] = C->Vertices[v].Stok;
        fixed[(size_t)v] = C->Vertices[v].tag2 == 1;
        if (fixed[(size_t)v]) F = vadd(F, rest[(size_t)v]);
    }
    // F, the mean of the fixed vertices, is the anchor of the cloth: offsets to the body and the
    // stored shapes are both measured from it.
    F = vscale(F, 1.0f / (float)fixedCount);
    float Dmax = 0;
    for (int v = 0; v < nv; v++)
        if (!fixed[(size_t)v]) Dmax = std::max(Dmax, len(vsub(rest[(size_t)v], F)));
    // Mobility grows with the distance to the anchor and reaches 1 at half the largest distance.
    // With Dmax = 10, a vertex at distance 2 gets 0.4 and one at 5 or more gets 1.
    for (int v = 0; v < nv; v++)
        if (!fixed[(size_t)v] && Dmax > 0) mobility[(size_t)v] = std::min(1.0f, len(vsub(rest[(size_t)v], F)) / (0.5f * Dmax));
    // The horizontal direction of the bone leading to the chosen node. For a vertical bone it
    // stays zero, and the floor test below then only clamps y.
    CVector Dir = vsub(S->Pivot, S->Father->Pivot);
    Dir.y = 0;
    if (Dir.x != 0 || Dir.z != 0) Dir = vscale(Dir, 1.0f / len(Dir));
    // Three rest lengths per face, at f * 3 + edge. An edge shared by two faces is stored twice
    // and so corrected twice per round.
    std::vector<float> restLength((size_t)C->nFaces * 3);
    for (int f = 0; f < C->nFaces; f++) {
        const int q[3] = {C->Faces[f].v0, C->Faces[f].v1, C->Faces[f].v2};
        for (int e = 0; e < 3; e++) restLength[(size_t)f * 3 + e] = len(vsub(rest[(size_t)q[e]], rest[(size_t)q[(e + 1) % 3]]));
    }
    CObject3D* R = C->Duplicate2();
    ReleaseKeys(R);
    // Six floats per vertex: the position, then three values zeroed when the key is written.
    for (int k = 0; k < K * m; k++) R->Keys[k] = new float[(size_t)(nv > 0 ? nv : 1) * 6];
    R->nKeys = K * m;
    // The start pose in a scratch slot (the keys simulated are below 255): the slot is given back.
    const int N = T->NbNodes();
    struct Slot {
        CQuaternion q;
        CVector e, t, s;
    };
    std::vector<Slot> saved((size_t)N);
    for (int id = 0; id < N; id++)
        if (CNode* x = T->Node(id)) {
            saved[(size_t)id] = {x->KeyQuaternion[SCRATCH_KEY], x->KeyEuler[SCRATCH_KEY], x->KeyTranslation[SCRATCH_KEY], x->KeyScale[SCRATCH_KEY]};
            x->KeyQuaternion[SCRATCH_KEY].Id();
            x->KeyEuler[SCRATCH_KEY] = vmake(0, 0, 0);
            x->KeyTranslation[SCRATCH_KEY] = x->KeyTranslation[255];
            x->KeyScale[SCRATCH_KEY] = x->KeyScale[255];
        }
    const std::vector<CVector>& pos = rest;
    std::vector<CVector> cur((size_t)nv);
    const int nb = nBallsTree;
    CVector N0 = vmake(0, 0, 0);
    // Slot key * m + p receives the shape, so with m = 2 key 3 fills slots 6 and 7.
    for (int p = 0; p < m; p++)
        for (int key = 0; key < K; key++) {
            // Every key and every pass starts again from the rest shape, so an error in one shape
            // does not spread to the next.
            cur = pos;
            CVector prev = vmake(-10000, -10000, -10000);
            for (int v = 0; v < B->nVertices; v++) {
                const CVector q = B->Vertices[v].Stok;
                prev = vmake(std::max(prev.x, q.x), std::max(prev.y, q.y), std::max(prev.z, q.z));
            }
            for (int s = 0; s < SUBSTEPS; s++) {
                // With m = 2 the second pass runs from 16/32 = 0.5 to 32/32 = 1.
                const float t = (float)(s + 16 * p) / (float)(16 * m);
                T->InterpolateKeys(SCRATCH_KEY, key, t);
                T->MatrixPalette();
                // This is the largest value per axis, not a real vertex. As -y is up, top.y is the
                // lowest level of the posed body and serves as the floor.
                CVector top = vmake(-10000, -10000, -10000);
                for (int v = 0; v < B->nVertices; v++) {
                    const CVertex& x = B->Vertices[v];
                    // Only the first bone moves the vertex here; an index outside the tree leaves
                    // it at rest.
                    const CVector q = x.Index[0] < N ? vmulPoint(x.Stok, T->Palette[x.Index[0]]) : x.Stok;
                    top = vmake(std::max(top.x, q.x), std::max(top.y, q.y), std::max(top.z, q.z));
                }
                const float Ymax = top.y;
                for (int i = 0; i < nb; i++) {
                    const int id = BallsTree[i].a;
                    BallsTree[i].posed = id < N ? vmulPoint(BallsTree[i].centre, T->Palette[id]) : BallsTree[i].centre;
                }
                // The movement of that corner since the last substep. The cloth is dragged the
                // opposite way, as if it lagged behind the body.
                CVector delta = vsub(top, prev);
                prev = top;
                N0 = vmulPoint(S->Pivot, T->Palette[S->Id]);
                const CVector O = vsub(N0, F);
                for (int e = 0; e < RELAX; e++) {
                    for (int v = 0; v < nv; v++) {
                        CVector& x = cur[(size_t)v];
                        if (fixed[(size_t)v]) {
                            // Fixed vertices follow the node by translation only. They are placed
                            // anew each round because the edge correction can pull them away.
                            x = vadd(pos[(size_t)v], O);
                            continue;
                        }
                        // Spheres are enlarged by 0.8 near the anchor up to 2 for fully mobile
                        // vertices, which holds loose cloth further from the body.
                        const float g = 0.8f + 1.2f * mobility[(size_t)v];
                        // Gravity, towards +y. Over 17 * 8 rounds it adds up to 0.544 in a single
                        // pass.
                        x.y += 0.004f / (float)m;
                        for (int i = 0; i < nb; i++) {
                            const CVector d = vsub(x, BallsTree[i].posed);
                            const float d2 = vdot(d, d), Rr = BallsTree[i].radius * g;
                            // Most spheres are far: the root only for a vertex inside. A vertex
                            // exactly at the centre is pushed up (-y, the top).
                            if (d2 >= Rr * Rr) continue;
                            const float dl = std::sqrt(d2);
                            if (dl < Rr) x = dl > 0 ? vadd(BallsTree[i].posed, vscale(d, Rr / dl)) : vadd(BallsTree[i].posed, vmake(0, -Rr, 0));
                        }
                        x = vsub(x, vscale(delta, 0.1f / (float)m));
                        if (x.y > Ymax) {
                            // Depth below the floor is turned into sideways travel: 0.2 too low
                            // becomes 0.2 along Dir, so the cloth spreads out on the ground.
                            const float E = x.y - Ymax;
                            x.x += Dir.x * E;
                            x.y = Ymax;
                            x.z += Dir.z * E;
                        }
                    }
                    for (int f = 0; f < C->nFaces; f++) {
                        const int q[3] = {C->Faces[f].v0, C->Faces[f].v1, C->Faces[f].v2};
                        for (int k = 0; k < 3; k++) {
                            CVector& a = cur[(size_t)q[k]];
                            CVector& bb = cur[(size_t)q[(k + 1) % 3]];
                            const float rho = restLength[(size_t)f * 3 + k];
                            const float l = len(vsub(a, bb));
                            // Edges squeezed to half their rest length or less are left folded,
                            // which also keeps l above zero for the division.
                            if (l > 0.5f * rho) {
                                const CVector u = vscale(vsub(a, bb), 1.0f / l);
                                // Restores the rest length, with a taking a quarter of the error
                                // and bb the rest. For rho = 2, bb at 0 and a at 4, a goes to 3.5
                                // and bb to 1.5.
                                a = vadd(vadd(vscale(a, 0.75f), vscale(bb, 0.25f)), vscale(u, 0.25f * rho));
                                bb = vsub(a, vscale(u, rho));
                            }
                        }
                    }
                    // The drag fades over the rounds; the eight factors sum to about 5.7, so
                    // roughly 0.57 of the movement is applied in a single pass.
                    delta = vscale(delta, 0.9f);
                }
            }
            float* out = R->Keys[key * m + p];
            // Takes the node's last position out again, so the stored shapes stay around F and do
            // not carry the body's travel.
            const CVector shift = vsub(F, N0);
            for (int v = 0; v < nv; v++) {
                const CVector q = vadd(cur[(size_t)v], shift);
                out[v * 6] = q.x, out[v * 6 + 1] = q.y, out[v * 6 + 2] = q.z;
                out[v * 6 + 3] = out[v * 6 + 4] = out[v * 6 + 5] = 0;
            }
        }
    for (int id = 0; id < N; id++)
        if (CNode* x = T->Node(id)) {
            const Slot& s = saved[(size_t)id];
            x->KeyQuaternion[SCRATCH_KEY] = s.q;
            x->KeyEuler[SCRATCH_KEY] = s.e;
            x->KeyTranslation[SCRATCH_KEY] = s.t;
            x->KeyScale[SCRATCH_KEY] = s.s;
        }
    R->CalculateNormals(-1);
    if (wave) {
        float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
        for (const CVector& q : cur) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), z0 = std::min(z0, q.z), z1 = std::max(z1, q.z);
        // cur still holds the last shape simulated. The ripple goes across its narrower horizontal
        // side, and along x when both are equal.
        const CVector W = (x1 - x0) > (z1 - z0) ? vmake(0, 0, 1) : vmake(1, 0, 0);
        const float a = 0.005f * Dmax;
        for (int k = 0; k < K * m; k++)
            for (int i = 0; i < nv; i++) {
                // Within the key limit the argument stays between 0 and about 2.2, so the sine is
                // never negative and the sign of d comes from f alone.
                const float sg = sinf((8.16814f * (float)i / (float)nv + 0.0628319f * (float)k) * 0.0884956f);
                const float f = fixed[(size_t)i] ? C->Vertices[i].Weights[0] : mobility[(size_t)i];
                const float d = f * a * sg;
                R->Keys[k][i * 6] += W.x * d;
                R->Keys[k][i * 6 + 2] += W.z * d;
            }
    }
    for (int v = 0; v < nv; v++) {
        C->Vertices[v].Stok = pos[(size_t)v];
        R->Vertices[v].tag2 = C->Vertices[v].tag2;
    }
    R->SetRefTexture();
    R->Rot = vmake(0, 0, 0);
    // The new object's origin is the node's pivot in the body's place, unrotated.
    R->Coo = vadd(S->Pivot, B->Coo);
    R->Status = 1;
    R->Group = z.SceneId;
    std::snprintf(R->Name, sizeof R->Name, "MORPH");
    z.WorldObjects[z.NbWorldObjects++] = R;
}

}  // namespace bonecloth

void BonesClothObjectStage(unsigned code)
{
    if (code == 18176 || code == 18432 || code == 18688 || code == 18944) bonecloth::cloth(code);
}
