// The executor's cases of the texture resolution and relief menus: resizing, upscaling and tiling
// the gallery's texture or bump map, packing the whole table to a resolution, erasing and merging
// bump maps, compiling a bump map into its texture's alpha; generating bump maps, separate normal
// maps and the relief tessellation.
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/panels.h"
#include "editor/messages.h"
#include "editor/texturecommon.h"
#include "mesh/object3d.h"
#include "modelling/bumprelief.h"
#include "modelling/genparams.h"
#include "platform/shell/clipboard.h"
#include "scene/loadstate.h"
#include "scene/zor.h"
#include "textures/bumpmaps.h"
#include "textures/rescale.h"
#include "textures/slotreload.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int BumpIter = 2;
int BumpScale = 100;
int BumpBorders = 0;
unsigned char TessBumpDialog = 0;

namespace {

const char* NOTHING = "There is nothing to do with your selection.";

void tooltip(const char* text)
{
    std::snprintf(tooltipmsgstr, sizeof tooltipmsgstr, "%s", text);
    WAIT_TOOLTIP = 50;
}

// The gallery's slot (TEXTURE_NT), or -1 when nothing is picked.
int gallerySlot()
{
    if (SELECTED_TEXTURE < 0 || SELECTED_TEXTURE >= SCENE_TEXTURES) return -1;
    const int slot = CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
    if (slot < 0 || slot >= SCENE_TEXTURES) return -1;
    TEXTURE_NT = slot;
    return slot;
}

bool textureUsed(int s) { return Scene.Textures[s].used && Scene.Textures[s].pixels; }
bool bumpUsed(int s) { return Scene.Bumps[s].used && Scene.Bumps[s].pixels; }

// The size a resize row asks for: a side in pixels, or the codes -1 (half), -2 (three quarters),
// -3 (five sixths).
struct Size {
    int id, size;
};
const Size TEXTURE_SIZES[] = {{15780, 256}, {15781, 512},  {16464, 768},  {15782, 1024}, {16468, 1536},
                              {15783, 2048}, {16434, 3072}, {15789, 4096}, {16047, 8192}, {16264, -1},
                              {16499, -2},   {16595, -3}};
const Size BUMP_SIZES[] = {{15784, 256},  {15785, 512},  {16465, 768},  {15786, 1024}, {16469, 1536},
                           {15787, 2048}, {16435, 3072}, {15790, 4096}, {16048, 8192}, {16265, -1},
                           {16500, -2},   {16596, -3}};

template <size_t N>
int sizeOf(const Size (&table)[N], int id)
{
    for (const Size& s : table)
        if (s.id == id) return s.size;
    return 0;
}

// "CONVERT TO 768", "CONVERT BUMP TO HALF".
std::string sizeText(const char* what, int size)
{
    static const char* const CODES[3] = {"HALF", "3/4", "5/6"};
    return std::string("CONVERT ") + what + "TO " + (size < 0 ? CODES[-size - 1] : std::to_string(size));
}

void resizeTexture(int id, int)
{
    const int s = gallerySlot();
    if (s < 0 || !textureUsed(s)) return;
    const int size = sizeOf(TEXTURE_SIZES, id);
    Scene.SaveBackupTexture(s);
    ChangeResolutionSingleTexture(s, size, size);
    ReloadTexture11(s);
    tooltip(sizeText("", size).c_str());
}

void resizeBump(int id, int)
{
    const int s = gallerySlot();
    if (s < 0 || !bumpUsed(s)) return;
    const int size = sizeOf(BUMP_SIZES, id);
    Scene.SaveBackupTexture(s);
    ChangeResolutionSingleBump(s, size, size);
    ReloadTexture22(s);
    tooltip(sizeText("BUMP ", size).c_str());
}

// "Upscale 2x" of the texture (16053), the bump map (16054) or of both that are in use (16055),
// up to 4096.
void upscaleOne(int id, int)
{
    const int s = gallerySlot();
    if (s < 0) return;
    const bool texture = id != 16054 && textureUsed(s), bump = id != 16053 && bumpUsed(s);
    if ((id == 16053 && !texture) || (id == 16054 && !bump) || (!texture && !bump)) return;
    Scene.SaveBackupTexture(s);
    if (texture) UpscaleResolutionSingleTexture(s, 4096);
    if (bump) UpscaleResolutionSingleBump(s, 4096);
    if (bump) ReloadTexture22(s);
    else ReloadTexture11(s);
    tooltip(id == 16055 ? "UPSCALE TEXTURE AND BUMP 2X" : texture ? "UPSCALE TEXTURE 2X" : "UPSCALE BUMP 2X");
}

bool tableFree();

// Every slot of at most 256 (16056 to 16058) or 512 (16059 to 16061) doubled: textures, bump
// maps, or both (a bump map only after its texture); not while a load still decodes textures.
void upscaleAll(int id, int)
{
    if (!tableFree()) return;
    const int max = id <= 16058 ? 256 : 512;
    const int kind = (id - 16056) % 3;  // 0 textures, 1 bump maps, 2 both
    InitProgressBar("Upscale...");
    SetValueProgressBar(0.0f);
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        SetValueProgressBar((float)s / (float)SCENE_TEXTURES);
        if (kind == 0) {
            if (UpscaleResolutionSingleTexture(s, max)) ReloadTexture11(s);
        } else if (kind == 1) {
            if (UpscaleResolutionSingleBump(s, max)) ReloadTexture22(s);
        } else if (UpscaleResolutionSingleTexture(s, max)) {
            UpscaleResolutionSingleBump(s, max);
            ReloadTexture22(s);
        }
    }
    EndProgressBar();
    tooltip("UPSCALE 2X");
}

