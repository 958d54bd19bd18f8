// The model import, bank and bank placement keywords (editor/bankkeywords.h).
#include "editor/bankkeywords.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/str.h"
#include "editor/keywordline.h"
#include "editor/scriptcommand.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/placement.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "modelling/welding.h"
#include "procedural/grass.h"
#include "scene/banks.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int import3d_mergeall = 0, import3d_added = 0, import3d_textures = 0;
int load_bank_number = 0, load_bank_top = 0, load_bank_tex = 0;
char load_bank_name[1024] = "";

namespace bankkeywordrows {

using namespace keywords;

// The sequence's builder, made by OPEN and released by CLOSE; null outside a sequence that read
// its file.
std::unique_ptr<CGenerator> GT;

// The extension of the file OPEN read, upper-cased.
std::string openedExtension;

std::string inParentheses(const char* word) { return str_return_parentheses(word); }

// OPEN: the file into ActualBASIC3D, posed at rest, and a new builder; false (nothing open) when
// the file cannot be read. A script's line (GenScriptDo) names its file through the file
// built-ins' guard: outside the folders a script may use, a link or no regular file, it is
// refused with "Access denied: PATH." and nothing is read.
bool open(const std::string& path)
{
    GT.reset();
    BASIC3D& m = ActualBASIC3D;
    if (path.empty() || (ScriptCommandFromScript && !ScriptPathReadable("GenScriptDo", path))) return false;
    if (!LoadModelFile(m, path.c_str())) return false;
    m.SetFlag(2, 0);
    m.SetFlag(0, 0);
    m.DoStuffs(0, nullptr);
    m.ComputeFrame(-1, 0.0f);
    const size_t dot = path.find_last_of('.');
    openedExtension = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : openedExtension) c = (char)std::toupper((unsigned char)c);
    GT.reset(new CGenerator(150000, 50000));
    GT->nVertices = GT->nFaces = 0;
    return true;
}

void close()
{
    GT.reset();
    ActualBASIC3D.UndoStuffs();
    ActualBASIC3D.Free();
}

// The object of the mesh of that name in the scene's axes with its normals, as the import places
// it, or null.
CObject3D* meshObject(const std::string& name, bool clearTextures)
{
    BASIC3D_Mesh* mesh = ActualBASIC3D.GetMesh(name.c_str());
    if (!mesh || !mesh->object) return nullptr;
    CObject3D* o = mesh->object;
    if (clearTextures)
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = o->Faces[f].nT2 = 0;
    TransformToScene(*mesh, openedExtension.c_str());
    return o;
}

// The position of the current world object, when the current index names one.
bool currentWorldPosition(CVector& p)
{
    CObject3D* w = currentWorld();
    if (w) p = w->Coo;
    return w != nullptr;
}

// The vertices moved so that their mean is at the origin; the mean.
CVector centre(CObject3D* o)
{
    if (o->nVertices <= 0) return vmake(0, 0, 0);
    const CVector c = o->Center();
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(o->Vertices[v].Stok, c);
    return c;
}

// A new added object at the current world object (no morph keys, of kind 0).
void asAdded(CObject3D* c)
{
    ReleaseKeys(c);
    ResetWO(c);
    c->Rot = vmake(0, 0, 0);
    c->Coo = vmake(0, 0, 0);
    currentWorldPosition(c->Coo);
    c->Status = 0;
    append(true, c);
}

// The place of the world objects of a sequence: the current world object's position when OPEN
// came, taken once as the import takes it (read again at each GET, the second mesh would sit on
// the first one's centre); false when there was none.
bool importBaseSet = false;
CVector importBase = vmake(0, 0, 0);

