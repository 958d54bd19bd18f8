// The object attribute and display keywords (editor/attributekeywords.h).
#include "editor/attributekeywords.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/utf8.h"
#include "editor/keywordline.h"
#include "editor/meshediting.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace attributerows {

using namespace keywords;

using meshedit::isTag;

// A world object turned between kind 0 and a non-zero kind has its faces reversed.
void setKind(CObject3D* o, int kind)
{
    // Only a crossing between zero and non-zero reverses the faces: 1 to 2 leaves them, 0 to 2
    // turns them, and giving the same kind twice never turns them twice. The test needs the old
    // Status, so it must come before the assignment.
    if ((o->Status == 0) != (kind == 0)) o->InverseOrientation();
    o->Status = kind;
    o->Modified = 1;
}

bool allExterior(const KeywordLine&)
{
    AllWorldExterior();
    return true;
}

bool metaballs(int kind)
{
    // Status is written directly rather than through setKind, so the faces keep their direction
    // and Modified is not touched.
    eachTarget([kind](int, CObject3D* o) { o->Status = kind; });
    // Raised outside the per-target lambda, so one keyword raises it once, however many targets
    // there are.
    CALC_METABALLS = 1;
    return true;
}
bool positive(const KeywordLine&) { return metaballs(666); }
bool negative(const KeywordLine&) { return metaballs(667); }

// The drawing flags: the current object, outside multi-selection.
template <class F>
bool drawing(F f)
{
    // In multi-selection the keyword still counts as handled, but no object changes.
    if (TOGGLE_SELECTION) return true;
    if (CObject3D* o = current()) f(o);
    return true;
}
// DrawOrder is one field shared with drawBefore and drawFlatAfter, so the last of these keywords
// wins: DRAWAFTER then DRAWBEFORE leaves -1.
bool drawAfter(const KeywordLine&) { return drawing([](CObject3D* o) { o->Rare->DrawOrder = 1; }); }
bool noCollide(const KeywordLine&) { return drawing([](CObject3D* o) { o->Rare->NoCollide = 1; }); }
bool noLodDraw(const KeywordLine&) { return drawing([](CObject3D* o) { o->Rare->NoLodDraw = 1.0f; }); }
bool drawBefore(const KeywordLine&) { return drawing([](CObject3D* o) { o->Rare->DrawOrder = -1; }); }
bool drawFlat(const KeywordLine&) { return drawing([](CObject3D* o) { o->Rare->DrawFlat = 1; }); }
bool onlyShadow(const KeywordLine&) { return drawing([](CObject3D* o) { o->Rare->OnlyShadow = 1; }); }
bool drawFlatAfter(const KeywordLine&)
{
    // The comma joins two assignments in one expression; the result equals DRAWFLAT followed by
    // DRAWAFTER.
    return drawing([](CObject3D* o) { o->Rare->DrawFlat = 1, o->Rare->DrawOrder = 1; });
}

// Degrees to 4096ths of a turn.
constexpr float TURN = 11.377778f;

bool camera(const KeywordLine& line)
{
    ZOR& z = scene();
    float a = 0, b = 0;
    // The cast drops the fraction: 90 degrees gives 1024, 1 degree gives 11. An angle word that
    // does not read leaves its view angle as it was.
    if (line.read(1, a)) z.ViewAngleA = (int)(a * TURN);
    if (line.read(2, b)) z.ViewAngleB = (int)(b * TURN);
    line.read(3, z.ViewDistance);
    return true;
}