void repeat(int id, int)
{
    const int s = gallerySlot();
    if (s < 0 || !(textureUsed(s) || bumpUsed(s))) return;
    Scene.SaveBackupTexture(s);
    if (id == 16473) Repeat2XSingleTexture(s);
    else Repeat2XSingleTextureFlip(s);
    ReloadTexture22(s);
    tooltip("UPSCALE TEXTURE AND BUMP 2X");
}

// The table-wide rows wait for the deferred texture decoding of the load.
bool tableFree()
{
    if (LoadState(Scene).DeferredActive) {
        POK_ERRORMESSAGE("Wait before all data is loaded.");
        return false;
    }
    POK_WAIT();
    return true;
}

void pack(int id, int)
{
    struct {
        int id, size;
        void (*op)(int, int);
    } const ROWS[] = {
        {15791, 4096, ChangeResolutionTexture},         {15792, 2048, ChangeResolutionTexture},
        {57123, 1024, ChangeResolutionTexture},         {57120, 512, ChangeResolutionTexture},
        {57121, 256, ChangeResolutionTexture},          {57122, 128, ChangeResolutionTexture},
        {15824, 4096, ChangeResolutionTextureSelected}, {15825, 2048, ChangeResolutionTextureSelected},
        {15826, 1024, ChangeResolutionTextureSelected}, {15827, 512, ChangeResolutionTextureSelected},
        {15793, 4096, HalfResolutionTexture},           {15794, 2048, HalfResolutionTexture},
        {15795, 1024, HalfResolutionTexture},           {15796, 512, HalfResolutionTexture},
        {16672, 256, HalfResolutionTexture},            {16670, 64, HalfResolutionTexture},
        {16673, 512, QuarterResolutionTexture},         {16671, 64, QuarterResolutionTexture},
    };
    for (const auto& r : ROWS)
        if (r.id == id && tableFree()) r.op(r.size, r.size);
}

void eraseBumps(int, int) { EraseBumpTextures(); }

// The selection mask of the objects of the current kind: "{ 1,0,1 }" ("{ }" for none).
std::string selectionMask()
{
    const int count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    std::string text = "{ ";
    for (int k = 0; k < count && k < SCENE_OBJECTS; k++) text += WorldObjectSelected[k] ? "1," : "0,";
    if (count > 0) text.back() = ' ';
    return text + "}";
}

