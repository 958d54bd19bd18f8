// The tagging, mapping repair, reflector and added-object attribute keywords of the macro
// language (editor/tagkeywords.h).
#include "editor/tagkeywords.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/random.h"
#include "editor/hooks.h"
#include "editor/keywordline.h"
#include "editor/mappingshared.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/borderfit.h"
#include "modelling/groups.h"
#include "modelling/mapping.h"
#include "modelling/seams.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"
#include "textures/reshape.h"

#include <cmath>
#include <cstring>

namespace tagrows {

using namespace keywords;

// The current object outside multi-selection, or null.
CObject3D* single()
{
    // Callers treat null as nothing to do and still return true, so a row met in multi-selection
    // returns the same value as one that tagged faces.
    return TOGGLE_SELECTION ? nullptr : current();
}

// ------------------------------------------------------------------ tagging by mapping and position
// The faces of the current object whose three corners pass (as the commands that record the
// position rows tag); face selection on.
template <class Test>
bool tagBy(Test test)
{
    CObject3D* o = single();
    if (!o) return true;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        // The tests dereference all three corners, so a face lacking one is passed over and keeps
        // the tag it had.
        if (!face.p0 || !face.p1 || !face.p2) continue;
        // Tags are only added here, so successive rows accumulate until CLEAR TAG FACES. A face
        // with x at -1, 2 and 3 straddles the plane and fails both COOXPOS and COOXNEG; one lying
        // wholly in x = 0 passes both, since each comparison accepts zero.
        if (test(*face.p0) && test(*face.p1) && test(*face.p2)) face.tag2 = 1;
    }
    scene().FaceSelectionMode = 1;
    return true;
}

// v picks the vertical coordinate instead of the horizontal one, and above picks the side of the
// half. The final false asks for face tags rather than the vertex selection that the interactive
// command makes with Shift.
bool mappingHalf(bool v, bool above)
{
    CObject3D* o = single();
    if (!o) return true;
    TagMappingHalf(o, v, above, false);
    scene().FaceSelectionMode = 1;
    return true;
}

bool mapXInf(const KeywordLine&) { return mappingHalf(false, false); }
bool mapXSup(const KeywordLine&) { return mappingHalf(false, true); }
bool mapYInf(const KeywordLine&) { return mappingHalf(true, false); }
bool mapYSup(const KeywordLine&) { return mappingHalf(true, true); }
bool cooXPos(const KeywordLine&) { return tagBy([](const CVertex& v) { return v.Stok.x >= 0; }); }
bool cooYPos(const KeywordLine&) { return tagBy([](const CVertex& v) { return v.Stok.y >= 0; }); }
bool cooZPos(const KeywordLine&) { return tagBy([](const CVertex& v) { return v.Stok.z >= 0; }); }
bool cooXNeg(const KeywordLine&) { return tagBy([](const CVertex& v) { return v.Stok.x <= 0; }); }
bool cooYNeg(const KeywordLine&) { return tagBy([](const CVertex& v) { return v.Stok.y <= 0; }); }
bool cooZNeg(const KeywordLine&) { return tagBy([](const CVertex& v) { return v.Stok.z <= 0; }); }

// The normal rows the "Set Tag N..." commands record: the face normal's component beyond 0
// (the other way in a world object of a non-zero kind); NORM VERTICAL |y| below 0.17.
template <class Test>
bool tagByNormal(Test test)
{
    CObject3D* o = single();
    if (!o) return true;
    // The tests read Norm, so the normals are recalculated first.
    o->CalculateNormals(-1);
    // The sign lets one test serve both orientations. In a world object with Status 1, a normal
    // with x = -0.4 gives -0.4 * -1 = 0.4, so NORMXPOS tags it and NORMXNEG does not.
    const float s = TOGGLE_ADDED || o->Status == 0 ? 1.0f : -1.0f;
    for (int f = 0; f < o->nFaces; f++)
        if (test(o->Faces[f].Norm, s)) o->Faces[f].tag2 = 1;
    o->Modified = 1;
    scene().FaceSelectionMode = 1;
    return true;
}

