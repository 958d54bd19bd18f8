// Object attribute text: normalisation, FSM_Execute and the named-number store.
#include "scene/attributetext.h"

#include "core/str.h"
#include "mesh/object3d.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Optional hook, null by default. FSM_Execute calls it with the object's index once the text is
// normalised and before any line is read.
void (*ProcessCompressTextures)(int added) = nullptr;

namespace {

// The lines of text as str_parse_rl reads them: a line over 256 characters ends the list.
std::vector<std::string> Lines(const char* text) {
    // A null text gives an empty list, so callers can loop over the result without a check. Each
    // line is copied into a string of its own.
    std::vector<std::string> out;
    if (!text) return out;
    int pos = 0;
    while (char* line = str_parse_rl(text, &pos)) out.push_back(line);
    return out;
}

// A case-sensitive search anywhere in the line, not for whole words. Keywords that contain others,
// such as NOIMPOSTORBASED and IMPOSTOR, therefore have to be tested longest first.
bool Has(const std::string& s, const char* key) { return strstr(s.c_str(), key) != nullptr; }

// The number after the first occurrence of key in s (from the first decimal digit that follows);
// false, v unchanged, when key is absent or no digit follows.
bool NumberAfter(const std::string& s, const char* key, float* v) {
    // Everything up to the first digit is skipped, including a sign or a dot: "SCALE 0.5" reads
    // 0.5 but "SCALE .5" reads 5. An empty key matches at the start, which FSM_Execute uses to
    // read the first number of a string.
    const char* at = strstr(s.c_str(), key);
    if (!at) return false;
    const char* p = at + strlen(key);
    while (*p && !(*p >= '0' && *p <= '9')) p++;
    if (!*p) return false;
    return sscanf(p, "%f", v) == 1;
}

bool IntAfter(const std::string& s, const char* key, int* v) {
    // Works as NumberAfter does and stops at the first character that is not a digit, so "NT 12.7"
    // gives 12.
    const char* at = strstr(s.c_str(), key);
    if (!at) return false;
    const char* p = at + strlen(key);
    while (*p && !(*p >= '0' && *p <= '9')) p++;
    if (!*p) return false;
    return sscanf(p, "%d", v) == 1;
}

// The text between the first pair of double quotes, cut to room - 1 characters; false when the
// line has no such pair.
bool Quoted(const std::string& s, char* out, int room) {
    // An empty pair of quotes succeeds with an empty string, while a failure leaves out unchanged.
    // With room 8, "abcdefghij" is cut to "abcdefg" so that the terminating zero fits.
    size_t a = s.find('"');
    if (a == std::string::npos) return false;
    size_t b = s.find('"', a + 1);
    if (b == std::string::npos) return false;
    size_t n = b - a - 1;
    if (n > (size_t)room - 1) n = (size_t)room - 1;
    memcpy(out, s.c_str() + a + 1, n);
    out[n] = 0;
    return true;
}

// What FSM_Execute gathers over the lines of one text. A later line replaces the value of an
// earlier one; names are empty strings until found.
struct Run {
    char scene[ATTRIBUTE_SCENE_NAME];
    char referent[ATTRIBUTE_NAME];
    char shader[ATTRIBUTE_NAME];
    float scale;
    bool notImpostorBased;
};

// The impostor index of an IMPOSTORNAME line: the last added object of that name, -1 none.
int ImpostorByName(ZOR* z, const std::string& line) {
    // The name must match exactly, case included. The loop runs to the end instead of stopping at
    // the first hit, which is why the last of several equal names wins.
    char name[ATTRIBUTE_NAME];
    if (!Quoted(line, name, ATTRIBUTE_NAME)) return -1;
    int found = -1;
    for (int k = 0; k < z->NbAddedObjects; k++)
        if (z->AddedObjects[k] && strcmp(z->AddedObjects[k]->Name, name) == 0) found = k;
    return found;
}

// "IMPOSTOR %d", or after a colon the text with blanks, tabs and line breaks removed.
void ImpostorByIndex(CObject3D* o, const std::string& line) {
    // "IMPOSTOR: 1 2" becomes "12" and gives 12. Without a colon the line has to begin with
    // IMPOSTOR, as sscanf matches from the first character. The index is not checked here;
    // FSM_Execute tests its range before using it.
    size_t colon = line.find(':');
    int v;
    if (colon != std::string::npos) {
        std::string rest;
        for (size_t k = colon + 1; k < line.size(); k++)
            if (line[k] != ' ' && line[k] != '\t' && line[k] != '\n' && line[k] != '\r') rest += line[k];
        if (sscanf(rest.c_str(), "%d", &v) == 1) o->ImpostorIndex = v;
    } else if (sscanf(line.c_str(), "IMPOSTOR %d", &v) == 1) {
        o->ImpostorIndex = v;
    }
}

// The first-pass name keywords of one line (or key).
void NameKeywords(ZOR* z, CObject3D* o, const std::string& s, Run& r, bool keyOfColonLine) {
    // A chain, so one line sets one thing: a line with both SCENE and SHADER gives the scene name
    // alone. IMPOSTORNAME and NOIMPOSTORBASED come before IMPOSTOR because both contain it. For a
    // key cut off at its colon the impostor is left alone, since the caller reads it from the
    // arguments.
    if (Has(s, "SECONDARY")) Quoted(s, r.scene, ATTRIBUTE_SCENE_NAME);
    else if (Has(s, "SCENE") || Has(s, "ZOR")) Quoted(s, r.scene, ATTRIBUTE_SCENE_NAME);
    else if (Has(s, "REFERENT") || Has(s, "REF")) Quoted(s, r.referent, ATTRIBUTE_NAME);
    else if (Has(s, "SHADER")) Quoted(s, r.shader, ATTRIBUTE_NAME);
    else if (Has(s, "IMPOSTORNAME")) {
        if (!keyOfColonLine) o->ImpostorIndex = ImpostorByName(z, s);
    } else if (Has(s, "NOIMPOSTORBASED")) r.notImpostorBased = true;
    else if (Has(s, "IMPOSTOR")) {
        if (!keyOfColonLine) ImpostorByIndex(o, s);
    }
}

// The tests are independent, so one line can set several flags, and with DRAWLAST and DRAWFIRST
// together the later test leaves -1. Flags are set here and not cleared; FSM_Execute resets them
// before reading a text.
void Switches(CObject3D* o, const std::string& k) {
    if (Has(k, "BUMPALPHA") || Has(k, "BUMPINALPHA") || Has(k, "BUMP ALPHA") || Has(k, "BUMP IN ALPHA"))
        o->Rare->BumpInAlpha = 1;
    if (Has(k, "DRAWLAST") || Has(k, "DRAWAFTER") || Has(k, "DRAW LAST") || Has(k, "DRAW AFTER")) o->Rare->DrawOrder = 1;
    if (Has(k, "DRAWFIRST") || Has(k, "DRAWBEFORE") || Has(k, "DRAW FIRST") || Has(k, "DRAW BEFORE"))
        o->Rare->DrawOrder = -1;
    if (Has(k, "DRAWFLAT") || Has(k, "DRAW FLAT")) o->Rare->DrawFlat = 1;
    if (Has(k, "DRAWFLATAFTER") || Has(k, "DRAW FLAT AFTER")) {
        o->Rare->DrawFlat = 1;
        o->Rare->DrawOrder = 1;
    }
    if (Has(k, "NOWRITEZ") || Has(k, "NO WRITE Z")) o->Rare->NoWriteZ = 1;
    if (Has(k, "NOCOLLIDE") || Has(k, "NO COLLIDE")) o->Rare->NoCollide = 1;
    if (Has(k, "NOLODDRAW") || Has(k, "NO LOD DRAW")) o->Rare->NoLodDraw = 1;
    if (Has(k, "ONLYSHADOW") || Has(k, "ONLY SHADOW")) o->Rare->OnlyShadow = 1;
}

// Largest and smallest vertex y of the base object (0 without vertices).
void YRange(CObject3D* b, float* lo, float* hi) {
    *lo = *hi = 0;
    for (int v = 0; b && v < b->nVertices; v++) {
        float y = b->Vertices[v].Stok.y;
        // The first vertex seeds both ends. Starting from 0 instead would be wrong for a range on
        // one side of it: heights -3 and -1 must give -3 and -1, not -3 and 0.
        if (v == 0 || y < *lo) *lo = y;
        if (v == 0 || y > *hi) *hi = y;
    }
}

// Picked by " PENUMBRA0" to " PENUMBRA5"; entry 0 equals the default that DefineLight sets.
const float PENUMBRAS[6] = {0.042f, 0.17f, 0.35f, 0.55f, 0.75f, 0.95f};

// One INIT line's arguments into light n (0 or 1) of o, with base the object lights are placed on.
void DefineLight(CObject3D* o, int n, const std::string& args, CObject3D* base) {
    CObjectLight& L = o->ObjectLights[n];
    L.Shadows = 1;
    // A negative attenuation marks the light as undefined, and FSM_Execute looks for that when it
    // assigns INIT lines. A line without a light keyword returns early with this value, so the
    // next INIT line gets the same light.
    L.Attenuation = -1;
    L.Kind = 0;
    L.Anchor = 0;
    if (Has(args, "TOP")) L.Anchor = 1;
    if (Has(args, "CENTER")) L.Anchor = 2;
    if (Has(args, "BOTTOM")) L.Anchor = 3;
    for (int k = 0; k < 6; k++) {
        char key[24];
        snprintf(key, sizeof key, "PENUMBRA%d", k);
        if (Has(args, key)) L.PenumbraIndex = (int16_t)k;
    }
    if (n == 0 && (Has(args, " NOTTHIS") || Has(args, " NOT THIS"))) o->Rare->NotThis = 1;
    // SPOTLIGHT contains LIGHT, so the longer words are tested first. SELFLIGHT also ends up as
    // kind 0 by this route.
    int kind = Has(args, "SPOTMAP") ? 2 : Has(args, "SPOTLIGHT") ? 1 : Has(args, "LIGHT") ? 0 : -1;
    if (Has(args, " NO SHADOW")) L.Shadows = 0;
    if (kind < 0) return;
    // Position: the anchor keywords with a leading blank, then a " COORD" offset.
    CVector pos;
    pos.Init(0, 0, 0);
    bool under = false;
    float lo, hi;
    // TOP uses the smallest y and BOTTOM the largest, so y grows downwards here. For a base from
    // -2 to 3 the light stands at -2.4 or at 3.4, which is 0.4 outside the object.
    if (Has(args, " TOP")) {
        YRange(base, &lo, &hi);
        pos.Init(0, lo - 0.4f, 0);
    } else if (Has(args, " CENTER")) {
        if (base && base->nVertices > 0) pos = base->Center();
    } else if (Has(args, " BOTTOM")) {
        YRange(base, &lo, &hi);
        pos.Init(0, hi + 0.4f, 0);
        under = true;
    }
    std::string rest = args;
    // The offset is added to the anchor position, and a spot map takes none. " COORD (1, -2, 0.5)"
    // becomes "1 -2 0.5"; signs count here, because sscanf reads the numbers directly.
    if (kind != 2) {
        size_t c = args.find(" COORD");
        if (c != std::string::npos) {
            size_t open = args.find('(', c), close = args.find(')', c);
            float x, y, z;
            if (open != std::string::npos && close != std::string::npos && open < close) {
                std::string inner = args.substr(open + 1, close - open - 1);
                for (char& ch : inner)
                    if (ch == ',') ch = ' ';
                if (sscanf(inner.c_str(), "%f %f %f", &x, &y, &z) == 3) {
                    pos.x += x;
                    pos.y += y;
                    pos.z += z;
                }
                // Colour and the numeric options are read from behind the bracket, so coordinates
                // cannot be taken for colour values.
                rest = args.substr(close + 1);
            }
        }
    }
    float r = 0, g = 0, b = 0;
    str_get_color(rest.c_str(), &r, &g, &b);
    float range = 12;
    NumberAfter(rest, " RANGE", &range);
    L.Position = pos;
    L.Color.Init(r, g, b, 1);
    L.Attenuation = 0.5f;
    L.Range = range;
    L.Penumbra = 0.042f;
    L.Quality = 1;
    if (kind == 2) {
        L.Self = Has(args, "SELF") ? 0 : 1;
        // The sign records where the light stands: negative when it was anchored at the BOTTOM,
        // positive otherwise. Kind 666 is a spot map, 1 a spot light and 0 a point light.
        L.Kind = under ? -666 : 666;
        // SCALE and RAD write the same value; if both are present RAD wins because it is read
        // last.
        float scale = 1;
        NumberAfter(rest, " SCALE", &scale);
        NumberAfter(rest, " RAD", &scale);
        L.Scale = scale;
        int nt = 1023;
        IntAfter(rest, " NT", &nt);
        L.Texture = nt;
    } else if (kind == 1) {
        L.Self = Has(args, "SELF") ? 0 : 1;
        L.Kind = under ? -1 : 1;
        NumberAfter(rest, " ATT", &L.Attenuation);
    } else {
        L.Self = Has(args, "SELFLIGHT") ? 0 : 1;
        NumberAfter(rest, n == 0 ? " ATT" : "ATT", &L.Attenuation);
    }
    if (Has(args, " HIGHD")) L.Quality = 0;
    if (Has(args, " MEDIUMD")) L.Quality = 1;
    if (Has(args, " LOWD")) L.Quality = 2;
    // Added on top of the quality, so it must follow the three quality tests: LOWD with DISTANT
    // gives 2 + 8 = 10, and DISTANT alone 1 + 8 = 9.
    if (n == 0 && Has(args, " DISTANT")) L.Quality += 8;
    for (int k = 0; k < 6; k++) {
        char key[24];
        snprintf(key, sizeof key, " PENUMBRA%d", k);
        if (Has(args, key)) L.Penumbra = PENUMBRAS[k];
    }
}

// The normalised text of obj (kept by the object).
const char* Normalised(CObject3D* obj) {
    // ConvertAnimString may free the old text and return another, so its result has to be stored
    // at once. The returned pointer stays good until the object's text is changed again.
    obj->KeyNames = ConvertAnimString(obj->KeyNames);
    return obj->KeyNames;
}

// The first line of text holding key, as str_parse_rl reads the lines; false when none does.
bool FieldLine(const char* text, const char* key, std::string* line) {
    if (!text || !key) return false;
    const size_t klen = strlen(key);
    // The first matching line wins. Lines ends at an overlong line, so a key at or behind such a
    // line is not found.
    for (const std::string& l : Lines(text)) {
        if (l.size() < klen || !strstr(l.c_str(), key)) continue;
        *line = l;
        return true;
    }
    return false;
}

// The number after key on its line (from the first decimal digit after it), 0 when none.
template <class T>
T FieldNumber(const char* text, const char* key, const char* format) {
    // format must suit T: "%f" for float and "%d" for int. A result of 0 can mean a stored zero, a
    // missing key or a line without digits.
    std::string line;
    if (!FieldLine(text, key, &line)) return 0;
    const char* p = strstr(line.c_str(), key) + strlen(key);
    while (*p && !(*p >= '0' && *p <= '9')) p++;
    T v = 0;
    if (*p && sscanf(p, format, &v) == 1) return v;
    return 0;
}

template <class T>
T GetField(CObject3D* obj, const char* key, const char* format) {
    if (!obj || !key) return 0;
    // Reading a field also normalises the object's text, so it can replace KeyNames; do not keep
    // an older pointer to it across this call.
    return FieldNumber<T>(Normalised(obj), key, format);
}

// Rebuilds obj's text with every line holding key replaced by value (already formatted "key v").
void SetField(CObject3D* obj, const char* key, const std::string& replacement) {
    if (!obj || !key) return;
    const char* text = Normalised(obj);
    if (!text) return;
    std::string line;
    if (!FieldLine(text, key, &line)) return;  // a key no line holds is not added
    // Works on a copy, so when the new text would be too long the object keeps its old one.
    std::string out = text;
    if (!SetFieldText(&out, key, replacement, ATTRIBUTE_TEXT_MAX)) return;
    // KeyNames is released with free, so the copy must come from malloc. It is complete before the
    // old text is freed, and a failed allocation changes nothing.
    char* copy = (char*)malloc(out.size() + 1);
    if (!copy) return;
    memcpy(copy, out.c_str(), out.size() + 1);
    free(obj->KeyNames);
    obj->KeyNames = copy;
}

}  // namespace

