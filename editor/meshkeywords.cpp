// The first group of mesh editing keywords and the vertex operations (editor/meshkeywords.h).
#include "editor/meshkeywords.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/random.h"
#include "core/vector.h"
#include "editor/keywordline.h"
#include "editor/meshediting.h"
#include "editor/mergesingle.h"
#include "editor/selectiontransforms.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/doubles.h"
#include "modelling/faceorder.h"
#include "modelling/gridcluster.h"
#include "modelling/groupalter.h"
#include "modelling/mapping.h"
#include "modelling/pointcloudhooks.h"
#include "modelling/rings.h"
#include "modelling/thickness.h"
#include "modelling/welding.h"
#include "pointcloud/facetagging.h"
#include "pointcloud/orientation.h"
#include "pointcloud/retexture.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>

// The edge length below which MERGEVERTICES counts an edge as short, measured on the stored vertex
// positions without the object's placement.
float SCALING_FACTOR = 1.0f;
float SCALING_FACTORX = 1.0f, SCALING_FACTORY = 1.0f, SCALING_FACTORZ = 1.0f;

namespace meshkeywordrows {

using namespace keywords;

// The current object outside multi-selection, and its index.
CObject3D* single(int& i)
{
    // Null in multi-selection, so the keywords built on this do nothing there yet still answer
    // true.
    i = -1;
    return TOGGLE_SELECTION ? nullptr : current(i);
}

bool bevel(const KeywordLine&)
{
    int i = -1;
    // A failed bevel hands replace a null, which leaves the slot as it was.
    if (CObject3D* o = current(i)) replace(i, BevelledCopy(o), KEEP_PLACEMENT | KEEP_NAME);
    return true;
}

bool redondant(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = single(i)) replace(i, SuppressRedondant(o), KEEP_NOTHING);
    return true;
}

// word is the place of the number on the line: 2 after DELAUNAY REMAP or COLOR, 1 after plain
// DELAUNAY. Without the triangulation hook the object stays as it is.
bool delaunay(const KeywordLine& line, int mode, int word)
{
    int i = -1;
    CObject3D* o = single(i);
    if (o && ReModelizeObjectTriangulate) replace(i, ReModelizeObjectTriangulate(o, line.integer(word, 0), mode, 0), KEEP_NOTHING);
    return true;
}
bool delaunayRemap(const KeywordLine& line) { return delaunay(line, 1, 2); }
bool delaunayColor(const KeywordLine& line) { return delaunay(line, 2, 2); }
bool delaunayPlain(const KeywordLine& line) { return delaunay(line, 0, 1); }

// Every world object without its degenerate faces (the command's operation); those left without
// faces leave the list, the last one examined again. "DEGEN I..." (a command over part of them,
// cancelled part-way, or on the current world object) does the world objects I alone and removes
// none; "DEGEN ADDED I..." (the command on the current added object) does the added objects I
// alone; "DEGEN REMOVE", which follows "DEGEN I..." where that command removed objects, deletes
// the world objects without faces as the command does (those after one move down).
bool degen(const KeywordLine& line)
{
    ZOR& z = scene();
    if (line.is(1, "REMOVE")) {
        DeleteFacelessWorldObjects();
        return true;
    }
    // replace works on the active list, so the list switch is set to match the objects being
    // walked and put back afterwards. Any new way out of this function after this point has to
    // restore it too.
    const bool added = TOGGLE_ADDED != 0;
    const bool named = line.count > 1;
    const bool addedNamed = named && line.is(1, "ADDED");
    TOGGLE_ADDED = addedNamed ? 1 : 0;
    if (named) {
        eachNamed(line, addedNamed ? 2 : 1, [](int i, CObject3D* o) { replace(i, WithoutDegenerateFaces(o), KEEP_PLACEMENT); });
        TOGGLE_ADDED = added ? 1 : 0;
        return true;
    }
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (CObject3D* o = z.WorldObjects[i]) replace(i, WithoutDegenerateFaces(o), KEEP_PLACEMENT);
    TOGGLE_ADDED = added ? 1 : 0;
    // The last object fills the gap and i stays, so the moved object is tested next. With A, empty
    // B and C, C lands in slot 1, the count drops to 2 and C is examined there. Empty slots are
    // closed the same way, and the order of the list can change.
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS;) {
        CObject3D* o = z.WorldObjects[i];
        if (o && o->nFaces > 0) {
            i++;
            continue;
        }
        ReleaseObject(o);
        z.WorldObjects[i] = z.WorldObjects[z.NbWorldObjects - 1];
        z.WorldObjects[--z.NbWorldObjects] = nullptr;
    }
    return true;
}

