// The executor's cases of the further fixed scales, the scene's recentring on its objects' mean
// position, the radial remeshings, the per-object settings of added objects (kind, full normals,
// scene value, metaball kind) and the landscape made from a height map.
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/dialogbridges.h"
#include "editor/meshediting.h"
#include "editor/selectiontransforms.h"
#include "image/image.h"
#include "io/textureload.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/genparams.h"
#include "modelling/groups.h"
#include "modelling/mapping.h"
#include "platform/shell/events.h"
#include "platform/shell/mouse.h"
#include "procedural/landscape.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

int NT_GROUND = -1, NT_GRASS = 0, NT_ROCKS = 0;

namespace settingcmds {

using namespace meshedit;

constexpr int KEY_LEFT_OPTION = 335;

struct Scale {
    int id;
    CVector s;
};
const Scale SCALES[] = {
    {15112, {10, 10, 10}},        {15113, {4, 4, 4}},          {15114, {0.25f, 0.25f, 0.25f}},
    {16001, {3, 3, 3}},           {16002, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}}, {16066, {1, 2, 1}},
};

// 15112 to 16066: each selected object scaled about its centre, the positions of the list then
// spread by the factor (not for the vertical scale, nor with Shift held); else the current object,
// with Option keeping the inner groups' proportions.
void fixedScale(int id, int)
{
    for (const Scale& r : SCALES) {
        if (r.id != id) continue;
        if (!TOGGLE_SELECTION && held(KEY_LEFT_OPTION))
            ScaleKeepingInsideObjects(r.s.x, r.s.y, r.s.z, held(KEY_LEFT_SHIFT) ? 1 : 0);
        else
            FixedScaleSelection(r.s, id != 16066);
        return;
    }
}

// 57140 "Recenter Scene": the mean position of every world and added object moved to the origin.
void recenter(int, int)
{
    ZOR& z = Scene;
    CVector c = vmake(0, 0, 0);
    int n = 0;
    auto sum = [&](CObject3D** l, int count) {
        for (int i = 0; i < count && i < SCENE_OBJECTS; i++)
            if (l[i]) c = vadd(c, l[i]->Coo), n++;
    };
    sum(z.WorldObjects, z.NbWorldObjects);
    sum(z.AddedObjects, z.NbAddedObjects);
    if (n == 0) return;
    c = vscale(c, 1.0f / (float)n);
    // A position that is not a number would carry into every object.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return;
    tooltip("RECENTER");
    auto move = [&](CObject3D** l, int count) {
        for (int i = 0; i < count && i < SCENE_OBJECTS; i++)
            if (l[i]) l[i]->Coo = vsub(l[i]->Coo, c), l[i]->Modified = 1;
    };
    move(z.WorldObjects, z.NbWorldObjects);
    move(z.AddedObjects, z.NbAddedObjects);
}

// 57286 "Generate Unit Remeshing" and 16094 "Generate Negative Radial Remeshing".
void remesh(int id, int)
{
    if (TOGGLE_SELECTION) return;
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    const bool unit = id == 57286;
    if (replace(i, unit ? o->Normalize2() : NegativeMesh(o), KEEP_PLACEMENT | KEEP_NAME))
        ADDSCRIPT(unit ? "NORMALIZE" : "NORMALIZE NEGATIVE");
}

// 57018: the targets take the scene's current per-object value.
void sceneValue(int, int)
{
    tooltip("SET TO SCENE");
    eachTarget([](int, CObject3D* o) { o->SceneGroup = Scene.SceneId; });
}

// 46001 "SET PLAIN", 46002 "SET EXTERIOR", 57218 and 57219 the full normals: added objects only.
void addedStatus(int id, int)
{
    if (!TOGGLE_ADDED || Scene.NbAddedObjects <= 0) return nothing();
    if (id == 46001 || id == 46002) {
        const int kind = id == 46001 ? 1 : 2;
        tooltip(id == 46001 ? "SET PLAIN" : "SET EXTERIOR");
        // "SET EXTERIOR" over a selection changes the tag cubes too.
        const bool tags = id == 46002 && TOGGLE_SELECTION;
        eachTarget([kind, tags](int, CObject3D* o) {
            if (tags || !isTag(o)) o->Status = kind;
        });
        return;
    }
    const bool on = id == 57218;
    tooltip(on ? "SET TO FULL NORMALS" : "SET OFF FULL NORMALS");
    bool splats = false;
    eachTarget([&](int, CObject3D* o) {
        if (o->Status > 87) {
            splats = true;
            return;
        }
        if (isTag(o)) return;
        o->Status2 = on ? (o->Status2 | 0x10) : (o->Status2 & ~0x10);
        o->Modified = 1;
        if (TOGGLE_SELECTION) o->VertexBufferFlag = 0;
    });
    if (splats) message("Splats, can not be modified.");
}

