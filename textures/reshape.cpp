/*
 * Cuts meshes along the colour borders of their textures, crops textures while keeping the mapping
 * in step, and transfers vertex selections between mirrored sides or objects. ShapeTheTexture
 * classes each vertex by colour through CouleurX, then splits the faces whose corners differ and
 * returns a new object. TruncateTexture edits the slot first, remaps the objects of both tables
 * through ScaleObjectMappingY and reloads the texture last. The selection lives in the vertices'
 * tag2, while tag serves as scratch space and is overwritten.
 */
#include "textures/reshape.h"

#include "mesh/object3d.h"
#include "modelling/vertexcolours.h"
#include "scene/zor.h"
#include "textures/slotreload.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

void CouleurX(CVertex* vertex, int texture)
{
    if (!vertex) return;
    vertex->Diffuse = Couleur(vertex->Map.x, vertex->Map.y, texture);
    const int r = (int)(vertex->Diffuse.r * 255.0f), g = (int)(vertex->Diffuse.g * 255.0f),
              b = (int)(vertex->Diffuse.b * 255.0f);
    // Brightness weighs red, green and blue 3 : 6 : 1. Anything darker than COLOR_SS is class 7
    // before its hue is looked at.
    const int s = 3 * r + 6 * g + b, L = s / 10;
    int cls = 0;
    if (L < COLOR_SS) {
        cls = 7;
    } else {
        // Dividing by the brightness leaves the hue: 200, 50, 50 has L = 95 and becomes 536, 134,
        // 134, which is class 1 if COLOR_DD is below 4.
        const int R = 255 * r / L, G = 255 * g / L, B = 255 * b / L;
        const float D = COLOR_DD;
        // The order matters. Very bright colours are class 0 whatever their hue (a grey of 211
        // gives s = 2110), and one leading channel (1 to 3) is tried before two channels over the
        // third (4 to 6), whose tests it could also pass.
        if (s > 2109) cls = 0;
        else if (R < 10 && G < 10 && B < 10) cls = 7;
        else if (R > D * G && R > D * B) cls = 1;
        else if (G > D * R && G > D * B) cls = 2;
        else if (B > D * R && B > D * G) cls = 3;
        else if (R > D * B && G > D * B) cls = 4;
        else if (R > D * G && B > D * G) cls = 5;
        else if (G > D * R && B > D * R) cls = 6;
        else cls = 0;
    }
    vertex->group = (short)cls;
}

namespace {

// The result is a working object that ShapeTheTexture releases itself. Level 2 frees the
// intermediate mesh even when the second pass returns null.
CObject3D* Working(CObject3D* object, int level)
{
    if (level == 0) return object->Duplicate2();
    CObject3D* once = object->Tesselate2();
    if (level == 1 || !once) return once;
    CObject3D* twice = once->Tesselate2();
    once->Free();
    delete once;
    return twice;
}

void Release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

CVector Normalised(CVector v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Opposite normals can add up to zero; such a vector is returned as it is instead of being
    // divided by zero.
    if (l > 0) v.Init(v.x / l, v.y / l, v.z / l);
    return v;
}

}  // namespace

