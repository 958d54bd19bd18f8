// The executor's cases on texture slots as a whole: duplicating the strip's chosen slot, applying
// it to the selection, the table's reordering, the colour backups and the relighting of textures,
// the packings to JPEG 2000 and PNG with their time report, the atlas of the selection's textures,
// the deletion of the textures nothing uses, the bump-mapping module, the projection of the
// previous object's colours into a new texture, and the face-mapping edit toggle.
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/modules.h"
#include "editor/texturecommon.h"
#include "editor/texturelist.h"
#include "editor/texturecache.h"
#include "editor/texturestrip.h"
#include "editor/tool_uvselect.h"
#include "editor/toolbarstate.h"
#include "editor/vertexbuffers.h"
#include "image/jpeg2000.h"
#include "mesh/object3d.h"
#include "modelling/bumprelief.h"
#include "modelling/current.h"
#include "platform/shell/clock.h"
#include "platform/shell/mouse.h"
#include "render/3d_api_base.h"
#include "scene/loadstate.h"
#include "scene/textureslots.h"
#include "scene/zor.h"
#include "script/texturescan.h"
#include "animation/keyframes.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_images.h"
#include "textures/atlas.h"
#include "textures/cloudhooks.h"
#include "textures/finetune.h"
#include "textures/packing.h"
#include "textures/slotreload.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace textureslots {

using namespace texturecommon;

const char* NOTHING = "There is nothing to do with your selection.";

// Into str_Attention and the information window (POK_INFO's editor bridge).
void message(const char* text) { POK_INFO(text); }

