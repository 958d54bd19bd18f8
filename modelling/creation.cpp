// Primitives of the creation commands.
#include "modelling/creation.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/genparams.h"
#include "modelling/replicate.h"
#include "modelling/welding.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

char ObjectBaseName[128] = "OBJ";

void ResetRefTag(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 0;
    }
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = 0;
        o->Faces[j].tag2 = 0;
        o->Faces[j].flag = 0;
    }
}

CObject3D* VerifTextures(CObject3D* o)
{
    auto unused = [](int t) { return t >= 0 && t < 448 && !Scene.Textures[t].used; };
    for (int j = 0; j < o->nFaces; j++) {
        if (unused(o->Faces[j].nT)) o->Faces[j].nT = 0;
        if (unused(o->Faces[j].nT2)) o->Faces[j].nT2 = 0;
    }
    return o;
}

namespace {

// Replaces o by the given copy of it, releasing o.
CObject3D* replaced(CObject3D* o, CObject3D* copy)
{
    ReleaseObject(o);
    return copy;
}

// Drops the faces two of whose corners share a position (the collapsed quads of some builders'
// pole and centre rings): their other two edges run both ways between the same positions, so the
// mesh stays closed where it was.
void dropCollapsedFaces(CObject3D* o)
{
    int k = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        auto same = [](const CVector& p, const CVector& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
        if (same(a, b) || same(b, c) || same(c, a)) continue;
        o->Faces[k++] = f;
    }
    if (k == o->nFaces) return;
    o->nFaces = k;
    o->SetFaces();
}

CObject3D* bevelled(CObject3D* o, int kind) { return BevelledObject(o, 0.4f, kind); }

// The most segments a primitive takes (a sphere of 1,024 has about a million vertices): a line or
// the generation dialog asking for 2147483647 overflowed and ended the program.
constexpr int PRIMITIVE_SEGMENTS = 1024;

// Whether the numbers can make a primitive: finite sizes, counts within PRIMITIVE_SEGMENTS.
bool buildable(const PrimitiveArguments& a)
{
    for (const float f : a.f)
        if (!std::isfinite(f)) return false;
    for (const int n : a.n)
        if (n < -PRIMITIVE_SEGMENTS || n > PRIMITIVE_SEGMENTS) return false;
    return true;
}

// A count of the generation parameters kept just past the bound, so that the products below do
// not overflow and buildable still refuses them.
int bounded(int n) { return std::max(-PRIMITIVE_SEGMENTS - 1, std::min(n, PRIMITIVE_SEGMENTS + 1)); }

// The primitive of a macro line's arguments (index: the line's key in script_strings, 1 to 16);
// bevelled when bevel is set and the primitive bevels.
CObject3D* buildPrimitive(int index, const PrimitiveArguments& a, bool bevel)
{
    const float* f = a.f;
    const int* k = a.n;
    int kind = 0, bevelKind = -1;  // -1: the primitive is never bevelled
    bool invert = false, invertAfterPlacing = false;
    if (index >= 1 && index <= 16 && !buildable(a)) {
        POK_INFO("You cannot apply those parameters.");
        return nullptr;
    }
    CObject3D* o = new CObject3D;
    switch (index) {
    case 1: o->Cube2i(f[0], f[1], f[2]); bevelKind = 0; break;
    case 2: o->Cylindre2pair(f[0], f[1], k[0]); bevelKind = 0; break;
    case 3:
        if (k[1]) o->Tunnel2(f[0], f[1], f[2], k[0]);
        else o->Tunnel(f[0], f[1], f[2], k[0]);
        break;
    case 4: case 5: o->Escalier(f[0], f[1], f[2], f[3], k[0], f[4], f[5]); bevelKind = 0; break;
    case 6: o->OpenSphere(f[0], k[0]); kind = 1; bevelKind = 0; break;
    case 7: o->FlatGrid(f[0], f[1], k[0]); kind = 2; bevelKind = 0; break;
    case 8: {
        o->Prism(f[0], f[1]);
        o = replaced(o, o->OptimizeMeshBoolean());
        bevelKind = 0;
        break;
    }
    case 9: {
        o->Arc(f[0], f[1], k[0]);
        CObject3D* c = o->Duplicate2();
        ReleaseObject(o);
        o = c->OptimizeMeshBoolean();
        ReleaseObject(c);
        o->SetRefTexture();
        kind = 1;
        bevelKind = 0;
        invertAfterPlacing = true;
        break;
    }
    case 10: o->OpenSphereTri(f[0], k[0]); kind = 1; bevelKind = 0; break;
    case 11: o->OpenSphere3(f[0], 32); kind = 1; invert = true; break;
    case 12: {
        o->Arc1(0.8f * f[0], f[0], 2 * f[0], k[0]);
        CMatrix M;
        M.Id();
        M.Scaling(1, -1, 1);
        o->Apply(M, M);
        o->Centered();
        CObject3D* i = o->Inverse2();
        ReleaseObject(o);
        o = i->OptimizeMeshBoolean();
        ReleaseObject(i);
        o->SetRefTexture();
        kind = 1;
        bevelKind = 0;
        invertAfterPlacing = true;
        break;
    }
    // The line carries the base radius first and the height second.
    case 13: o->Cone(f[1], f[0], 2 * k[0]); kind = 1; bevelKind = 0; invert = true; break;
    case 14: o->Tore(f[0], f[1], k[0]); kind = 1; bevelKind = 1; break;
    case 15: o->Disk(2 * f[0], k[0], k[1]); kind = 2; bevelKind = 0; invert = true; break;
    case 16: o->Dome(2 * f[0], k[0]); kind = 2; bevelKind = 0; invert = true; break;
    default: ReleaseObject(o); return nullptr;
    }
    if (!o) return nullptr;
    const int built = o->nFaces;
    dropCollapsedFaces(o);
    if (o->nFaces == 0) {
        // Sizes of 0 collapse every face: no object (an empty one was added, its faces leaked).
        o->nFaces = built;  // the array is released by its size
        ReleaseObject(o);
        POK_INFO("You cannot apply those parameters.");
        return nullptr;
    }
    if (invert) o->InverseOrientation();
    o->SetRefTexture();
    o->Rot.Init(0, 0, 0);
    o->Status = kind;
    if (invertAfterPlacing) o->InverseOrientation();
    if (bevel && bevelKind >= 0 && !(o = bevelled(o, bevelKind))) return nullptr;
    std::snprintf(o->Name, sizeof o->Name, "%s", ObjectBaseName);
    ResetRefTag(o);
    return o;
}

// The line index of primitive command id (0: not a primitive).
int primitiveIndex(int id)
{
    static const int ids[17] = {0, 40069, 40070, 40071, 40072, 40073, 40074, 40203, 40170, 40212,
                                342, 15110, 593, 626, 592, 16616, 16708};
    for (int i = 1; i < 17; i++)
        if (ids[i] == id) return i;
    return 0;
}

// The primitive of command id; a dome gets radius *domeRadius when given (built around the
// selection), else 2 dx.
CObject3D* primitive(int id, const float* domeRadius)
{
    const int index = primitiveIndex(id);
    if (!index) return nullptr;
    PrimitiveArguments a = PrimitiveArgumentsOf(index);
    if (index == 16 && domeRadius) a.f[0] = 0.5f * *domeRadius;
    return buildPrimitive(index, a, PGEdit.style == 1);
}

}  // namespace