// RENAME NODE a b: the nodes named a (in upper case) of every world object whose tree has as many
// nodes as the current one's take the name b.
bool renameNode(const KeywordLine& line)
{
    // Words 0 and 1 are RENAME and NODE themselves, so the arguments start at 2.
    std::string a = line[2], b = line[3];
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // the bytes of accented UTF-8 letters have where char is signed.
    for (char& c : a) c = (char)std::toupper((unsigned char)c);
    for (size_t k = 0; k < b.size(); k++) b[k] = (char)std::tolower((unsigned char)b[k]);
    // The new name is stored in lower case, except that a first letter followed by an underscore
    // becomes a capital: "L_ARM" gives "L_arm", "HEAD" gives "head".
    if (!b.empty()) b[0] = (char)(b.size() > 1 && b[1] == '_' ? std::toupper((unsigned char)b[0]) : std::tolower((unsigned char)b[0]));
    ZOR& z = scene();
    const int c = z.CurrentWorldObject;
    // The bounds on c are settled here, before it serves as an index into WorldTrees just below.
    if (TOGGLE_SELECTION || TOGGLE_ADDED || !z.WorldTrees || c < 0 || c >= z.NbWorldObjects || c >= SCENE_OBJECTS)
        return true;
    CTree* t = z.WorldTrees[c];
    if (!t || !t->Root) return true;
    int n = 0;
    t->GetNbEntries(t->Root, &n);
    if (n <= 0) return true;
    // The current object is part of this loop, so its own nodes are renamed by the same pass.
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CTree* u = z.WorldTrees[i];
        if (!z.WorldObjects[i] || !u || !u->Root) continue;
        int m = 0;
        u->GetNbEntries(u->Root, &m);
        // An equal node count is the whole test of likeness between two trees; their shapes and
        // other names are not compared.
        if (m != n) continue;
        for (int id = 0; id < n; id++) {
            CNode* node = nullptr;
            u->GetNodeById(u->Root, &node, id);
            if (!node) continue;
            // The upper-case copy serves the comparison alone, so "Arm" and "ARM" both match a; a
            // node that does not match keeps its spelling.
            std::string name = node->Name;
            for (char& ch : name) ch = (char)std::toupper((unsigned char)ch);
            if (name == a) CopyUtf8(node->Name, sizeof node->Name, b.c_str());
        }
    }
    return true;
}

// SET EMPTY, SET PLAIN, SET EXTERIOR and their one-word forms: the kind bits of added targets, the
// kind of world targets.
bool placement(int kind)
{
    if (TOGGLE_ADDED) {
        // Bit 8 survives and the rest is replaced: 9 with kind 2 becomes 10. The kinds passed
        // here, 0 to 2, stay below that bit, so the sum cannot disturb it. No faces are reversed
        // for added objects.
        eachTarget([kind](int, CObject3D* o) { o->Status2 = (o->Status2 & 8) + kind; });
        return true;
    }
    eachTarget([kind](int, CObject3D* o) { setKind(o, kind); });
    return true;
}
bool empty(const KeywordLine&) { return placement(0); }
bool plain(const KeywordLine&) { return placement(1); }
bool exterior(const KeywordLine&) { return placement(2); }

// The colour word's 12-bit mask: four bits a channel, red lowest.
int overglowMask(const char* word)
{
    // Reading a mask: PURPLE, 0xA08, has red 8, green 0 and blue 10 of 15.
    static const struct {
        const char* name;
        int mask;
    } COLOURS[] = {{"RED", 0x00F},    {"GREEN", 0x0F0}, {"BLUE", 0xF00},   {"CYAN", 0xFF0},
                   {"YELLOW", 0x0FF}, {"GREY", 0x888},  {"PURPLE", 0xA08}, {"MAGENTA", 0xF0F}};
    // The comparison is exact, so a word in lower case does not match.
    for (const auto& c : COLOURS)
        if (!std::strcmp(word, c.name)) return c.mask;
    // A word outside the table gives all three channels at full, which is white.
    return 0xFFF;
}

bool allOverglow(const KeywordLine& line)
{
    if (!*line[1]) return true;
    const int mask = overglowMask(line[1]);
    ZOR& z = scene();
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        InfoTexture& t = z.Textures[s];
        if (!t.used) continue;
        // Mode and colour are stored before the tests for device and pixels, so a slot that cannot
        // be rebuilt now still carries the new setting.
        t.glowMode = 3;
        t.glowValue = (uint16_t)mask;
        // A slot whose pixels are not in memory keeps its glow texture until they come back.
        if (!z.Overglow || !z.RenderDevice || !t.pixels || t.width <= 0 || t.height <= 0) continue;
        // The old texture under this slot's number goes first, then the glow is built again from
        // the slot's pixels.
        z.RenderDevice->FreeTexture(TEXTURE_GLOW + s);
        z.MakeGlowTexture(s, t.pixels, t.width, t.height);
    }
    return true;
}