void compileAll(int, int)
{
    if (!tableFree()) return;
    if (TOGGLE_SELECTION) SetClipBoard(selectionMask().c_str());
    CompileResolutionTexture();
}

// The texture brought to its bump map's size (edge-adaptive with the left Shift key, else
// bilinear) with the heights as its alpha (16620).
void sizedBumpAsAlpha(int, int)
{
    const int s = gallerySlot();
    if (s < 0) return;
    if (!textureUsed(s) || !bumpUsed(s)) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    Scene.SaveBackupTexture(s);
    if (!SizeTextureToBumpAsAlpha(s)) return;  // no memory: the slot is kept
    ReloadTexture11(s);
    tooltip("MERGE SIZE BUMP To ALPHA TEXTURE");
}

// The heights as the texture's alpha (16619), the bump map then made flat (16626); with the
// right Shift key "Compile to Alpha" shifts the texture's alpha three pixels instead.
void compileToAlpha(int id, int)
{
    const int s = gallerySlot();
    if (s < 0) return;
    InfoTexture& t = Scene.Textures[s];
    InfoTexture& b = Scene.Bumps[s];
    if (id == 16619 && TabKeys[330]) {
        if (!textureUsed(s)) {
            POK_ERRORMESSAGE(NOTHING);
            return;
        }
        Scene.SaveBackupTexture(s);
        for (size_t p = (size_t)t.width * t.height; p-- > 3;) t.pixels[4 * p + 3] = t.pixels[4 * (p - 3) + 3];
        ReloadTexture11(s);
        tooltip("DECAL COMPILE BUMP To ALPHA TEXTURE");
        return;
    }
    if (!textureUsed(s) || !bumpUsed(s) || t.width != b.width || t.height != b.height) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    Scene.SaveBackupTexture(s);
    for (size_t p = 0; p < (size_t)t.width * t.height; p++) t.pixels[4 * p + 3] = b.pixels[p];
    ReloadTexture11(s);
    AddStr2AnimScript(s, "BUMP ALPHA");
    if (id == 16626) {
        // The heights now live in the alpha; the lit views, which sample a bump map, get a flat one.
        texturecommon::DropBump(s);
        if (Scene.RenderMode != 0) {
            Scene.BumpMapVoid(s);
            Scene.BumpUpdate[s] = 1;
        }
    }
    tooltip("COMPILE BUMP To ALPHA TEXTURE");
}

void generateBumps(int id, int)
{
    POK_WAIT();
    if (id == 57200) AutomaticGenerateBumpMaps();
    else if (id == 15321) AutomaticGenerateBumpMapsLow();
    else AutomaticGenerateBumpMapsVeryLow();
}

void separateNormalMaps(int, int)
{
    convertTextureHeightMaps2NormalMaps();
    ManagePanels();
}

// Faces to work on tagged 1: every face, or the current object's selected faces when it has any.
void tagFaces(CObject3D* o, bool current)
{
    bool any = false;
    for (int f = 0; current && f < o->nFaces; f++) any = any || o->Faces[f].tag2 != 0;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = !any || o->Faces[f].tag2 != 0 ? 1 : 0;
}

