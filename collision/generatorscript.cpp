// The generator script language of the mesh builder: a flat list of instructions over four object
// slots, one result object, four float registers and four colour registers, ending at END or at
// the end of the text. Its booleans need the solid tree, so the interpreter lives here, above the
// mesh library that declares it.
#include "collision/bspvolumic.h"
#include "mesh/generator.h"

#include <cstdio>
#include <cstring>

// The one buffer behind each word ParseScript returns: a word must be looked up or converted
// before the next one is read, and two scripts cannot be read at the same time.
char TemporaryString[1024];

namespace {

// These values must agree with the table in WitchRes. The slots, A registers and colour registers
// have consecutive codes, so subtracting the first code gives the array index.
enum {
    RES_OBJ1 = 0,
    RES_A0 = 2019,
    RES_X = 1111,
    RES_Y = 1112,
    RES_Z = 1113,
    RES_RGB0 = 3001,
    RES_ADD = 5012,
    RES_SUB = 5013,
};

// From CUBE on, a code is the word's place in WitchOp's list plus one, so a new operator goes at
// the same place in both. Code 0 is left for unknown words.
enum {
    OP_END = -1,
    OP_CUBE = 1,
    OP_SPHERE,
    OP_PLANE,
    OP_CYLINDER,
    OP_CENTER,
    OP_INVERSE,
    OP_TESSELATE,
    OP_DUPLICATE,
    OP_ADD,
    OP_BOOLEEN,
    OP_DUPLICATE_SELECTED,
    OP_TAG_NT,
    OP_POS,
    OP_ROT,
    OP_RESET,
    OP_TEXTURE,
    OP_TESSELATE_SELECTED,
    OP_NORMALIZE,
    OP_RADIUS,
    OP_DIFFUSE,
    OP_NEG,
    OP_MUL,
    OP_DIV,
    OP_SUB,
    OP_MOV,
};

// Clears the caller's own pointer through the reference, so releasing an emptied slot again does
// nothing.
void release(CObject3D*& o)
{
    if (!o) return;
    o->Free();
    delete o;
    o = nullptr;
}

// The state of one run.
struct ScriptRun {
    CGenerator* owner;
    char* text;
    int pos = 0;
    int length;
    CObject3D* slot[4] = {nullptr, nullptr, nullptr, nullptr};
    CObject3D* result = nullptr;
    float A[4] = {0, 0, 0, 0};  // registers start at 0
    float RGB[4][3] = {};
    float lastRadius = 1.0f;
    // Operands are scanned into these members, which last for the whole run: a word that does not
    // parse leaves the value of an earlier instruction in force instead of zero.
    float first = 0.0f, second = 0.0f;  // scratch operands
    float number[3] = {0, 0, 0};         // scratch values of numbers and colours
    int integer[2] = {0, 0};
    CVector axis = {0, 0, 0};
    CGenerator builder{150000, 50000};

    bool atEnd() const { return pos >= length; }
    const char* word() { return owner->ParseScript(text, &pos); }

