#include "editor/onglet.h"
#include "editor/tool_alphalasso.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/prog.h"
#include "gui/edit.h"
#include "editor/scripttexts.h"
#include "render/textures.h"
#include "scene/scenecopy.h"
#include "script/program.h"
#include "script/runtime_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

SceneOnglet* SCN_ONGLETS[SCENE_TABS] = {};
LightingValues PRESET[4], DEFAULTCOLOR, LOADCOLOR;
char str_scene_folder[1024] = "";

// ---------------------------------------------------------------- the table

namespace {

// A value member: the global whole, its pointers as pointers.
template <class T>
void copyValue(T& to, const T& from) {
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(T));
}
// A switch other threads read is kept by its value.
template <class T>
void copyValue(std::atomic<T>& to, const std::atomic<T>& from) {
    to.store(from.load());
}
template <class T>
struct KeptByValue : std::is_trivially_copyable<T> {};
template <class T>
struct KeptByValue<std::atomic<T>> : std::is_trivially_copyable<T> {};
// A value member owns nothing of its own (a list header here would copy or free nodes).
#define TAB_TRIVIAL(step, g) \
    static_assert(KeptByValue<decltype(SceneOnglet::g)>::value, #g " is kept by value");
TAB_VALUE_MEMBERS(TAB_TRIVIAL)
#undef TAB_TRIVIAL

template <size_t N>
void copyText(char (&to)[N], const char (&from)[N]) {
    std::snprintf(to, N, "%s", from);
}

}  // namespace

SceneOnglet::SceneOnglet(bool ownScene)
    : scene(ownScene ? *new (sceneStorage) ZOR : *reinterpret_cast<ZOR*>(sceneStorage)), noScene(!ownScene) {
    for (char* text : ScriptTexts) text[0] = 0;
    std::memset((void*)&Anim, 0, sizeof Anim);
    std::memset((void*)Lights, 0, sizeof Lights);
    std::memset(undo_manager.bytes, 0, sizeof undo_manager.bytes);
    std::memset((void*)&ScriptEdit_Log, 0, sizeof ScriptEdit_Log);
    // A record starts as the live state stands (a restore before any save changes nothing of
    // it), its scene pointers at its own scene.
#define TAB_START_TEXT(step, g) copyText(g, ::g);
#define TAB_START_VALUE(step, g) copyValue(g, ::g);
    TAB_TEXT_MEMBERS(TAB_START_TEXT)
    TAB_VALUE_MEMBERS(TAB_START_VALUE)
    AddedScripts = ::ADDED_SCRIPT_TABLES;
#undef TAB_START_TEXT
#undef TAB_START_VALUE
    ActualScene = ActualTextureScene = &scene;
}

SceneOnglet::~SceneOnglet() {
    // The records name what the live history holds: their list heads are forgotten, not freed.
    for (Modification& m : Undo) std::memset(static_cast<void*>(&m.entries), 0, sizeof m.entries);
    // While the tab is current its scene shares the live content, which the live scene frees.
    if (noScene) return;
    if (SceneSharesContent(scene, ::Scene)) DestroySharedSceneCopy(scene);
    else scene.~ZOR();
}

LightingValues SceneLightingValues(const ZOR& z) {
    LightingValues v;
    const float values[15] = {z.Ambient.r,         z.Ambient.g,         z.Ambient.b,         z.Ambient.a,
                              z.AmbientSecond.r,   z.AmbientSecond.g,   z.AmbientSecond.b,   z.AmbientSecond.a,
                              z.DaylightColor[0],  z.DaylightColor[1],  z.DaylightColor[2],  1.0f,
                              z.DaylightPosition.x, z.DaylightPosition.y, z.DaylightPosition.z};
    std::memcpy(v.values, values, sizeof values);
    return v;
}

const char* SceneTabFile(int k) {
    if (k < 0 || k >= SCENE_TABS) return nullptr;
    const char* path = k == NUM_SCN_ONGLETS ? ZOR_FILENAME : SCN_ONGLETS[k] ? SCN_ONGLETS[k]->ZOR_FILENAME : nullptr;
    return path && path[0] ? path : nullptr;
}