bool smoothing(const KeywordLine& line)
{
    ZOR& z = scene();
    if (TOGGLE_ADDED || !z.WorldSmoothing) return true;
    // The value is held in one byte, so 256 would store 0.
    const unsigned char n = (unsigned char)line.integer(1, 0);
    eachTarget([&](int i, CObject3D* o) {
        // Tag cubes are passed over outside multi-selection only; a selected tag cube takes the
        // value too. WorldSmoothing runs parallel to the world objects, which is why the added
        // mode leaves earlier.
        if (TOGGLE_SELECTION || !isTag(o)) z.WorldSmoothing[i] = n;
    });
    return true;
}

// The added targets but the tag cubes.
template <class F>
bool addedAttribute(F f)
{
    if (!TOGGLE_ADDED) return true;
    // The index travels with the object because some attributes sit in arrays beside the objects,
    // as AddedCollisionShape does, and others in the object itself, as Env does.
    eachTarget([&f](int i, CObject3D* o) {
        if (!isTag(o)) f(i, o);
    });
    return true;
}
bool envMapping(const KeywordLine& line)
{
    // Any non-zero number counts as on, so Env only ever receives 0 or 1 here.
    const bool on = line.integer(1, 0) != 0;
    return addedAttribute([on](int, CObject3D* o) { o->Env = on ? 1 : 0; });
}
bool shape(unsigned char kind)
{
    ZOR& z = scene();
    // The array may be absent, and the lambda below indexes it without a further test.
    if (!z.AddedCollisionShape) return true;
    return addedAttribute([&z, kind](int i, CObject3D*) { z.AddedCollisionShape[i] = kind; });
}
bool setMesh(const KeywordLine&) { return shape(5); }
bool setBox(const KeywordLine&) { return shape(0); }
bool setFullMesh(const KeywordLine&) { return shape(6); }
bool setSphere(const KeywordLine&) { return shape(4); }

// SETNAMES w1 w2 ...: " w1 w2 ..." (cut to the 127 bytes of a name, between characters).
bool setNames(const KeywordLine& line)
{
    std::string name;
    // Each word brings its own leading space, so the name starts with one: SETNAMES big door gives
    // " big door".
    for (int w = 1; w < line.count; w++) name += std::string(" ") + line[w];
    ZOR& z = scene();
    auto put = [&name](CObject3D* o) { CopyUtf8(o->Name, sizeof o->Name, name.c_str()); };
    // The added list is taken only when both modes are on. Without multi-selection the loop below
    // names every existing world object, not just the current one.
    const bool added = TOGGLE_SELECTION && TOGGLE_ADDED;
    CObject3D** l = added ? z.AddedObjects : z.WorldObjects;
    const int n = added ? z.NbAddedObjects : z.NbWorldObjects;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
        if (l[i] && (!TOGGLE_SELECTION || WorldObjectSelected[i])) put(l[i]);
    return true;
}

bool selectLight(const KeywordLine& line)
{
    line.read(1, SelectedLight);
    return true;
}