CObject3D* CreatePrimitiveObject(int id) { return primitive(id, nullptr); }

PrimitiveArguments PrimitiveArgumentsOf(int index)
{
    ParamGen g = PGActif;
    g.num = bounded(g.num);
    const float dx = (float)g.dx, dy = (float)g.dy, dz = (float)g.dz, p = (float)g.p, num = (float)g.num;
    PrimitiveArguments a{};
    switch (index) {
    case 1: a = {{dx, dy, dz}, {}}; break;
    case 2: a = {{dy, dx}, {g.num * 2}}; break;
    // The bevel style chooses the tunnel of full steps, which the line says by its flag.
    case 3: a = {{dx * 0.5f, dy, dz}, {g.style ? g.num : g.num / 2, g.style ? 1 : 0}}; break;
    case 4: a = {{dx * 2, dy, dz, p * 0.5f, -1.0f, 0.0f}, {g.num}}; break;
    case 5: a = {{dx * 2, dy, dz, p * 0.5f, dz * 0.75f, num != 0 ? (float)g.dq * 45.0f / num : 0.0f}, {g.num}}; break;
    case 6: case 10: case 11: case 12: case 16: a = {{dx}, {g.num}}; break;
    case 7: a = {{dx * num, dz * num}, {g.num}}; break;
    case 8: a = {{dx, dy}, {}}; break;
    case 9: a = {{dx, p != 0 ? dx / p : 0.0f}, {g.num}}; break;
    case 13: a = {{dx, dy}, {g.num}}; break;
    case 14: a = {{dx, dz * 0.5f}, {g.num * 3 / 2}}; break;
    case 15: a = {{dx}, {bounded(g.dx) * g.num, g.num}}; break;
    default: break;
    }
    return a;
}