namespace {

// A script text into a buffer of the slot size (texts are shorter than the buffers).
void copyScript(char* to, const char* from) {
    const size_t n = strnlen(from, TAB_SCRIPT_SIZE - 1);
    std::memmove(to, from, n);
    to[n] = 0;
}

// A script text into one of the live scene's own buffers, which are of any size (the loader and
// the script editor's close give each its text's length): a new buffer of the text's length
// replaces it, never a copy into one that may be shorter. The tab's record, which the scene's
// row has just given the live scene's pointers, takes the new buffer too.
void replaceSceneScript(char*& live, char*& kept, const char* from) {
    const size_t n = strnlen(from, TAB_SCRIPT_SIZE - 1);
    char* text = static_cast<char*>(std::malloc(n + 1));
    if (!text) return;
    std::memcpy(text, from, n);
    text[n] = 0;
    if (kept == live) kept = text;
    std::free(live);
    live = text;
}

enum class Kind { Value, Text, HeaderOnly, Rebuilt, Record, Scene, Script };

struct TabRow {
    const char* name;
    Kind kind;
    // The place of the member in the restore (the save walks the table in its own order).
    double restore;
    void (*copy)(SceneOnglet& tab, bool save);
};

int scriptSlot() { return TextEditor.undoslot >= 0 && TextEditor.undoslot <= 3 ? TextEditor.undoslot : 0; }

int* caretOf(int k) {
    Edit& e = TextEditor;
    int* values[9] = {&e.line, &e.col, &e.selline1, &e.selcol1, &e.selline2, &e.selcol2, &e.postext, &e.posline, &e.scrollh};
    return values[k];
}

// The restore's own steps between the members: the step numbers of the restore list.
constexpr double R_PATHS = 1, R_SCENE = 2, R_COLOURS = 4, R_MODES = 6, R_SCRIPTS = 7, R_EDITOR = 9,
                 R_REST = 14, R_PROGRAM = 14.5, R_ANIM = 15, R_ANIM_FLAG = 15.5, R_LIGHTS = 17;

// The restore place of a member saved at step s of the save list.
constexpr double restoreOf(int step) {
    return step == 1 ? R_MODES : step == 2 ? R_PATHS : step == 4 ? R_COLOURS : R_REST + step / 100.0;
}

#define TAB_ROW_TEXT(step, g)                                                                            \
    {#g, Kind::Text, restoreOf(step), [](SceneOnglet& t, bool save) {                                    \
         if (save) copyText(t.g, ::g);                                                                   \
         else copyText(::g, t.g);                                                                        \
     }},
#define TAB_ROW_VALUE(step, g)                                                                           \
    {#g, Kind::Value, restoreOf(step), [](SceneOnglet& t, bool save) {                                   \
         if (save) copyValue(t.g, ::g);                                                                  \
         else copyValue(::g, t.g);                                                                       \
     }},