bool normXPos(const KeywordLine&) { return tagByNormal([](const CVector& n, float s) { return n.x * s > 0; }); }
bool normXNeg(const KeywordLine&) { return tagByNormal([](const CVector& n, float s) { return n.x * s < 0; }); }
bool normYPos(const KeywordLine&) { return tagByNormal([](const CVector& n, float s) { return n.y * s > 0; }); }
bool normYNeg(const KeywordLine&) { return tagByNormal([](const CVector& n, float s) { return n.y * s < 0; }); }
bool normZPos(const KeywordLine&) { return tagByNormal([](const CVector& n, float s) { return n.z * s > 0; }); }
bool normZNeg(const KeywordLine&) { return tagByNormal([](const CVector& n, float s) { return n.z * s < 0; }); }
// The sign is left out because the absolute value cancels it. For a unit normal, 0.17 admits faces
// leaning less than about 10 degrees from upright, whichever way they face.
bool normVertical(const KeywordLine&) { return tagByNormal([](const CVector& n, float) { return std::fabs(n.y) < 0.17f; }); }

// ------------------------------------------------------------------ mapping repairs
bool bordering(const KeywordLine&)
{
    // The same orientation sign as in the normal rows: -1 only for a world object whose Status is
    // not zero.
    if (CObject3D* o = single()) BordersDetect(o, !TOGGLE_ADDED && o->Status != 0 ? -1 : 1, 1);
    return true;
}

bool truncate(const KeywordLine& line)
{
    TruncateTexture(line.integer(1, 0), line.integer(2, 0));
    return true;
}

bool mappingFaces(const KeywordLine&)
{
    if (CObject3D* o = single()) o->SetMappingFacesFromVertices();
    return true;
}

bool mappingVertices(const KeywordLine&)
{
    if (CObject3D* o = single()) o->SetMappingVerticesFromFaces();
    return true;
}

bool unwarpLinear(const KeywordLine&)
{
    if (CObject3D* o = single()) MappingCoordsSeams(o, -0.01f, false);
    return true;
}

bool unwarp(const KeywordLine& line)
{
    // The number counts hundredths, so 50 is passed on as 0.5. The LINEAR row takes no number and
    // passes a fixed -0.01 with the last flag off.
    const int n = line.integer(2, 50);
    if (CObject3D* o = single()) MappingCoordsSeams(o, (float)n * 0.01f, true);
    return true;
}

bool flatten(const KeywordLine& line, int relax)
{
    CObject3D* o = single();
    const char* a = line[2];
    // The axis must be exactly X, Y or Z in capitals. Other text gives -1, which leaves the object
    // untouched while the row still returns true.
    const int axis = !std::strcmp(a, "X") ? 0 : !std::strcmp(a, "Y") ? 1 : !std::strcmp(a, "Z") ? 2 : -1;
    if (o && axis >= 0) MapAplatir(o, axis, relax);
    return true;
}

bool organic(const KeywordLine& line) { return flatten(line, 1); }
bool sphere(const KeywordLine& line) { return flatten(line, 0); }

// DISPATCHMAP [n]: the faces of texture n (all faces without n) moved by whole tiles by groups.
bool dispatchMap(const KeywordLine& line)
{
    int n = 0;
    // The first character is tested before reading, so an empty word counts as no number. A word
    // that cannot be read has the same effect: numbered stays false and every face is taken.
    const bool numbered = line[1][0] && line.read(1, n);
    eachTarget([numbered, n](int i, CObject3D* o) {
        int tagged = 0;
        for (int f = 0; f < o->nFaces; f++) {
            // The tag is overwritten on every face, not added to, so a selection made before this
            // row is lost. The tags are how DispatchMapCoord is told which faces to move.
            o->Faces[f].tag2 = !numbered || o->Faces[f].nT == n ? 1 : 0;
            tagged += o->Faces[f].tag2;
        }
        // An object without a face of texture n is not replaced, though its tags have just been
        // cleared. Without a number the object goes on even when it has no faces.
        if (numbered && tagged == 0) return;
        // The object DispatchMapCoord returns takes place i in the list, so this stays the last
        // step and o is not used after it.
        replace(i, DispatchMapCoord(o, 500), KEEP_PLACEMENT | KEEP_NAME);
    });
    return true;
}

bool recursMapping(const KeywordLine&)
{
    if (CObject3D* o = single()) DepthLinearMappingY(o);
    return true;
}

bool clearFaces(const KeywordLine&)
{
    // Only the tags are cleared; the face selection mode stays as it was.
    if (CObject3D* o = single())
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    return true;
}

bool clearVertices(const KeywordLine&)
{
    if (CObject3D* o = single())
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
    return true;
}