    // Object operand: a slot, or the result object for any other word.
    CObject3D*& object(int code) { return code >= RES_OBJ1 && code < RES_OBJ1 + 4 ? slot[code] : result; }
    // Float operand: a number or an A register; anything else leaves `into` as it was.
    void floatOperand(float& into)
    {
        const char* w = word();
        int code = owner->WitchRes((char*)w);
        if (code >= RES_A0 && code < RES_A0 + 4) into = A[code - RES_A0];
        else std::sscanf(w, "%f", &into);
    }
    float numberOperand(int k)
    {
        std::sscanf(word(), "%f", &number[k]);
        return number[k];
    }
    int integerOperand(int k)
    {
        std::sscanf(word(), "%d", &integer[k]);
        return integer[k];
    }
    // The new object must be complete before this call, since d may have been the source it was
    // made from. A null o leaves d empty.
    void replace(CObject3D*& d, CObject3D* o)
    {
        release(d);
        d = o;
    }
    void registerOp(int k, int op);
    void objectOp(int destCode, int op);
    void booleen(int modeCode);
    void diffuse(CObject3D* d);
};

void ScriptRun::registerOp(int k, int op)
{
    float& r = A[k];
    switch (op) {
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
        // Both operands are read before r is written, so a register may be its own source. With A1
        // = 2, "A0 SUB 5 A1" sets A0 to 5 - 2 = 3, and "A0 ADD A0 1" then makes it 4.
        floatOperand(first);
        floatOperand(second);
        r = op == OP_ADD ? first + second : op == OP_SUB ? first - second : op == OP_MUL ? first * second : first / second;
        break;
    case OP_MOV:
        floatOperand(first);
        r = first;
        break;
    case OP_NEG:
        r = -r;
        break;
    case OP_RADIUS: {
        CObject3D* o = object(owner->WitchRes((char*)word()));
        // For an empty slot the register gets the last radius measured in this run, or 1 if there
        // was none.
        if (o) lastRadius = o->CalculateRadius();
        r = lastRadius;
        break;
    }
    default:
        break;  // not a register operator: only its two words are consumed
    }
}

// Colours the vertices by a ramp along one axis, measured on the stored positions, so POS and ROT
// do not move it. The operands are read in full before the check for a missing object; otherwise
// the leftover words would be taken for the next instruction.
void ScriptRun::diffuse(CObject3D* d)
{
    int code = owner->WitchRes((char*)word());
    // A word that names no axis keeps the one from the previous DIFFUSE. At the start the axis is
    // zero, which makes s = 0 for finite positions.
    if (code == RES_X) axis.Init(1, 0, 0);
    if (code == RES_Y) axis.Init(0, 1, 0);
    if (code == RES_Z) axis.Init(0, 0, 1);
    float lo = 0.0f, hi = 0.0f;
    floatOperand(first);
    lo = first;
    floatOperand(second);
    hi = second;
    int ca = owner->WitchRes((char*)word()) - RES_RGB0;
    int cb = owner->WitchRes((char*)word()) - RES_RGB0;
    // Only colour registers name colours; an instruction naming anything else is ignored.
    if (!d || ca < 0 || ca > 3 || cb < 0 || cb > 3) return;
    const float* a = RGB[ca];
    const float* b = RGB[cb];
    for (int i = 0; i < d->nVertices; i++) {
        CVertex& v = d->Vertices[i];
        const float s = axis.x * v.Stok.x + axis.y * v.Stok.y + axis.z * v.Stok.z;
        float c[3];
        for (int k = 0; k < 3; k++) {
            if (s < lo) c[k] = a[k];
            else if (s > hi) c[k] = b[k];
            else if (hi > lo) c[k] = a[k] + (b[k] - a[k]) * (s - lo) * (1.0f / (hi - lo));
            else c[k] = a[k];  // lo = hi: the value at the step is the first colour
        }
        v.Diffuse.Init(c[0], c[1], c[2]);
    }
}

// Here the instruction's first word is the mode, not a destination: "ADD BOOLEEN OBJ1 OBJ2" passes
// -1 as the sign, and any word other than ADD passes 1. Both operands are replaced by their own
// part of the outcome.
void ScriptRun::booleen(int modeCode)
{
    const int c1 = owner->WitchRes((char*)word()), c2 = owner->WitchRes((char*)word());
    CObject3D*& o1 = object(c1);
    CObject3D*& o2 = object(c2);
    // The addresses are compared because two different words can name the same place: words that
    // are not slots both mean the result object.
    if (!o1 || !o2 || &o1 == &o2) return;
    const float s = modeCode == RES_ADD ? -1.0f : 1.0f;
    CObject3D* A = o1;
    CObject3D* B = o2;
    const float rA = A->CalculateRadius(), rB = B->CalculateRadius();
    CBSPVolumic bsp;
    // Equal radii count as B being the larger, so the two calls still get opposite signs.
    CObject3D* A2 = bsp.Boolean(A, B, 2, s, rA > rB ? -1.0f : 1.0f, false);
    CBSPVolumic bsp2;
    CObject3D* B2 = bsp2.Boolean(B, A, 2, s, rA > rB ? 1.0f : -1.0f, false);
    // Both parts are computed from the original pair, so neither operand may be released before
    // the second call. A part that comes back null leaves its slot empty.
    release(o1);
    release(o2);
    if (A2) {
        o1 = A2->OptimizeMeshBoolean();
        release(A2);
    }
    if (B2) {
        o2 = B2->OptimizeMeshBoolean();
        release(B2);
    }
}

// In each case the operands are read even when d is empty, so that the next instruction starts at
// the right word.
void ScriptRun::objectOp(int destCode, int op)
{
    CObject3D*& d = object(destCode);
    switch (op) {
    case OP_CUBE: {
        // Declared one by one because initialisers run from left to right; as arguments of a
        // single call the three reads could happen in another order and mix up the axes.
        float x = numberOperand(0), y = numberOperand(1), z = numberOperand(2);
        CObject3D* o = new CObject3D;
        o->Cube2(x, y, z);
        replace(d, o);
        break;
    }
    case OP_SPHERE: {
        float r = numberOperand(0);
        int n = integerOperand(0);
        CObject3D* o = new CObject3D;
        o->Sphere(r, n);
        replace(d, o);
        break;
    }
    case OP_PLANE: {
        float s = numberOperand(0);
        CObject3D* o = new CObject3D;
        o->Plane(s);
        replace(d, o);
        break;
    }
    case OP_CYLINDER: {
        float r = numberOperand(0), h = numberOperand(1);
        int n = integerOperand(0);
        CObject3D* o = new CObject3D;
        // The script gives the radius first, while Cylindre takes the height first.
        o->Cylindre(h, r, n);
        replace(d, o);
        break;
    }
    case OP_DUPLICATE: {
        CObject3D* o = object(owner->WitchRes((char*)word()));
        if (o) replace(d, o->Duplicate2());
        break;
    }
    case OP_DUPLICATE_SELECTED: {
        CObject3D* o = object(owner->WitchRes((char*)word()));
        int t = integerOperand(0);
        CObject3D* s = o ? o->DuplicateSelected2(t) : nullptr;
        // When there is no copy the destination keeps its object, unlike the operators that hand
        // their outcome straight to replace.
        if (s) replace(d, s);
        break;
    }
    case OP_ADD: {
        CObject3D* o1 = object(owner->WitchRes((char*)word()));
        CObject3D* o2 = object(owner->WitchRes((char*)word()));
        // The builder is shared by the ADDs of a run, so its counts go back to zero before the
        // operands are appended.
        builder.nVertices = 0;
        builder.nFaces = 0;
        for (CObject3D* o : {o1, o2}) {
            if (!o) continue;
            // Calculate brings in the POS and ROT given so far, which AddCalc then bakes into the
            // merged mesh. The destination is replaced after both operands are copied, so it may
            // be one of them.
            o->Calculate();
            builder.AddCalc(o);
        }
        replace(d, builder.pResObjet());
        break;
    }
    case OP_INVERSE:
        if (d) replace(d, d->Inverse2());
        break;
    case OP_TESSELATE:
        if (d) replace(d, d->Tesselate2());
        break;
    case OP_TESSELATE_SELECTED: {
        int t = integerOperand(0);
        if (d) replace(d, d->TesselateSelected2(t));
        break;
    }
    case OP_NORMALIZE:
        if (d) replace(d, d->Normalize2());
        break;
    case OP_POS:
    case OP_ROT: {
        float x = numberOperand(0), y = numberOperand(1), z = numberOperand(2);
        // Only the placement changes; the stored vertices stay until a later Calculate applies it.
        if (d) (op == OP_POS ? d->Coo : d->Rot).Init(x, y, z);
        break;
    }
    case OP_RESET:
        if (d)
            for (int i = 0; i < d->nFaces; i++) d->Faces[i].tag = 0;
        break;
    case OP_TAG_NT: {
        int n = integerOperand(0);
        if (d)
            for (int i = 0; i < d->nFaces; i++)
                if (d->Faces[i].nT == n) d->Faces[i].tag = 0;
        break;
    }
    case OP_TEXTURE: {
        int n = integerOperand(0);
        if (d) d->FillTexture(n);
        break;
    }
    case OP_CENTER:
        // The x of the centre goes to a scratch operand, second for the result object and first
        // for a slot. A later float operand read into that member takes it up if its word does not
        // parse.
        if (d) (&d == &result ? second : first) = d->Center().x;
        break;
    case OP_DIFFUSE:
        diffuse(d);
        break;
    default:
        break;  // not an object operator: only its two words are consumed
    }
}

}  // namespace