// Rows in the order of the save; restoreOf places them in the restore.
const TabRow TABLE[] = {
    // 1, 2: modes, paths and names.
    TAB_VALUE_MEMBERS(TAB_ROW_VALUE) TAB_TEXT_MEMBERS(TAB_ROW_TEXT)
    {"undo_manager", Kind::HeaderOnly, R_MODES,
     [](SceneOnglet& t, bool save) {
         if (save) std::memcpy(t.undo_manager.bytes, static_cast<const void*>(::undo_manager), sizeof t.undo_manager.bytes);
         else std::memcpy(static_cast<void*>(::undo_manager), t.undo_manager.bytes, sizeof t.undo_manager.bytes);
     }},
    // 3: the scene, byte for byte.
    {"Scene", Kind::Scene, R_SCENE,
     [](SceneOnglet& t, bool save) {
         if (!save) {
             // A live scene that no tab holds (a new one after a tab was freed) is freed first.
             bool held = false;
             for (SceneOnglet* o : SCN_ONGLETS) held = held || (o && !o->noScene && SceneSharesContent(o->scene, ::Scene));
             if (held) CopySceneState(::Scene, t.scene);
             else ReplaceSceneWithCopy(::Scene, t.scene);
         }
         else if (t.noScene) CopySceneIntoStorage(t.scene, ::Scene);
         else if (SceneSharesContent(t.scene, ::Scene)) CopySceneState(t.scene, ::Scene);
         // A record never saved holds a scene of its own, which the live content replaces.
         else ReplaceSceneWithCopy(t.scene, ::Scene);
     }},
    // 5: the script texts: the editor's text into its slot, the four slots into the tab and the
    // scene's four buffers; restored into the slots, the editor given the saved slot's text.
    {"Text_script_anim_stack", Kind::Script, R_SCRIPTS,
     [](SceneOnglet& t, bool save) {
         if (save) {
             const int k = scriptSlot();
             copyScript(Text_script_anim, TextEditor.text);
             copyScript(Text_script_anim_stack[k], Text_script_anim);
             t.ScriptSlot = k;
             for (int s = 0; s < 4; s++) {
                 copyScript(t.ScriptTexts[s], Text_script_anim_stack[s]);
                 if (::Scene.ScriptTexts[s])
                     replaceSceneScript(::Scene.ScriptTexts[s], t.scene.ScriptTexts[s], Text_script_anim_stack[s]);
             }
             return;
         }
         const int k = t.ScriptSlot >= 0 && t.ScriptSlot <= 3 ? t.ScriptSlot : 0;
         copyScript(Text_script_anim, t.ScriptTexts[k]);
         for (int s = 0; s < 4; s++) copyScript(Text_script_anim_stack[s], t.ScriptTexts[s]);
         TextEditor.setText(Text_script_anim);
     }},
    // 6: the script editor: its live caret, selection and scroll.
    {"ScriptEditor", Kind::Value, R_EDITOR,
     [](SceneOnglet& t, bool save) {
         if (save) {
             for (int i = 0; i < 9; i++) t.EditorCaret[i] = *caretOf(i);
             return;
         }
         const int k = t.ScriptSlot >= 0 && t.ScriptSlot <= 3 ? t.ScriptSlot : 0;
         PopTextEditor(k);
         for (int i = 0; i < 9; i++) *caretOf(i) = t.EditorCaret[i];
         TextEditor.flash = 0.0f;
         TextEditor.undoslot = k;
         SCRIPT_CHECK = k;
         // Slot k shown in the script options panel: its word -10, the three others 0.
         WItem* first = PanelRow("Animation Script Options", 1);
         WItem* second = PanelRow("Animation Script Options", 2);
         if (first) {
             first->aux1 = k == 0 ? -10 : 0;
             first->aux2 = k == 1 ? -10 : 0;
         }
         if (second) {
             second->aux1 = k == 2 ? -10 : 0;
             second->aux2 = k == 3 ? -10 : 0;
         }
         // The error list belongs to the tab that was live.
         TextEditor.clearErrors();
     }},
    {"AnimProg", Kind::Value, R_PROGRAM,
     [](SceneOnglet& t, bool save) {
         if (save) {
             t.AnimProg = ::AnimProg;
             t.init_anim_prog = ::init_anim_prog;
             std::copy(::AnimProgCheck, ::AnimProgCheck + 4, t.AnimProgCheck);
             std::copy(::init_anim_prog_check, ::init_anim_prog_check + 4, t.init_anim_prog_check);
         } else {
             ::AnimProg = t.AnimProg;
             ::init_anim_prog = t.init_anim_prog;
             std::copy(t.AnimProgCheck, t.AnimProgCheck + 4, ::AnimProgCheck);
             std::copy(t.init_anim_prog_check, t.init_anim_prog_check + 4, ::init_anim_prog_check);
         }
     }},
    {"ANIM", Kind::Value, R_ANIM_FLAG,
     [](SceneOnglet& t, bool save) {
         if (save) t.ANIM = ::ANIM;
         else ::ANIM = t.ANIM;
     }},
    {"pos_RAND", Kind::Value, R_REST + 0.17,
     [](SceneOnglet& t, bool save) {
         if (save) t.pos_RAND = ::pos_RAND.load();
         else ::pos_RAND.store(t.pos_RAND);
     }},
    {"SCRIPT_STRLINE", Kind::Rebuilt, restoreOf(17),
     [](SceneOnglet& t, bool save) {
         if (save) t.AddedScripts = ::ADDED_SCRIPT_TABLES;
         else ::ADDED_SCRIPT_TABLES = t.AddedScripts;
     }},
    {"SCRIPT_PROG_USE_BYTECODE", Kind::Value, R_REST + 0.12,
     [](SceneOnglet& t, bool save) {
         if (save) t.SCRIPT_PROG_USE_BYTECODE = ::SCRIPT_PROG_USE_BYTECODE.load();
         else ::SCRIPT_PROG_USE_BYTECODE.store(t.SCRIPT_PROG_USE_BYTECODE);
     }},
    // 8: the macro log, whole.
    {"ScriptEdit_Log", Kind::Record, R_REST + 0.08,
     [](SceneOnglet& t, bool save) {
         if (save) std::memcpy(static_cast<void*>(&t.ScriptEdit_Log), &::ScriptEdit_Log, sizeof(ScriptLog));
         else std::memcpy(static_cast<void*>(&::ScriptEdit_Log), &t.ScriptEdit_Log, sizeof(ScriptLog));
     }},
    // 10: the shaping outline, point by point (any length).
    {"SHAPING", Kind::Rebuilt, R_REST + 0.10,
     [](SceneOnglet& t, bool save) {
         if (save) {
             t.SHAPING.clear();
             for (CElement<CVector>* e = ::SHAPING.first; e; e = e->next) t.SHAPING.push_back(e->data);
             return;
         }
         ::SHAPING.Free();
         ::SHAPING.cached_index = -1;
         for (const CVector& p : t.SHAPING) ::SHAPING.Add(p);
     }},
    // 12: the roll, as a whole number.
    {"ROLL", Kind::Value, R_REST + 0.12,
     [](SceneOnglet& t, bool save) {
         if (save) t.ROLL = (int)std::trunc(::ROLL);
         else ::ROLL = (float)t.ROLL;
     }},
    // 15: the undo history, record by record.
    {"Undo", Kind::Record, R_REST + 0.15,
     [](SceneOnglet& t, bool save) {
         for (int i = 0; i < UNDO_RECORDS; i++) {
             if (save) copyModification(&t.Undo[i], &::Undo[i]);
             else copyModification(&::Undo[i], &t.Undo[i]);
         }
     }},
    // 33: the animation record.
    {"Anim", Kind::Record, R_ANIM,
     [](SceneOnglet& t, bool save) {
         if (save) copyAnim(&t.Anim, &::Anim);
         else copyAnim(&::Anim, &t.Anim);
     }},
    // 34: the render device's light table.
    {"Render.Lights", Kind::Value, R_LIGHTS,
     [](SceneOnglet& t, bool save) {
         if (save) {
             std::memcpy(static_cast<void*>(t.Lights), static_cast<const void*>(Render.Lights), sizeof t.Lights);
             t.NumberOfLights = Render.NumberOfLights;
         } else {
             std::memcpy(static_cast<void*>(Render.Lights), static_cast<const void*>(t.Lights), sizeof t.Lights);
             Render.NumberOfLights = t.NumberOfLights;
         }
     }},
};