bool import3d(const KeywordLine& line)
{
    ZOR& z = scene();
    if (line.is(1, "OPEN")) {
        import3d_textures = import3d_mergeall = import3d_added = 0;
        importBase = vmake(0, 0, 0);
        importBaseSet = z.CurrentWorldObject >= 0 && z.NbWorldObjects > 0 && currentWorldPosition(importBase);
        open(inParentheses(line[2]));
    }
    if (line.is(1, "SET")) {
        if (line.is(2, "MERGE")) import3d_mergeall = 1;
        if (line.is(2, "TO")) import3d_added = 1;
    }
    if (line.is(1, "GET") && GT) {
        CObject3D* o = meshObject(inParentheses(line[2]), true);
        if (o && import3d_mergeall) GT->Add(o);
        else if (o && import3d_added) {
            if (z.NbAddedObjects < SCENE_OBJECTS) {
                CObject3D* c = o->Duplicate2();
                std::snprintf(c->Name, sizeof c->Name, "WOA %d", z.NbAddedObjects);
                asAdded(c);
            }
        } else if (o && z.NbWorldObjects < SCENE_OBJECTS) {
            CObject3D* c = o->Duplicate2();
            ResetWO(c);
            std::snprintf(c->Name, sizeof c->Name, "%s", inParentheses(line[2]).c_str());
            c->Rot = vmake(0, 0, 0);
            if (!importBaseSet) z.CurrentWorldObject = 0;
            c->Coo = vadd(importBase, centre(c));
            c->Status = 0;
            append(false, c);
        }
    }
    if (line.is(1, "CLOSE") && GT) {
        if (import3d_mergeall && GT->nFaces > 0) {
            CObject3D* r = GT->pResObjet();
            if (import3d_added) {
                asAdded(r);
            } else {
                ResetWO(r);
                r->Rot = r->Coo = vmake(0, 0, 0);
                r->Status = 0;
                const int n = append(false, r);
                if (n >= 0) {
                    z.PreviousWorldObject = z.CurrentWorldObject;
                    z.CurrentWorldObject = n;
                }
            }
        }
        close();
    }
    return true;
}

// ------------------------------------------------------------------ banks
bool validBank(int n) { return n >= 0 && n <= 3; }

void setBank(int n, CObject3D* o)
{
    if (Bank_Object[n]) ReleaseObject(Bank_Object[n]);
    Bank_Object[n] = o;
}

bool loadBank(const KeywordLine& line)
{
    if (line.is(2, "OPEN")) {
        load_bank_top = load_bank_tex = 0;
        const std::string n = inParentheses(line[1]);
        int bank = load_bank_number;
        if (!n.empty() && line[1][0] == '(') std::sscanf(n.c_str(), "%d", &bank);
        const std::string file = inParentheses(line[3]);
        std::snprintf(load_bank_name, sizeof load_bank_name, "%s", file.c_str());
        GT.reset();
        if (validBank(bank)) {
            load_bank_number = bank;
            open(file);
        }
    }
    if (line.is(1, "TOP")) load_bank_top = 1;
    if (line.is(1, "TEX")) load_bank_tex = 1;
    if (line.is(1, "GET") && GT)
        if (CObject3D* o = meshObject(inParentheses(line[2]), false)) GT->Add(o);
    if (line.is(1, "CLOSE") && GT) {
        CObject3D* b = GT->nVertices > 0 ? GT->pResObjet() : nullptr;
        if (b) {
            centre(b);
            if (load_bank_top) {
                float m = 10000.0f;
                for (int v = 0; v < b->nVertices; v++) m = std::min(m, b->Vertices[v].Stok.y);
                for (int v = 0; v < b->nVertices; v++) b->Vertices[v].Stok.y -= m;
            }
            b->Coo = b->Rot = vmake(0, 0, 0);
        }
        setBank(load_bank_number, b);
        close();
    }
    return true;
}

bool getBank(const KeywordLine& line)
{
    const int n = line.integer(1, 0);
    CObject3D* o = current();
    if (!o || !validBank(n)) return true;
    const bool inverted = !TOGGLE_ADDED && o->Status != 0;
    CObject3D* c = inverted ? o->Inverse2() : o->Duplicate2();
    if (inverted) c->Status = 0;
    c->Coo = c->Rot = vmake(0, 0, 0);
    setBank(n, c);
    return true;
}

// Words first..last read into values; false when one is missing.
bool needed(const KeywordLine& line, int first, int last, int* values)
{
    for (int w = first; w <= last; w++)
        if (!line.read(w, values[w - first])) return false;
    return true;
}

bool grid(const KeywordLine& line)
{
    int v[5];
    if (!line.read(2, v[0]) || !line.read(3, v[1]) || !line.read(4, v[2]) || !line.read(6, v[3])) return true;
    line.read(7, BANK_OBJ_NUMBER);
    GRID(v[0], v[1], v[2], v[3]);
    return true;
}

bool populated(const KeywordLine& line)
{
    line.read(1, POPULATED_scale);
    line.read(2, POPULATED_numbers);
    line.read(3, POPULATED_density);
    line.read(4, POPULATED_seed);
    line.read(5, BANK_OBJ_NUMBER);
    POPULATED();
    return true;
}

bool fractal(const KeywordLine& line)
{
    line.read(1, FRACTAL_DEPTH);
    line.read(2, FRACTAL_NUMBERS);
    line.read(3, FRACTAL_PERCENT);
    line.read(4, FRACTAL_SEED);
    const int orientation = line.integer(5, 0);
    line.read(6, BANK_OBJ_NUMBER);
    FRACTALIZED(orientation);
    return true;
}

