// Scenes built in memory for the editor's drawing tests: objects put into the edited scene's
// lists, and everything they hold (meshes, buffers, bone trees) released at the test's end.
#pragma once

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/scriptcommand.h"
#include "render/3d_api_base.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace memoryscene {

// One macro line run through the interpreter on the edited scene, as a macro file's line runs.
inline bool RunLine(const std::string& line) {
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    return script_command(text.data(), &Scene);
}

// The render device started on the test window of w x h as the view's frame sees it, with no key
// or mouse button held, the world list active and no multiple selection; false when the device
// did not start.
inline bool ViewAtRest(int w, int h) {
    if (Render.InitVideoWindowed(w, h, 0) != 1) return false;
    RENDERX = w;
    RENDERY = h;
    std::fill(TabKeys, TabKeys + 512, 0);
    Bouton[0] = Bouton[1] = 0;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    return true;
}

inline void FreeObject(CObject3D* o) {
    if (!o) return;
    o->Free();
    delete o;
}

inline void FreeTree(CTree*& t) {
    if (!t) return;
    t->Free();
    delete[] t->Palette;
    delete[] t->Reference;
    delete t;
    t = nullptr;
}

// A 2 x 2 x 2 cube at p, of kind k, displayed.
inline CObject3D* Box(CVector p, int kind = 0, const char* name = "box") {
    CObject3D* o = new CObject3D;
    o->Cube(2, 2, 2);
    o->Coo = p;
    o->Rot = vmake(0, 0, 0);
    o->Status = kind;
    o->Status5 = 1;
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    return o;
}

// An n x m grid of unit squares in z = 0 (two triangles each, corners shared), mapped over
// (0, 0)-(1, 1) by its position, of texture t, every mark cleared, placed at the origin.
inline CObject3D* MappedGrid(int n, int m, short t) {
    CObject3D* o = fixtures::squares(n, m);
    for (int j = 0; j <= m; j++)
        for (int i = 0; i <= n; i++) o->Vertices[j * (n + 1) + i].Map.Init((float)i / (float)n, (float)j / (float)m);
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].nT = t;
    o->CalculateNormals(-1);
    o->Coo = o->Rot = vmake(0, 0, 0);
    o->Calculate();
    return o;
}

inline int World(CObject3D* o) {
    Scene.WorldObjects[Scene.NbWorldObjects] = o;
    return Scene.NbWorldObjects++;
}

inline int Added(CObject3D* o) {
    Scene.AddedObjects[Scene.NbAddedObjects] = o;
    return Scene.NbAddedObjects++;
}

// Every object of both lists with its buffer and bone tree.
inline void Clear() {
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        FreeObject(Scene.WorldObjects[i]);
        Scene.WorldObjects[i] = nullptr;
        DELETEVERTEXBUFFER(Scene.WorldBonesVB[i]);
        Scene.WorldBonesVB[i] = nullptr;
        DELETEVERTEXBUFFER(Scene.PointCloudVB[i]);
        Scene.PointCloudVB[i] = nullptr;
    }
    // Every tree slot, not only those under the count: a tree a test left past it would make the
    // next test's object there a skinned one.
    if (Scene.WorldTrees)
        for (int i = 0; i < SCENE_OBJECTS; i++) FreeTree(Scene.WorldTrees[i]);
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        FreeObject(Scene.AddedObjects[i]);
        Scene.AddedObjects[i] = nullptr;
        DELETEVERTEXBUFFER(Scene.AddedVB[i]);
        Scene.AddedVB[i] = nullptr;
    }
    Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
    // A texture an earlier test's command posted for the next frame is not served by a later
    // test's frame, on a render device of its own or with no GL context at all.
    UploadTextureDeferred = UploadTextureDeferred2 = -1;
    UploadTextureBumpDeferred = UploadTextureBumpDeferred2 = -1;
}

// The world positions of o's vertices, calculated from its placement.
inline std::vector<CVector> Seen(CObject3D* o) {
    o->Calculate();
    std::vector<CVector> p;
    for (int v = 0; v < o->nVertices; v++) p.push_back(o->Vertices[v].Calc);
    return p;
}

// The largest distance between points of the same index (1e9 when the counts differ).
inline float Farthest(const std::vector<CVector>& a, const std::vector<CVector>& b) {
    float d = a.size() == b.size() ? 0.0f : 1e9f;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) d = std::max(d, vsub(a[i], b[i]).Norme());
    return d;
}

// The extents of the box of o's local positions.
inline CVector Extents(const CObject3D* o) {
    CVector lo = vmake(1e9f, 1e9f, 1e9f), hi = vmake(-1e9f, -1e9f, -1e9f);
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return vsub(hi, lo);
}

// The camera at eye looking at target, the view loaded as the input dispatcher loads it.
inline void Look(CVector eye, CVector target) {
    Camera = eye;
    Target = target;
    MVIEW.Id();
    MVIEW.View(eye, vsub(target, eye), 0);
    Render.SetViewport(0, 0, RENDERX, RENDERY);
    Render.SetProjection(RENDERX, RENDERY);
    Render.LoadViewMatrix(MVIEW);
}

}  // namespace memoryscene