constexpr int ROWS = (int)(sizeof TABLE / sizeof TABLE[0]);

// The rows in the order of the restore (stable: rows of one place keep the save's order).
const std::vector<const TabRow*>& restoreOrder() {
    static const std::vector<const TabRow*> order = [] {
        std::vector<const TabRow*> v;
        for (const TabRow& r : TABLE) v.push_back(&r);
        std::stable_sort(v.begin(), v.end(), [](const TabRow* a, const TabRow* b) { return a->restore < b->restore; });
        return v;
    }();
    return order;
}

bool validSlot(int n) { return n >= 0 && n < SCENE_TABS && SCN_ONGLETS[n]; }

// Every added object's world object recomputed from where it stands.
void relinkAdded() {
    ZOR& z = ::Scene;
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (CObject3D* o = z.AddedObjects[i]) o->RefObject = z.WO_w_added(o->Coo);
}

// The texture strip's list: every slot in use, in order, from entry 0; the entries after keep
// their values.
void rebuildCorrespondance() {
    int n = 0;
    for (int k = 0; k < SCENE_TEXTURES && n < 448; k++)
        if (::Scene.Textures[k].used) CORRESPONDACE_TEXTURE[n++] = k;
}

void animationPanel() {
    if (!SetAnimationPanelItem) return;
    SetAnimationPanelItem(15, ANIM, -1);
    SetAnimationPanelItem(8, Anim.speed, -1);
    const int tags[8] = {TAG_ANIM_SHOWGRID, TAG_ANIM_SHOWINFOS, TAG_ANIM_EXECUTESCRIPT, TAG_ANIM_SINGLE,
                         TAG_ANIM_LIGHTS,   TAG_ANIM_OBJINFOS,  TAG_ANIM_DRAWENV,       TAG_ANIM_CAMERA};
    for (int i = 0; i < 8; i++) SetAnimationPanelItem(17 + i, tags[i], -1);
    SetAnimationPanelItem(3, Anim.key, Anim.nbFrames);
    SetAnimationPanelItem(4, Anim.prevKey, Anim.nbFrames);
    SetAnimationPanelItem(10, Anim.nbFrames, -1);
}