CObject3D* CreatePrimitiveFromLine(int index, const PrimitiveArguments& a, bool bevel)
{
    return buildPrimitive(index, a, bevel);
}

CObject3D* BevelledObject(CObject3D* o, float width, int kind)
{
    CObject3D* b = o->ApplyBevel2(width);
    ReleaseObject(o);
    CObject3D* w = b ? ConvertLinear(b) : nullptr;
    if (w) {
        o = w->OptimizeMeshBoolean();
        ReleaseObject(w);
        ReleaseObject(b);
    } else {
        o = b;  // the weld left no face: the bevelled copy stays as it is
    }
    if (!o) return nullptr;
    o->Rot.Init(0, 0, 0);
    o->Status = kind;
    return o;
}


CObject3D* obj_generated = nullptr;
void (*CloudsC)() = nullptr;

bool WorldObjectsFull()
{
    if (Scene.NbWorldObjects < SCENE_OBJECTS) return false;
    POK_INFO("The scene holds 8192 world objects: no object can be added.");
    return true;
}

void AppendWorldObject(CObject3D* o)
{
    const int n = Scene.NbWorldObjects;
    o->Group = Scene.SceneId;
    Scene.WorldObjects[n] = o;
    Scene.SecondSelectedObject = Scene.CurrentWorldObject;
    Scene.CurrentWorldObject = n;
    Scene.ViewDistance = 10.0f;
    Scene.NbWorldObjects = n + 1;
}

