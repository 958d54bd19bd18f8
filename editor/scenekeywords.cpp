// The whole-scene keywords: displacement, links, light colours, daylight and the cloud layer
// (editor/scenekeywords.h).
#include "editor/scenekeywords.h"

#include "animation/objectlinks.h"
#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "editor/guitextures.h"
#include "editor/keywordline.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/clouds.h"
#include "modelling/genparams.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cstdlib>

namespace scenekeywordrows {

using namespace keywords;

// The bound keeps the cell count of a field within an int: 8192 x 8192 is 67,108,864.
constexpr int CLOUDS_SIDE_MAX = 8192;

// Each light is written back through SetLightPoint with its own colour, attenuation and range, so
// only the position changes. Without a render device nothing moves.
void moveLights(ZOR& z, CVector d)
{
    C3DAPIBASE* r = z.RenderDevice;
    if (!r) return;
    for (int n = 0; n < r->NumberOfLights && n < NUMBER_OF_LIGHTS; n++) {
        const CLightAPI& l = r->Lights[n];
        r->SetLightPoint(n, vadd(l.Position, d), l.Color[0], l.Color[1], l.Color[2], l.Attenuation, l.Range);
    }
}

bool displace(const KeywordLine& line)
{
    CVector d = vmake(0, 0, 0);
    int lightsOnly = 0, fixedLights = 0;
    // Word 4 is the TAG label and is skipped. All five numbers are read before anything moves, so
    // a short line cannot leave the scene half displaced.
    if (!line.read(1, d.x) || !line.read(2, d.y) || !line.read(3, d.z) || !line.read(5, lightsOnly) ||
        !line.read(6, fixedLights))
        return true;
    ZOR& z = scene();
    if (lightsOnly == 1) {
        moveLights(z, d);
        return true;
    }
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (CObject3D* o = z.WorldObjects[i]) o->Coo = vadd(o->Coo, d), o->Modified = 1;
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        if (CObject3D* o = z.AddedObjects[i]) o->Coo = vadd(o->Coo, d), o->Modified = 1;
        // Stored placements take the same shift as their object: with x at 10 and a placement at
        // 14, a shift of 5 gives 15 and 19, still 4 apart.
        if (z.AddedTransforms)
            for (AddedTransform* t : z.AddedTransforms[i])
                if (t) t->Position = vadd(t->Position, d);
    }
    if (fixedLights == 0) moveLights(z, d);
    return true;
}

bool addedPair(const ZOR& z, int a, int b)
{
    // The index is checked against both the count and the table's size before the pointer is read,
    // so the order of these tests matters.
    auto valid = [&z](int i) { return i >= 0 && i < z.NbAddedObjects && i < SCENE_OBJECTS && z.AddedObjects[i]; };
    return a != b && valid(a) && valid(b);
}

bool link(const KeywordLine& line)
{
    int a = 0, b = 0;
    CVector offset = vmake(0, 0, 0);
    if (!line.read(2, a) || !line.read(3, b) || !line.read(5, offset.x) || !line.read(6, offset.y) ||
        !line.read(7, offset.z))
        return true;
    ZOR& z = scene();
    if (!addedPair(z, a, b)) return true;
    // The link command's rule: a pair already linked the other way round makes no cycle.
    if (&z == &Scene && (Ancestor(b) == a || Ancestor(a) == b)) return true;
    z.setlink(a, b, offset);
    return true;
}

bool unlinkPair(const KeywordLine& line)
{
    int a = 0, b = 0;
    if (!line.read(2, a) || !line.read(3, b)) return true;
    ZOR& z = scene();
    if (addedPair(z, a, b)) z.unlink(a, b);
    return true;
}

// The three components of a colour or direction from words 1 to 3, each kept without a number.
bool three(const KeywordLine& line, float& x, float& y, float& z)
{
    line.read(1, x);
    line.read(2, y);
    line.read(3, z);
    return true;
}

bool daylightVector(const KeywordLine& line)
{
    // The reference goes to the scene's own field, so each number read is stored at once, with no
    // copying back.
    CVector& d = scene().DaylightPosition;
    return three(line, d.x, d.y, d.z);
}
bool daylight(const KeywordLine& line)
{
    float* c = scene().DaylightColor;
    return three(line, c[0], c[1], c[2]);
}
// Unlike its neighbours this changes a global, not a field of scene().
bool lightColour(const KeywordLine& line) { return three(line, LIGHTCOLOR.r, LIGHTCOLOR.g, LIGHTCOLOR.b); }
bool ambientInterior(const KeywordLine& line)
{
    CRGBA& c = scene().AmbientSecond;
    return three(line, c.r, c.g, c.b);
}
bool ambient(const KeywordLine& line)
{
    CRGBA& c = scene().Ambient;
    return three(line, c.r, c.g, c.b);
}

// A name that contains another stands before it: UNLINK before LINK, DAYLIGHTVECTOR before
// DAYLIGHT, AMBIENTINTERIOR before AMBIENT. Keep that order, since a first-match search on part of
// a word would otherwise stop at the shorter name.
const KeywordRow ROWS[] = {
    {{"SCENEDISPLACE"}, displace},      {{"UNLINK"}, unlinkPair},        {{"LINK"}, link},
    {{"DAYLIGHTVECTOR"}, daylightVector}, {{"DAYLIGHT"}, daylight},      {{"LIGHTCOLOR"}, lightColour},
    {{"AMBIENTINTERIOR"}, ambientInterior}, {{"AMBIENT"}, ambient},
};

bool clouds(const KeywordLine& line)
{
    CloudsSettings s;
    // Words count by position, labels included, and one without a number keeps its default.
    // "CLOUDS DIM 128 32 PARAMS 5" therefore leaves min at 70 and sets max, not the seed, to 5.
    line.read(2, s.width);
    line.read(3, s.height);
    line.read(4, s.min);
    line.read(5, s.max);
    line.read(7, s.seed);
    line.read(8, s.repeat);
    line.read(9, s.frame);
    ZOR& z = scene();
    if (s.width < 1 || s.height < 1 || s.width > CLOUDS_SIDE_MAX || s.height > CLOUDS_SIDE_MAX) return false;
    // Room in the world list is checked before the field is generated, so a full list costs no
    // work.
    if (z.NbWorldObjects < 0 || z.NbWorldObjects >= SCENE_OBJECTS) return false;
    unsigned char* field = CloudsField(s);
    if (!field) return false;
    CObject3D* o = CloudsMesh(s, field);
    // Freed before the mesh is tested, so both outcomes release the field.
    std::free(field);
    if (!o) return true;
    o->Rot = vmake(0, 0, 0);
    o->Coo = ProcessGenerateParametersSWorld();
    o->Status = 0;
    resetobjecttags(o);
    // Taken before append, so it names the object that was current whatever append does to the
    // selection.
    const int previous = z.CurrentWorldObject;
    const int n = append(false, o);
    if (n < 0) return false;
    z.PreviousWorldObject = previous;
    z.CurrentWorldObject = n;
    return true;
}

const KeywordRow CLOUD_ROWS[] = {
    {{"CLOUDS"}, clouds},
};

}  // namespace scenekeywordrows

bool SceneKeywords(const char* const* words, int count) { return RunKeywordRows(scenekeywordrows::ROWS, words, count); }
// CLOUDS has its own table, so SceneKeywords does not run it and a caller needs both functions.
bool CloudsKeywords(const char* const* words, int count)
{
    return RunKeywordRows(scenekeywordrows::CLOUD_ROWS, words, count);
}
