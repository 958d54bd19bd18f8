#include "pointcloud/reduction.h"

#include "pointcloud/cancel.h"

#include "collision/bspvolumic.h"
#include "core/messages.h"
#include "mesh/generator.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "modelling/boxes.h"
#include "modelling/simplify.h"
#include "modelling/welding.h"
#include "pointcloud/colorref.h"
#include "pointcloud/colourtextures.h"
#include "pointcloud/lightcopies.h"
#include "scene/zor.h"
#include "textures/preview.h"

namespace {

// The faces' tags cleared, asking the cancel as it goes (a tenth of a second on millions of
// faces): false once it came.
bool clearFaces(CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++) {
        if ((f & 65535) == 0 && CloudCancelled()) return false;
        o->Faces[f].tag = 0;
        o->Faces[f].tag2 = 0;
    }
    return true;
}

// The same and the flags, on a copy the command made, asking the cancel as it goes (on millions
// of faces the pass takes a tenth of a second): false once it is cancelled, the copy then to be
// dropped.
bool clearedFaces(CObject3D* W)
{
    for (int f = 0; f < W->nFaces; f++) {
        if ((f & 65535) == 0 && CloudCancelled()) return false;
        W->Faces[f].tag = 0;
        W->Faces[f].tag2 = 0;
        W->Faces[f].flag = 0;
    }
    return true;
}

// What a rebuilt object takes from the one it stands for.
void header(CObject3D* W, CObject3D* object)
{
    Attribs(W, object);
    W->Coo = object->Coo;
    W->Rot = object->Rot;
    W->Status = object->Status;
    W->Group = object->Group;
}

// Reduces the faces of o tagged t, or gives null when none is.
CObject3D* reducedPart(CObject3D* o, int t, int percent, int mode)
{
    CObject3D* part = o->DuplicateSelected2(t);
    if (!part) return nullptr;
    CObject3D* r = ReModelizeObjectReduce(part, percent, mode);
    ReleaseObject(part);
    return r;
}

// An object of a cancelled command freed, its records behind the return: giving the hundreds of
// megabytes of a mesh of millions of faces back to the system otherwise delayed the cancel.
void dropped(CObject3D* W)
{
    if (!W) return;
    FreeObjectLater(W);
    delete W;
}

// A join of parts is no result once the command is cancelled: a half would replace the whole.
CObject3D* whole(CObject3D* joinedParts)
{
    if (!CloudCancelled()) return joinedParts;
    dropped(joinedParts);
    return nullptr;
}

// Whether the command was cancelled, W then freed: the object was only read.
bool cancelled(CObject3D* W)
{
    if (!CloudCancelled()) return false;
    dropped(W);
    return true;
}

CObject3D* joined(CObject3D* a, CObject3D* b)
{
    if (!a) return b;
    if (b) {
        a->Add(b);
        ReleaseObject(b);
    }
    return a;
}

// Tags 1 and 2 on the faces (those with a selection mark only, when `selected`; the others 0) by
// the side of the origin their centre lies on along the longest axis of the tagged vertices' box:
// z when its extent exceeds both others, else y when it does, else x.
void tagHalves(CObject3D* object, bool selected)
{
    CVector lo, hi;
    BoxTag(object, lo, hi);
    const float x = hi.x - lo.x, y = hi.y - lo.y, z = hi.z - lo.z;
    const int axis = z > x && z > y ? 2 : y > x && y > z ? 1 : 0;
    auto along = [axis](const CVector& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    for (int f = 0; f < object->nFaces; f++) {
        CFace& F = object->Faces[f];
        const float m = (along(F.p0->Stok) + along(F.p1->Stok) + along(F.p2->Stok)) / 3;
        F.tag = selected && F.tag2 == 0 ? 0 : m >= 0 ? 2 : 1;
    }
}

}  // namespace

CObject3D* ReModelizeObjectReduce(CObject3D* object, int percent, int mode)
{
    if (!clearFaces(object)) return nullptr;
    CObject3D* W = nullptr;
    int last = 0;
    // The copies and the reduction ask the cancel as they go: null once it came (a null copy is
    // never mistaken for nothing to reduce).
    if (percent == -666) {
        W = object->Duplicate2(CloudCancelled);
        CalculateBumpMapColorRef = 0;
        last = 1;
    } else {
        CObject3D* R = mode == 1 ? ReduceSimplyfierEdges(object, percent, CloudCancelled)
                                 : ReduceSimplyfier(object, percent, CloudCancelled);
        if (R && !CloudCancelled()) W = ConvertLinear(R, SMALLF, 4 * SMALLF3, 1, CloudCancelled);
        ReleaseObject(R);
        if (!W && !CloudCancelled()) W = object->Duplicate2(CloudCancelled);  // nothing to reduce
    }
    if (SetValueProgressBar) SetValueProgressBar(0.5f);
    if (!W || cancelled(W)) return nullptr;
    if (!W->SetF012(CloudCancelled) || !clearedFaces(W) || !W->CalculateNormals(-1, CloudCancelled)) {
        dropped(W);
        return nullptr;
    }
    if (percent != -666 && W->nFaces > 131072) POK_INFO("Processing can take long time.");
    if (!GenerateTextureFromVerticesColorRef(W, object, 0, last) && !CloudCancelled())
        POK_INFO("Object is obsolete with this triangulation.");
    if (cancelled(W)) return nullptr;
    header(W, object);
    return W;
}