// The script run-time state of a tab just created, in the globals and the record.
void freshTab(SceneOnglet& t) {
    for (int& v : ::nMOVIEIMAGES) v = 0;
    for (unsigned char*& v : ::MOVIEBUFFER) v = nullptr;
    for (auto& v : ::animated_gif) v = nullptr;
    copyValue(t.nMOVIEIMAGES, ::nMOVIEIMAGES);
    copyValue(t.MOVIEBUFFER, ::MOVIEBUFFER);
    copyValue(t.animated_gif, ::animated_gif);
    ::function_glow_draw = ::function_before_draw = ::function_after_draw = ::function_singleeye_draw = nullptr;
    t.function_glow_draw = t.function_before_draw = t.function_after_draw = t.function_singleeye_draw = nullptr;
    ::VEGETAL_SELECTED = ::GEOMETRY_BLENDING = ::GEOMETRY_TAPING = ::TOGGLE_ADDED = ::TOGGLE_SELECTION = 0;
    t.VEGETAL_SELECTED = t.GEOMETRY_BLENDING = t.GEOMETRY_TAPING = t.TOGGLE_ADDED = t.TOGGLE_SELECTION = 0;
    ::nb_Undo = t.nb_Undo = 0;
    copyValue(::ParticlesBanks, t.ParticlesBanks);
    ::particles_bank = t.particles_bank = 0;
    for (int& v : ::toggle_draw_particle) v = 1;
    for (int& v : t.toggle_draw_particle) v = 1;
    Render.NumberOfLights = t.NumberOfLights = 0;
    ::ThunderBoltsBank = t.ThunderBoltsBank = 0;
    copyValue(::BanksOfThunderBolts, t.BanksOfThunderBolts);
    ::AnimProg = t.AnimProg = nullptr;
    ::init_anim_prog = t.init_anim_prog = 0;
    for (int s = 0; s < 4; s++) {
        ::AnimProgCheck[s] = t.AnimProgCheck[s] = nullptr;
        ::init_anim_prog_check[s] = t.init_anim_prog_check[s] = 0;
    }
    ::START_KEY_MINIPLAY = t.START_KEY_MINIPLAY;
    ::END_KEY_MINIPLAY = t.END_KEY_MINIPLAY;
    ::MINIPLAY = t.MINIPLAY;
    ::T_MINIPLAY = t.T_MINIPLAY;
    ::STENCILSHADOW_MANIA = t.STENCILSHADOW_MANIA;
}

}  // namespace

std::vector<const char*> SceneTabMemberNames() {
    std::vector<const char*> v;
    for (const TabRow& r : TABLE) v.push_back(r.name);
    return v;
}

bool SaveSceneOnglet(int n) {
    if (!validSlot(n)) return false;
    SceneOnglet& t = *SCN_ONGLETS[n];
    for (const TabRow& r : TABLE) r.copy(t, true);
    t.noScene = false;
    return true;
}

bool LoadSceneOnglet(int n, int full) {
    if (!validSlot(n) || SCN_ONGLETS[n]->noScene) return false;
    SceneOnglet& t = *SCN_ONGLETS[n];
    bool panel = false;
    for (const TabRow* r : restoreOrder()) {
        if (!full && r->restore > R_COLOURS) {
            freshTab(t);
            return true;
        }
        // The animation panel follows the restored record and flag before the lights.
        if (r->restore >= R_LIGHTS && !panel) {
            animationPanel();
            panel = true;
        }
        r->copy(t, false);
        if (r->kind == Kind::Scene) relinkAdded();
    }
    if (!panel) animationPanel();
    // The bones panel shows the restored key and miniplay range: its refresh reads the range back
    // from the rows, so rows left at the other tab's values undid the restored range.
    UpdateBonesEdit();
    rebuildCorrespondance();
    return true;
}

bool LoadSceneOnglet(int n) { return LoadSceneOnglet(n, 1); }

// ---------------------------------------------------------------- the tab life cycle

namespace {

// The script editor's slot lists are the editor's own and not shared through snapshots: only
// its slot and error list are reset (the text model keeps no per-slot lists in its least form).
void resetEditorLists() {
    TextEditor.clearErrors();
    TextEditor.undoslot = 0;
}

void toolbar(int id, int state) {
    if (SendMessage) SendMessage(1, 12, id, state);
}

}  // namespace