// Takes over text, which must come from malloc, and returns the pointer to use from then on: the
// same one, a shorter copy, or null for an empty text. It drops empty lines and ends each kept
// line with a line break; a text of line breaks alone becomes an empty string.
char* ConvertAnimString(char* text) {
    if (!text || !text[0]) {
        free(text);
        return nullptr;
    }
    std::string out;
    const char* p = text;
    while (*p) {
        const char* e = strchr(p, '\n');
        size_t n = e ? (size_t)(e - p) : strlen(p);
        if (n > 0) {
            out.append(p, n);
            out += '\n';
        }
        p += n;
        if (*p == '\n') p++;
    }
    // A copy is made just when it is shorter: "A\n\n\nB\n" has 6 characters and becomes "A\nB\n"
    // with 4. "SCALE 2" would only gain a line break, so the original is returned.
    if (out.size() >= strlen(text)) return text;
    char* copy = (char*)malloc(out.size() + 1);
    if (!copy) return text;
    memcpy(copy, out.c_str(), out.size() + 1);
    free(text);
    return copy;
}

// Reads the attribute text of added object i afresh into its flags, lights, impostor and scale,
// and then creates or removes its virtual object. The lines are read twice: lights are placed on
// the impostor's geometry, so the impostor must be known before the INIT lines are handled.
void FSM_Execute(ZOR* z, int i, int) {
    if (!z || i < 0 || i >= z->NbAddedObjects || !z->AddedObjects[i]) return;
    CObject3D* o = z->AddedObjects[i];
    // Previous results are cleared first, so a keyword removed from the text loses its effect on
    // the next run. NoLodDraw goes back to -1 while the other flags go back to 0.
    for (CObjectLight& L : o->ObjectLights) L.Attenuation = -1;
    o->ImpostorIndex = -1;
    o->Rare->DrawOrder = o->Rare->NoWriteZ = o->Rare->DrawFlat = o->Rare->NoCollide = o->Rare->OnlyShadow = o->Rare->NotThis = 0;
    o->Rare->NoLodDraw = -1;
    o->Rare->LodDistance = 1;
    o->Rare->BumpInAlpha = 0;
    o->KeyNames = ConvertAnimString(o->KeyNames);
    if (ProcessCompressTextures) ProcessCompressTextures(i);
    Run r;
    r.scene[0] = r.referent[0] = r.shader[0] = 0;
    r.scale = 1;
    r.notImpostorBased = false;
    if (!o->KeyNames) {
        o->Rare->ObjectScale = 1;
    } else {
        std::vector<std::string> lines = Lines(o->KeyNames);
        for (const std::string& line : lines) {
            NumberAfter(line, "SCALE", &r.scale);
            NameKeywords(z, o, line, r, false);
        }
        // Lights are placed on the impostor object when there is a valid one, unless
        // NOIMPOSTORBASED keeps them on the object itself.
        CObject3D* base = o;
        if (!r.notImpostorBased && o->ImpostorIndex >= 0 && o->ImpostorIndex < z->NbAddedObjects &&
            z->AddedObjects[o->ImpostorIndex])
            base = z->AddedObjects[o->ImpostorIndex];
        for (const std::string& line : lines) {
            // The line is split at its first colon: "LOD: 40" has the key "LOD" and the argument "
            // 40". Without a colon the whole line is the key.
            size_t colon = line.find(':');
            std::string key = colon == std::string::npos ? line : line.substr(0, colon);
            if (colon != std::string::npos) {
                std::string args = line.substr(colon + 1);
                Switches(o, key);
                if (Has(key, "IMPOSTORNAME")) o->ImpostorIndex = ImpostorByName(z, args);
                else if (Has(key, "IMPOSTOR")) {
                    int v;
                    if (sscanf(args.c_str(), "%d", &v) == 1) o->ImpostorIndex = v;
                }
                if (Has(key, "LOD")) {
                    o->Rare->LodDistance = 1;
                    NumberAfter(args, "", &o->Rare->LodDistance);
                }
                if (Has(key, "INIT")) {
                    // The first INIT line with a light keyword defines light 0 and the next one
                    // light 1. Once both have an attenuation of 0 or more, further INIT lines are
                    // ignored.
                    if (o->ObjectLights[0].Attenuation < 0) DefineLight(o, 0, args, base);
                    else if (o->ObjectLights[1].Attenuation < 0) DefineLight(o, 1, args, base);
                }
            }
            Switches(o, key);
            NameKeywords(z, o, key, r, colon != std::string::npos);
            if (Has(key, "LOD")) {
                float v = 1;
                // Reads from the whole line, so "LOD 40" and "LOD: 40" both give 40; without a
                // number the distance is 1.
                if (!NumberAfter(line, "LOD", &v)) v = 1;
                o->Rare->LodDistance = v;
            }
        }
        o->Rare->ObjectScale = r.scale > 0 ? r.scale : 1;
    }
    // A virtual object needs both names, while the shader may stay empty. The object's own scale
    // is then 1 and the text's scale goes to the virtual object. Without both names an earlier
    // referent is removed.
    if (r.scene[0] && r.referent[0]) {
        o->Rare->ObjectScale = 1;
        AddVirtualObject(z, i, r.scene, r.referent, r.shader);
        if (r.scale > 0) ScaleVirtualObject(z, i, r.scale);
    } else {
        DeleteReferentOntheFly(z, i);
    }
}

