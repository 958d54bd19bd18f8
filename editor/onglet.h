// Scene tabs: up to four scenes held at once, one of them live in the globals. A tab that is not
// shown keeps its state in a SceneOnglet: a whole scene followed by a copy of every editor global
// that belongs to a scene. Switching tabs is SaveSceneOnglet(current), then NUM_SCN_ONGLETS =
// target, then LoadSceneOnglet(target, 1). A save or load copies pointers, never what they point
// to: the live globals and the current tab's record share whatever they point to, and it belongs
// to the tab whose state is live (a tab is freed only while it is current and freshly saved).
//
// The copy is one table of members (onglet.cpp), each with its copy kind, walked in one order by
// a save and in the restore's order by a load, so that the two cannot drift apart. The members
// of the parts not built yet (the script GUI, volumes, 2D worlds, path banks, the script's event
// tables and drawing slots, machine state) join the table with the parts that define them.
//
// Ownership of the record: its scene is a scene of its own until its first save; from then on it
// shares its content with the live scene while the tab is current, and holds it alone otherwise.
// Its three render contexts (tab 0: the render device's own) are its own, freed by FreeSO.
#pragma once

#include "ai/recognition.h"
#include "animation/bones/animclass.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/random.h"
#include "core/vector.h"
#include "editor/background.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "scriptlib/fogvars.h"
#include "editor/gizmos.h"
#include "editor/init.h"
#include "editor/macrolog.h"
#include "editor/objectlist.h"
#include "editor/picking.h"
#include "editor/renderscene.h"
#include "editor/replay.h"
#include "editor/scriptcompile.h"
#include "editor/scriptrun.h"
#include "scriptlib/script_names.h"
#include "editor/shortcuts.h"
#include "editor/texturestrip.h"
#include "editor/toolwindows.h"
#include "editor/undo.h"
#include "editor/vertexselection.h"
#include "editor/viewframe.h"
#include "editor/viewphases.h"
#include "fx/ibliss.h"
#include "fx/particleengine.h"
#include "fx/particles.h"
#include "fx/quickballdraw.h"
#include "fx/quickballs.h"
#include "fx/ribbon.h"
#include "fx/sprites.h"
#include "fx/thunder.h"
#include "media/giftexture.h"
#include "media/movie.h"
#include "media/music.h"
#include "media/soundbank.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "physics/physic.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/runservices.h"
#include "scriptlib/addedscripts.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_drawset.h"
#include "scriptlib/script_drawtree.h"
#include "scriptlib/script_objects.h"
#include "scriptlib/script_files.h"
#include "scriptlib/script_services.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class Program;
class Fonction;
class CTextureAPIContainer;
class CLightmap;

constexpr int SCENE_TABS = 8;  // slots of SCN_ONGLETS; the tab bar uses the first four
constexpr int TAB_SCRIPT_SIZE = 2097152;
constexpr int BORROWED_TABS = 64;  // entries of a tab's borrowed-tab list

// A tab that this tab's running script opened as a secondary scene, and the SCENES slot it serves.
struct BorrowedTab {
    int tab = -1, slot = -1;
};

// Lighting values of a preset: ambient, interior and daylight colours, daylight direction.
struct LightingValues {
    float values[15];
};

// The lighting presets and the default and loaded colours (15 floats each).
extern LightingValues PRESET[4], DEFAULTCOLOR, LOADCOLOR;

// The folder of the loaded scene followed by "/" (the tabs and the video built-ins find files
// beside the scene with it).
extern char str_scene_folder[1024];

// The globals a tab keeps by value, in the order of the save, each with the step of the save it
// belongs to (the load restores the steps in its own order, onglet.cpp). A global of a fixed-size
// text is listed among the texts.
#define TAB_TEXT_MEMBERS(X)                                                                                      \
    X(2, current_path) X(2, current_path_textures) X(2, str_directory_zor) X(2, ZOR_FILENAME)                    \
    X(2, zor_file_directory) X(2, str_scene_folder) X(2, the_name_of_the_bisounours)                              \
    X(32, NameOfBackGroundImagePrev)