namespace {

struct CreationCommand {
    int id;
    const char* tooltip;
    bool always;  // shown whatever TOGGLE_TEMPNOADDED says
};

const CreationCommand COMMANDS[] = {
    {40069, "CREATE CUBE", false},          {40070, "CREATE CYLINDER", false},
    {40071, "CREATE TUNNEL", false},        {40072, "CREATE STAIRS", false},
    {40073, "CREATE TURNING STAIRS", false}, {40074, "CREATE SPHERE", true},
    {40170, "CREATE PRISM", false},         {40203, "CREATE GRID", false},
    {40212, "CREATE ARC", false},           {342, "CREATE SPHERE TRIANGLE", false},
    {592, "CREATE TORE", false},            {593, "CREATE HALF PIPE", false},
    {626, "CREATE CONE", false},            {15110, "CREATE ENVIRO", true},
    {16616, "CREATE DISK", false},          {16708, "CREATE DOME", false},
    {40100, "CREATE FROM BANK 1", true},    {40101, "CREATE FROM BANK 2", true},
    {40102, "CREATE FROM BANK 3", true},    {40103, "CREATE FROM BANK 4", true},
    {15320, "CREATE FROM REPLICATE", true}, {678, "CREATE CLOUDS", true},
    {345, "METABALL ADD", true},            {459, "METABALL SUB", true},
};

void tooltip(const CreationCommand& c)
{
    if (c.always || TOGGLE_TEMPNOADDED == 0) TooltipMessage(c.tooltip);
    TOGGLE_TEMPNOADDED = 0;
}

CVector creationPosition()
{
    return TOGGLE_ADDED ? ProcessGenerateParametersAdded() : ProcessGenerateParametersWorld();
}

// Steps common to every creation once the object is built and placed: it becomes the current world
// object, the editor leaves the added-object mode, the tags are cleared.
void registerCreated(CObject3D* o, const char* name)
{
    TOGGLE_ADDED = 0;
    if (name) std::snprintf(o->Name, sizeof o->Name, "%s", name);
    ResetRefTag(o);
    AppendWorldObject(o);
}

// A copy of a source object (bank or replicate): kind, texture check, placement, optional bevel.
void createCopy(CObject3D* copy, int kind, CVector pos, const char* name)
{
    copy->Status = kind;
    VerifTextures(copy);
    copy->Rot.Init(0, 0, 0);
    copy->Coo = pos;
    if (PGEdit.style == 1 && !(copy = bevelled(copy, kind))) return;
    copy->Coo = pos;
    registerCreated(copy, name);
}

// The dome around the selected objects of the active kind: centre over their union box, radius its
// horizontal diagonal.
float domeAroundSelection(CVector& pos)
{
    float lo[3] = {10000000.0f, 10000000.0f, 10000000.0f}, hi[3] = {-10000000.0f, -10000000.0f, -10000000.0f};
    const int count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    for (int i = 0; i < count && i < SCENE_OBJECTS; i++) {
        CObject3D* o = TOGGLE_ADDED ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
        if (!o || !WorldObjectSelected[i]) continue;
        CVector mn, mx;
        BoxCalc(o, mn, mx);
        lo[0] = std::fmin(lo[0], mn.x), hi[0] = std::fmax(hi[0], mx.x);
        lo[1] = std::fmin(lo[1], mn.y), hi[1] = std::fmax(hi[1], mx.y);
        lo[2] = std::fmin(lo[2], mn.z), hi[2] = std::fmax(hi[2], mx.z);
    }
    pos = vmake((lo[0] + hi[0]) / 2, hi[1] + (hi[1] - lo[1]) * 0.0625f, (lo[2] + hi[2]) / 2);
    const float dx = hi[0] - lo[0], dz = hi[2] - lo[2];
    const float s = dx * dx + dz * dz;
    return s == 0 ? 0.0f : std::sqrt(s);
}

void createClouds(const CreationCommand& c)
{
    if (TOGGLE_TEMPNOADDED == 0) initrandom();
    if (!CloudsC) {
        RETURNOFTHEREVENANT = 2;  // no dialog: a Cancel
    } else {
        RETURNOFTHEREVENANT = 0;
        CloudsC();
        WaitDialogAnswer();
    }
    if (RETURNOFTHEREVENANT == 2 || !obj_generated) return;
    backup_undo(6666667, 0);
    tooltip(c);
    const CVector pos = creationPosition();
    CObject3D* o = obj_generated->Duplicate2();
    ReleaseObject(obj_generated);
    obj_generated = nullptr;
    o->SetRefTexture();
    o->Rot.Init(0, 0, 0);
    o->Coo = pos;
    o->Status = 0;
    if (PGEdit.style == 1 && !(o = bevelled(o, 0))) return;
    o->Coo = pos;
    registerCreated(o, ObjectBaseName);
}

void createMetaball(const CreationCommand& c)
{
    TooltipMessage(c.tooltip);
    TOGGLE_TEMPNOADDED = 0;
    CVector pos = vmake(0, 0, 0);
    if (c.id == 345) {
        pos = creationPosition();
    } else {
        const int i = Scene.CurrentWorldObject;
        if (Scene.NbWorldObjects > 0 && i >= 0 && i < Scene.NbWorldObjects && i < SCENE_OBJECTS && Scene.WorldObjects[i])
            pos = Scene.WorldObjects[i]->Coo;
    }
    CObject3D* o = new CObject3D;
    o->OpenSphereTri(1, 6);
    o->SetRefTexture();
    o->Rot.Init(0, 0, 0);
    o->Coo = pos;
    o->Status = c.id == 345 ? 666 : 667;
    registerCreated(o, c.id == 345 ? "BALL +" : "BALL -");
    CALC_METABALLS = 1;
}

void create(const CreationCommand& c)
{
    if (c.id >= 40100 && c.id <= 40103) {
        CObject3D* bank = Bank_Object[c.id - 40100];
        if (!bank) {
            POK_NOTHING();
            return;
        }
        tooltip(c);
        const CVector pos = creationPosition();
        createCopy(bank->Inverse2(), 2, pos, ObjectBaseName);
        return;
    }
    if (c.id == 15320) {
        if (!ReplicateAdded) {
            POK_NOTHING();
            return;
        }
        tooltip(c);
        const CVector pos = creationPosition();
        char name[128];
        std::snprintf(name, sizeof name, "%s", ReplicateAdded->Name);  // the copy keeps the reference's name
        createCopy(ReplicateAdded->Duplicate2(), 0, pos, name);
        return;
    }
    if (c.id == 678) return createClouds(c);
    if (c.id == 345 || c.id == 459) return createMetaball(c);
    tooltip(c);
    CVector pos;
    float r = 0;
    const bool aroundSelection = c.id == 16708 && TOGGLE_SELECTION != 0;
    if (aroundSelection) r = domeAroundSelection(pos);
    else pos = creationPosition();
    CObject3D* o = primitive(c.id, aroundSelection ? &r : nullptr);
    if (!o) return;
    o->Coo = pos;
    registerCreated(o, nullptr);
}

}  // namespace

bool CreateObjectWorldFunction(int id, int param)
{
    (void)param;
    Bouton[0] = Bouton[1] = 0;
    for (const CreationCommand& c : COMMANDS) {
        if (c.id != id) continue;
        if (!WorldObjectsFull()) create(c);
        Decalage = vmake(0, 0, 0);
        return true;
    }
    return false;
}
