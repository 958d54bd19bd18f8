// The primitive, placement and conversion keywords (editor/placementkeywords.h).
#include "editor/placementkeywords.h"

#include "animation/objecttags.h"
#include "animation/poses.h"
#include "core/framestate.h"
#include "editor/listconversion.h"
#include "editor/objectcopies.h"
#include "modelling/cleanup.h"
#include "modelling/orientedboxes.h"
#include "render/3d_api_base.h"
#include "scene/deletion.h"
#include "scene/scaling.h"
#include "scene/vegetal.h"
#include "core/str.h"
#include "editor/macrolog.h"
#include "editor/scriptcommand.h"
#include "mesh/object3d.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>

// Carries out the script lines that create, replace, convert and recentre objects. Three
// dispatchers, PlacementKeywords, ConversionKeywords and PrimitiveKeywords, compare the leading
// words and return true once a line is theirs, even if it then changes nothing; false lets the
// caller try elsewhere. They ignore the word count, so the words they look at must be readable
// strings, empty when absent. Lines affect later ones through shared state: TOGGLE_ADDED picks the
// object list, TOGGLE_SELECTION picks between the flagged objects and the current one, and PGActif
// holds the creation settings. AddMarkerCube supplies the named cubes that stand for tags, lights
// and plants, and returns null when the added list is full.
CObject3D* AddMarkerCube(const char* name, CVector p)
{
    ZOR& z = Scene;
    if (z.NbAddedObjects >= SCENE_OBJECTS) return nullptr;
    CObject3D* o = new CObject3D;
    o->Cube(0.5f, 0.5f, 0.5f);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 1023;
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    o->Env = 0;
    o->Rot.Init(0, 0, 0);
    o->Coo = p;
    o->Status = 0;
    o->SceneGroup = z.SceneId;
    z.AddedObjects[z.NbAddedObjects++] = o;
    return o;
}