// Tells whether a line of object i's text contains key, matched as in Has. Unlike the GetField
// functions on an object, it does not normalise the text and leaves the object as it is.
bool FSM_Cmp(ZOR* z, int i, const char* key) {
    if (!z || !key || i < 0 || i >= z->NbAddedObjects || !z->AddedObjects[i]) return false;
    const char* text = z->AddedObjects[i]->KeyNames;
    if (!text || !text[0]) return false;
    for (const std::string& line : Lines(text))
        if (Has(line, key)) return true;
    return false;
}

float GetFieldf(CObject3D* obj, const char* key) { return GetField<float>(obj, key, "%f"); }
int GetFieldi(CObject3D* obj, const char* key) { return GetField<int>(obj, key, "%d"); }

// These two read a plain text without changing it; the versions that take an object normalise its
// text first.
float GetFieldf(const char* text, const char* key) { return FieldNumber<float>(text, key, "%f"); }
int GetFieldi(const char* text, const char* key) { return FieldNumber<int>(text, key, "%d"); }

bool GetFields(const char* text, const char* key, std::string* value) {
    std::string line;
    if (!FieldLine(text, key, &line)) return false;
    // The value starts at the first quote of the line, wherever the key stands. It is written to
    // value when a closing quote is found; otherwise value stays as it was.
    const size_t open = line.find('"');
    if (open == std::string::npos) return false;
    std::string out;
    for (size_t i = open + 1; i < line.size(); i++) {
        const char c = line[i];
        // \n becomes a carriage return and line feed, and \t a tab. Any other pair keeps its
        // backslash, so an escaped quote stays as two characters and does not end the value.
        if (c == '\\' && i + 1 < line.size()) {
            const char n = line[++i];
            if (n == 'n') out += "\r\n";
            else if (n == 't') out += '\t';
            else out += std::string(1, '\\') + n;
            continue;
        }
        if (c == '"') {
            *value = out;
            return true;
        }
        out += c;
    }
    return false;
}

