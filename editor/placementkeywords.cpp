// The primitive, placement and conversion keywords (editor/placementkeywords.h).
#include "editor/placementkeywords.h"

#include "core/framestate.h"
#include "core/str.h"
#include "editor/macrolog.h"
#include "editor/scriptcommand.h"
#include "mesh/object3d.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstring>

namespace {

bool is(const char* const* words, int i, const char* keyword) { return std::strcmp(words[i], keyword) == 0; }

void readFloat(const char* text, float& f) { std::sscanf(text, "%f", &f); }
void readInt(const char* text, int& n) { std::sscanf(text, "%d", &n); }

CVector placement() { return TOGGLE_ADDED ? ProcessGenerateParametersSAdded() : ProcessGenerateParametersSWorld(); }

// The new object becomes the current world object, in world mode (as after its command).
void append(CObject3D* o)
{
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
    PrimitiveArguments a = PrimitiveArgumentsOf(index);
    // The word order of each key: 'f' a float, 'n' an int.
    static const char* const layout[17] = {"",    "fff", "ffn", "fffnn", "ffffnff", "ffffnff", "fn", "ffn", "ff",
                                           "ffn", "fn",  "fn",  "fn",    "ffn",     "ffn",     "fnn", "fn"};
    int fi = 0, ni = 0, w = 2;
    for (const char* c = layout[index]; *c; c++, w++) {
        if (*c == 'f') readFloat(words[w], a.f[fi++]);
        else readInt(words[w], a.n[ni++]);
    }
    // A line without the tunnel's flag (older logs, plain style) builds the plain tunnel.
    if (index == 3 && !words[6][0]) a.n[1] = 0;
    return a;
}

}  // namespace

bool PrimitiveKeywords(const char* const* words, int)
{
    if (!is(words, 0, "ADD")) return false;
    char key[2 * MACRO_WORD_SIZE + 2];
    std::snprintf(key, sizeof key, "%s %s", words[0], words[1]);
    const int index = script_getIdstr(key);
    if (index < 1 || index > 20 || Scene.NbWorldObjects >= SCENE_OBJECTS) return true;
    if (index >= 17) {
        CObject3D* bank = Bank_Object[index - 17];
        if (!bank) return true;
        const CVector p = placement();
        CObject3D* o = bank->Duplicate2();
        o->SetRefTexture();
        o->Rot.Init(0, 0, 0);
        o->Coo = p;
        o->Status = 0;
        append(o);
        return true;
    }
    const PrimitiveArguments a = read(index, words);
    const CVector p = placement();
    CObject3D* o = CreatePrimitiveFromLine(index, a, PGActif.style == 1);
    if (!o) return true;
    o->Coo = p;
    o->Group = Scene.SceneId;
    append(o);
    return true;
}
