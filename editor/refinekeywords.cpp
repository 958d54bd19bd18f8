// The mesh refinement keywords (editor/refinekeywords.h).
#include "editor/refinekeywords.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "editor/keywordline.h"
#include "editor/selectiontransforms.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/alphatess.h"
#include "modelling/mapping.h"
#include "modelling/subdivision.h"
#include "scene/zor.h"
#include "textures/bumpmaps.h"
#include "textures/slotops.h"

#include <cmath>

namespace refinerows {

using namespace keywords;

// The current object outside multi-selection.
CObject3D* single(int& i)
{
    i = -1;
    return TOGGLE_SELECTION ? nullptr : current(i);
}

// The attribute kind rule of the plain and rounded tessellations: no placement copied; in the
// added list kind 0, in the world list the old object's kind.
void replaceByKind(int i, CObject3D* old, CObject3D* r)
{
    const int kind = TOGGLE_ADDED ? 0 : old->Status;
    if (replace(i, r, KEEP_NOTHING)) r->Status = kind;
}

// The current object's result, its tags copied first: the selected form when a face is tagged.
template <class Selected, class Whole>
CObject3D* tagged(CObject3D* o, Selected selected, Whole whole)
{
    return copyTags(o) > 0 ? selected(o) : whole(o);
}

bool facesDel(const KeywordLine&)
{
    int i = -1;
    CObject3D* o = single(i);
    if (!o) return true;
    CObject3D* r = o->nFaces > 0 && copyTags(o) > 0 ? o->DuplicateSelected2(0) : nullptr;
    if (!r) r = o->Duplicate2();
    if (!r) return true;
    // As the command "Delete Faces" leaves its result: marks cleared, normals of the faces left.
    clearTags(r);
    r->CalculateNormals(-1);
    replace(i, r, KEEP_PLACEMENT);
    return true;
}

bool facesTesselate(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = single(i))
        replace(i, tagged(o, [](CObject3D* x) { return x->TesselateSelected2(1); }, [](CObject3D* x) { return x->Tesselate2(); }),
                KEEP_PLACEMENT);
    return true;
}

// An operation on every selected object (multi-selection, replaced as it comes back), or on the
// current object (its placement kept, the result's tags cleared).
template <class Multi, class Current>
void refine(Multi multi, Current cur)
{
    if (TOGGLE_SELECTION) {
        eachSelected([&](int i, CObject3D* o) { replace(i, multi(o), KEEP_NOTHING); });
        return;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    CObject3D* r = cur(o);
    if (replace(i, r, KEEP_PLACEMENT)) clearTags(r);
}

bool rtpatch(const KeywordLine&)
{
    refine([](CObject3D* o) { return o->RTPatch2(-1.0f); },
           [](CObject3D* o) { return tagged(o, [](CObject3D* x) { return x->RTPatchSelected2(1, -1.0f); }, [](CObject3D* x) { return x->RTPatch2(-1.0f); }); });
    return true;
}

bool cooMap(const KeywordLine&)
{
    refine(mappingcoo_tesselate, mappingcoo_tesselate);
    return true;
}

bool byLength(const KeywordLine& line)
{
    const float f = line.real(1, 0);
    if (!(f > 0)) return true;  // a length of 0 (or none) would split without end
    refine([f](CObject3D* o) { return o->TesselateLength2(f); },
           [f](CObject3D* o) { return tagged(o, [f](CObject3D* x) { return x->TesselateLengthSelected2(1, f); }, [f](CObject3D* x) { return x->TesselateLength2(f); }); });
    return true;
}

bool round(const KeywordLine& line)
{
    const float f = line.real(1, 0);
    int i = -1;
    if (CObject3D* o = single(i))
        replaceByKind(i, o, tagged(o, [f](CObject3D* x) { return x->TesselateInfSelected2(-f); }, [f](CObject3D* x) { return x->TesselateInf2(-f); }));
    return true;
}

bool tesselate(const KeywordLine&)
{
    // In multi-selection as the command "Tesselate" does, which records this line too: every
    // selected object whole, in place.
    if (TOGGLE_SELECTION) {
        eachSelected([](int i, CObject3D* o) { replace(i, o->Tesselate2(), KEEP_PLACEMENT); });
        return true;
    }
    int i = -1;
    if (CObject3D* o = current(i))
        replaceByKind(i, o, tagged(o, [](CObject3D* x) { return x->TesselateSelected2(1); }, [](CObject3D* x) { return x->Tesselate2(); }));
    return true;
}

// TESSELATEBUMP levels scale borders: sunk into added objects and into world objects of kind 0,
// raised out of the others.
bool bump(const KeywordLine& line)
{
    const int levels = line.integer(1, 0), scale = line.integer(2, 0), borders = line.integer(3, 0);
    const float depth = (float)scale * 0.01f;
    auto d = [depth](const CObject3D* o) { return TOGGLE_ADDED || o->Status == 0 ? -depth : depth; };
    if (TOGGLE_SELECTION) {
        eachSelected([&](int i, CObject3D* o) {
            for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 1;
            replace(i, TextureBump(levels, d(o), o, borders), KEEP_NOTHING);
        });
        return true;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return true;
    if (copyTags(o) == 0)
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 1;
    CObject3D* r = TextureBump(levels, d(o), o, borders);
    if (replace(i, r, KEEP_PLACEMENT)) clearTags(r);
    return true;
}

bool invNormals(const KeywordLine&)
{
    if (!TOGGLE_SELECTION) {
        InvSelectedWOaa(&scene());
        return true;
    }
    eachSelected([](int, CObject3D* o) {
        o->InverseOrientation();
        o->Modified = 1;
    });
    return true;
}

bool alpha(CObject3D* (*tess)(CObject3D*))
{
    int i = -1;
    CObject3D* o = single(i);
    if (!o) return true;
    copyTags(o);
    CObject3D* r = tess(o);
    if (replace(i, r, KEEP_PLACEMENT | KEEP_FLAGS)) clearTags(r);
    return true;
}
// "ALPHATESS" is the line "Alpha Tess Faces" records, "ALPHATESSHIGH" that of "Alpha Tess(hi)
// Faces": each replays its command's tessellation (three passes, four for the high one).
bool alphaHigh(const KeywordLine&) { return alpha(AlphaTess2); }
bool alphaLow(const KeywordLine&) { return alpha(AlphaTess); }

// "NURBS I..." (a command over a selection whose objects had tagged faces, or cancelled
// part-way) replaces the objects I of the active array as that command did: no tags reset,
// nothing kept. "NURBS TAGGED" (the command on a current object with tagged faces) is "NURBS"
// without the reset: the tagged faces alone subdivided.
bool subdivide(const KeywordLine& line, CObject3D* (*level)(CObject3D*))
{
    if (line.is(1, "TAGGED")) {
        refine(level, level);
        return true;
    }
    if (line.count > 1) {
        eachNamed(line, 1, [level](int i, CObject3D* o) { replace(i, level(o), KEEP_NOTHING); });
        return true;
    }
    auto run = [level](CObject3D* o) {
        resetobjecttags(o);
        return level(o);
    };
    refine(run, run);
    return true;
}
bool nurbsHigh(const KeywordLine& line) { return subdivide(line, nurbs); }
bool nurbsLow(const KeywordLine& line) { return subdivide(line, nurbslow); }

bool normalize(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = single(i)) replace(i, o->Normalize2(), KEEP_NOTHING);
    return true;
}
// The line that "Generate Negative Radial Remeshing" records: the object turned inside out with
// its radii reversed, as the command does it (a plain "NORMALIZE" would replay another shape).
bool normalizeNegative(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = single(i)) replace(i, NegativeMesh(o), KEEP_PLACEMENT | KEEP_NAME);
    return true;
}