CObject3D* ReModelizeObjectReduceTwice(CObject3D* object, int percent, int mode)
{
    for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = 1;
    tagHalves(object, false);
    CObject3D* A = reducedPart(object, 1, percent, mode);
    CObject3D* B = reducedPart(object, 2, percent, mode);
    return whole(joined(A, B));
}

CObject3D* ReModelizeObjectReduceTwiceSelected(CObject3D* object, int percent, int mode)
{
    for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = 0;
    for (int f = 0; f < object->nFaces; f++)
        if (object->Faces[f].tag2 != 0)
            for (CVertex* v : object->Faces[f].vp) v->tag = 1;
    tagHalves(object, true);
    // The parts are copied before any reduction clears the tags.
    CObject3D* kept = object->DuplicateSelected2(0);
    CObject3D* one = object->DuplicateSelected2(1);
    CObject3D* two = object->DuplicateSelected2(2);
    CObject3D* result = kept;
    for (CObject3D* part : {one, two}) {
        if (!part) continue;
        result = joined(result, ReModelizeObjectReduce(part, percent, mode));
        ReleaseObject(part);
    }
    return whole(result);
}

CObject3D* ReModelizeObjectPrev(CObject3D* object, CObject3D* reference)
{
    // A cancel frees the copy and gives null; the texturing leaves by its refusal, without its
    // message.
    if (reference) {
        const int cloud = reference->nFaces > 0 ? 0 : 1;
        if (!clearFaces(reference)) return nullptr;
        CObject3D* W = ConvertLinear(object, SMALLF, 4 * SMALLF3, 1, CloudCancelled);
        if (!W) W = object->Duplicate2(CloudCancelled);
        if (!W || cancelled(W)) return nullptr;
        if (!W->SetF012(CloudCancelled) || !clearedFaces(W) || !W->CalculateNormals(-1, CloudCancelled)) {
            dropped(W);
            return nullptr;
        }
        if (!GenerateTextureFromVerticesColorRef(W, reference, cloud, 0) && !CloudCancelled())
            POK_INFO("Object is obsolete with this triangulation");
        if (cancelled(W)) return nullptr;
        header(W, object);
        return W;
    }
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects && Scene.AddedObjects[i]) Scene.AddedObjects[i]->Calculate();
    CObject3D* W = object->Status == 0 ? object->Inverse2(CloudCancelled) : object->Duplicate2(CloudCancelled);
    if (!W) return nullptr;
    QUADSPosition(W);
    if (cancelled(W)) return nullptr;
    POINTCLOUD_PROJECT_ADDITIONNALS = 1;
    PROJECT_COLOREF_POINTCLOUD = 0;
    const bool textured = GenerateTextureFromVerticesColorRef(W, nullptr, 0, 0);
    POINTCLOUD_PROJECT_ADDITIONNALS = 0;
    if (cancelled(W)) return nullptr;
    if (!textured) POK_INFO("Object is obsolete with this triangulation");
    if (object->Status == 0) W->InverseOrientation();
    QUADSPositionRestore(W);
    return W;
}

int HASHGET(unsigned char* bits, uint64_t x, uint64_t y, uint64_t w)
{
    const unsigned __int128 i = (unsigned __int128)y * w + x;
    if (i >= (unsigned __int128)w * w) return 666;
    return (bits[(size_t)(i / 8)] >> (unsigned)(i % 8)) & 1;
}

void HASHSET(unsigned char* bits, uint64_t x, uint64_t y, uint64_t w)
{
    const unsigned __int128 i = (unsigned __int128)y * w + x;
    if (i >= (unsigned __int128)w * w) return;
    bits[(size_t)(i / 8)] |= (unsigned char)(1u << (unsigned)(i % 8));
}

bool SommetCommun(CGenerator* g, int a, int b, int c) { return SommetCommun(g, a, b, c, -1); }

bool SommetCommun(CGenerator* g, int a, int b, int c, int skip)
{
    for (int f = 0; f < g->nFaces; f++) {
        if (f == skip) continue;
        const CFace& F = g->Faces[f];
        for (int v : {F.v0, F.v1, F.v2})
            if (v == a || v == b || v == c) return true;
    }
    return false;
}

bool SommetCommunDisjoint(CGenerator* g, int a, int b, int c)
{
    auto last = [g](int v, int notA, int notB) {
        int found = -1;
        for (int f = 0; f < g->nFaces; f++) {
            if (f == notA || f == notB) continue;
            const CFace& F = g->Faces[f];
            if (F.v0 == v || F.v1 == v || F.v2 == v) found = f;
        }
        return found;
    };
    const int fa = last(a, -1, -1);
    const int fb = last(b, fa, -1);
    const int fc = last(c, fa, fb);
    return fa != fb && fa != fc && fb != fc;
}