#define TAB_VALUE_MEMBERS(X)                                                                                     \
    X(1, toggle_list) X(1, sceneselectedwo) X(1, worldlist) X(1, addedlist) X(1, edshaders) X(1, edscript)        \
    X(1, STENCILSHADOW_MANIA) X(1, UNDO_SPRAY_MANIA) X(1, SPRAY_MANIA)                                           \
    X(4, DEFAULTCOLOR) X(4, LOADCOLOR)                                                                           \
    X(6, TextEditorline) X(6, TextEditorcol) X(6, TextEditorselline1) X(6, TextEditorselcol1)                    \
    X(6, TextEditorselline2) X(6, TextEditorselcol2) X(6, TextEditorpostext) X(6, TextEditorposline)             \
    X(6, TextEditorscrollh)                                                                                      \
    X(7, Window_tag) X(7, MAPPEREDIT_MANIA) X(7, BIDULE_SELECTED) X(7, FILTER_VOID) X(7, FILTER_CULLING)          \
    X(7, FILTER_FULL) X(7, TOGGLE_GREEN) X(7, TOGGLE_POZGREEN) X(7, TOGGLE_POZADDED) X(7, TOGGLE_SELECTSHAPE)     \
    X(7, TOGGLE_SELECTPATHS) X(7, TOGGLE_AMPOULES) X(7, TRENDER_POSX) X(7, SELECTED_TEXTURE) X(7, ANIM_DT)        \
    X(9, Ibliss) X(9, SpriteList) X(9, nSpriteList)                                                              \
    X(10, tags_shaping) X(10, PointerShaping)                                                                    \
    X(11, SCULPT_MANIA) X(11, BRUSH_MANIA) X(11, GEOMETRY_BLENDING) X(11, GEOMETRY_TAPING) X(11, CALC_METABALLS)  \
    X(11, SELECT_OBJECT) X(11, SELECTVERTEX) X(11, TOGGLE_GRID) X(11, TOGGLE_ARTIST_MESH)                         \
    X(11, SPRAYEDIT_MANIA_MOVE_WINDOW) X(11, UNDO_MANIA) X(11, UNDOEDIT_MANIA_MOVE_WINDOW) X(11, TAG_BUMP_TEXTURE) \
    X(11, MAPPEREDIT_MANIA_MOVE_WINDOW)                                                                          \
    X(12, anbwo) X(12, anbwoadd) X(12, XCameraPosition) X(12, YCameraPosition) X(12, ZoomCameraPosition)          \
    X(12, CameraPosition) X(12, PhysicMultithreadToggle) X(12, VEGETAL_SELECTED) X(12, TOGGLE_ADDED)              \
    X(12, TOGGLE_SELECTION) X(12, METABALLS_POTENTIEL) X(12, METABALLS_PERCENT) X(12, METABALLS_ITER)             \
    X(12, SELECTED_TEMP_NODE) X(12, KEYFRAMER_KEYNUM) X(12, SCENE_CALCULATED) X(12, NBRE_TEXTURES_TRENDER)        \
    X(12, lastWO) X(12, lastsWO) X(12, SETBACKGROUND) X(12, VECTOR_MULTI)                                        \
    X(13, nMOVIEIMAGES) X(13, MOVIEBUFFER) X(13, animated_gif)                                                   \
    X(14, TAG_VIEW_WIREFRAME) X(14, FOG_set) X(14, R_FOG) X(14, G_FOG) X(14, B_FOG) X(14, FOG_nt)                 \
    X(14, FOG_zfar1) X(14, FOG_zfar2) X(14, FOG_alpha)                                                           \
    X(15, nb_Undo) X(15, SCENE_MODIFIED)                                                                         \
    X(16, TAG_CAMERA) X(16, TAG_ATTACH_CAMERA) X(16, TAG_ATTACH_TARGET) X(16, TAG_ANIM_DRAWENV)                   \
    X(16, TAG_ANIM_CAMERA) X(16, TAG_ANIM_SHOWINFOS) X(16, TAG_ANIM_SHOWGRID) X(16, TAG_ANIM_EXECUTESCRIPT)       \
    X(16, TAG_ANIM_SINGLE) X(16, TAG_ANIM_LIGHTS) X(16, TAG_ANIM_OBJINFOS) X(16, MEGA_GLOW) X(16, zobie)          \
    X(16, zobie2) X(16, angle_light) X(16, Camera) X(16, Target) X(16, TMP_Camera) X(16, TMP_Target) X(16, MVIEW) \
    X(17, ActualScene) X(17, ActualTextureScene) X(17, object_create) X(17, added_create) X(17, MACHINE_STATE) X(17, fs) X(17, nfs) X(17, SCRIPT_NWOADD) X(17, SCRIPT_NBLINES) X(17, SCRIPT_LINE) X(17, K_MUL_MASS) X(17, PHYSIC_APPROXIMATION)    \
    X(17, PHYSIC_ITERATIONS) X(17, STATIC_METHOD_VALUE) X(17, ENV_FRICTION)                \
    X(17, ENV_RESPONSE) X(17, OBJ_RESPONSE) X(17, OBJ_FRICTION) X(17, TIME_WATER) X(17, BROUILLARD_NB)            \
    X(17, SKIPFRAMECAUSEPROCESSING) X(17, LEVEL_HIGHLIGHT) X(17, secondary_rendertarget)                        \
    X(17, scale_rendertarget) X(17, WorldNavigationLink) X(17, AddedNavigationLink) X(17, TAGWOBYNAME) X(17, TAGADDBYNAME) \
    X(18, function_glow_draw) X(18, function_before_draw) X(18, function_after_draw)                             \
    X(18, function_singleeye_draw) X(18, SKIP_RENDERSCENE) X(18, Decalage) X(18, ZOBIOS)                         \
    X(18, DA_wo) X(18, DA_TreeWO) X(18, DA_WorldWO) X(18, DA_EdgesWO) X(18, DA_EdgesWOnos) X(18, DA_CloneWO)     \
    X(18, DA_CloneEdgesWO) X(18, DA_ActivatedDiffuse) X(18, DA_coo) X(18, DA_rot) X(18, DA_scl) X(18, DA_mat)      \
    X(18, DA_shader) X(18, DA_ns) X(18, DA_CloneSecondary) X(18, executematrixfunc)                              \
    X(19, SCENES)                                                                                                \
    X(20, GLOW_PARAM_VALUE_MISC) X(20, GLOW_PARAM_VALUE_MISC_K) X(20, WORLD_VIEW_PROJ_VIEWPORT)                   \
    X(20, WORLD_VIEW_PROJ) X(20, WORLD_VIEW) X(20, VIEW_PROJ_VIEWPORT) X(20, VIEW_PROJ) X(20, saREFLECTION)       \
    X(21, ParticlesBanks) X(21, particles_bank) X(21, toggle_draw_particle) X(21, pParticules)                    \
    X(21, FLAG_NEWOBJECT) X(21, INDEX_FLAG_OBJECT) X(21, INDEX_ADDED_FLAG_OBJECT)                                \
    X(21, SCALING_PARTICLES_OFFSCREEN) X(21, VALUE_PARTICULES_SCALE) X(21, SIN_FLAG_NEWOBJECT)                   \
    X(21, START_KEY_MINIPLAY) X(21, END_KEY_MINIPLAY) X(21, MINIPLAY) X(21, T_MINIPLAY) X(21, ThunderBoltsBank)   \
    X(21, BanksOfThunderBolts)                                                                                   \
                                                                                                 \
    X(23, recgshapes) X(23, NBRECG)                                                                              \
    X(24, SHADOWS_GLOW) X(24, SHADOW_LENGTH_VALUE) X(24, MEGA_GLOW_FOCUS)                                                 \
    X(25, nQuickBalls) X(25, texture_sprite_quickballs) X(25, SCALE_QUICKBALLS) X(25, init_quickballs)            \
    X(25, shaderQZ_value)                                                                                        \
    X(26, CentreENV) X(26, Sound) X(26, MUSIC)                                                                   \
                                              \
    X(31, QUADS_R) X(31, QUADS_G) X(31, QUADS_B) X(31, QUADS_A) X(31, customfn)         \
                                                                                       \
    X(32, ZFARGLOW) X(32, base_zor_variable) X(32, BACKGROUND)