// MAPPING UNWARP LINEAR begins with the words of MAPPING UNWARP, so the longer row stands first.
// Keep that order when adding rows: a lookup that takes the first row whose words open the line
// would otherwise never reach the longer one.
const KeywordRow MAPPING_ROWS[] = {
    {{"BORDERING"}, bordering},
    {{"MAPXINF05"}, mapXInf},
    {{"MAPXSUP05"}, mapXSup},
    {{"MAPYINF05"}, mapYInf},
    {{"MAPYSUP05"}, mapYSup},
    {{"COOXPOS"}, cooXPos},
    {{"COOYPOS"}, cooYPos},
    {{"COOZPOS"}, cooZPos},
    {{"COOXNEG"}, cooXNeg},
    {{"COOYNEG"}, cooYNeg},
    {{"COOZNEG"}, cooZNeg},
    {{"NORMXPOS"}, normXPos},
    {{"NORMXNEG"}, normXNeg},
    {{"NORMYPOS"}, normYPos},
    {{"NORMYNEG"}, normYNeg},
    {{"NORMZPOS"}, normZPos},
    {{"NORMZNEG"}, normZNeg},
    {{"NORM", "VERTICAL"}, normVertical},
    {{"TRUNCATE"}, truncate},
    {{"SET", "MAPPING", "FACES"}, mappingFaces},
    {{"SET", "MAPPING", "VERTICES"}, mappingVertices},
    {{"MAPPING", "UNWARP", "LINEAR"}, unwarpLinear},
    {{"MAPPING", "UNWARP"}, unwarp},
    {{"MAPCOORD", "ORGANIC"}, organic},
    {{"MAPCOORD", "SPHERE"}, sphere},
    {{"DISPATCHMAP"}, dispatchMap},
    {{"RECURS", "MAPPING"}, recursMapping},
    {{"CLEAR", "TAG", "FACES"}, clearFaces},
    {{"CLEAR", "TAG", "VERTICES"}, clearVertices},
};

// ------------------------------------------------------------------ face tagging and reflectors
// The random tagging's target: the refusal on an empty scene, nothing in multi-selection or
// without a current object.
CObject3D* tagTarget()
{
    ZOR& z = scene();
    if (z.NbWorldObjects <= 0 && z.NbAddedObjects <= 0) {
        POK_ERRORMESSAGE("There is nothing to do with your selection.");
        return nullptr;
    }
    return single();
}

// With a seed, the table position is set before tagging, so the same line gives the same pattern
// on the same object. Without a readable one, pos_RAND stays where earlier draws left it. The
// double remainder handles negative seeds, because % keeps the sign in C++: -3 becomes SIZE_RAND -
// 3.
bool random(const KeywordLine& line, int divisor)
{
    CObject3D* o = tagTarget();
    if (!o) return true;
    int seed = 0;
    // A seed outside the table's positions is reduced to one, so that stored lines still replay.
    if (line.read(1, seed)) pos_RAND = ((seed % SIZE_RAND) + SIZE_RAND) % SIZE_RAND;
    RandomTagging(o, divisor, false);
    o->Modified = 1;
    return true;
}

bool fifth(const KeywordLine& line) { return random(line, 5); }
bool tenth(const KeywordLine& line) { return random(line, 10); }

// Tags the faces that look straight away from the object's local origin, comparing each normal
// with the direction from the origin to the face's centre. A centre at (0, 2, 0) normalises to (0,
// 1, 0), so a normal of (0, 0.95, 0.31) scores 0.95 and is tagged. For unit normals the 0.9 limit
// is a cone of about 26 degrees.
bool normalRadius(const KeywordLine&)
{
    CObject3D* o = tagTarget();
    if (!o) return true;
    // A world object with Status above 0 has its normals read the other way round, so facing the
    // origin counts as facing outward.
    const float s = TOGGLE_ADDED ? 1.0f : o->Status > 0 ? -1.0f : 1.0f;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        // Clearing before the corner check means the result replaces the old tags, and a face with
        // a missing corner ends untagged.
        face.tag2 = 0;
        if (!face.p0 || !face.p1 || !face.p2) continue;
        CVector c = vscale(vadd(vadd(face.p0->Stok, face.p1->Stok), face.p2->Stok), 0.33333334f);
        c.Normalise();
        if (vdot(c, face.Norm) * s > 0.9f) face.tag2 = 1;
    }
    o->Modified = 1;
    return true;
}

bool alpha(const KeywordLine&)
{
    CObject3D* o = tagTarget();
    if (!o) return true;
    // A ratio of -1 is what the interactive command passes when no key is held: a transparent
    // texel is enough.
    TagFacesByAlpha(o, -1.0f);
    o->Modified = 1;
    return true;
}