// "OEF n I..." (a command cancelled part-way) rebuilds the objects I of the active array alone.
bool oef(const KeywordLine& line)
{
    const int n = line.integer(1, 0);
    auto rebuilt = [n](int i, CObject3D* o) { replace(i, OEF_Function(o, (float)n), KEEP_NOTHING); };
    // More than two words means that object indices follow n; otherwise the usual targets are
    // rebuilt.
    if (line.count > 2) eachNamed(line, 2, rebuilt);
    else eachTarget(rebuilt);
    return true;
}

bool mergeVertices(const KeywordLine&)
{
    // Each success removes at least the collapsed face, so the loop runs out of candidates and
    // ends at -1. MergeSingle rebuilds the object at its own address, which keeps o valid from one
    // pass to the next.
    if (CObject3D* o = current())
        while (MergeSingle(o, SCALING_FACTOR) >= 0) {
        }
    return true;
}

bool applyRotation(const KeywordLine&)
{
    eachTarget([](int, CObject3D* o) {
        BakeRotation(o);
        resetobjecttags(o);
    });
    return true;
}

bool apply(const KeywordLine&)
{
    eachTarget([](int, CObject3D* o) { ApplyPlacement(o); });
    return true;
}

// The command "Rebuild" records this line: its copy is what the line brings back.
bool remesh(const KeywordLine&)
{
    int i = -1;
    CObject3D* o = current(i);
    // replace releases the old object, so o must not be used after it; the tags are cleared on the
    // new object fetched from the slot, and only when the rebuild succeeded.
    if (o && replace(i, Rebuild(o), KEEP_PLACEMENT)) clearTags(at(i));
    return true;
}

// Works on stored positions, so the result is in the object's own space and ignores its placement.
// The corner indices must be valid.
CVector centroid(const CObject3D* o, int f)
{
    const CFace& face = o->Faces[f];
    return vscale(vadd(vadd(o->Vertices[face.v0].Stok, o->Vertices[face.v1].Stok), o->Vertices[face.v2].Stok), 1.0f / 3.0f);
}

bool sorting(const KeywordLine& line)
{
    CObject3D* o = TOGGLE_SELECTION ? nullptr : current();
    if (!o) return true;
    CVector c = vmake(0, 0, 0);
    int n = 0;
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag2) {
            c = vadd(c, centroid(o, f));
            n++;
        }
    // With no selected face there is no centre to sort from, and the division below would be by
    // zero.
    if (!n) return true;
    c = vscale(c, 1.0f / (float)n);
    void (*sort)(CObject3D*) = line.is(1, "RECURS") ? SortByCloseClose : line.is(1, "ALEA") ? SortByDepthAlea : SortByDepth;
    // The level of detail has its own faces, so the selection cannot be copied by index. Its old
    // tags are cleared and the face nearest the selection's centre becomes its one tagged face
    // before it is sorted.
    if (CObject3D* lod = o->Lod; lod && lod->nFaces > 0) {
        int best = -1;
        // Compared with squared distances, so only a face closer than 1000 units can be chosen. If
        // there is none, the level of detail is sorted with no tagged face.
        float d = 1000000.0f;
        for (int f = 0; f < lod->nFaces; f++) {
            lod->Faces[f].tag2 = 0;
            const float e = vdist2(centroid(lod, f), c);
            if (e < d) {
                d = e;
                best = f;
            }
        }
        if (best >= 0) lod->Faces[best].tag2 = 1;
        sort(lod);
    }
    sort(o);
    return true;
}

bool complete(const KeywordLine& line)
{
    // Any other word gives -1, and the keyword then changes nothing.
    const int axis = line.is(1, "X") ? 0 : line.is(1, "Y") ? 1 : line.is(1, "Z") ? 2 : -1;
    int i = -1;
    CObject3D* o = single(i);
    if (o && axis >= 0) CompleteThickness(o, axis);
    return true;
}