// The relief tessellation after its dialog: each selected object (selection mode) or the current
// one replaced by its bump map's relief at BumpIter levels.
void tessellateBump(int, int)
{
    TessBumpDialog = 1;
    TessBumpC();
    // The dialog clears the flag when it closes; a quit asked meanwhile ends the wait as a cancel.
    while (TessBumpDialog != 0) {
        if (!ReadEventsBridge || !ReadEventsBridge()) {
            TessBumpDialog = 0;
            BumpIter = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (BumpIter < 0) return;
    const bool added = TOGGLE_ADDED != 0;
    CObject3D** table = added ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    const int current = Scene.CurrentWorldObject;  // the current object of the mode's list
    // Each level makes up to four faces of one: typed levels of 30 asked for 4^29 times the faces
    // and ran out of memory. Refused whole, before any object changes.
    constexpr double TESSELLATED_FACES_MAX = 1 << 22;
    for (int k = 0; k < count && k < SCENE_OBJECTS; k++) {
        const CObject3D* o = table[k];
        if (!o || o->nFaces < 1 || (TOGGLE_SELECTION ? !WorldObjectSelected[k] : k != current)) continue;
        if ((double)o->nFaces * std::pow(4.0, std::min(BumpIter, 40) - 1) > TESSELLATED_FACES_MAX)
            return POK_ERRORMESSAGE("The levels ask for more than 4194304 faces: nothing was tessellated.");
    }
    for (int k = 0; k < count && k < SCENE_OBJECTS; k++) {
        CObject3D* o = table[k];
        if (!o || o->nFaces < 1 || (TOGGLE_SELECTION ? !WorldObjectSelected[k] : k != current)) continue;
        tagFaces(o, !TOGGLE_SELECTION);
        // Sunk into added objects and into world objects seen from outside, raised out of the
        // others.
        const float depth = (added || o->Status == 0 ? -1.0f : 1.0f) * (float)BumpScale * 0.01f;
        CObject3D* relief = TextureBump(BumpIter, depth, o, BumpBorders);
        if (!relief) continue;
        relief->Coo = o->Coo;
        relief->Rot = o->Rot;
        table[k] = relief;
        o->Free();
        delete o;
        relief->Modified = 1;
    }
    char line[96];
    std::snprintf(line, sizeof line, "TESSELATEBUMP %d %d %d", BumpIter, BumpScale, BumpBorders);
    ADDSCRIPT_LINE(line);
}

const CommandRow rows[] = {
    {15780, resizeTexture, true}, {15781, resizeTexture, true}, {16464, resizeTexture, true},
    {15782, resizeTexture, true}, {16468, resizeTexture, true}, {15783, resizeTexture, true},
    {16434, resizeTexture, true}, {15789, resizeTexture, true}, {16047, resizeTexture, true},
    {16264, resizeTexture, true}, {16499, resizeTexture, true}, {16595, resizeTexture, true},
    {15784, resizeBump, true},    {15785, resizeBump, true},    {16465, resizeBump, true},
    {15786, resizeBump, true},    {16469, resizeBump, true},    {15787, resizeBump, true},
    {16435, resizeBump, true},    {15790, resizeBump, true},    {16048, resizeBump, true},
    {16265, resizeBump, true},    {16500, resizeBump, true},    {16596, resizeBump, true},
    {16053, upscaleOne, true},    {16054, upscaleOne, true},    {16055, upscaleOne, true},
    {16056, upscaleAll, true},    {16057, upscaleAll, true},    {16058, upscaleAll, true},
    {16059, upscaleAll, true},    {16060, upscaleAll, true},    {16061, upscaleAll, true},
    {16473, repeat, true},        {16474, repeat, true},
    {15791, pack, true},          {15792, pack, true},          {57123, pack, true},
    {57120, pack, true},          {57121, pack, true},          {57122, pack, true},
    {15824, pack, true},          {15825, pack, true},          {15826, pack, true},
    {15827, pack, true},          {15793, pack, true},          {15794, pack, true},
    {15795, pack, true},          {15796, pack, true},          {16672, pack, true},
    {16670, pack, true},          {16673, pack, true},          {16671, pack, true},
    {57016, eraseBumps, true},    {16621, compileAll, true},    {16620, sizedBumpAsAlpha, true},
    {16619, compileToAlpha, true}, {16626, compileToAlpha, true},
    {57200, generateBumps, true}, {15321, generateBumps, true}, {15322, generateBumps, true},
    {16234, separateNormalMaps, true}, {57130, tessellateBump, true},
};

}  // namespace

const CommandRow* ResolutionCommands(int& count)
{
    count = (int)(sizeof rows / sizeof rows[0]);
    return rows;
}