void InitSceneOnglet(int n) {
    if (n < 0 || n >= SCENE_TABS || SCN_ONGLETS[n]) return;
    // Tab 0 takes the live scene at its first save: it needs no scene of its own.
    SceneOnglet* t = new SceneOnglet(n != 0);
    if (n != 0) {
        ZOR& z = t->scene;
        // What the scene's draw, its shadow buffers and its dynamic lights read before any load.
        z.RenderDevice = ::Scene.RenderDevice;
        z.shadowMethod = ::Scene.shadowMethod;
        z.LightsOn = ::Scene.LightsOn;
        z.EditorState3 = 0;  // the view switch of command 40115
    }
    t->ScriptSlot = 0;
    for (int s = 0; s < 4; s++) {
        t->init_anim_prog_check[s] = 0;
        t->AnimProgCheck[s] = nullptr;
        t->ScriptTexts[s][0] = 0;
    }
    if (n == 0) {
        t->Textures = Render.OwnTextures;
        t->Lightmaps = Render.OwnLightmaps;
        t->LightmapList = &Render.OwnLightmapList;
    } else {
        t->Textures = new CTextureAPIContainer;
        t->Textures->init(&Render);
        t->Lightmaps = new CTextureAPIContainer;
        t->Lightmaps->init(&Render);
        t->LightmapList = new CList<CLightmap>;
        t->LightmapList->cached_index = -1;
    }
    copyText(t->current_path, ::current_path);
    copyText(t->current_path_textures, ::current_path_textures);
    copyText(t->str_directory_zor, ::str_directory_zor);
    copyText(t->zor_file_directory, ::zor_file_directory);
    copyText(t->str_scene_folder, ::str_scene_folder);
    copyText(t->the_name_of_the_bisounours, ::the_name_of_the_bisounours);
    SCN_ONGLETS[n] = t;
}

void InitProg() {
    ZOR& z = ::Scene;
    z.NbWorldObjects = z.NbAddedObjects = 0;
    z.CurrentWorldObject = z.SecondSelectedObject = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) z.Textures[s].used = z.Bumps[s].used = 0;
}

void NewScene() {
    ZOR& z = ::Scene;
    // 1, 2: the device, four empty script buffers (the previous ones stay with the tab that
    // holds them), the scene emptied without freeing.
    z.RenderDevice = &Render;
    for (char*& text : z.ScriptTexts) text = static_cast<char*>(std::calloc(TAB_SCRIPT_SIZE, 1));
    STENCILSHADOW_MANIA = 0;
    z.CleanWorldObjects = z.CleanAddedObjects = z.CleanLights = z.CleanVegetals = z.CleanTextures = 1;
    z.SetToNull();
    // 3: animation tags.
    TAG_CAMERA = 0;
    TAG_ATTACH_CAMERA = TAG_ATTACH_TARGET = -1;
    TAG_ANIM_DRAWENV = 1;
    TAG_ANIM_CAMERA = 0;
    TAG_ANIM_SHOWINFOS = TAG_ANIM_SHOWGRID = TAG_ANIM_EXECUTESCRIPT = TAG_ANIM_SINGLE = 1;
    TAG_ANIM_LIGHTS = TAG_ANIM_OBJINFOS = 1;
    ANIM = 0;
    ANIM_DT = 0;
    // 4: the scene's record and settings.
    z.AnimContainer = &Anim;
    InitProg();
    z.InitBackupTextures();
    z.CurrentWorldObject = z.SecondSelectedObject = -1;
    z.InitLightmaps();
    z.SetEnviroPrecalc(z.EnviroTexture);
    z.init_shaders();
    z.LightmapsOn = 0;
    z.SetParams(18);
    z.SetParams(16);
    z.BSPHighPrecision();
    z.ViewDistance = 10.0f;
    z.SetParams(3);
    z.SetParams(6);
    z.SetShadowVolumeLength(SHADOW_LENGTH_VALUE);
    // 5, 6: panes and the script.
    toggle_list = 0;
    sceneselectedwo = -1;
    worldlist = addedlist = 0;
    edshaders = edscript = 0;
    if (StopScriptAnim) StopScriptAnim(0);
    AnimScript(0);
    ANIM_Null();
    // 7: every particle slot drawn.
    for (int& v : toggle_draw_particle) v = 1;
    z.LightmapsOn = 0;
    z.SetParams(18);
    // 8: the animation panel's values.
    Anim.nbFrames = 0;
    Anim.key = 0;
    Anim.prevKey = 0;
    Anim.speed = 10;
    SELECTED_TEXTURE = -1;
    TRENDER_POSX = 0;
    animationPanel();
    // 9, 10: undo, names, the log, the view and the tools' defaults.
    z.AnimationState = 0;
    ANIM_DT = 0;
    InitUndo();
    SetNameFile("");
    ScriptEdit_Log.count = ScriptEdit_Log.cursor = 0;
    SCENE_CALCULATED = 0;
    Decalage = CVector{0, 0, 0};
    z.CleanTextures = z.CleanWorldObjects = z.CleanAddedObjects = z.CleanLights = z.CleanVegetals = 1;
    z.CleanInsideFiles = 0;
    z.Clean();
    Render.ReleaseLightmaps();
    z.CurrentWorldObject = z.SecondSelectedObject = -1;
    lastWO = lastsWO = -1;
    z.EditorState3 = 0;
    RESETANIM();
    VECTOR_MULTI.y = 10.0f;
    VEGETAL_SELECTED = -1;
    GEOMETRY_BLENDING = GEOMETRY_TAPING = 0;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    METABALLS_POTENTIEL = 7;
    METABALLS_PERCENT = 25;
    METABALLS_ITER = 4;
    SELECTED_TEMP_NODE = -1;
    z.ViewAngleA = 512;
    z.ViewAngleB = -128;
    z.ViewDistance = 15.0f;
    SETBACKGROUND = -1;
    SKIP_RENDERSCENE = 0;
    ZOBIOS = 0;
    init_anim_prog = 0;
    // 11, 12: no light; the secondary scenes stay with the tab that was current.
    for (int l = 0; l < NUMBER_OF_LIGHTS; l++) Render.Lights[l].Enabled = 0;
    Render.NumberOfLights = 0;
    for (SecondaryScene*& s : SCENES) s = nullptr;
    // 13, 14: the editor's lists, the shaping outline, the script slots.
    resetEditorLists();
    InitShaping();
    ActualScene = ActualTextureScene = &z;
    NameOfBackGroundImagePrev[0] = 0;
    UNDO_SPRAY_MANIA = SPRAY_MANIA = 0;
    for (int s = 0; s < 4; s++) {
        init_anim_prog_check[s] = 0;
        AnimProgCheck[s] = nullptr;
    }
    AnimProg = nullptr;
    SCRIPT_CHECK = 0;
    // 15, 16: the default script in the editor and the four slots, slot 0 shown.
    ResetScriptAnimation();
    TextEditor.setText(Text_script_anim);
    for (char* slot : Text_script_anim_stack) copyScript(slot, Text_script_anim);
    if (WItem* first = PanelRow("Animation Script Options", 1)) {
        first->aux1 = -10;
        first->aux2 = 0;
    }
    if (WItem* second = PanelRow("Animation Script Options", 2)) second->aux1 = second->aux2 = 0;
    // 17: the strip's list keeps its entries (no slot is in use); the texture undo stores are
    // emptied without freeing (their data belongs to the previous tab's snapshot); the alpha
    // lasso's copies, which no tab holds, are freed (they are of the old scene's slots).
    FreeAlphaLassoCopies();
    rebuildCorrespondance();
    for (auto& entry : undo_manager)
        for (undo_spray_mgr& half : entry) {
            std::memset(static_cast<void*>(&half.records), 0, sizeof half.records);
            half.records.cached_index = -1;
            half.slot = -1;
            half.snapshot = nullptr;
            half.width = half.height = 0;
            half.bpp = -1;
            for (int& d : half.dirty) d = 0;
            half.reference = -1.0f;
        }
}