// Replaces each line that contains key and leaves text unchanged when it returns false.
// replacement must bring its own line break: "A 1\nB 2" with key "B" and "B 5\n" gives "A 1\nB
// 5\n". A key that is not found still returns true.
bool SetFieldText(std::string* text, const char* key, const std::string& replacement, size_t max) {
    if (!text || !key) return false;
    std::string out;
    size_t at = 0;
    while (at < text->size()) {
        size_t e = text->find('\n', at);
        if (e == std::string::npos) e = text->size();
        if (e - at > ATTRIBUTE_LINE_MAX) {
            // the readers stop at such a line: it and what follows stay as they are
            out.append(*text, at, std::string::npos);
            break;
        }
        const std::string line = text->substr(at, e - at);
        // The key matches anywhere in a line, so "LOD" also replaces a line with NOLODDRAW.
        if (strstr(line.c_str(), key)) out += replacement;
        else out += line + "\n";
        at = e + 1;
    }
    // max counts the terminating zero, hence the extra 1: with max 10 a result of 9 characters
    // still fits.
    if (out.size() + 1 > max) return false;
    *text = out;
    return true;
}

void SetFieldf(CObject3D* obj, const char* key, float v) {
    char buf[64];
    // Key "SCALE" with 2.5 gives the line "SCALE 2.500"; whatever else the old line held is lost.
    // The largest float takes under 50 characters in this format, so 64 are enough.
    snprintf(buf, sizeof buf, " %3.3f\n", v);
    SetField(obj, key, std::string(key ? key : "") + buf);
}