bool texRef(const KeywordLine& line)
{
    const int n = line.integer(2, 0);
    ZOR& z = scene();
    // Both lists are walked whatever the current list or selection is. Every object is marked
    // changed, even one without a face of texture n, and ref marks are only added.
    for (bool added : {false, true}) {
        int count = 0;
        CObject3D** l = list(added, count);
        for (int i = 0; i < count; i++) {
            CObject3D* o = l[i];
            if (!o) continue;
            o->Modified = 1;
            for (int f = 0; f < o->nFaces; f++)
                if (o->Faces[f].nT == n) o->Faces[f].ref = 1;
        }
    }
    (void)z;
    return true;
}

bool tagTex(const KeywordLine& line)
{
    const int n = line.integer(2, 0);
    // current() is used rather than single(), so this row also works in multi-selection, though
    // only on the current object. Its tags are replaced: faces of other textures lose theirs.
    CObject3D* o = current();
    if (!o) return true;
    o->Modified = 1;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = o->Faces[f].nT == n ? 1 : 0;
    return true;
}

// FACES SETWATERREFLECT t a and FACES SETREFLECT t a: slot t's opacity set to a percent and its
// textures rebuilt; the plane of the reflecting faces (the last face, or the last tagged one)
// stored. Nothing without a current world object or a slot number of the table; no plane without
// a face to take it from, nor a seventh one.
bool reflector(const KeywordLine& line, bool water)
{
    int t = 0, a = 0;
    // Both numbers are needed; if either cannot be read, nothing has been changed yet.
    if (!line.read(2, t) || !line.read(3, a)) return true;
    CObject3D* O = currentWorld();
    if (!O || t < 0 || t >= SCENE_TEXTURES) return true;
    ZOR& z = scene();
    InfoTexture& slot = z.Textures[t];
    // Clamped before the narrowing to a byte, so 250 is stored as 100 and -5 as 0 instead of
    // wrapping.
    slot.opacity = (uint8_t)(a < 0 ? 0 : a > 100 ? 100 : a);
    if (z.RenderDevice) z.RenderDevice->FreeTexture(t);
    // glowValue packs three gains of four bits each, red lowest, then green, then blue: 0x321
    // gives red 1, green 2, blue 3. Each therefore lies between 0 and 15.
    GetTextureScene(&z, t, slot.opacity, slot.glowMode, slot.glowValue & 15, (slot.glowValue >> 4) & 15,
                    (slot.glowValue >> 8) & 15);
    // Calculate comes before NormCalc and Calc are read below, as the plane is built from those
    // calculated values and not from the stored corners.
    O->Calculate();
    // Water takes every face, a mirror only those with a tag of exactly 1. The loop marks them as
    // reflecting and remembers the last, which alone defines the plane; the others are assumed to
    // lie in it.
    int last = -1;
    for (int f = 0; f < O->nFaces; f++)
        if (water || O->Faces[f].tag2 == 1) {
            O->Faces[f].ref = 1;
            last = f;
        }
    // Leaving here keeps the new opacity and the rebuilt textures; only the plane is missing.
    if (last < 0) return true;
    const CFace& F = O->Faces[last];
    if (F.v0 < 0 || F.v0 >= O->nVertices) return true;
    const CVector n = F.NormCalc, p = O->Vertices[F.v0].Calc;
    CPlane P;
    // The plane holds the points x with n.x + d = 0, so d is minus the dot product of the normal
    // and a point on the face. With normal (0, 1, 0) and corner (5, 2, 7), d is -2 and the plane
    // is y = 2.
    P.Init(n.x, n.y, n.z, -vdot(n, p));
    // Mirror planes accumulate on the object, up to six, while water below discards the planes
    // already there. On a full object the face marks and the opacity change still stand.
    if (!water) {
        if (O->Rare->nPlanes < 0 || O->Rare->nPlanes >= 6) return true;
        O->Rare->Planes[O->Rare->nPlanes++] = P;
        O->Modified = 1;
        return true;
    }
    // Makes P the sole plane of an object by writing entry 0 and resetting the count, which drops
    // any mirror planes stored before.
    auto only = [&P](CObject3D* o, bool marks) {
        o->Rare->Planes[0] = P;
        o->Rare->nPlanes = 1;
        o->Modified = 1;
        if (marks)
            for (int f = 0; f < o->nFaces; f++) o->Faces[f].ref = 1;
    };
    // The current object needs no marking here, because the loop above has already marked all its
    // faces.
    only(O, false);
    int count = 0;
    CObject3D** l = list(false, count);
    // In multi-selection only the selected world objects take the plane. Otherwise every object in
    // the world list does, and all their faces are marked as reflecting.
    for (int i = 0; i < count; i++)
        if (l[i] && (!TOGGLE_SELECTION || WorldObjectSelected[i])) only(l[i], true);
    return true;
}

