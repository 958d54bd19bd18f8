// The spare operations of the skeleton toolkit: the pick tests of points and temporary nodes
// under the mouse, the marker objects (oriented boxes, spheres, the ball table), the node copy,
// the chain re-rooting, the weight reset and the diagnostic print of a node.
#include "editor/bones.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/vecops.h"
#include "modelling/creation.h"
#include "render/3d_api_base.h"
#include "scene/placement.h"
#include "scene/zor.h"

#include <cstdio>
#include <unordered_set>

// Picks points and nodes by testing a small box around them against the mouse position and
// comparing view depths, adds marker objects to the scene, and edits nodes and vertex bindings
// directly. The pick tests need a render device and report no hit without one. Ball markers go
// into the fixed table below, whose fill count is nBallsTree, while cubes and spheres become world
// objects and return their index, or -1 when the scene is full.
BallTree BallsTree[BALLS_MAX];
int nBallsTree = 0;

namespace {

constexpr int KEY_SPACE = 32, KEY_LSHIFT = 329, KEY_LCTRL = 332, KEY_LOPTION = 335;

// The depth of world point p in the view of the render device (0 without one).
float viewDepth(const C3DAPIBASE* r, CVector p)
{
    // Points are row vectors here, so the depth is the dot product with the third matrix column
    // plus its translation entry. The other coordinates are not needed.
    const CMatrix M = r->EffectiveWorld * r->View;
    return p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2];
}

}  // namespace

// A point at or behind the viewer is rejected by its depth before the box test is made.
int closeNode(CVector point, float radius)
{
    const C3DAPIBASE* r = Scene.RenderDevice;
    if (!r || viewDepth(r, point) <= 0) return 0;
    return Scene.TestCubeVect(point, radius, xMouse, yMouse) ? 1 : 0;
}

// Returns the index of the hit node nearest to the viewer, or -1. A held modifier key, an added
// object in progress or an object with an entry in WorldTrees turns picking off.
int TestSelectionTempNode()
{
    ZOR& z = Scene;
    if (TabKeys[KEY_LCTRL] || TabKeys[KEY_LSHIFT] || TabKeys[KEY_LOPTION] || TabKeys[KEY_SPACE] || TOGGLE_ADDED) return -1;
    const int c = z.CurrentWorldObject;
    CObject3D* o = BoneWorldObject(c);
    if (!o || (z.WorldTrees && z.WorldTrees[c]) || TempNodeCount(c) == 0 || !z.RenderDevice) return -1;
    // Pivots are stored in object space, so they are rotated and moved with the object before the
    // test.
    CMatrix W;
    W.Id();
    W.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    W.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    // The pick box follows the object's size: a radius of 40 gives 2 units.
    const float size = 0.05f * o->CalculateRadius();
    int best = -1;
    // A node at depth 10000 or more is never picked. At equal depth the lower index stays.
    float nearest = 10000;
    for (int k = 0; k < TempNodeCount(c); k++) {
        const CVector p = vmulPoint(z.Nodes[c][k]->Pivot, W);
        if (!z.TestCubeVect(p, size, xMouse, yMouse)) continue;
        const float d = viewDepth(z.RenderDevice, p);
        if (d < nearest) {
            nearest = d;
            best = k;
        }
    }
    return best;
}

int AddCube(const CPOB* box)
{
    ZOR& z = Scene;
    if (!box || WorldObjectsFull()) return -1;
    CObject3D* o = new CObject3D;
    o->Cube2i(box->upper[0], box->upper[1], box->upper[2]);
    o->SetRefTexture();
    o->Coo = box->centre;
    CMatrix M;
    M.Id();
    const CVector axes[3] = {box->axis1, box->axis2, box->axis3};
    for (int i = 0; i < 3; i++) {
        M.m[i][0] = axes[i].x;
        M.m[i][1] = axes[i].y;
        M.m[i][2] = axes[i].z;
    }
    // The axes were written as rows, and the conversion is given the transpose, which has them as
    // columns.
    ConvertMatrixToEulers(M.Transpose(), o);
    std::snprintf(o->Name, sizeof o->Name, "POB");
    TOGGLE_ADDED = 0;
    z.PreviousWorldObject = z.CurrentWorldObject;
    AppendWorldObject(o);
    return z.NbWorldObjects - 1;
}

// Writes the slot itself and, unlike AddCube, touches neither PreviousWorldObject nor
// TOGGLE_ADDED.
int AddSphereWO(CVector centre, float radius)
{
    ZOR& z = Scene;
    if (WorldObjectsFull()) return -1;
    CObject3D* o = new CObject3D;
    o->OpenSphere(radius, 8);
    o->SetRefTexture();
    o->Rot = vmake(0, 0, 0);
    o->Coo = centre;
    o->Status = 1;
    o->Group = z.SceneId;
    std::snprintf(o->Name, sizeof o->Name, "BONES");
    const int n = z.NbWorldObjects++;
    z.WorldObjects[n] = o;
    return n;
}

bool AddSphere(CVector centre, float radius, int a, int b)
{
    if (nBallsTree < 0 || nBallsTree >= BALLS_MAX) return false;
    BallTree& t = BallsTree[nBallsTree++];
    t.centre = t.posed = centre;
    t.radius = radius;
    t.a = a;
    t.b = b;
    return true;
}

// Copies the pose and its keys only. Id, father and children stay those of the target, so its
// place in the tree does not change.
void CopyDataNode(CNode* to, const CNode* from)
{
    to->Pivot = from->Pivot;
    to->SetQuaternion(from->Quaternion);
    to->Euler = from->Euler;
    to->Scale = from->Scale;
    to->Translation = from->Translation;
    for (int k = 0; k < NODE_KEYS; k++) {
        to->KeyQuaternion[k] = from->KeyQuaternion[k];
        to->KeyEuler[k] = from->KeyEuler[k];
        to->KeyScale[k] = from->KeyScale[k];
        to->KeyTranslation[k] = from->KeyTranslation[k];
    }
}

// Turns the father chain upside down so that node becomes the root. For A -> B -> C, a call with C
// and B first hangs B under C, then A under B, giving C -> B -> A. Children off the chain keep
// their parent.
void RecursReaffectPrev(CNode* node, CNode* parent)
{
    if (!node) return;
    node->Father = nullptr;
    // Walked, not recursed: a chain may be as long as the node table, and a loop of parents
    // (a damaged chain) ends the walk where it closes.
    std::unordered_set<CNode*> seen{node};
    CNode* below = node;
    while (parent && seen.insert(parent).second) {
        // Read first, because the father pointer is overwritten below and the rest of the chain
        // would be lost.
        CNode* up = parent->Father;
        parent->Del(below);
        below->Add(parent);
        parent->Father = below;
        below = parent;
        parent = up;
    }
}

// Resets the first two binding slots of each vertex to node 0 with weight 0; slots 2 and 3 are not
// touched.
void FormatIndicesAndWeights(int i)
{
    CObject3D* o = BoneWorldObject(i);
    if (!o) return;
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        x.Index[0] = x.Index[1] = 0;
        x.Weights[0] = x.Weights[1] = 0;
    }
}

void log(int a, int b, const CNode* node)
{
    std::printf("Node: %d -> %d id:%d\n", a, b, node->Id);
    for (int c = 0; c < node->NbSons; c++)
        if (node->Sons[c]) std::printf("%d\n", node->Sons[c]->Id);
    if (node->Father)
        std::printf("father %d\n", node->Father->Id);
    else
        std::printf("\n");
}