namespace {

bool is(const char* const* words, int i, const char* keyword) { return std::strcmp(words[i], keyword) == 0; }

// Text that doesn't parse leaves the variable untouched, so callers set a default first and a
// missing word keeps it.
void readFloat(const char* text, float& f) { std::sscanf(text, "%f", &f); }
void readInt(const char* text, int& n) { std::sscanf(text, "%d", &n); }

// The result depends on the mode, so it has to be taken before append switches to world mode.
CVector placement() { return TOGGLE_ADDED ? ProcessGenerateParametersSAdded() : ProcessGenerateParametersSWorld(); }

// The new object becomes the current world object, in world mode (as after its command).
void append(CObject3D* o)
{
    // There is no capacity test here; the caller must have checked that the world list has room.
    ZOR& z = Scene;
    TOGGLE_ADDED = 0;
    const int n = z.NbWorldObjects;
    z.WorldObjects[n] = o;
    z.PreviousWorldObject = z.CurrentWorldObject;
    z.CurrentWorldObject = n;
    z.NbWorldObjects = n + 1;
}

// The numbers of a primitive line: floats and ints in the order of the line, as the recorder
// writes them (modelling/creation.h).
PrimitiveArguments read(int index, const char* const* words)
{
    // Starting from the primitive's defaults means a short line changes only the numbers it
    // contains.
    PrimitiveArguments a = PrimitiveArgumentsOf(index);
    // The word order of each key: 'f' a float, 'n' an int.
    static const char* const layout[17] = {"",    "fff", "ffn", "fffnn", "ffffnff", "ffffnff", "fn", "ffn", "ff",
                                           "ffn", "fn",  "fn",  "fn",    "ffn",     "ffn",     "fnn", "fn"};
    // Words 0 and 1 are ADD and the primitive's name, so numbers start at word 2. For layout
    // "ffffnff", words 2 to 5 fill f[0] to f[3], word 6 fills n[0], and words 7 and 8 fill f[4]
    // and f[5]. The index must be 16 or less.
    int fi = 0, ni = 0, w = 2;
    for (const char* c = layout[index]; *c; c++, w++) {
        if (*c == 'f') readFloat(words[w], a.f[fi++]);
        else readInt(words[w], a.n[ni++]);
    }
    // A line without the tunnel's flag (older logs, plain style) builds the plain tunnel.
    if (index == 3 && !words[6][0]) a.n[1] = 0;
    return a;
}

CObject3D** modeList(int& count)
{
    ZOR& z = Scene;
    count = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    // The clamp keeps loops over the result inside the fixed arrays, including
    // WorldObjectSelected.
    if (count > SCENE_OBJECTS) count = SCENE_OBJECTS;
    return TOGGLE_ADDED ? z.AddedObjects : z.WorldObjects;
}

// The targets of the mode: the selected objects in multi-selection, else the current one.
template <class Act>
void eachTarget(Act act)
{
    // The action gets the list and the index rather than the object, so it can put another object
    // in the slot. The selection flags and the current index serve whichever list the mode
    // chooses, and empty slots are skipped.
    int n = 0;
    CObject3D** list = modeList(n);
    if (TOGGLE_SELECTION) {
        for (int i = 0; i < n; i++)
            if (WorldObjectSelected[i] && list[i]) act(list, i);
        return;
    }
    const int c = Scene.CurrentWorldObject;
    if (c >= 0 && c < n && list[c]) act(list, c);
}


// REPLACE1 to REPLACE4: every target replaced by a copy of the bank's object (turned inside out
// for a world object of a non-zero kind) keeping its placement and kind.
void replaceByBank(int bank)
{
    // An empty bank slot leaves all targets as they are.
    CObject3D* b = Bank_Object[bank];
    if (!b) return;
    const bool world = !TOGGLE_ADDED;
    eachTarget([b, world](CObject3D** list, int i) {
        CObject3D* old = list[i];
        CObject3D* n = world && old->Status != 0 ? b->Inverse2() : b->Duplicate2();
        n->Coo = old->Coo;
        n->Rot = old->Rot;
        n->Status = old->Status;
        n->Modified = 1;
        resetobjecttags(n);
        // The new object takes the slot before the old one is deleted, so the list never holds a
        // deleted pointer. Everything needed from the old object has been read by then.
        list[i] = n;
        DeleteSceneMesh(old);
    });
}

void replaceLights()
{
    ZOR& z = Scene;
    C3DAPIBASE* r = z.RenderDevice;
    // Without a render device there are no lights to convert, and the clamp keeps the index inside
    // the light array.
    const int n = r ? std::min(r->NumberOfLights, NUMBER_OF_LIGHTS) : 0;
    for (int i = 0; i < n; i++) {
        const CLightAPI& l = r->Lights[i];
        CObject3D* o = AddMarkerCube("LIGHTREPLACE", l.Position);
        if (!o) break;
        char text[512];
        // The light's colour, range and attenuation survive only as this text on the marker,
        // rounded to two or three decimals.
        std::snprintf(text, sizeof text,
                      "INIT : LIGHT CENTER %2.2f %2.2f %2.2f RANGE %2.2f ATT %2.3f MEDIUMD PENUMBRA2 NOTTHIS",
                      l.Color[0], l.Color[1], l.Color[2], l.Range, l.Attenuation);
        // The old text is released with free, so KeyNames must always hold memory from the malloc
        // family, as strdup returns.
        std::free(o->KeyNames);
        o->KeyNames = strdup(text);
        o->Status2 = 0;
    }
    if (r) r->NumberOfLights = 0;
    z.NbLights = 0;
}

// REPLACE VEGETALS [AS ADDED]: every plant an added object at its place (a marker cube, or the
// meshes of its first model with the plant's textures), then every plant removed.
void replaceVegetals(bool asAdded)
{
    ZOR& z = Scene;
    const int n = std::min(z.NbVegetals, SCENE_OBJECTS);
    // VEGETAL_POSITION is a function pointer that may be unset. Leaving here also skips the
    // deletion below, so no plant is removed without its position having been readable.
    if (n <= 0 || !VEGETAL_POSITION) return;
    for (int k = 0; k < n; k++) {
        CVegetal* plant = z.Vegetals[k][0];
        if (!plant) continue;
        const CVector p = *VEGETAL_POSITION(plant);
        if (!asAdded) {
            AddMarkerCube("VEGETAL", p);
            continue;
        }
        // The first level with faces becomes the base, and each later one is added to it and then
        // deleted as a temporary copy.
        CObject3D* merged = nullptr;
        for (int l = 0; l < VEGETAL_LEVELS; l++) {
            CObject3D* part = plant->Levels[l];
            if (!part || part->nFaces <= 0) continue;
            CObject3D* c = part->Duplicate2();
            // Clearing the placement brings the parts together in the plant's own space; the
            // plant's position is set once on the merged object.
            c->Coo.Init(0, 0, 0);
            c->Rot.Init(0, 0, 0);
            for (int f = 0; f < c->nFaces; f++) {
                CFace& face = c->Faces[f];
                face.tag = face.tag2 = 0;
                face.flag = 0;
                // The texture comes from the plant's entry for this level, replacing the number
                // stored in the copied faces.
                face.nT = (short)plant->Textures[l];
            }
            if (!merged) {
                merged = c;
            } else {
                merged->Add(c);
                DeleteSceneMesh(c);
            }
        }
        // A plant without any faces yields no object, and a merged copy that finds the list full
        // is deleted instead of being left without an owner.
        if (!merged || z.NbAddedObjects >= SCENE_OBJECTS) {
            DeleteSceneMesh(merged);
            continue;
        }
        std::snprintf(merged->Name, sizeof merged->Name, "VEGETAL");
        merged->Env = 0;
        merged->Coo = p;
        merged->Status = 0;
        merged->Modified = 1;
        z.AddedObjects[z.NbAddedObjects++] = merged;
    }
    // The placements go from the last: each deletion hands shared meshes to a remaining clone.
    const int current = z.CurrentWorldObject;
    while (z.NbVegetals > 0) {
        const int before = z.NbVegetals;
        // The deletion takes its target from the current index, which is borrowed for the loop and
        // restored afterwards.
        z.CurrentWorldObject = before - 1;
        DeleteVegetal();
        // If a call removes nothing, the loop ends here instead of running forever.
        if (z.NbVegetals >= before) break;
    }
    z.CurrentWorldObject = current;
}

void setSelectionMode(const char* mode)
{
    ZOR& z = Scene;
    // The selections are cleared before the mode word is examined, so an unknown word still resets
    // them. ADDED and WORLD also leave multi-selection, while SELECTION and NOSELECTION keep the
    // current list.
    z.FaceSelectionMode = z.VertexSelection = 0;
    std::memset(WorldObjectSelected, 0, sizeof(int) * (size_t)SCENE_OBJECTS);
    z.CurrentWorldObject = z.PreviousWorldObject = 0;
    if (!std::strcmp(mode, "ADDED")) TOGGLE_ADDED = 1, TOGGLE_SELECTION = 0;
    else if (!std::strcmp(mode, "WORLD")) TOGGLE_ADDED = 0, TOGGLE_SELECTION = 0;
    else if (!std::strcmp(mode, "SELECTION")) TOGGLE_SELECTION = 1;
    else if (!std::strcmp(mode, "NOSELECTION")) TOGGLE_SELECTION = 0;
}

// The result is null for an index outside the list and also for an empty slot.
CObject3D* previousOf(CObject3D** list, int n)
{
    const int p = Scene.PreviousWorldObject;
    return p >= 0 && p < n ? list[p] : nullptr;
}

// BOUNDING CENTER: the rotation baked into the vertices, the object centred on its box.
void boundingCenter(CObject3D* o)
{
    CMatrix m;
    m.Id();
    m.RotationDegre(o->Rot);
    // The rotation is baked in first so that the centre measured next lies along the scene's axes
    // and can be added directly to Coo.
    o->Apply(m, m);
    o->Rot.Init(0, 0, 0);
    // The centre must be read before BoundingCentered shifts the vertices. Adding it to the
    // position cancels that shift: with Coo.x at 10 and a centre at 2, the pivot moves to 12 and
    // the object stays where it was seen.
    const CVector c = o->BoundingCenter();
    o->BoundingCentered();
    o->Coo.x += c.x, o->Coo.y += c.y, o->Coo.z += c.z;
    o->Modified = 1;
}

// CENTERSIMILI: the selected objects of the mode's list about their common centre.
void centerSimili()
{
    int n = 0;
    CObject3D** list = modeList(n);
    // The centre is the mean over all vertices, so dense meshes weigh more: 8 vertices at x = 0
    // and 24 at x = 4 give 3. Doubles limit the rounding error of long sums.
    double sx = 0, sy = 0, sz = 0;
    long long count = 0;
    for (int i = 0; i < n; i++) {
        if (!WorldObjectSelected[i] || !list[i]) continue;
        CObject3D* o = list[i];
        o->Calculate();
        for (int v = 0; v < o->nVertices; v++) sx += o->Vertices[v].Calc.x, sy += o->Vertices[v].Calc.y, sz += o->Vertices[v].Calc.z;
        count += o->nVertices;
    }
    if (count == 0) return;
    const CVector c = {(float)(sx / (double)count), (float)(sy / (double)count), (float)(sz / (double)count)};
    for (int i = 0; i < n; i++) {
        if (!WorldObjectSelected[i] || !list[i]) continue;
        CObject3D* o = list[i];
        for (int v = 0; v < o->nVertices; v++) {
            CVertex& x = o->Vertices[v];
            // Calc still holds the placed positions from the first loop. Subtracting the centre
            // and then placing every object there unturned leaves the shapes where they were, now
            // sharing one pivot.
            x.Stok.Init(x.Calc.x - c.x, x.Calc.y - c.y, x.Calc.z - c.z);
        }
        o->Coo = c;
        o->Rot.Init(0, 0, 0);
        o->Modified = 1;
    }
}

}  // namespace