bool waterReflect(const KeywordLine& line) { return reflector(line, true); }
bool mirrorReflect(const KeywordLine& line) { return reflector(line, false); }

bool setRef(const KeywordLine&)
{
    if (CObject3D* o = current()) SetSelectedFacesTransparent(o);
    return true;
}

// FACES TEXTURE GROUND n: the faces facing down the world's up (-y), their second texture number in
// multi-selection, their texture number on the current object.
bool ground(const KeywordLine& line)
{
    int n = 0;
    if (!line.read(3, n)) return true;
    // The conditional chooses which field is assigned, so the selected objects keep their first
    // texture number and the current object keeps its second. For a unit normal, y below -0.5
    // means within 60 degrees of straight up.
    auto faces = [n](CObject3D* o, bool second) {
        o->Calculate();
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].Norm.y < -0.5f) (second ? o->Faces[f].nT2 : o->Faces[f].nT) = (short)n;
    };
    if (TOGGLE_SELECTION) {
        eachSelected([&faces](int, CObject3D* o) {
            o->Modified = 1;
            faces(o, true);
        });
    } else if (CObject3D* o = current()) {
        faces(o, false);
    }
    return true;
}

// Any non-zero tag counts here, whereas the mirror row and SetSelectedFacesTransparent want
// exactly 1.
bool facesTexture(const KeywordLine& line)
{
    int n = 0;
    if (!line.read(2, n)) return true;
    if (CObject3D* o = single())
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].tag2) o->Faces[f].nT = (short)n;
    return true;
}

// The added-object attribute targets: only in the added list; markers ("TAG") skipped unless
// the row includes them.
template <class F>
bool attribute(bool markers, F f)
{
    // In the world list the row does nothing, yet still returns true.
    if (!TOGGLE_ADDED) return true;
    eachTarget([markers, &f](int, CObject3D* o) {
        if (!markers && !std::strcmp(o->Name, "TAG")) return;
        f(o);
    });
    return true;
}

bool envMapping(const KeywordLine&) { return attribute(false, [](CObject3D* o) { o->Env = 1, o->Modified = 1; }); }
bool noEnvMapping(const KeywordLine&) { return attribute(false, [](CObject3D* o) { o->Env = 0, o->Modified = 1; }); }
// The mask keeps the two low bits and clears the rest, including the 8 set by SETDONOTCASTSHADOW.
// A Status2 of 14 becomes 2 here and 10 there.
bool castShadow(const KeywordLine&) { return attribute(true, [](CObject3D* o) { o->Status2 &= 3, o->Modified = 1; }); }
bool noShadow(const KeywordLine&)
{
    return attribute(true, [](CObject3D* o) { o->Status2 = (o->Status2 & 3) | 8, o->Modified = 1; });
}
// Both glass rows overwrite Status completely and switch Env off, so an environment mapping row
// has to come after them to have an effect.
bool glass(const KeywordLine&) { return attribute(false, [](CObject3D* o) { o->Status = 4, o->Env = 0; }); }
bool noGlass(const KeywordLine&) { return attribute(false, [](CObject3D* o) { o->Status = 0, o->Env = 0; }); }

// FACES TEXTURE GROUND stands before FACES TEXTURE for the same reason as the UNWARP rows: the
// shorter row's words open the longer line, and GROUND would sit where the texture number is read.
const KeywordRow FACE_ROWS[] = {
    {{"FACES", "SETTEXREF"}, texRef},
    {{"SETTAG15"}, fifth},
    {{"SETTAG110"}, tenth},
    {{"SETTAGNORMALRADIUS"}, normalRadius},
    {{"SETTAGALPHA"}, alpha},
    {{"FACES", "SETTAGTEX"}, tagTex},
    {{"FACES", "SETWATERREFLECT"}, waterReflect},
    {{"FACES", "SETREFLECT"}, mirrorReflect},
    {{"FACES", "SETREF"}, setRef},
    {{"FACES", "TEXTURE", "GROUND"}, ground},
    {{"FACES", "TEXTURE"}, facesTexture},
    {{"SETENVMAPPING"}, envMapping},
    {{"SETNONENVMAPPING"}, noEnvMapping},
    {{"SETCASTSHADOW"}, castShadow},
    {{"SETDONOTCASTSHADOW"}, noShadow},
    {{"SETGLASS"}, glass},
    {{"SETNONGLASS"}, noGlass},
};

}  // namespace tagrows