void SetFieldi(CObject3D* obj, const char* key, int v) {
    char buf[32];
    snprintf(buf, sizeof buf, " %d\n", v);
    SetField(obj, key, std::string(key ? key : "") + buf);
}

// Returns the position just behind the first match, or -1: "SCALE 2" with "SCALE" gives 5. The
// comparison is case-sensitive, and an empty key matches at 0.
int str_icmp_match(const char* text, const char* key) {
    if (!text || !key) return -1;
    size_t n = strlen(text), k = strlen(key);
    if (n < k) return -1;
    for (size_t p = 0; p + k <= n; p++)
        if (strncmp(text + p, key, k) == 0) return (int)(p + k);
    return -1;
}

// Returns 1 when a number was read and 0 otherwise, with v unchanged on 0. The search starts at
// the first digit, so "x-3.5" gives 3.5.
int str_get_float(const char* text, float* v) {
    if (!text) return 0;
    while (*text && !(*text >= '0' && *text <= '9')) text++;
    if (!*text) return 0;
    return sscanf(text, "%f", v);
}

// The integer counterpart, with the same return values; it stops at a decimal point, so "12.7"
// gives 12.
int str_get_int(const char* text, int* v) {
    if (!text) return 0;
    while (*text && !(*text >= '0' && *text <= '9')) text++;
    if (!*text) return 0;
    return sscanf(text, "%d", v);
}