// A member kept as the bytes of its global: list headers and records whose nodes or pointees
// the live globals share; never constructed, copied or destroyed as a T.
template <class T>
struct TabBytes {
    alignas(T) unsigned char bytes[sizeof(T)];
};

class SceneOnglet {
public:
    // ownScene false: the storage holds no scene until the first save (the record made for the
    // live scene at start-up, which needs no scene of its own).
    explicit SceneOnglet(bool ownScene = true);
    ~SceneOnglet();
    SceneOnglet(const SceneOnglet&) = delete;
    SceneOnglet& operator=(const SceneOnglet&) = delete;

    // The embedded scene (first in the record): a scene of its own until the first save, then the
    // byte copy of the live scene (scene/scenecopy.h).
    alignas(ZOR) unsigned char sceneStorage[sizeof(ZOR)];
    ZOR& scene;
    // The storage holds no scene: before the first save of a record made without one, and once
    // FreeSO freed the tab.
    bool noScene = false;
    // The number the tab's scene was opened under as a secondary scene of the running script
    // (-1: none; the script editor's accessors look for it).
    int SecondarySceneNumber = -1;

    // The tab's own members, which a switch never copies: its render contexts, its four script
    // slot texts and the slot that was current.
    CTextureAPIContainer* Textures = nullptr;
    CTextureAPIContainer* Lightmaps = nullptr;
    CList<CLightmap>* LightmapList = nullptr;
    char ScriptTexts[4][TAB_SCRIPT_SIZE];  // the record lives on the heap
    int ScriptSlot = 0;

#define TAB_DECLARE_TEXT(step, g) char g[sizeof(::g)] = "";
#define TAB_DECLARE_VALUE(step, g) std::remove_cv_t<std::remove_reference_t<decltype(::g)>> g{};
    TAB_TEXT_MEMBERS(TAB_DECLARE_TEXT)
    TAB_VALUE_MEMBERS(TAB_DECLARE_VALUE)
#undef TAB_DECLARE_TEXT
#undef TAB_DECLARE_VALUE