CObject3D* ShapeTheTexture(CObject3D* object, int level)
{
    if (!object || level < 0 || level > 2 || !object->Vertices || !object->Faces) return nullptr;
    CObject3D* work = Working(object, level);
    if (!work) return nullptr;
    const int nv = work->nVertices, nf = work->nFaces;
    for (int f = 0; f < nf; f++) {
        const CFace& face = work->Faces[f];
        // A vertex shared by several faces is coloured again for each, so the last face in order
        // decides its colour and class.
        for (int v : {face.v0, face.v1, face.v2}) CouleurX(&work->Vertices[v], face.nT);
    }
    // Edges numbered in order of first appearance, listed under their lower-numbered end.
    std::vector<std::vector<std::pair<int, int>>> under(nv);
    std::vector<std::pair<int, int>> ends;
    std::vector<int> faceEdges(3 * (size_t)nf);
    auto edge = [&](int a, int b) {
        // Sorting the ends makes both neighbours of an edge find the same number, 7-3 and 3-7
        // alike, so they share one midpoint and the mesh stays joined there.
        if (a > b) std::swap(a, b);
        for (const auto& e : under[a])
            if (e.first == b) return e.second;
        under[a].push_back({b, (int)ends.size()});
        ends.push_back({a, b});
        return (int)ends.size() - 1;
    };
    for (int f = 0; f < nf; f++) {
        const CFace& face = work->Faces[f];
        faceEdges[3 * f] = edge(face.v0, face.v1);
        faceEdges[3 * f + 1] = edge(face.v1, face.v2);
        faceEdges[3 * f + 2] = edge(face.v2, face.v0);
    }
    const int ne = (int)ends.size();
    // The faces each face becomes (1, 3 or 6), counted first so the new object holds no spare room.
    auto pieces = [&](const CFace& face) {
        // These cases must match the ones that emit faces below, because emit writes without
        // checking the room reserved from this count.
        const int c0 = work->Vertices[face.v0].group, c1 = work->Vertices[face.v1].group, c2 = work->Vertices[face.v2].group;
        return c0 == c1 && c1 == c2 ? 1 : (c0 == c1 || c0 == c2 || c1 == c2) ? 3 : 6;
    };
    size_t total = 0;
    for (int f = 0; f < nf; f++) total += pieces(work->Faces[f]);
    CObject3D* made = new CObject3D();
    // Vertices are laid out as originals, then one midpoint per edge, then one centre per face.
    // With 4 vertices, 5 edges and 2 faces, the centre of face 1 is number 4 + 5 + 1 = 10. Places
    // are reserved even for points no face will use.
    made->Init(nv + ne + nf, (int)total);
    std::memcpy(made->Vertices, work->Vertices, sizeof(CVertex) * nv);
    for (int e = 0; e < ne; e++) {
        const CVertex &a = work->Vertices[ends[e].first], &b = work->Vertices[ends[e].second];
        CVertex& m = made->Vertices[nv + e];
        m = a;  // colour and the four shorts of the lower-numbered end
        m.Stok.Init((a.Stok.x + b.Stok.x) * 0.5f, (a.Stok.y + b.Stok.y) * 0.5f, (a.Stok.z + b.Stok.z) * 0.5f);
        CVector n;
        n.Init(a.Norm.x + b.Norm.x, a.Norm.y + b.Norm.y, a.Norm.z + b.Norm.z);
        m.Norm = Normalised(n);
        m.Map.Init((a.Map.x + b.Map.x) * 0.5f, (a.Map.y + b.Map.y) * 0.5f);
        m.tag2 = 0;
        m.group = 0;
    }
    for (int f = 0; f < nf; f++) {
        const CFace& face = work->Faces[f];
        const CVertex* c[3] = {&work->Vertices[face.v0], &work->Vertices[face.v1], &work->Vertices[face.v2]};
        CVertex& k = made->Vertices[nv + ne + f];
        k = *c[0];  // colour and shorts of the first corner
        CVector p, n;
        p.Init((c[0]->Stok.x + c[1]->Stok.x + c[2]->Stok.x) / 3.0f, (c[0]->Stok.y + c[1]->Stok.y + c[2]->Stok.y) / 3.0f,
               (c[0]->Stok.z + c[1]->Stok.z + c[2]->Stok.z) / 3.0f);
        n.Init(c[0]->Norm.x + c[1]->Norm.x + c[2]->Norm.x, c[0]->Norm.y + c[1]->Norm.y + c[2]->Norm.y,
               c[0]->Norm.z + c[1]->Norm.z + c[2]->Norm.z);
        k.Stok = p;
        k.Norm = Normalised(n);
        k.Map.Init((c[0]->Map.x + c[1]->Map.x + c[2]->Map.x) / 3.0f, (c[0]->Map.y + c[1]->Map.y + c[2]->Map.y) / 3.0f);
        k.tag2 = 0;
        k.group = 0;
    }
    int count = 0;
    auto emit = [&](const CFace& from, int a, int b, int c) {
        // The source face is copied first for its texture and other settings; Init then sets the
        // new corners, which a later copy would overwrite.
        CFace& out = made->Faces[count++];
        out = from;
        out.Init(a, b, c);
    };
    for (int f = 0; f < nf; f++) {
        const CFace& face = work->Faces[f];
        const int P0 = face.v0, P1 = face.v1, P2 = face.v2;
        const int c0 = work->Vertices[P0].group, c1 = work->Vertices[P1].group, c2 = work->Vertices[P2].group;
        const int M01 = nv + faceEdges[3 * f], M12 = nv + faceEdges[3 * f + 1], M20 = nv + faceEdges[3 * f + 2];
        const int K = nv + ne + f;
        // An edge is split exactly when its ends differ in class, so the faces on both sides agree
        // and no gap opens. Each new face keeps the winding of the original.
        if (c0 == c1 && c1 == c2) {
            emit(face, P0, P1, P2);
        } else if (c0 == c1) {
            // The odd corner P2 is cut off as one triangle, and the four-sided rest is divided
            // into two. The next two cases do the same for P1 and P0.
            emit(face, P2, M20, M12), emit(face, P1, M12, M20), emit(face, P1, M20, P0);
        } else if (c0 == c2) {
            emit(face, P1, M12, M01), emit(face, P0, M01, M12), emit(face, P0, M12, P2);
        } else if (c1 == c2) {
            emit(face, P0, M01, M20), emit(face, P1, M20, M01), emit(face, P1, P2, M20);
        } else {
            // With three different classes, each corner gets its own triangle, and the middle is
            // divided into three around the centre K.
            emit(face, P1, M12, M01), emit(face, M01, M12, K), emit(face, P2, M20, M12);
            emit(face, M12, M20, K), emit(face, P0, M01, M20), emit(face, M20, M01, K);
        }
    }
    made->nFaces = count;
    made->SetFaces();
    std::memcpy(made->Name, work->Name, sizeof made->Name);
    made->Coo = work->Coo;
    made->Rot = work->Rot;
    std::memcpy(made->Rare->Params, work->Rare->Params, sizeof made->Rare->Params);
    made->Rare->ParamsInt = work->Rare->ParamsInt;
    made->Attribut = work->Attribut;
    made->Status = work->Status;
    made->Env = work->Env;
    made->Status2 = work->Status2;
    made->SceneGroup = work->SceneGroup;
    Release(work);
    // The caller receives a duplicate and owns it; the object built here is released, as is the
    // working mesh once its settings have been copied.
    CObject3D* result = made->Duplicate2();
    Release(made);
    return result;
}