// The bank scatterings: N PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER RANDOM after "BANK".
bool impostorsBank(const KeywordLine& line, int under, int vertical)
{
    int v[6];
    if (!needed(line, 2, 7, v) || !validBank(v[0]) || !Bank_Object[v[0]]) return true;
    CreateImpostors(Bank_Object[v[0]], v[1], v[2], v[3], v[4], 1, 1, v[5], under, vertical);
    return true;
}

// The grass: NTEXTURE PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER TAGX TAGZ RANDOM.
bool grass(const KeywordLine& line, int noUnder)
{
    int v[8];
    if (!needed(line, 1, 8, v)) return true;
    CreateGrass(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], noUnder);
    return true;
}

// The outline's backup holds every point.
std::vector<CVector> shapeBackup;

bool backupShape(const KeywordLine&)
{
    shapeBackup.clear();
    for (CVector* p = SHAPING.GetFirst(); p; p = SHAPING.GetNext()) shapeBackup.push_back(*p);
    return true;
}

bool restoreShape(const KeywordLine&)
{
    SHAPING.Free();
    for (const CVector& p : shapeBackup) SHAPING.Add(p);
    ResetShapping();
    return true;
}

bool resetShape(const KeywordLine&)
{
    SHAPING.Free();
    ResetShapping();
    return true;
}

bool shape(const KeywordLine& line)
{
    float x, y, z;
    if (!line.read(1, x) || !line.read(2, y) || !line.read(3, z)) return true;
    SHAPING.Add(vmake(x, y, z));
    ResetShapping();
    return true;
}

bool shaped(const KeywordLine& line)
{
    line.read(1, BANK_OBJ_NUMBER);
    int pc = 0;
    if (!line.read(2, pc)) return true;
    SHAPED(line.integer(3, 0), pc);
    return true;
}

bool procedural(const KeywordLine& line)
{
    const int bank = line[0][14] - '1';
    line.read(1, pmesh_var_keepmapping);
    line.read(2, pmesh_var_scale);
    line.read(3, pmesh_var_grid);
    line.read(4, pmesh_var_decal);
    int i = -1;
    CObject3D* o = current(i);
    if (!o || !validBank(bank) || !Bank_Object[bank]) return true;
    replace(i, ProceduralMesh(o, Bank_Object[bank]), KEEP_NOTHING);
    return true;
}

const KeywordRow IMPORT_ROWS[] = {
    {{"IMPORT3D"}, import3d},
};

const KeywordRow BANK_ROWS[] = {
    {{"LOADBANK"}, loadBank},
    {{"GETBANK"}, getBank},
    {{"GRID", "XYZ"}, grid},
    {{"POPULATED"}, populated},
    {{"VERTICALIMPOSTORSNOUNDER", "BANK"}, [](const KeywordLine& l) { return impostorsBank(l, 1, 1); }},
    {{"VERTICALIMPOSTORS", "BANK"}, [](const KeywordLine& l) { return impostorsBank(l, 0, 1); }},
    {{"VERTICALSINGLEIMPOSTORSNOUNDER", "BANK"}, [](const KeywordLine& l) { return impostorsBank(l, 1, 666); }},
    {{"VERTICALSINGLEIMPOSTORS", "BANK"}, [](const KeywordLine& l) { return impostorsBank(l, 0, 666); }},
    {{"IMPOSTORSNOUNDER", "BANK"}, [](const KeywordLine& l) { return impostorsBank(l, 1, 0); }},
    {{"IMPOSTORSNOUNDER"}, [](const KeywordLine& l) { return grass(l, 1); }},
    {{"IMPOSTORS", "BANK"}, [](const KeywordLine& l) { return impostorsBank(l, 0, 0); }},
    {{"IMPOSTORS"}, [](const KeywordLine& l) { return grass(l, 0); }},
    {{"FRACTAL"}, fractal},
    {{"BACKUPSHAPE"}, backupShape},
    {{"RESTORESHAPE"}, restoreShape},
    {{"RESETSHAPE"}, resetShape},
    {{"SHAPE"}, shape},
    {{"SHAPED"}, shaped},
    {{"PROCEDURALBANK1"}, procedural},
    {{"PROCEDURALBANK2"}, procedural},
    {{"PROCEDURALBANK3"}, procedural},
    {{"PROCEDURALBANK4"}, procedural},
};

}  // namespace bankkeywordrows

bool ImportKeywords(const char* const* words, int count) { return RunKeywordRows(bankkeywordrows::IMPORT_ROWS, words, count); }
bool BankKeywords(const char* const* words, int count) { return RunKeywordRows(bankkeywordrows::BANK_ROWS, words, count); }