bool TagMappingKeywords(const char* const* words, int count)
{
    return RunKeywordRows(tagrows::MAPPING_ROWS, words, count);
}

bool FaceTagKeywords(const char* const* words, int count)
{
    return RunKeywordRows(tagrows::FACE_ROWS, words, count);
}

// Builds the glow image from four-byte pixels by darkening the weaker colours. Modes 0, 1 and 2
// raise each channel to the fourth, third and second power: 128 becomes 16, 32 and 64. Mode 3
// multiplies by the channel's gain, so 128 with a gain of 3 would be 384 and is held at 255. Other
// modes copy the colour; the gains matter only in mode 3.
std::vector<unsigned char> GlowPicture(const unsigned char* rgba, int width, int height, int mode, int red, int green,
                                       int blue)
{
    // A width or height of zero or less gives an empty result and rgba is never read. The sides
    // are widened before multiplying so that the product is not computed as an int.
    const size_t n = width > 0 && height > 0 ? (size_t)width * (size_t)height : 0;
    std::vector<unsigned char> glow(4 * n);
    const float gains[3] = {(float)red, (float)green, (float)blue};
    for (size_t p = 0; p < n; p++) {
        for (int c = 0; c < 3; c++) {
            const float v = rgba[4 * p + (size_t)c] / 255.0f;
            float g = v;
            switch (mode) {
            case 0: g = v * v * v * v; break;
            case 1: g = v * v * v; break;
            case 2: g = v * v; break;
            case 3: g = v * gains[c]; break;
            default: break;
            }
            // The per-channel gains reach 15: a bright channel stays at full glow.
            const float b = g * 255.0f;
            // The limits are applied before the conversion because turning an out-of-range float
            // into an unsigned char is undefined in C++. Fractions are cut off, not rounded.
            glow[4 * p + (size_t)c] = (unsigned char)(b >= 255.0f ? 255 : b <= 0.0f ? 0 : (int)b);
        }
        // Alpha bypasses the glow curve, so the glow image keeps the picture's own transparency.
        glow[4 * p + 3] = rgba[4 * p + 3];
    }
    return glow;
}

void GetTextureScene(ZOR* scene, int t, int opacity, int mode, int red, int green, int blue)
{
    // The render textures belong to the edited scene's device; another scene's slots have none.
    if (scene != &Scene || t < 0 || t >= SCENE_TEXTURES) return;
    // Held by reference, so the pixels and size read after the rebuild below are the slot's
    // current ones, not a copy taken before it.
    const InfoTexture& slot = Scene.Textures[t];
    // A slot without a stored copy is made again from its own pixels, whose alpha flag says
    // whether the picture carries its own transparency.
    if (slot.png || slot.jp2) GetTexture(t, opacity, mode, red, green, blue);
    else GetTextureRaw(t, opacity, mode, red, green, blue, slot.alpha);
    C3DAPIBASE* R = Scene.RenderDevice;
    // The glow needs a device and decoded pixels. Without them the function ends after the slot's
    // own rebuild and any glow texture already on the device stays.
    if (!R || !slot.pixels || slot.width <= 0 || slot.height <= 0) return;
    const std::vector<unsigned char> glow = GlowPicture(slot.pixels, slot.width, slot.height, mode, red, green, blue);
    // Each slot has its glow texture at a fixed offset from its own number. An existing one is
    // released first, so the new picture, perhaps of another size, is created under a free number.
    if (R->IsActiveTexture(TEXTURE_GLOW + t)) R->FreeTexture(TEXTURE_GLOW + t);
    R->CreateTexture(TEXTURE_GLOW + t, slot.width, slot.height, glow.data(), slot.width, slot.height, 1);
}

// The object must not be null, as it is used unchecked; setRef tests it before calling. Marks are
// only added, so untagged faces that already have ref keep it.
void SetSelectedFacesTransparent(CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag2 == 1) o->Faces[f].ref = 1;
    o->Modified = 1;
}