// The vertex-mode operations: nothing outside vertex selection mode.
CObject3D* vertexSingle(int& i)
{
    i = -1;
    return scene().VertexSelection ? single(i) : nullptr;
}

bool doubleFaces(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = vertexSingle(i)) replace(i, DoubleSelectedFaces(o), KEEP_NOTHING);
    return true;
}

bool dispatch(const KeywordLine&)
{
    int i = -1;
    if (CObject3D* o = vertexSingle(i)) replace(i, ReMakeVertices(o), KEEP_NOTHING);
    return true;
}

void recentre(bool keepInPlace)
{
    int i = -1;
    CObject3D* o = vertexSingle(i);
    if (!o) return;
    CVector c = vmake(0, 0, 0);
    int n = 0;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) {
            c = vadd(c, o->Vertices[v].Stok);
            n++;
        }
    if (!n) return;
    c = vscale(c, 1.0f / (float)n);
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return;
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(o->Vertices[v].Stok, c);
    if (keepInPlace) o->Coo = vadd(o->Coo, c);
    o->Modified = 1;
}
bool recentreVertices(const KeywordLine&)
{
    recentre(false);
    return true;
}
bool recentreClose(const KeywordLine&)
{
    recentre(true);
    return true;
}

bool extract(const KeywordLine&)
{
    ZOR& z = scene();
    int i = -1;
    CObject3D* o = current(i);
    if (!o || o->nFaces <= 0) return true;
    int k = 0;
    for (int f = 0; f < o->nFaces; f++) k += (o->Faces[f].tag = o->Faces[f].tag2 != 0 ? 1 : 0);
    if (!k) return true;
    CObject3D* piece = o->DuplicateSelected2(1);
    if (!piece) return true;
    clearTags(piece);
    const int at = append(TOGGLE_ADDED != 0, piece);
    if (at < 0) return true;
    z.PreviousWorldObject = i;
    z.CurrentWorldObject = at;
    return true;
}

const KeywordRow ROWS[] = {
    {{"FACES", "DEL"}, facesDel},
    {{"FACES", "TESSELATE"}, facesTesselate},
    {{"RTPATCH"}, rtpatch},
    {{"TESSELATECOOMAP"}, cooMap},
    {{"TESSELATELENGTH"}, byLength},
    {{"TESSELATEROUND"}, round},
    {{"TESSELATE"}, tesselate},
    {{"TESSELATEBUMP"}, bump},
    {{"INVNORMALS"}, invNormals},
    {{"ALPHATESSHIGH"}, alphaHigh},
    {{"ALPHATESS"}, alphaLow},
    {{"NURBS"}, nurbsHigh},
    {{"NURBSLOW"}, nurbsLow},
    {{"NORMALIZE", "NEGATIVE"}, normalizeNegative},
    {{"NORMALIZE"}, normalize},
    {{"DOUBLE"}, doubleFaces},
    {{"DISPATCHVERTICES"}, dispatch},
    {{"RECENTERVERTICES"}, recentreVertices},
    {{"RECENTERVERTICESCLOSE"}, recentreClose},
    {{"EXTRACT"}, extract},
};

}  // namespace refinerows

bool RefineKeywords(const char* const* words, int count) { return RunKeywordRows(refinerows::ROWS, words, count); }