bool PlacementKeywords(const char* const* words, int)
{
    const char* w0 = words[0];
    if (is(words, 0, "FIT") && is(words, 1, "SELECTED")) {
        int n = 0;
        CObject3D** list = modeList(n);
        const int c = Scene.CurrentWorldObject;
        CObject3D* a = !TOGGLE_SELECTION && c >= 0 && c < n ? list[c] : nullptr;
        CObject3D* b = previousOf(list, n);
        // Fitting needs two different objects, so multi-selection, a missing previous object or
        // the same object twice does nothing, though the line still counts as handled.
        if (a && b && a != b) FitFromSelectedVertices(a, b);
        return true;
    }
    if (is(words, 0, "ADDTOSELECTED")) {
        if (!TOGGLE_ADDED) AddPreviousToCurrent(false);
        else if (TOGGLE_ADDED == 1) AddPreviousToCurrent(true);
        return true;
    }
    if (!std::strcmp(w0, "GROUND") || !std::strcmp(w0, "TOP")) {
        const bool ground = !std::strcmp(w0, "GROUND");
        eachTarget([ground](CObject3D** list, int i) {
            resetobjecttags(ground ? ApplyToGround(list[i]) : ApplyToTop(list[i]));
        });
        return true;
    }
    // The digit must be the last character: REPLACE3 uses bank entry 2, REPLACE12 is not matched,
    // and plain REPLACE goes on to the two-word forms below.
    if (!std::strncmp(w0, "REPLACE", 7) && w0[7] >= '1' && w0[7] <= '4' && !w0[8]) {
        replaceByBank(w0[7] - '1');
        return true;
    }
    if (!std::strncmp(w0, "POS", 3) && w0[3] >= '1' && w0[3] <= '3' && !w0[4]) {
        PGActif.application = w0[3] - '1';
        return true;
    }
    if (!std::strcmp(w0, "STYLE1") || !std::strcmp(w0, "STYLE2")) {
        // STYLE2 stores 1, the value PrimitiveKeywords tests when it builds a primitive, so the
        // setting holds for later ADD lines.
        PGActif.style = w0[5] - '1';
        return true;
    }
    if (is(words, 0, "REPLACE") && is(words, 1, "VEGETALS")) {
        replaceVegetals(is(words, 2, "AS") && is(words, 3, "ADDED"));
        return true;
    }
    if (is(words, 0, "REPLACE") && is(words, 1, "LIGHTS")) {
        replaceLights();
        return true;
    }
    if (is(words, 0, "TOGGLE") && is(words, 1, "ADDED")) {
        TOGGLE_ADDED = 1 - TOGGLE_ADDED;
        return true;
    }
    if (is(words, 0, "TOGGLE") && is(words, 1, "SELECTION")) {
        // The flags are cleared whether multi-selection is being entered or left, so no earlier
        // choice carries over.
        std::memset(WorldObjectSelected, 0, sizeof(int) * (size_t)SCENE_OBJECTS);
        TOGGLE_SELECTION = 1 - TOGGLE_SELECTION;
        return true;
    }
    if (is(words, 0, "SETSEL")) {
        setSelectionMode(words[1]);
        return true;
    }
    if (is(words, 0, "CREATETAG")) {
        // Coordinates that are missing or unreadable stay 0.
        CVector p = {0, 0, 0};
        readFloat(words[1], p.x);
        readFloat(words[2], p.y);
        readFloat(words[3], p.z);
        AddMarkerCube("TAG", p);
        for (int i = 0; i < SCENE_OBJECTS; i++) Scene.WorldVisible[i] = Scene.AddedVisible[i] = 1;
        return true;
    }
    return false;
}