// 16331 and 16332: the targets made positive or negative metaballs.
void metaballs(int id, int)
{
    const int kind = id == 16331 ? 666 : 667;
    eachTarget([kind](int, CObject3D* o) { o->Status = kind; });
    CALC_METABALLS = 1;
    tooltip("CONVERT TO METABALLS");
}

// The first texture slot not in use, or -1.
int freeSlot()
{
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (!Scene.Textures[s].used) return s;
    return -1;
}

// The largest height map taken: its colour map is 64 times its pixels, four bytes each.
constexpr long long LAND_PIXELS = 2048LL * 2048LL;

// 15615 "LandScape": the dialog waited for, then a world object from its height map.
void landscape(int, int)
{
    if (TOGGLE_SELECTION) return;
    std::free(InfosRaw_raw);
    InfosRaw_raw = nullptr;
    LandDialog = 1;
    LandC();
    while (LandDialog != 0 && !ShellQuit.load()) {
        usleep(1000);
        ReadEvents();
    }
    const int w = InfosRaw_x, h = InfosRaw_y;
    auto end = [] {
        std::free(InfosRaw_raw);
        InfosRaw_raw = nullptr;
        rawload = false;
        ChangeCursor(1);
    };
    if (!InfosRaw_raw) {
        message("You must selected a height map image to generate a landscape.");
        return end();
    }
    if (w <= 0 || h <= 0 || (long long)w * h > LAND_PIXELS) {
        message("The height map is too large to generate a landscape.");
        return end();
    }
    const int slot = NT_GROUND < 0 ? freeSlot() : NT_GROUND;
    // Every slot in use: the generated texture has nowhere to go.
    if (slot < 0) {
        message("There is no free texture slot for the landscape's texture.");
        return end();
    }
    // The dialog's typed texture numbers name slots, or the faces took (short)99999 and -7.
    auto slotOf = [](int t) { return t >= 0 && t < SCENE_TEXTURES; };
    if (NT_GROUND >= 0 && (!slotOf(NT_GROUND) || !slotOf(NT_GRASS) || !slotOf(NT_ROCKS))) {
        message("The landscape's texture numbers must name slots 0 to 447.");
        return end();
    }
    if (!room(false)) return end();
    std::vector<unsigned char> rgba((size_t)w * h * 4);
    for (size_t k = 0; k < (size_t)w * h; k++) {
        const unsigned char g = InfosRaw_raw[k];
        rgba[4 * k] = rgba[4 * k + 1] = rgba[4 * k + 2] = g;
        rgba[4 * k + 3] = 255;
    }
    const CVector P = ProcessGenerateParameters();
    landscape_generator gen;
    gen.image.data = rgba.data();
    gen.image.X = w;
    gen.image.Y = h;
    gen.image.Alpha = 0;
    gen.image.Grey = 0;
    CObject3D* o = NT_GROUND >= 0 ? gen.generate(NT_GROUND, NT_GRASS, NT_ROCKS, 0) : gen.generate(slot, slot, slot, 1);
    if (NT_GROUND < 0 && gen.colourmap.data) {
        if (o) LoadTextureIM(slot, &gen.colourmap, 100, 0, 0, 0, 0);
        std::free(gen.colourmap.data);
        gen.colourmap.data = nullptr;
    }
    if (o) {
        o->Rot = vmake(0, 0, 0);
        o->Coo = P;
        o->Status = 0;
        append(false, o);
    }
    end();
}

const CommandRow ROWS[] = {
    {15112, fixedScale, true},  {15113, fixedScale, true},  {15114, fixedScale, true},
    {16001, fixedScale, true},  {16002, fixedScale, true},  {16066, fixedScale, true},
    {57140, recenter, true},    {57286, remesh, true},      {16094, remesh, false},
    {57018, sceneValue, true},  {46001, addedStatus, true}, {46002, addedStatus, true},
    {57218, addedStatus, true}, {57219, addedStatus, true}, {16331, metaballs, false},
    {16332, metaballs, false},  {15615, landscape, false},
};

}  // namespace settingcmds

const CommandRow* SettingCommands(int& count) { return meshedit::rows(settingcmds::ROWS, count); }