// Separators are one space or one line feed, so two in a row give an empty word between them, and
// a tab or carriage return stays part of its word. In "OBJ1 CUBE" a call at 0 returns OBJ1 and
// moves the position to 5.
char* CGenerator::ParseScript(char* text, int* pos)
{
    const int n = (int)std::strlen(text);
    int p = *pos < n ? *pos : n;
    int k = 0;
    // The word up to the next space or line feed; the part beyond the buffer is skipped.
    while (p < n && text[p] != ' ' && text[p] != '\n') {
        if (k < (int)sizeof TemporaryString - 1) TemporaryString[k++] = text[p];
        p++;
    }
    TemporaryString[k] = 0;
    if (p < n) p++;  // the separator
    *pos = p;
    return TemporaryString;
}

// The match is exact, including case. ADD and SUB are also operators in WitchOp with other codes,
// so the caller picks the lookup by the word's place in the instruction.
int CGenerator::WitchRes(char* w)
{
    static const struct {
        const char* word;
        int code;
    } table[] = {{"OBJ1", 0},    {"OBJ2", 1},    {"OBJ3", 2},    {"OBJ4", 3},    {"A0", 2019},   {"A1", 2020},
                 {"A2", 2021},   {"A3", 2022},   {"X", 1111},    {"Y", 1112},    {"Z", 1113},    {"RGB0", 3001},
                 {"RGB1", 3002}, {"RGB2", 3003}, {"RGB3", 3004}, {"ADD", 5012},  {"SUB", 5013}};
    for (const auto& e : table)
        if (std::strcmp(w, e.word) == 0) return e.code;
    return -1;
}

