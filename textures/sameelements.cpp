/*
 * Groups faces into elements by number and then selects or maps each group as a unit. The face
 * selection in tag2 decides which faces start at tag 0, NumberElements floods from those and gives
 * each element its own tag, and the callers then pick faces by that tag. Mapping is done on the
 * face corners mp0 to mp2, so SelectedElements loads them from the vertices first and its callers
 * write them back once at the end. Sorting is independent of this: it replaces the face array
 * itself.
 */
#include "textures/sameelements.h"

#include "mesh/object3d.h"
#include "modelling/groupalter.h"
#include "scene/zor.h"

#include <cmath>
#include <vector>

void SortingFaces(CObject3D* object, int type)
{
    if (!object || !object->Faces || !object->Vertices || object->nFaces < 2 || type < 0 || type > 2) return;
    float ymin = 1e30f, ymax = -1e30f;
    for (int v = 0; v < object->nVertices; v++) {
        ymin = std::fmin(ymin, object->Vertices[v].Stok.y);
        ymax = std::fmax(ymax, object->Vertices[v].Stok.y);
    }
    // One height: the keys of types 0 and 1 would divide by zero, and every face is as high.
    if (type < 2 && !(ymax > ymin)) return;
    const int n = object->nFaces;
    std::vector<sort_value> keys(n);
    for (int f = 0; f < n; f++) {
        const CFace& face = object->Faces[f];
        const CVector &a = object->Vertices[face.v0].Stok, &b = object->Vertices[face.v1].Stok,
                      &c = object->Vertices[face.v2].Stok;
        const float y = (a.y + b.y + c.y) / 3.0f;
        // With points from y = 0 to y = 10, a face of mean height 2.5 gets 0.25 for type 0 and
        // 0.75 for type 1.
        float key;
        if (type == 0) key = (y - ymin) / (ymax - ymin);
        else if (type == 1) key = (ymax - y) / (ymax - ymin);
        else {
            const float x = (a.x + b.x + c.x) / 3.0f, z = (a.z + b.z + c.z) / 3.0f;
            key = std::sqrt(x * x + y * y + z * z);
        }
        keys[f] = {key, f};
    }
    Scene.QuickSortB(keys.data(), 0, n - 1);
    // The faces are gathered into a new array through the saved indices, so pointers into the old
    // Faces array are dead after this step.
    CFace* sorted = new CFace[n];
    for (int f = 0; f < n; f++) sorted[f] = object->Faces[keys[f].index];
    delete[] object->Faces;
    object->Faces = sorted;
    object->SetFaces();
    object->Modified = 1;
}

namespace {

// Numbers the faces of tag 0 by element, from first + 1 on; returns the last number given.
int NumberElements(CObject3D* object, int first)
{
    // start only moves forward, which relies on each flood giving its first face a number other
    // than 0; the callers pass 0 or 1, so the numbers begin at 1 or 2.
    int k = first, start = 0;
    for (;;) {
        while (start < object->nFaces && object->Faces[start].tag != 0) start++;
        if (start >= object->nFaces) return k;
        TagCloseToCloseFacesA(object, start, ++k);
    }
}

int SelectedElements(CObject3D* object)
{
    object->SetF012Near();
    object->SetMappingFacesFromVertices();
    // Unselected faces get -1, so no element is started from them and the numbers run from 1 to
    // the returned count.
    for (int f = 0; f < object->nFaces; f++) object->Faces[f].tag = object->Faces[f].tag2 ? 0 : -1;
    return NumberElements(object, 0);
}

}  // namespace

void TagObjSameElements(CObject3D* object, int tolerant)
{
    if (!object || !object->Faces || object->nFaces < 1) return;
    object->SetF012Near();
    int S = 0;
    for (int f = 0; f < object->nFaces; f++) {
        // The selected faces hold 1, which is why numbering starts at 2 and why a last number
        // below 2 means that no unselected face was left.
        object->Faces[f].tag = object->Faces[f].tag2 ? 1 : 0;
        S += object->Faces[f].tag2 != 0;
    }
    if (S == 0) return;
    const int last = NumberElements(object, 1);
    if (last < 2) return;
    std::vector<int> count(last + 1, 0);
    for (int f = 0; f < object->nFaces; f++)
        if (object->Faces[f].tag >= 2) count[object->Faces[f].tag]++;
    for (int f = 0; f < object->nFaces; f++) {
        const int k = object->Faces[f].tag;
        if (k < 2) continue;
        const int c = count[k];
        // S counts the whole selection, even when it spans several elements: with 12 selected
        // faces the tolerant form accepts elements of 11, 12 or 13.
        if (c == S || (tolerant && (c == S - 1 || c == S + 1))) object->Faces[f].tag2 = 1;
    }
    object->Modified = 1;
}

