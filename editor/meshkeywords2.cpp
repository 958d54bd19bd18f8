// The second group of mesh editing keywords (editor/meshkeywords.h).
#include "editor/meshkeywords.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/editorhooks.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "editor/keywordline.h"
#include "editor/meshediting.h"
#include "editor/mirrorfaces.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/faceextrude.h"
#include "modelling/groups.h"
#include "modelling/overlapcut.h"
#include "modelling/replicate.h"
#include "modelling/simplify.h"
#include "modelling/warp.h"
#include "modelling/welding.h"
#include "procedural/grass.h"
#include "pointcloud/heightfield.h"
#include "pointcloud/objectfits.h"
#include "pointcloud/orientation.h"
#include "pointcloud/unseenfaces.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>

namespace meshkeyword2rows {

using namespace keywords;

CObject3D* single(int& i)
{
    i = -1;
    return TOGGLE_SELECTION ? nullptr : current(i);
}

// -1 for a world object of a non-zero kind, else 1.
float side(const CObject3D* o) { return !TOGGLE_ADDED && o->Status != 0 ? -1.0f : 1.0f; }

bool quickUnseen(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = single(i)) OptimizeVerticalUpperView2(o, side(o));
    return true;
}

// The current and previous objects of the active list, different and both present.
bool pair(int& ic, CObject3D*& c, int& ip, CObject3D*& p)
{
    c = single(ic);
    ip = scene().PreviousWorldObject;
    p = previous();
    return c && p && ic != ip;
}

bool cutLocal(const KeywordLine& line)
{
    int ic = -1, ip = -1;
    CObject3D *c = nullptr, *p = nullptr;
    if (!pair(ic, c, ip, p)) return true;
    CObject3D* r1 = TreatmentFacesOverlap(c, p);
    CObject3D* r2 = line.is(2, "TWICE") ? TreatmentFacesOverlap(p, c) : nullptr;
    replace(ic, r1, KEEP_PLACEMENT | KEEP_NAME);
    replace(ip, r2, KEEP_PLACEMENT | KEEP_NAME);
    return true;
}

bool fitAffine(const KeywordLine&)
{
    int ic = -1, ip = -1;
    CObject3D *c = nullptr, *p = nullptr;
    if (pair(ic, c, ip, p)) ICP_FIT(c, p);
    return true;
}

// The square the plane fit builds joins the world objects (the current object stays current).
bool planeApprox(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = single(i))
        if (CObject3D* plane = OrientationPlaneGrid(o)) append(false, plane);
    return true;
}

bool borderFit(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = single(i)) BorderFit(o);
    return true;
}

bool insideReplicate(const KeywordLine& line)
{
    int i = -1;
    CObject3D* o = single(i);
    if (o && ReplicateAdded) ReplaceLeavesByReplicate(o, ReplicateAdded, line.is(2, "ORIENTED") ? 0 : 1);
    return true;
}

bool borderSmooth(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = single(i)) MergeBordersFromObject(o, side(o));
    return true;
}

