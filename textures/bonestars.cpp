/*
 * Replaces a skinned mesh by two crossed, double-sided quads per bone and appends the result to
 * the scene. StarImpostorBonesTexture walks the bones, marks through the shared tag fields the
 * faces each one touches, copies them out and has CreateNavMeshPOBPartial turn the copy into quads
 * spanning its box. The quads are merged into one object, which is textured, named and entered in
 * the world table beside a copy of the bone tree. The world count goes up last, once the object
 * and tree are both in their slots.
 */
#include "textures/bonestars.h"

#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "animation/objecttags.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "scene/zor.h"
#include "textures/cloudhooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Quad table: (c0, c1, c2, u, v); vertices 4-7 repeat 0-3 and 12-15 repeat 8-11.
const float QUADS[8][5] = {{0, -1, 1, 1, 0},  {0, -1, -1, 0, 0}, {0, 1, -1, 0, 1}, {0, 1, 1, 1, 1},
                           {-1, -1, 0, 1, 0}, {1, -1, 0, 0, 0},  {1, 1, 0, 0, 1},  {-1, 1, 0, 1, 1}};
// Each quad is listed twice with opposite winding: 3,2,1 comes back as 7,5,6, the same corners in
// reverse order. The two sides use separate vertices, so no vertex is shared between faces that
// look opposite ways.
const int QUAD_FACES[8][3] = {{3, 2, 1}, {3, 1, 0}, {7, 5, 6}, {7, 4, 5}, {11, 10, 9}, {11, 9, 8}, {15, 13, 14}, {15, 12, 13}};

void Release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

}  // namespace