void FreeSO(SceneOnglet* tab, int own) {
    // Only the current tab, freshly saved, may be freed: its snapshot and the live state agree.
    if (!tab || tab->noScene || NUM_SCN_ONGLETS < 0 || NUM_SCN_ONGLETS >= SCENE_TABS ||
        SCN_ONGLETS[NUM_SCN_ONGLETS] != tab || !SceneSharesContent(tab->scene, ::Scene))
        return;
    ZOR& z = ::Scene;
    FreeUndo();
    if (StopScriptAnim) StopScriptAnim(0);
    if (own && tab->Textures) {
        Render.SetTextureContainer(tab->Textures);
        Render.SetLightmapContainer(tab->Lightmaps);
        Render.LightmapList = tab->LightmapList;
    }
    z.CleanTextures = z.CleanWorldObjects = z.CleanAddedObjects = z.CleanLights = z.CleanVegetals = 1;
    z.ResetWorldObjectsAndTextures();
    if (own) Render.FreeAllTextures();
    // The tab's script texts.
    for (char* text : tab->ScriptTexts) text[0] = 0;
    for (char*& text : z.ScriptTexts) {
        std::free(text);
        text = nullptr;
    }
    // The animation record's keys.
    if (Anim.active) ANIM_ReleaseTracks(&Anim);
    // The compiled programs of the tab.
    for (int s = 0; s < 4; s++) {
        init_anim_prog_check[s] = 0;
        if (Program* p = AnimProgCheck[s]) {
            for (int o = s + 1; o < 4; o++)
                if (AnimProgCheck[o] == p) AnimProgCheck[o] = nullptr;
            if (AnimProg == p) AnimProg = nullptr;
            p->Release();
            delete p;
        }
        AnimProgCheck[s] = nullptr;
        tab->AnimProgCheck[s] = nullptr;
        tab->init_anim_prog_check[s] = 0;
    }
    if (AnimProg) {
        AnimProg->Release();
        delete AnimProg;
    }
    AnimProg = tab->AnimProg = nullptr;
    init_anim_prog = tab->init_anim_prog = 0;
    // The secondary scenes the tab's script opened.
    for (int i = 0; i < SECONDARY_SCENES; i++) {
        if (SCENES[i]) freeSecondaryScene(i);
        SCENES[i] = tab->SCENES[i] = nullptr;
    }
    z.Clean();
    if (own) {
        Render.SetTextureContainer(Render.OwnTextures);
        Render.SetLightmapContainer(Render.OwnLightmaps);
        Render.LightmapList = &Render.OwnLightmapList;
        if (tab->Textures != Render.OwnTextures) {
            tab->Textures->clean();
            delete tab->Textures;
        }
        if (tab->Lightmaps != Render.OwnLightmaps) {
            tab->Lightmaps->clean();
            delete tab->Lightmaps;
        }
        if (tab->LightmapList != &Render.OwnLightmapList) {
            tab->LightmapList->Free();
            delete tab->LightmapList;
        }
        tab->Textures = tab->Lightmaps = nullptr;
        tab->LightmapList = nullptr;
    }
    resetEditorLists();
    // The content is freed whole; the live scene starts again empty (the next restore replaces
    // it), and the record keeps no scene.
    DestroySharedSceneCopy(tab->scene);
    tab->noScene = true;
    C3DAPIBASE* device = z.RenderDevice;
    z.~ZOR();
    new (&z) ZOR;
    z.RenderDevice = device;
    Render.SetTextureContainer(Render.OwnTextures);
    Render.SetLightmapContainer(Render.OwnLightmaps);
    Render.LightmapList = &Render.OwnLightmapList;
}