bool ConversionKeywords(const char* const* words, int)
{
    const bool convert = is(words, 0, "CONVERT") && is(words, 1, "TO");
    const bool world = is(words, 0, "CONVERT_TO_WORLD") || (convert && is(words, 2, "WORLD"));
    // The longer form is tested first because a line ending in FIRST also matches the plain ADDED
    // form; the exclusion below keeps the two apart.
    const bool first = is(words, 0, "CONVERT_TO_ADDED_FIRST") || (convert && is(words, 2, "ADDED") && is(words, 3, "FIRST"));
    const bool added = !first && (is(words, 0, "CONVERT_TO_ADDED") || (convert && is(words, 2, "ADDED")));
    if (world) {
        ConvertToWorld(TOGGLE_SELECTION != 0);
        TOGGLE_ADDED = 0;
        return true;
    }
    if (first || added) {
        if (first) ConvertToAddedFirst(TOGGLE_SELECTION != 0);
        else ConvertToAddedLast(TOGGLE_SELECTION != 0);
        return true;
    }
    if (is(words, 0, "BOUNDING") && is(words, 1, "CENTER")) {
        ZOR& z = Scene;
        if (TOGGLE_SELECTION) {
            // The mode lets at most one of these two loops act, although both run.
            for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
                if (!TOGGLE_ADDED && WorldObjectSelected[i] && z.WorldObjects[i]) boundingCenter(z.WorldObjects[i]);
            for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++)
                if (TOGGLE_ADDED == 1 && WorldObjectSelected[i] && z.AddedObjects[i]) boundingCenter(z.AddedObjects[i]);
        } else {
            eachTarget([](CObject3D** list, int i) { boundingCenter(list[i]); });
        }
        return true;
    }
    if (is(words, 0, "CENTER")) {
        ZOR& z = Scene;
        // This pass ignores mode and selection: it covers both lists but touches only objects
        // marked as modified.
        for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
            if (z.WorldObjects[i] && z.WorldObjects[i]->Modified) CleanNaN(z.WorldObjects[i]);
        for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++)
            if (z.AddedObjects[i] && z.AddedObjects[i]->Modified) CleanNaN(z.AddedObjects[i]);
        return true;
    }
    if (is(words, 0, "CLOSECLOSE")) {
        // The operation applies to world mode only; in added mode the line is consumed without
        // effect.
        if (!TOGGLE_ADDED) CloseOntoPrevious();
        return true;
    }
    if (is(words, 0, "DETACH")) {
        DetachSelectedFaces(is(words, 1, "ADDED"));
        return true;
    }
    if (is(words, 0, "CENTERSIMILI")) {
        centerSimili();
        return true;
    }
    return false;
}