void ScaleObjectMappingY(CObject3D* object, int texture, float firstRow, float oldHeight)
{
    if (!object || !object->Vertices || !object->Faces || oldHeight - firstRow <= 0.0f) return;
    // Marking first and remapping afterwards moves a vertex shared by several faces only once.
    for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = 0;
    for (int f = 0; f < object->nFaces; f++) {
        const CFace& face = object->Faces[f];
        if (face.nT != texture) continue;
        object->Vertices[face.v0].tag = object->Vertices[face.v1].tag = object->Vertices[face.v2].tag = 1;
    }
    for (int v = 0; v < object->nVertices; v++) {
        CVertex& x = object->Vertices[v];
        if (!x.tag) continue;
        // Whole repeats are dropped, so 1.25 is read as 0.25. With 256 rows and 64 removed, 0.5 is
        // row 128 and becomes 64 / 192 = 0.333. Positions in the removed rows, and negative ones,
        // go to 0.
        float t = std::fmod(x.Map.y * oldHeight, oldHeight);
        if (t < firstRow) t = firstRow;
        x.Map.y = (t - firstRow) / (oldHeight - firstRow);
    }
    object->Modified = 1;
}

void TruncateTexture(int texture, int rows)
{
    if (texture < 0 || texture >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[texture];
    // A negative count, or the whole height or more, would leave no texture: nothing is done.
    if (t.used != 1 || !t.pixels || rows < 0 || rows >= t.height || t.width < 1) return;
    Scene.SaveBackupTexture(texture);
    // The old height is kept in a local because the slot's height changes before the mappings are
    // converted from it.
    const int oldHeight = t.height, height = t.height - rows;
    const size_t row = (size_t)t.width * 4;
    unsigned char* kept = (unsigned char*)std::malloc(row * height);
    if (!kept) return;  // no memory: the slot is kept
    // The rows removed are the first ones in memory: taking 64 from 256 keeps rows 64 to 255.
    std::memcpy(kept, t.pixels + row * rows, row * height);
    std::free(t.pixels);
    t.pixels = kept;
    t.height = height;
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        ScaleObjectMappingY(Scene.WorldObjects[i], texture, (float)rows, (float)oldHeight);
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        ScaleObjectMappingY(Scene.AddedObjects[i], texture, (float)rows, (float)oldHeight);
    ReloadTexture11(texture);
}

namespace {

void Symetric(CObject3D* object, bool alongX)
{
    if (!object || !object->Vertices || object->nVertices < 1) return;
    object->ReorderY();
    // The tolerance grows with the object's radius, so large and small objects are matched alike.
    const float tolerance = SMALLF3 * 0.25f * object->CalculateRadius();
    const int n = object->nVertices;
    for (int v = 0; v < n; v++) object->Vertices[v].tag = 0;
    for (int i = 0; i < n; i++) {
        const CVertex& a = object->Vertices[i];
        if (!a.tag2) continue;
        const float mx = alongX ? -a.Stok.x : a.Stok.x, mz = alongX ? a.Stok.z : -a.Stok.z;
        for (int j = 0; j < n; j++) {
            CVertex& b = object->Vertices[j];
            // A vertex already selected is never taken as a partner, so a selected one lying on
            // the mirror plane is not in the result.
            if (b.tag || b.tag2) continue;
            const float dx = mx - b.Stok.x, dy = a.Stok.y - b.Stok.y, dz = mz - b.Stok.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < tolerance) b.tag = 1;
        }
    }
    // The selection moves to the other side and is not joined with the old one: (2, 1, 3) mirrored
    // in x leaves only a vertex near (-2, 1, 3) selected. The swap waits until the end because
    // tag2 is read throughout the search.
    for (int v = 0; v < n; v++) object->Vertices[v].tag2 = object->Vertices[v].tag;
}

}  // namespace

void SymetricX(CObject3D* object) { Symetric(object, true); }

void SymetricZ(CObject3D* object) { Symetric(object, false); }

void CloseTagTagged(CObject3D* target, CObject3D* source)
{
    if (!target || !source || !target->Vertices || !source->Vertices) return;
    // Calculate runs on both objects before their Calc positions are compared below.
    target->Calculate();
    source->Calculate();
    // The target's previous selection is discarded, so target and source must be different
    // objects; otherwise the source's selection would be cleared too.
    for (int v = 0; v < target->nVertices; v++) target->Vertices[v].tag2 = 0;
    for (int i = 0; i < source->nVertices; i++) {
        const CVertex& s = source->Vertices[i];
        if (!s.tag2) continue;
        for (int j = 0; j < target->nVertices; j++) {
            CVertex& t = target->Vertices[j];
            if (t.tag2) continue;
            const float dx = s.Calc.x - t.Calc.x, dy = s.Calc.y - t.Calc.y, dz = s.Calc.z - t.Calc.z;
            // The squared distance is compared, so the reach is the square root of SMALLF,
            // whatever the size of the objects.
            if (dx * dx + dy * dy + dz * dz < SMALLF) t.tag2 = 1;
        }
    }
}