// Wraps an operation on one object as a keyword handler, so that a table row can name it directly.
// The operation has to take the object alone; one that needs a further argument gets a small
// wrapper, as closeToFaces does.
template <void (*F)(CObject3D*)>
bool onSingle(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = single(i)) F(o);
    return true;
}

bool setToCalc(const KeywordLine&)
{
    eachTarget([](int, CObject3D* o) {
        // The calculated positions have to be current before they become the stored ones. The
        // placement is zeroed only after that, or it would apply twice: an unrotated vertex at x =
        // 2 in an object at x = 10 is stored as 12, with the object at 0.
        o->Calculate();
        for (int v = 0; v < o->nVertices; v++) {
            o->Vertices[v].Stok = o->Vertices[v].Calc;
            o->Vertices[v].Norm = o->Vertices[v].NormCalc;
        }
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].Norm = o->Faces[f].NormCalc;
        o->Coo = o->Rot = vmake(0, 0, 0);
        o->Modified = 1;
    });
    return true;
}

bool smoothNormals(const KeywordLine&)
{
    if (!TOGGLE_SELECTION) {
        if (CObject3D* o = current()) o->CalculateNormals2(-1);
        return true;
    }
    int n = 0;
    CObject3D** l = list(false, n);
    for (int i = 0; i < n; i++)
        if (WorldObjectSelected[i] && l[i]) {
            l[i]->CalculateNormals2(-1);
            l[i]->Modified = 1;
        }
    return true;
}

void closeToFaces(CObject3D* o) { VerticesCloseToFaces(o, 2.0f); }

// ALTER axis amount.
bool alter(const KeywordLine& line)
{
    const char* w = line[1];
    const bool scaling = std::strncmp(w, "SCALE", 5) == 0;
    // Stays -1 when no axis is named. In multi-selection each object then takes the axis of its
    // smallest extent; a single object takes the direction of its summed face normals.
    int axis = -1;
    if (!std::strcmp(w, "X") || !std::strcmp(w, "SCALEX")) axis = 0;
    if (!std::strcmp(w, "Y") || !std::strcmp(w, "SCALEY")) axis = 1;
    if (!std::strcmp(w, "Z") || !std::strcmp(w, "SCALEZ")) axis = 2;
    // The starting amount differs by scope because the number is a plain factor of the extent in
    // one and a step size in the other.
    float amount = TOGGLE_SELECTION ? 1.0f : 0.0f;
    if (line.is(2, "OBJECT")) amount = 0.025f;
    else if (line.is(2, "DIV")) amount = 0.01f;
    else if (line.is(2, "MUL")) amount = 0.05f;
    else line.read(2, amount);
    // The same line from the same start gives the same result.
    initrandom();
    if (TOGGLE_SELECTION) {
        eachSelected([&](int, CObject3D* o) {
            // Drawn for every object, even when scaling or when the box is rejected below, so an
            // object's draw depends only on its place among the selected ones. The shift takes r %
            // 20 - 10 steps: with r = 15, extent 2 and amount 0.05 it is 2 * 5 * 0.05 = 0.5.
            const int r = staticrandom();
            CVector lo, hi;
            if (scaling) Box(o, lo, hi);
            else BoxCalc(o, lo, hi);
            const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z, m = std::fmin(dx, dy);
            int a = axis;
            float e = dz;
            // In every branch e ends as the smallest of the three extents, even when the named
            // axis is a longer one. Extents 4, 2, 3 give y and 2; extents 4, 5, 1 give z and 1. On
            // a tie x goes before y, and both before z.
            if (a < 0) {
                if (m <= dz) {
                    a = dy < dx ? 1 : 0;
                    e = m;
                } else {
                    a = 2;
                }
            } else if (m <= dz) {
                e = m;
            }
            // Leaves only this object out, unmarked; the loop goes on with the next.
            if (!std::isfinite(e)) return;
            if (scaling) {
                // Only the chosen axis departs from 1: extent 2 with amount 1 gives a factor of
                // 1.2.
                CVector s = vmake(1, 1, 1);
                (&s.x)[a] = e * 0.1f * amount + 1.0f;
                CMatrix M, N;
                M.Id();
                M.Scaling(s.x, s.y, s.z);
                N.Id();
                o->Apply(M, N);
            } else {
                (&o->Coo.x)[a] += e * (float)(r % 20 - 10) * amount;
            }
            o->Modified = 1;
        });
        return true;
    }
    CObject3D* o = current();
    if (!o) return true;
    // A unit vector along the named axis, or zero when none is named, in which case the normals
    // below supply it.
    CVector d = vmake(axis == 0, axis == 1, axis == 2);
    if (axis < 0) {
        d = vmake(0, 0, 0);
        for (int f = 0; f < o->nFaces; f++) d = vadd(d, o->Faces[f].Norm);
        d.Normalise();
    }
    if (scaling) {
        AlterScaleWorldObject(o, amount, d);
    } else {
        CVector lo, hi;
        Box(o, lo, hi);
        // A move is measured in smallest extents, so it suits objects of any size: OBJECT on a box
        // 10 thick gives 0.25. Scaling above passes the amount unchanged.
        const float s = std::fmin(hi.x - lo.x, std::fmin(hi.y - lo.y, hi.z - lo.z));
        if (std::isfinite(s)) AlterWorldObject(o, amount * s, d);
    }
    return true;
}