bool PrimitiveKeywords(const char* const* words, int)
{
    if (!is(words, 0, "ADD")) return false;
    // The buffer has room for two words of MACRO_WORD_SIZE characters, the space and the
    // terminator.
    char key[2 * MACRO_WORD_SIZE + 2];
    std::snprintf(key, sizeof key, "%s %s", words[0], words[1]);
    const int index = script_getIdstr(key);
    // An unknown primitive or a full world list still returns true, since the line began with ADD.
    // Passing this test also guarantees append a free slot.
    if (index < 1 || index > 20 || Scene.NbWorldObjects >= SCENE_OBJECTS) return true;
    // Indices 17 to 20 stand for bank entries 0 to 3 and take no numbers from the line; 1 to 16
    // are built from the line's arguments.
    if (index >= 17) {
        CObject3D* bank = Bank_Object[index - 17];
        if (!bank) return true;
        const CVector p = placement();
        // A duplicate is inserted so that the bank's own object stays available for later lines.
        CObject3D* o = bank->Duplicate2();
        o->SetRefTexture();
        o->Rot.Init(0, 0, 0);
        o->Coo = p;
        o->Status = 0;
        append(o);
        return true;
    }
    const PrimitiveArguments a = read(index, words);
    // The position is taken while the mode is still the one the line was run in, because append
    // changes it.
    const CVector p = placement();
    CObject3D* o = CreatePrimitiveFromLine(index, a, PGActif.style == 1);
    if (!o) return true;
    o->Coo = p;
    o->Group = Scene.SceneId;
    append(o);
    return true;
}
