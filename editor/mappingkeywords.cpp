// The mapping, texture number and reflection setting keywords of the macro language
// (editor/mappingkeywords.h).
#include "editor/mappingkeywords.h"

#include "core/framestate.h"
#include "core/random.h"
#include "editor/keywordline.h"
#include "editor/mappingshared.h"
#include "mesh/object3d.h"
#include "modelling/groups.h"
#include "modelling/mapping.h"
#include "modelling/seams.h"
#include "scene/zor.h"

namespace mappingrows {

using namespace keywords;

// The standard targets: each gets the operation, then its changed mark.
template <class F>
bool targets(F f)
{
    // The operation runs before the mark, and f is held by reference, so one callable with its
    // captured values serves all the targets of a keyword.
    eachTarget([&f](int, CObject3D* o) {
        f(o);
        o->Modified = 1;
    });
    return true;
}

// ------------------------------------------------------------------ texture numbers
bool textureNumber(const KeywordLine& line, bool second)
{
    // Word 0 is the keyword itself, so the number is word 1. When it can't be read, no face is
    // touched and the row still returns true, as every row function here does: true does not mean
    // that an object changed.
    int n = 0;
    if (!line.read(1, n)) return true;
    eachTarget([n, second](int, CObject3D* o) {
        // The flag picks the field once per face: TEXTUREENV writes nT2, TEXTURE writes nT. Every
        // face of the target is written, whatever its selection marks.
        for (int f = 0; f < o->nFaces; f++) (second ? o->Faces[f].nT2 : o->Faces[f].nT) = (short)n;
    });
    return true;
}

bool textureEnv(const KeywordLine& line) { return textureNumber(line, true); }
bool texture(const KeywordLine& line) { return textureNumber(line, false); }

// Works on the current object alone, even in multi-selection, where the TEXTURE number goes
// through eachTarget instead.
bool textureUngroup(const KeywordLine&)
{
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return true;
    CObject3D* r = RewarpGroupTexture(o, 32);
    // The result can be null, the same object or a new one. Only a new one is put in slot i, with
    // the old placement and name. From then on the changed mark must go to r, not to o, which has
    // left the list; o is marked only when there was no result.
    if (r && r != o) replace(i, r, KEEP_PLACEMENT | KEEP_NAME);
    (r ? r : o)->Modified = 1;
    return true;
}

// The counterpart of the ungrouping works in place, so there is no result to put into the list and
// o stays valid for its mark.
bool textureGroup(const KeywordLine&)
{
    if (CObject3D* o = current()) {
        UnwarpGroupTexture(o);
        o->Modified = 1;
    }
    return true;
}

// ------------------------------------------------------------------ reflection settings
// The current world object's plane slots (the world list only); a slot outside the six does
// nothing.
bool reflect(const KeywordLine& line, bool all)
{
    if (TOGGLE_ADDED) return true;
    CObject3D* o = current();
    if (!o) return true;
    // REFLECT has a slot word before the two settings and REFLECTALL has not, so first shifts the
    // later indexes. "REFLECT 2 3 0.05" gives slot 2, count 3 (word 2) and step 0.05 (word 3);
    // "REFLECTALL 3 0.05" reads the same count and step from words 1 and 2.
    const int first = all ? 0 : 1;
    const int np = all ? 0 : line.integer(1, 0);
    const int nb = line.integer(first + 1, 0);
    const float koef = line.real(first + 2, 0.01f);
    if (np < 0 || np > 5) return true;
    // Runs once for a single slot and from 0 to 5 for all. The check above keeps np inside the
    // arrays' six slots, and REFLECTALL passes it because its np is 0.
    for (int s = all ? 0 : np; s <= (all ? 5 : np); s++) {
        o->Rare->PlaneBlurCount[s] = nb;
        o->Rare->PlaneBlurStep[s] = koef;
    }
    o->Modified = 1;
    return true;
}

bool reflectAll(const KeywordLine& line) { return reflect(line, true); }
bool reflectOne(const KeywordLine& line) { return reflect(line, false); }

// ------------------------------------------------------------------ mappers
bool mapperAll(const KeywordLine&)
{
    // Takes no target: the selection and the current object are not consulted here.
    WorldMapper(0.5f);
    return true;
}

// Serves both MAPPER THIS and MAPPER AUTOMATIC. Multi-selection is handled for the world list
// only; with a single object, TOGGLE_ADDED chooses the mapper of the matching list.
bool automatic(const KeywordLine&)
{
    ZOR& z = scene();
    if (TOGGLE_SELECTION) {
        if (TOGGLE_ADDED) return true;
        eachSelected([](int i, CObject3D*) {
            WorldMapperSingle(i, 0.5f);
            // The mapper is given an index, not a pointer, so the object is looked up again by
            // that index before it is marked.
            if (CObject3D* o = at(i)) o->Modified = 1;
        });
        return true;
    }
    int i = -1;
    // The call is made for the index it stores in i; the pointer only tells whether there is a
    // current object.
    if (!current(i)) return true;
    if (TOGGLE_ADDED) WorldMapperSingleA(i, 0.5f);
    else WorldMapperSingle(i, 0.5f);
    if (CObject3D* o = at(i)) o->Modified = 1;
    (void)z;
    return true;
}

bool randomize(float amount)
{
    // Called once per keyword, before the first target, and not again for each object.
    initrandom();
    return targets([amount](CObject3D* o) { Randomize(o, amount); });
}

bool randomize1(const KeywordLine&) { return randomize(1.0f); }
bool randomize2(const KeywordLine&) { return randomize(2.0f); }
bool randomize4(const KeywordLine&) { return randomize(4.0f); }
bool randomize05(const KeywordLine&) { return randomize(0.5f); }

// The argument becomes the body of a lambda that captures nothing, so it may use only its
// parameter o and globals. It can hold several statements split by semicolons, as boundOrtho does,
// but a comma outside parentheses would end the macro argument.
#define MAPPER_ROW(name, call)                                                         \
    bool name(const KeywordLine&) { return targets([](CObject3D* o) { call; }); }

// These rows read no Shift state, while the matching menu commands may first dissociate the
// selected faces' vertices when Shift is held on a single object.
MAPPER_ROW(spherical, o->SphericalMapping())
MAPPER_ROW(cylindrical, o->CylindricalMapping())
MAPPER_ROW(cylindricalOrtho, o->CylindricalMappingOrtho())
MAPPER_ROW(closeRadial, o->PlanarMappingCloseRadial())
MAPPER_ROW(planarRadial, o->PlanarMappingRadial())
MAPPER_ROW(close, o->PlanarMappingClose())
MAPPER_ROW(planar, o->PlanarMapping())
MAPPER_ROW(invertX, o->InvertXMap())
MAPPER_ROW(invertY, o->InvertYMap())
MAPPER_ROW(invertLocalX, o->InvertXMapL())
MAPPER_ROW(invertLocalY, o->InvertYMapL())
MAPPER_ROW(rotateLeft, o->RotateLeftMap())
MAPPER_ROW(rotateRight, o->RotateRightMap())
MAPPER_ROW(rotateLocalLeft, o->RotateLeftMapL())
MAPPER_ROW(rotateLocalRight, o->RotateRightMapL())
MAPPER_ROW(rotateLocalLeft45, o->RotateMapL(45))
MAPPER_ROW(rotateLocalRight45, o->RotateMapL(-45))
// The bounds rows map as the commands that record them: "Bound /XZ" type 0, "/YZ" 1, "/XY" 2.
MAPPER_ROW(boundXY, o->MappingBoundsFixed(2))
MAPPER_ROW(boundYZ, o->MappingBoundsFixed(1))
MAPPER_ROW(boundXZ, o->MappingBoundsFixed(0))
MAPPER_ROW(scale2, o->MappingScale(2, 2))
MAPPER_ROW(scale4, o->MappingScale(4, 4))
MAPPER_ROW(scale8, o->MappingScale(8, 8))
MAPPER_ROW(scaleDiv2, o->MappingScale(0.5f, 0.5f))
MAPPER_ROW(scaleYDiv2, o->MappingScale(1, 0.5f))
MAPPER_ROW(scaleYDiv2Half, MappingScaleHalfUp(o))
MAPPER_ROW(scaleY2, o->MappingScale(1, 2))
MAPPER_ROW(paradizeHeavenly, MappingParadize2(o))
MAPPER_ROW(paradize, MappingParadize(o))
// "Planar mapping bound Ortho" records "MAPPING BOUND ORTHO": the world positions first, as the
// command computes them.
MAPPER_ROW(boundOrtho, o->Calculate(); o->PlanarMappingBoundOrtho())
#undef MAPPER_ROW

// "Planar mapping bound" in multi-selection maps its objects in their common box.
bool bound(const KeywordLine&)
{
    if (!TOGGLE_SELECTION) return targets([](CObject3D* o) { o->PlanarMappingBound(); });
    int n = 0;
    CObject3D** l = list(n);
    MappingBoundCommonBox(l, n);
    return true;
}

bool boundFixed(const KeywordLine& line)
{
    // Words 0 and 1 are MAPPING BOUND, so the type is word 2. Without it the type is 0, which is
    // what command 16442 applies when it records the bare line; "MAPPING BOUND 2" maps as MAPPER
    // XY does.
    const int n = line.integer(2, 0);
    return targets([n](CObject3D* o) { o->MappingBoundsFixed(n); });
}

// Where one row's words begin another's, the longer row stands first: TEXTURE UNGROUP before
// TEXTURE, MAPPER BOUND ORTHO before MAPPER BOUND. Keep that order when adding rows, since in a
// search that stops at the first match the short row would take the longer line. MAPPER BOUND and
// MAPPING BOUND are different keywords with different functions.
const KeywordRow ROWS[] = {
    {{"TEXTUREENV"}, textureEnv},
    {{"TEXTURE", "UNGROUP"}, textureUngroup},
    {{"TEXTURE", "GROUP"}, textureGroup},
    {{"TEXTURE"}, texture},
    {{"REFLECTALL"}, reflectAll},
    {{"REFLECT"}, reflectOne},
    {{"MAPPER", "ALL"}, mapperAll},
    {{"MAPPER", "THIS"}, automatic},
    {{"MAPPER", "SPHERICAL"}, spherical},
    {{"MAPPER", "CYLINDRICAL"}, cylindrical},
    {{"MAPPER", "CYLINDRICALORTHO"}, cylindricalOrtho},
    {{"RANDOMIZE"}, randomize1},
    {{"RANDOMIZE2"}, randomize2},
    {{"RANDOMIZE4"}, randomize4},
    {{"RANDOMIZE05"}, randomize05},
    {{"MAPPER", "CLOSE", "RADIAL"}, closeRadial},
    {{"MAPPER", "PLANAR", "RADIAL"}, planarRadial},
    {{"MAPPER", "CLOSE"}, close},
    {{"MAPPER", "PLANAR"}, planar},
    {{"MAPPER", "INVERTX"}, invertX},
    {{"MAPPER", "INVERTY"}, invertY},
    {{"MAPPER", "INVERTLOCALX"}, invertLocalX},
    {{"MAPPER", "INVERTLOCALY"}, invertLocalY},
    {{"MAPPER", "ROTATELEFT90"}, rotateLeft},
    {{"MAPPER", "ROTATERIGHT90"}, rotateRight},
    {{"MAPPER", "ROTATELOCALLEFT90"}, rotateLocalLeft},
    {{"MAPPER", "ROTATELOCALRIGHT90"}, rotateLocalRight},
    {{"MAPPER", "ROTATELOCALLEFT45"}, rotateLocalLeft45},
    {{"MAPPER", "ROTATELOCALRIGHT45"}, rotateLocalRight45},
    {{"MAPPER", "XY"}, boundXY},
    {{"MAPPER", "YZ"}, boundYZ},
    {{"MAPPER", "XZ"}, boundXZ},
    {{"MAPPER", "SCALE2"}, scale2},
    {{"MAPPER", "SCALE4"}, scale4},
    {{"MAPPER", "SCALE8"}, scale8},
    {{"MAPPER", "SCALEDIV2"}, scaleDiv2},
    {{"MAPPER", "SCALEYDIV2"}, scaleYDiv2},
    {{"MAPPER", "SCALEYDIV2ANDHALF"}, scaleYDiv2Half},
    {{"MAPPER", "SCALEY2"}, scaleY2},
    {{"MAPPER", "PARADIZE", "HEAVENLY"}, paradizeHeavenly},
    {{"MAPPER", "PARADIZE"}, paradize},
    {{"MAPPER", "BOUND", "ORTHO"}, boundOrtho},
    {{"MAPPER", "BOUND"}, bound},
    {{"MAPPING", "BOUND", "ORTHO"}, boundOrtho},
    {{"MAPPING", "BOUND"}, boundFixed},
    {{"MAPPER", "AUTOMATIC"}, automatic},
};

}  // namespace mappingrows

bool MappingNumberKeywords(const char* const* words, int count)
{
    return RunKeywordRows(mappingrows::ROWS, words, count);
}