// The current object's reduction from its welded copy; the result in its place, tags cleared. In
// multi-selection every selected object is reduced whole in place, as the reduction commands
// that record these lines there do.
void reduce(CObject3D* (*reducer)(CObject3D*, int), int n)
{
    if (TOGGLE_SELECTION) {
        eachSelected([&](int i, CObject3D* o) { replace(i, reducer(o, n), KEEP_PLACEMENT); });
        return;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    CObject3D* c = ConvertLinear(o);
    if (!c) return;
    CObject3D* r = reducer(c, n);
    ReleaseObject(c);
    if (replace(i, r, KEEP_PLACEMENT)) clearTags(r);
}
bool reduceMoreEdges(const KeywordLine&) { return reduce(ReduceSimplyfierEdges, 50), true; }
bool reduceMore(const KeywordLine&) { return reduce(ReduceSimplyfier, 50), true; }
bool reduceAggressive(const KeywordLine&) { return reduce(ReduceSimplyfierAgressive, 50), true; }
bool reduceEdges(const KeywordLine&) { return reduce(ReduceSimplyfierEdges, 85), true; }
bool reducePlain(const KeywordLine&) { return reduce(ReduceSimplyfier, 85), true; }

bool lodDeleteAll(const KeywordLine&)
{
    if (TOGGLE_SELECTION && !TOGGLE_ADDED) return true;
    int n = 0;
    CObject3D** l = list(true, n);
    for (int i = 0; i < n; i++)
        if (l[i] && (!TOGGLE_SELECTION || WorldObjectSelected[i])) ReleaseLod(l[i]);
    return true;
}

bool lodDelete(const KeywordLine&)
{
    if (CObject3D* o = current()) ReleaseLod(o);
    return true;
}

bool lodLevel(const KeywordLine& line)
{
    const int n = line.is(1, "HALF") ? 50 : line.is(1, "QUARTER") ? 20 : 10;
    int i = -1;
    CObject3D* o = single(i);
    if (!o || o->Referent >= 0) return true;
    ReleaseLod(o);
    CObject3D* r = ReduceSimplyfierAgressiveEdgesSelect(o, n);
    if (!r) return true;
    CObject3D* a = ConvertLinear(r, SMALLF, SMALLF2);
    ReleaseObject(r);
    if (!a) return true;
    o->Lod = ConvertLinear(a, SMALLF, SMALLF2);
    ReleaseObject(a);
    return true;
}

void linear(float a, float b)
{
    eachTarget([&](int i, CObject3D* o) {
        CObject3D* r = ConvertLinear(o, a, b);
        if (!r) return;
        resetobjecttags(r);
        replace(i, r, KEEP_PLACEMENT);
    });
}
bool linearMesh(const KeywordLine&) { return linear(SMALLF, 100.0f), true; }
bool linearApprox(const KeywordLine&) { return linear(SMALLF, SMALLF2), true; }
bool linearPlain(const KeywordLine&) { return linear(SMALLF, SMALLF2 * 0.1f), true; }

bool extrusion(const KeywordLine&)
{
    int i = -1;
    CObject3D* o = current(i);
    if (o && replace(i, Extrude(o), KEEP_PLACEMENT)) {
        scene().FaceSelectionMode = 0;
        scene().VertexSelection = 1;
    }
    return true;
}

bool warp(const KeywordLine& line)
{
    const char c = line[1][0];
    if (c == 'X') TransformWarpObjectX(&scene());
    if (c == 'Y') TransformWarpObjectY(&scene());
    if (c == 'Z') TransformWarpObjectZ(&scene());
    return true;
}

// FLATTEN n: the current world object draped onto the previous one (editor/mirrorfaces.h): an
// integer is the flatten dialog's slider (thousandths), a word with a decimal point the offset
// itself, as the lines stored before the dialog recorded its slider wrote it with three decimals
// (taken in thousandths too, so that both forms give the dialog's bytes).
bool flatten(const KeywordLine& line)
{
    CObject3D* A = currentWorld();
    CObject3D* G = previousWorld();
    if (!A || !G) return true;
    const long thousandths =
        std::strchr(line[1], '.') ? std::lround((double)line.real(1, 0.0f) * 1000.0) : (long)line.integer(1, 0);
    const float offset = 0.001f * (float)thousandths;
    if (TooltipMessage) TooltipMessage("FLATTEN");
    FlattenOnto(A, G, offset);
    return true;
}

// PLUME and PLUME4: the direction, the texture, then the scattering's settings, each a missing
// word keeping the setting the fur dialog left.
bool plume(const KeywordLine& line)
{
    furdir = vmake(line.real(1, furdir.x), line.real(2, furdir.y), line.real(3, furdir.z));
    const int texture = line.integer(4, 0);
    furdens = line.integer(5, furdens);
    furdens2 = line.integer(6, furdens2);
    furdensity = line.integer(7, furdensity);
    furhazard = line.integer(8, furhazard);
    furseed = line.integer(9, furseed);
    ScatterFur(furdir, texture, furdens, furdens2, furdensity, furhazard, furseed, line.is(0, "PLUME4") ? 1 : 0, false);
    return true;
}

const KeywordRow ROWS[] = {
    {{"QUICK", "UNSEEN"}, quickUnseen},
    {{"CUT", "LOCAL", "TWICE"}, cutLocal},
    {{"CUT", "LOCAL"}, cutLocal},
    {{"FIT", "AFFINE"}, fitAffine},
    {{"PLANE", "APPROX"}, planeApprox},
    {{"BORDER", "FIT"}, borderFit},
    {{"INSIDE", "REPLICATE", "ORIENTED"}, insideReplicate},
    {{"INSIDE", "REPLICATE"}, insideReplicate},
    {{"BORDER", "SMOOTH"}, borderSmooth},
    {{"REDUCE", "MORE", "EDGES"}, reduceMoreEdges},
    {{"REDUCE", "EDGES", "MORE"}, reduceMoreEdges},
    {{"REDUCE", "MORE"}, reduceMore},
    {{"REDUCE", "AGGRESSIVE"}, reduceAggressive},
    {{"REDUCE", "EDGES"}, reduceEdges},
    {{"REDUCE"}, reducePlain},
    {{"LOD", "DELETEALL"}, lodDeleteAll},
    {{"LOD", "DELETE"}, lodDelete},
    {{"LOD", "HALF"}, lodLevel},
    {{"LOD", "QUARTER"}, lodLevel},
    {{"LOD", "SIXTH"}, lodLevel},
    {{"LINEARMESH"}, linearMesh},
    {{"LINEARAPPROX"}, linearApprox},
    {{"LINEAR"}, linearPlain},
    {{"EXTRUSION"}, extrusion},
    {{"WARP"}, warp},
    {{"PLUME4"}, plume},
    {{"PLUME"}, plume},
    {{"FLATTEN"}, flatten},
};

}  // namespace meshkeyword2rows

void ReleaseLod(CObject3D* o) { ReleaseSceneLod(keywords::scene(), o); }

bool MeshEditKeywords2(const char* const* words, int count)
{
    return RunKeywordRows(meshkeyword2rows::ROWS, words, count);
}