void SceneOngletCleaner() { resetEditorLists(); }

void ClearDebugBeforeCompile() {
    // The error list is the editor's alone (the tabs keep none of it): emptied once.
    TextEditor.clearErrors();
}

bool checkfilename(const char* a, const char* b) {
    char x[4096], y[4096];
    if (!a || !b || std::strlen(a) >= sizeof x || std::strlen(b) >= sizeof y) return false;
    std::snprintf(x, sizeof x, "%s", a);
    std::snprintf(y, sizeof y, "%s", b);
    for (char* p : {x, y})
        for (; *p; p++)
            if (*p == '\\') *p = '/';
    return std::strcmp(x, y) == 0;
}

void UpdatingToolbar() {
    const ZOR& z = ::Scene;
    const struct {
        int mode, id;
    } rows[] = {{MAPPEREDIT_MANIA, 40232}, {SPRAY_MANIA, 40230},       {FILTER_VOID, 40094},
                {FILTER_CULLING, 40233},   {FILTER_FULL, 40095},       {TOGGLE_POZGREEN, 40304},
                {TOGGLE_POZADDED, 40305},  {TOGGLE_GREEN, 40204},      {TOGGLE_SELECTION, 40179},
                {z.FaceSelectionMode, 40096}, {z.FaceCreationMode, 40222}, {z.VertexSelection, 40202},
                {TOGGLE_SELECTSHAPE, 45000}, {TOGGLE_SELECTPATHS, 45001}, {TOGGLE_AMPOULES, 40154},
                {z.EditorState3, 40115},   {z.LightBulbs, 40182},      {SCULPT_MANIA, 15563}};
    for (const auto& r : rows) toolbar(r.id, r.mode ? 3 : 1);
    const int blending[3] = {40234, 40236, 40239}, taping[3] = {40240, 40241, 40242};
    for (int i = 0; i < 3; i++) toolbar(blending[i], std::abs(GEOMETRY_BLENDING) == i + 1 ? 3 : 1);
    for (int i = 0; i < 3; i++) toolbar(taping[i], std::abs(GEOMETRY_TAPING) == i + 1 ? 3 : 1);
}

void MOVZORSHADERSIFNOTNULL(ZOR* dst, ZOR* src) {
    if (!dst || !src) return;
    for (int i = 0; i < SCENE_EFFECT_SLOTS; i++)
        if (src->EffectSlots[i]) dst->EffectSlots[i] = src->EffectSlots[i];
}