// ADDLIGHT n POSITION x y z COLOR r g b AR p q [FO f]. A light beyond the scene's count raises the
// count, so that a replayed log has the light it recorded.
bool addLight(const KeywordLine& line)
{
    ZOR& z = scene();
    int n = -1;
    // The range is settled before n indexes Render.Lights. A number outside it changes nothing.
    if (!line.read(1, n) || n < 0 || n >= NUMBER_OF_LIGHTS) return true;
    CLightAPI& L = Render.Lights[n];
    // Position and colour start from the light's present values, the other three from fixed ones,
    // and the reads below overwrite them. The word numbers count the labels too: POSITION is word
    // 2, COLOR 6, AR 10, and of the labels only FO is checked.
    CVector p = L.Position;
    float c[3] = {L.Color[0], L.Color[1], L.Color[2]};
    float att = 0.4f, range = 12.0f, fo = 0.042f;
    line.read(3, p.x);
    line.read(4, p.y);
    line.read(5, p.z);
    for (int k = 0; k < 3; k++) line.read(7 + k, c[k]);
    line.read(11, att);
    line.read(12, range);
    if (line.is(13, "FO")) line.read(14, fo);
    // Written without FO as well, so repeating ADDLIGHT for a light without that part sets its
    // penumbra to 0.042.
    if (z.SoftPenumbra) z.SoftPenumbra[n] = fo;
    Render.SetLightPoint(n, p, c[0], c[1], c[2], att, range);
    // Scene and renderer keep separate counts, raised separately and never lowered here: light 5
    // with a count of 3 makes it 6.
    if (n >= z.NbLights) z.NbLights = n + 1;
    if (n >= Render.NumberOfLights) Render.NumberOfLights = n + 1;
    return true;
}

// The record number is a template argument because a table row holds a plain handler taking just
// the line; each N gives a function of its own.
template <int N>
bool storePosition(const KeywordLine&)
{
    StoreAddedPosition(N);
    return true;
}
template <int N>
bool readPosition(const KeywordLine&)
{
    ReadAddedPosition(N);
    return true;
}

// A handler sees the whole line, the row's own words included, so arguments start at word 1 after
// a one-word keyword and at word 2 after a two-word one. Moving a handler between such rows shifts
// its arguments.
const KeywordRow ROWS[] = {
    {{"ALLEXTERIOR"}, allExterior},
    {{"METABALLS", "POSITIVE"}, positive},
    {{"METABALLS", "NEGATIVE"}, negative},
    {{"DRAWAFTER"}, drawAfter},
    {{"NOCOLLIDE"}, noCollide},
    {{"NOLODDRAW"}, noLodDraw},
    {{"DRAWBEFORE"}, drawBefore},
    {{"DRAWFLAT"}, drawFlat},
    {{"CAMERA"}, camera},
    {{"ONLYSHADOW"}, onlyShadow},
    {{"DRAWFLATAFTER"}, drawFlatAfter},
    {{"RENAME", "NODE"}, renameNode},
    {{"SET", "EMPTY"}, empty},
    {{"SETEMPTY"}, empty},
    {{"SET", "PLAIN"}, plain},
    {{"SETPLAIN"}, plain},
    {{"SET", "EXTERIOR"}, exterior},
    {{"SETEXTERIOR"}, exterior},
    {{"SETALLOVERGLOW"}, allOverglow},
    {{"SMOOTHING"}, smoothing},
    {{"ENVMAPPING"}, envMapping},
    {{"SETMESH"}, setMesh},
    {{"SETBOX"}, setBox},
    {{"SETFULLMESH"}, setFullMesh},
    {{"SETSPHERE"}, setSphere},
    {{"SETNAMES"}, setNames},
    {{"SELECTLIGHT"}, selectLight},
    {{"ADDLIGHT"}, addLight},
    {{"SET", "POS1"}, storePosition<1>},
    {{"SET", "POS2"}, storePosition<2>},
    {{"SET", "POS3"}, storePosition<3>},
    {{"SET", "POS4"}, storePosition<4>},
    {{"GET", "POS1"}, readPosition<1>},
    {{"GET", "POS2"}, readPosition<2>},
    {{"GET", "POS3"}, readPosition<3>},
    {{"GET", "POS4"}, readPosition<4>},
};

}  // namespace attributerows

void AllWorldExterior()
{
    // Empty slots are skipped. Going through setKind means an object already of kind 1 or 2 keeps
    // its face direction, so the call can be repeated without harm to the faces.
    for (int i = 0; i < Scene.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (CObject3D* o = Scene.WorldObjects[i]) attributerows::setKind(o, 2);
}

bool AttributeKeywords(const char* const* words, int count)
{
    return RunKeywordRows(attributerows::ROWS, words, count);
}