// The table-wide rows refuse while a load still decodes textures.
bool loaded()
{
    if (LoadState(Scene).DeferredActive) {
        message("Wait before all data is loaded.");
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ slots
// The chosen slot copied, with its bump map, into the lowest free slot (16088).
void duplicate(int, int)
{
    const int s = GallerySlot();
    if (s < 0) return;
    const InfoTexture& t = Scene.Textures[s];
    int free = -1;
    for (int k = 0; k < SCENE_TEXTURES && free < 0; k++)
        if (Scene.Textures[k].used == 0) free = k;
    if (free < 0 || !t.pixels || t.width < 1 || t.height < 1) return;
    Scene.InitTexture(free, t.pixels, t.width, t.height);
    TEXTURE_NT = s;
    const InfoTexture& b = Scene.Bumps[s];
    if (b.used == 1 && b.pixels) {
        Scene.InitBump(free, b.pixels, b.width, b.height);
        ReloadTexture22(free);
    } else {
        ReloadTexture11(free);
    }
    NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
    Tooltip("TEXTURE DUPLICATE");
}

// The chosen texture onto the selected objects or faces (16617, 16618 as an environment map).
void apply(int id, int)
{
    const int s = GallerySlot();
    if (s < 0) return;
    TAG_WHOLE_SCENE = TAG_GROUND = 0;
    TAG_ALL = Scene.FaceSelectionMode ? 0 : 1;
    ApplyTextureToScene(s, id == 16618);
}

void reorder(int, int)
{
    OP_TEXTURES = -666;
    UPDATEMEGAZOB();
}

void colours(int id, int)
{
    switch (id) {
    case 15811: BackupColors(); return;
    case 15812: RestoreColors(); return;
    case 15817:
        if (!FineTuneTexturesLight()) message(NOTHING);
        return;
    case 15818:
        if (!FineTuneTexturesBackup()) message(NOTHING);
        return;
    default: return;
    }
}

void clearCache(int, int)
{
    ChangeCursor(1);
    ClearTextureCache();
}

// ------------------------------------------------------------------ packing
// The packings to JPEG 2000 (rates 5 to 25) and to PNG, timed into the editor's status text; the
// tiling of large textures while Shift (the resolution menu) or Control (the pack menu) is held.
void pack(int id, int)
{
    struct {
        int id;
        void (*run)();
        bool control;
    } const ROWS[] = {
        {16622, PackTexturesToMaxJPEG2000_15, false}, {16677, PackTexturesToMaxJPEG2000_25, false},
        {57027, PackTexturesToMaxJPEG2000_20, true},  {57002, PackTexturesToMaxJPEG2000_10, true},
        {57023, PackTexturesToMaxJPEG2000_7, true},   {57022, PackTexturesToMaxJPEG2000_5, true},
        {57277, PackTexturesToPNG, true},
    };
    for (const auto& r : ROWS) {
        if (r.id != id || !loaded()) continue;
        ChangeCursor(1);
        TimeInit();
        const bool tiles = r.control ? (TabKeys[332] || TabKeys[333]) : TabKeys[329] != 0;
        if (tiles) tiles_need_to_be_slashed.store(1);
        r.run();
        tiles_need_to_be_slashed.store(0);
        std::snprintf(str_comment_kestomar, sizeof str_comment_kestomar,
                      id == 57277 ? "Packing textures to PNG in %3.4fs" : "Packing textures in %3.4fs",
                      (double)TimeGet() * 16.667);
    }
}

// The current or selected objects' textures into one atlas (57012).
void packSingle(int, int)
{
    int count = 0;
    ModeObjects(count);
    bool any = count > 0;
    if (any && TOGGLE_SELECTION && !TOGGLE_ADDED) {
        any = false;
        for (int k = 0; k < count && k < SCENE_OBJECTS && !any; k++) any = WorldObjectSelected[k] != 0;
    }
    if (!any) {
        message(NOTHING);
        return;
    }
    PackTexturesToSingle();
}

// The texture slots and bump maps that no object's face and no literal of the scene script uses,
// deleted (57285).
void deleteUnused(int, int)
{
    ParseScriptForTextureUsage(Text_script_anim);
    Scene.WaitThreads();
    bool unused[SCENE_TEXTURES] = {};
    for (int s = 0; s < SCENE_TEXTURES; s++)
        unused[s] = !isThereAnObjectWithNT(s) && !tab_textures_used_in_script[s];
    int textures = 0, bumps = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        if (!unused[s] || Scene.Textures[s].used != 1) continue;
        Scene.EraseTexture(s);
        InfoTexture& t = Scene.Textures[s];
        std::free(t.pixels);  // also where the raw-retention mode keeps them
        t.pixels = nullptr;
        textures++;
    }
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        if (!unused[s] || Scene.Bumps[s].used != 1) continue;
        DropBump(s);
        if (Scene.RenderDevice)
            for (int n : {s + 448, s + 2944, s + 2496, s + 1120})
                if (Scene.RenderDevice->IsActiveTexture(n)) Scene.RenderDevice->FreeTexture(n);
        bumps++;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%d textures and %d bumpmaps deleted.", textures, bumps);
    message(text);
    TOGGLE_SHOWTEXTURES_DRAW = 1;
    NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
    MargeTexturePanel(NBRE_TEXTURES_TRENDER);
}

// The "Bump Mapping" module on the chosen texture (15754).
void bumpModule(int, int)
{
    if (GallerySlot() < 0) return;
    DoBumpMap();
}

// The previous object's colours projected into a new 512 texture of the current one (16322).
void projectTexture(int, int)
{
    int count = 0;
    CObject3D** list = ModeObjects(count);
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    if (c < 0 || p < 0 || c >= count || p >= count || !list[c] || !list[p]) return;
    if (!GenerateTextureFromVerticesColorRefTotal) {
        message("Not implemented: GenerateTextureFromVerticesColorRefTotal.");
        return;
    }
    GenerateTextureFromVerticesColorRefTotal(list[c], list[p], 512);
    list[c]->Modified = 1;
    Tooltip("PROECT TEXTURE FORM");
}

// ------------------------------------------------------------------ the mapping edit toggle
// The texture-space face selection switched (15859): one texture only; on, the face-selection
// mode with its toolbar button.
void mappingEdit(int, int)
{
    CObject3D* o = CurrentObject();
    if (!o) {
        message(NOTHING);
        return;
    }
    for (int f = 1; f < o->nFaces; f++)
        if (o->Faces[f].nT != o->Faces[0].nT) {
            message("Multi-textured object can not be edited like this.");
            return;
        }
    DELETEVERTEXBUFFER(vertexbuffer_edges_mapping_select);
    vertexbuffer_edges_mapping_select = nullptr;
    SELECT_FACES_MAPPING_COO = (SELECT_FACES_MAPPING_COO & 1) ? 0 : 1;
    if (SELECT_FACES_MAPPING_COO) {
        Scene.FaceSelectionMode = 1;
        if (SendMessage) SendMessage(1, 12, 40096, 3);
    }
}

void add(std::vector<CommandRow>& out, std::initializer_list<int> ids, void (*run)(int, int))
{
    for (int id : ids) out.push_back({id, run, true});
}

std::vector<CommandRow> slotRows()
{
    std::vector<CommandRow> out;
    add(out, {16088}, duplicate);
    add(out, {16617, 16618}, apply);
    add(out, {15010}, reorder);
    add(out, {15811, 15812, 15817, 15818}, colours);
    add(out, {16777}, clearCache);
    add(out, {16622, 16677}, pack);
    return out;
}

std::vector<CommandRow> bulkRows()
{
    std::vector<CommandRow> out;
    add(out, {57027, 57002, 57023, 57022, 57277}, pack);
    add(out, {57012}, packSingle);
    add(out, {57285}, deleteUnused);
    add(out, {15754}, bumpModule);
    add(out, {16322}, projectTexture);
    return out;
}

std::vector<CommandRow> objectRows()
{
    std::vector<CommandRow> out;
    add(out, {15859}, mappingEdit);
    return out;
}

}  // namespace textureslots

const CommandRow* TextureSlotCommands(int& count)
{
    static const std::vector<CommandRow> table = textureslots::slotRows();
    count = (int)table.size();
    return table.data();
}

const CommandRow* BulkTextureCommands(int& count)
{
    static const std::vector<CommandRow> table = textureslots::bulkRows();
    count = (int)table.size();
    return table.data();
}

const CommandRow* ObjectTextureCommands(int& count)
{
    static const std::vector<CommandRow> table = textureslots::objectRows();
    count = (int)table.size();
    return table.data();
}