CObject3D* CreateNavMeshPOBPartial(bool axisAligned, CObject3D* part)
{
    if (!part || !part->Faces || !part->Vertices) return nullptr;
    bool any = false;
    // Old vertex tags are cleared first, so that only corners of tagged faces count in the box
    // fit.
    for (int v = 0; v < part->nVertices; v++) part->Vertices[v].tag = 0;
    for (int f = 0; f < part->nFaces; f++) {
        const CFace& face = part->Faces[f];
        if (!face.tag) continue;
        any = true;
        part->Vertices[face.v0].tag = part->Vertices[face.v1].tag = part->Vertices[face.v2].tag = 1;
    }
    if (!any) return nullptr;
    CPOBGenerator generator;
    CPOB* box = generator.POBFrom2(part, 1, 0);
    if (!box) return nullptr;
    // The box is copied into locals because it is freed two lines below. The fit runs for the
    // axis-aligned case too, so a failed fit gives null there as well.
    CVector centre = box->centre, axis[3] = {box->axis1, box->axis2, box->axis3};
    float half[3] = {box->upper[0], box->upper[1], box->upper[2]};
    part->Physic->FreePob(box);
    if (axisAligned) {
        float lo[3] = {10000, 10000, 10000}, hi[3] = {-10000, -10000, -10000};
        for (int f = 0; f < part->nFaces; f++) {
            const CFace& face = part->Faces[f];
            if (!face.tag) continue;
            for (int v : {face.v0, face.v1, face.v2}) {
                const CVector& p = part->Vertices[v].Stok;
                const float c[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
            }
        }
        centre.Init((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f);
        for (int k = 0; k < 3; k++) half[k] = (hi[k] - lo[k]) * 0.5f;
        axis[0].Init(1, 0, 0);
        axis[1].Init(0, 1, 0);
        axis[2].Init(0, 0, 1);
    }
    CObject3D* quads = new CObject3D();
    quads->Init(16, 8);
    for (int k = 0; k < 16; k++) {
        // k / 8 picks the quad and k % 4 the corner. For k = 13 this is row 1 * 4 + 1 = 5, {1, -1,
        // 0, 0, 0}: the centre plus half[0] along axis[0] minus half[1] along axis[1], with
        // mapping (0, 0).
        const float* q = QUADS[(k / 8) * 4 + k % 4];
        CVertex& v = quads->Vertices[k];
        auto along = [&](float CVector::*c) {
            return centre.*c + q[0] * half[0] * axis[0].*c + q[1] * half[1] * axis[1].*c + q[2] * half[2] * axis[2].*c;
        };
        v.Stok.Init(along(&CVector::x), along(&CVector::y), along(&CVector::z));
        v.Map.Init(q[3], q[4]);
        v.tag = v.tag2 = 0;
        v.Index[0] = v.Index[1] = v.Index[2] = v.Index[3] = 0;
        v.Diffuse.Init(1, 0, 0, 0);
    }
    for (int f = 0; f < 8; f++) {
        quads->Faces[f].Init(QUAD_FACES[f][0], QUAD_FACES[f][1], QUAD_FACES[f][2]);
        quads->Faces[f].nT = 0;
        quads->Faces[f].tag = 0;
        quads->Faces[f].tag2 = 0;
    }
    quads->SetFaces();
    quads->CalculateNormals(-1);
    quads->Coo.Init(0, 0, 0);
    quads->Rot.Init(0, 0, 0);
    return quads;
}

// Overwrites the vertex and face tags of mesh as it goes; afterwards they describe the highest
// bone in use.
int StarImpostorBonesTexture(int worldIndex, CObject3D* mesh, int textureSize)
{
    if (!mesh || !mesh->Vertices || !mesh->Faces || mesh->nVertices < 1 || worldIndex < 0 ||
        worldIndex >= Scene.NbWorldObjects || !Scene.WorldObjects[worldIndex])
        return -1;
    CTree* tree = Scene.WorldTrees ? Scene.WorldTrees[worldIndex] : nullptr;
    if (!tree || !tree->Root) {
        POK_INFO("This processing can be done only on Bones Tree Meshes.");
        return -1;
    }
    // Checked before anything is built, so a full table leaves nothing to undo.
    if (Scene.NbWorldObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene holds 8192 world objects: no room for the impostor.");
        return -1;
    }
    int maxBone = 0;
    // Only Index[0] decides which bone a vertex belongs to; the other indices are not looked at.
    for (int v = 0; v < mesh->nVertices; v++) maxBone = std::max(maxBone, (int)mesh->Vertices[v].Index[0]);
    CObject3D* impostor = nullptr;
    for (int b = 0; b <= maxBone; b++) {
        bool any = false;
        for (int v = 0; v < mesh->nVertices; v++) {
            mesh->Vertices[v].tag = mesh->Vertices[v].Index[0] == b;
            any |= mesh->Vertices[v].tag != 0;
        }
        if (!any) continue;
        for (int f = 0; f < mesh->nFaces; f++) {
            CFace& face = mesh->Faces[f];
            // One corner is enough, so a face across a joint goes to both bones and their boxes
            // overlap there instead of leaving a gap.
            face.tag = mesh->Vertices[face.v0].tag || mesh->Vertices[face.v1].tag || mesh->Vertices[face.v2].tag;
        }
        CObject3D* part = mesh->DuplicateSelected2(1);
        if (!part) continue;
        CObject3D* quads = CreateNavMeshPOBPartial(b == 0, part);
        Release(part);
        if (!quads) continue;
        // CreateNavMeshPOBPartial leaves index 0 in all the vertices; this binds them to bone b.
        for (int v = 0; v < quads->nVertices; v++) quads->Vertices[v].Index[0] = (unsigned short)b;
        // The first set of quads becomes the impostor itself; later ones are added to it and then
        // released.
        if (!impostor) {
            impostor = quads;
        } else {
            impostor->Add(quads);
            Release(quads);
        }
    }
    if (!impostor) return -1;
    impostor->Coo = mesh->Coo;
    impostor->Rot = mesh->Rot;
    if (GenerateTextureFromVerticesColorRefTotal) {
        GenerateTextureFromVerticesColorRefTotal(impostor, mesh, textureSize);
    } else {
        for (int f = 0; f < impostor->nFaces; f++) impostor->Faces[f].nT = -1;  // no bake: untextured
    }
    resetobjecttags(impostor);
    // "IMP" and the object's name, cut to the name field.
    std::string name = std::string("IMP") + Scene.WorldObjects[worldIndex]->Name;
    // One byte is kept for the terminating zero, which the copy of size + 1 bytes includes. A
    // field of 32 would hold at most 31 characters.
    name.resize(std::min(name.size(), sizeof impostor->Name - 1));
    std::memcpy(impostor->Name, name.c_str(), name.size() + 1);
    const int index = Scene.NbWorldObjects;
    Scene.WorldObjects[index] = impostor;
    impostor->Status2 = 10;
    impostor->Status = 2;
    impostor->CalculateNormals(-1);
    impostor->SceneGroup = Scene.SceneId;
    impostor->Modified = 1;
    // The copy of the bone tree goes through its stored form, in a scratch sized to the tree.
    int nodes = 0;
    // The node count sizes the scratch buffer, so it has to be known before Store writes into it.
    tree->GetNbEntries(tree->Root, &nodes);
    std::vector<char> scratch((size_t)TreeStoredSize(nodes));
    const int length = tree->Store(scratch.data());
    CTree* copy = new CTree;
    copy->MakeEmpty();
    copy->ResetFlags();
    Scene.WorldTrees[index] = copy;
    copy->Read(scratch.data(), length);
    Scene.NbWorldObjects++;
    return index;
}