// Longer forms stand before the short row that begins the same way, as DELAUNAY REMAP before
// DELAUNAY and APPLY ROTATION before APPLY, so a search from the top meets the more exact one
// first. Keep that order when adding rows.
const KeywordRow ROWS[] = {
    {{"BEVEL"}, bevel},
    {{"REDONDANT"}, redondant},
    {{"DELAUNAY", "REMAP"}, delaunayRemap},
    {{"DELAUNAY", "COLOR"}, delaunayColor},
    {{"DELAUNAY"}, delaunayPlain},
    {{"DEGEN"}, degen},
    {{"OEF"}, oef},
    {{"MERGEVERTICES"}, mergeVertices},
    {{"APPLY", "ROTATION"}, applyRotation},
    {{"APPLY"}, apply},
    {{"REMESH"}, remesh},
    {{"SORTING"}, sorting},
    {{"COMPLETE"}, complete},
    {{"TOPOLOGIZE"}, onSingle<Delaunay>},
    {{"SET", "TO", "CALC"}, setToCalc},
    {{"SELECT", "CONTOURS"}, onSingle<SelectVerticesOnContours>},
    {{"CLOSE", "MERGE"}, onSingle<MergeClose>},
    {{"SMOOTHNORMALS"}, smoothNormals},
    {{"VERTICES", "CLOSE", "FACES"}, onSingle<closeToFaces>},
    {{"ORIENTATION", "PLANE"}, onSingle<OrientationPlane>},
    {{"ALTER"}, alter},
};

// ------------------------------------------------------------------ vertex operations
bool verticesMerge(const KeywordLine&)
{
    int i = -1;
    CObject3D* o = current(i);
    // With none or all of the vertices selected the merged copy is null and the object stays in
    // its slot.
    if (o) replace(i, MergedSelectedVertices(o, true), KEEP_PLACEMENT);
    return true;
}

bool verticesSplit(const KeywordLine&)
{
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return true;
    // Hands the selection to the split through the working tags, overwriting whatever an earlier
    // operation left in them.
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].tag2;
    replace(i, o->SplitEdges2(), KEEP_PLACEMENT);
    return true;
}

bool verticesDuplicate(const KeywordLine&)
{
    // Changes the object in place, so unlike the merge and the split it needs no replacement and
    // the object keeps its address.
    if (CObject3D* o = current()) DuplicateSelectedVertices(o);
    return true;
}

const KeywordRow VERTEX_ROWS[] = {
    {{"VERTICES", "MERGE"}, verticesMerge},
    {{"VERTICES", "SPLIT"}, verticesSplit},
    {{"VERTICES", "DUPLICATE"}, verticesDuplicate},
};

}  // namespace meshkeywordrows

bool MeshEditKeywords(const char* const* words, int count)
{
    // The handlers answer true even when they found nothing to change, so a true result means the
    // line was recognised, not that the scene differs.
    return RunKeywordRows(meshkeywordrows::ROWS, words, count);
}

bool VertexKeywords(const char* const* words, int count)
{
    return RunKeywordRows(meshkeywordrows::VERTEX_ROWS, words, count);
}