int CGenerator::WitchOp(char* w)
{
    static const char* const words[] = {"CUBE",   "SPHERE",   "PLANE",   "CYLINDER",          "CENTER",
                                        "INVERSE", "TESSELATE", "DUPLICATE", "ADD",            "BOOLEEN",
                                        "DUPLICATE_SELECTED", "TAG_NT", "POS", "ROT",         "RESET",
                                        "TEXTURE", "TESSELATE_SELECTED", "NORMALIZE", "RADIUS", "DIFFUSE",
                                        "NEG",    "MUL",      "DIV",     "SUB",               "MOV"};
    if (std::strcmp(w, "END") == 0) return OP_END;
    for (int i = 0; i < (int)(sizeof words / sizeof words[0]); i++)
        if (std::strcmp(w, words[i]) == 0) return i + 1;
    return 0;
}

void CGenerator::ReadScript(char* text) { ReadScript(text, nullptr, nullptr, nullptr, nullptr); }
void CGenerator::ReadScript(char* text, CObject3D* a) { ReadScript(text, a, nullptr, nullptr, nullptr); }
void CGenerator::ReadScript(char* text, CObject3D* a, CObject3D* b) { ReadScript(text, a, b, nullptr, nullptr); }
void CGenerator::ReadScript(char* text, CObject3D* a, CObject3D* b, CObject3D* c)
{
    ReadScript(text, a, b, c, nullptr);
}

void CGenerator::ReadScript(char* text, CObject3D* a, CObject3D* b, CObject3D* c, CObject3D* d)
{
    if (!text) return;
    ScriptRun run;
    run.owner = this;
    run.text = text;
    run.length = (int)std::strlen(text);
    CObject3D* args[4] = {a, b, c, d};
    // The script works on copies, so its operators do not replace or free the caller's objects,
    // and the slots can be released at the end.
    for (int k = 0; k < 4; k++)
        if (args[k]) run.slot[k] = args[k]->Duplicate2();
    // Every instruction reads at least its destination and operator words; the text's end stops
    // the run as END does.
    while (!run.atEnd()) {
        char* w = ParseScript(text, &run.pos);
        if (WitchOp(w) == OP_END) break;
        // Looked up before the second ParseScript call, which overwrites the buffer w points to.
        const int dest = WitchRes(w);
        if (run.atEnd()) break;
        char* opWord = ParseScript(text, &run.pos);
        if (dest >= RES_A0 && dest < RES_A0 + 4) {
            run.registerOp(dest - RES_A0, WitchOp(opWord));
        } else if (dest >= RES_RGB0 && dest < RES_RGB0 + 4) {
            float* rgb = run.RGB[dest - RES_RGB0];
            // A colour instruction has no operator: the second word is already the red value, as
            // in "RGB0 1 0.5 0", and two more numbers follow.
            std::sscanf(opWord, "%f", &run.number[0]);
            run.numberOperand(1);
            run.numberOperand(2);
            for (int k = 0; k < 3; k++) rgb[k] = run.number[k];
        } else {
            // A destination that is neither a slot nor a register, even a misspelt one, ends up as
            // the result object.
            const int op = WitchOp(opWord);
            if (op == OP_BOOLEEN) run.booleen(dest);
            else run.objectOp(dest, op);
        }
    }
    // Slots are working space: a mesh reaches this generator only if the script put it in the
    // result object.
    for (CObject3D*& o : run.slot) release(o);
    if (run.result) {
        run.result->Calculate();
        AddCalc(run.result);
        release(run.result);
    }
}