void CylindricalMapping22(CObject3D* object, int tag, CMatrix m)
{
    if (!object || !object->Faces) return;
    const float pi = 3.14159265358979f;
    float vmin = 1000.0f, vmax = -1000.0f;
    for (int f = 0; f < object->nFaces; f++) {
        CFace& face = object->Faces[f];
        if (face.tag != tag) continue;
        CVector2* corner[3] = {&face.mp0, &face.mp1, &face.mp2};
        const int v[3] = {face.v0, face.v1, face.v2};
        for (int k = 0; k < 3; k++) {
            const CVector& s = object->Vertices[v[k]].Stok;
            const float x = s.x * m.m[0][0] + s.y * m.m[1][0] + s.z * m.m[2][0] + m.m[3][0];
            const float y = s.x * m.m[0][1] + s.y * m.m[1][1] + s.z * m.m[2][1] + m.m[3][1];
            const float z = s.x * m.m[0][2] + s.y * m.m[1][2] + s.z * m.m[2][2] + m.m[3][2];
            // The sign of z picks the half turn, since atan covers only -90 to 90 degrees. For (x,
            // z), (1, 1) gives 45 degrees and u 0.125, (1, -1) gives 135 and 0.375, (-1, -1) gives
            // 225 and 0.625, (-1, 1) gives 315 and 0.875. A point on the axis itself takes u 0.75.
            float a;
            if (z > 0) {
                a = std::atan(x / z);
                if (a < 0) a += 2 * pi;
            } else if (z < 0) {
                a = pi - std::atan(x / -z);
            } else {
                a = x > 0 ? pi / 2 : 3 * pi / 2;
            }
            // The raw height goes in first because its range is known only after the last corner;
            // the second loop stretches it, so height 0 becomes 0.25 in a range of -2 to 6.
            corner[k]->Init(a / (2 * pi), y);
            vmin = std::fmin(vmin, y);
            vmax = std::fmax(vmax, y);
        }
    }
    // Every corner at one height: the stretch would divide by zero; v stays the height.
    if (!(vmax > vmin)) return;
    for (int f = 0; f < object->nFaces; f++) {
        CFace& face = object->Faces[f];
        if (face.tag != tag) continue;
        for (CVector2* c : {&face.mp0, &face.mp1, &face.mp2}) c->y = (c->y - vmin) / (vmax - vmin);
    }
}

void CylindricalMappingTagSameElements(CObject3D* object)
{
    if (!object || !object->Faces || object->nFaces < 1) return;
    const int elements = SelectedElements(object);
    for (int i = 1; i <= elements; i++) {
        double c[3] = {0, 0, 0};
        int n = 0;
        for (int f = 0; f < object->nFaces; f++) {
            const CFace& face = object->Faces[f];
            if (face.tag != i) continue;
            for (int v : {face.v0, face.v1, face.v2}) {
                c[0] += object->Vertices[v].Stok.x / 3.0;
                c[1] += object->Vertices[v].Stok.y / 3.0;
                c[2] += object->Vertices[v].Stok.z / 3.0;
            }
            n++;
        }
        if (!n) continue;
        CMatrix m;
        m.Id();
        m.Translation((float)(-c[0] / n), (float)(-c[1] / n), (float)(-c[2] / n));
        CylindricalMapping22(object, i, m);
    }
    object->SetMappingVerticesFromFaces();
    object->Modified = 1;
}

void AdjustMapping(CObject3D* object, int tag)
{
    if (!object || !object->Faces) return;
    for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = 0;
    // The spreads are measured before any corner moves, but each move builds on the previous
    // corner's new value. For 0.1, 0.12, 0.95 the spreads are 0.02, 0.83 and 0.85 with mean 0.567,
    // so c becomes 0.145 and then a becomes 0.17. Three equal values have mean 0 and stay.
    auto adjust = [](float& a, float& b, float& c) {
        const float d01 = std::fabs(b - a), d12 = std::fabs(c - b), d20 = std::fabs(a - c);
        const float mean = (d01 + d12 + d20) / 3.0f;
        if (d01 > mean) b = a + 0.025f;
        if (d12 > mean) c = b + 0.025f;
        if (d20 > mean) a = c + 0.025f;
    };
    for (int f = 0; f < object->nFaces; f++) {
        CFace& face = object->Faces[f];
        if (face.tag != tag) continue;
        adjust(face.mp0.x, face.mp1.x, face.mp2.x);
        adjust(face.mp0.y, face.mp1.y, face.mp2.y);
    }
}

void AdjustMappingTagSameElements(CObject3D* object)
{
    if (!object || !object->Faces || object->nFaces < 1) return;
    const int elements = SelectedElements(object);
    for (int i = 1; i <= elements; i++) AdjustMapping(object, i);
    object->SetMappingVerticesFromFaces();
    object->Modified = 1;
}