    // Members of their own kinds (onglet.cpp's table names each).
    int ANIM = 0;                      // restored after the animation record
    int ROLL = 0;                      // kept as a whole number (truncated toward zero)
    uint8_t SCRIPT_PROG_USE_BYTECODE = 0;
    int pos_RAND = 0;  // the fixed random table's position (an atomic live)
    // The script editor's live caret, selection and scroll values (line, col, selline1, selcol1,
    // selline2, selcol2, postext, posline, scrollh).
    int EditorCaret[9] = {};
    Program* AnimProg = nullptr;
    int init_anim_prog = 0;
    Program* AnimProgCheck[4] = {};
    int init_anim_prog_check[4] = {};
    // The texture undo stores of the 448 slots (their record lists shared with the live ones).
    TabBytes<decltype(::undo_manager)> undo_manager;
    // The macro log: its line pointers (the texts stay in the scratch pool).
    ScriptLog ScriptEdit_Log = {};
    // The shaping outline's points, in list order (rebuilt as a list on restore).
    std::vector<CVector> SHAPING;
    // The added-object scripts' current line and word tables (their three integers are values).
    AddedScriptTables AddedScripts;
    // The undo history, copied record by record (copyModification): the records' copies, trees
    // and tables are shared with the live history.
    Modification Undo[UNDO_RECORDS];
    anim_class Anim;                   // copyAnim: its key arrays shared
    CLightAPI Lights[NUMBER_OF_LIGHTS];
    int32_t NumberOfLights = 0;

    // The tabs this tab's script borrowed (the files bar gives them back when the run ends); a
    // switch never copies them.
    int nBorrowed = 0;
    BorrowedTab Borrowed[BORROWED_TABS];
    // The positions and angles of the tab scene's world and added objects when it was borrowed,
    // put back when it is given back (one entry per object then).
    std::vector<CVector> SavedWorldCoo, SavedWorldRot, SavedAddedCoo, SavedAddedRot;
};

// One record per tab, null for a tab never used; NUM_SCN_ONGLETS (core) is the live tab.
extern SceneOnglet* SCN_ONGLETS[SCENE_TABS];

// The scene's present lighting values.
LightingValues SceneLightingValues(const ZOR& scene);

// The file path of tab k (SceneTabPath of core/framestate.h): the live tab's ZOR_FILENAME, a
// kept tab's own; null for a tab outside the table, never used, or without a file.
const char* SceneTabFile(int k);

// ---------------------------------------------------------------- saving and restoring
// The live state into tab n; false (nothing copied) for a slot outside 0 to 7 or without a tab.
bool SaveSceneOnglet(int n);
// Tab n into the live state. full 1: the normal switch; 0: right after the tab was created, the
// scene part only, with the script run-time state reset. False (nothing changed) as above.
bool LoadSceneOnglet(int n, int full);
bool LoadSceneOnglet(int n);

// The names of the table's members in the order of the save (for tests and reports).
std::vector<const char*> SceneTabMemberNames();

// ---------------------------------------------------------------- the tab life cycle
// Creates the record of tab n when slot n is empty (n 0 to 7); nothing otherwise.
void InitSceneOnglet(int n);
// The live state becomes a new empty scene (the previous one was saved into its tab before).
void NewScene();
// Frees what the current, freshly saved tab owns (own 0 for tab 0, whose render contexts are the
// render device's). Nothing for a tab that is not the current one.
void FreeSO(SceneOnglet* tab, int own);
// The script editor's shared list headers emptied without freeing their nodes.
void SceneOngletCleaner();
// The error-line lists of tabs 0 to 3 emptied without freeing their nodes.
void ClearDebugBeforeCompile();
// The scene's counts, selection and texture and bump slot flags zeroed.
void InitProg();
// True when the two paths are equal once backslashes read as slashes (false for a path of 4,096
// characters or more).
bool checkfilename(const char* a, const char* b);
// The toolbar buttons that mirror tool modes pressed or not.
void UpdatingToolbar();
// Every non-null built-in effect slot of src into dst.
void MOVZORSHADERSIFNOTNULL(ZOR* dst, ZOR* src);
