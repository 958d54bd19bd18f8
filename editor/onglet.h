// Scene tabs: up to four scenes held at once, one of them live in the globals. A tab that is not
// shown keeps its state in a SceneOnglet: a whole scene followed by a copy of every editor global
// that belongs to a scene. Switching tabs saves the live globals into the current record and loads
// the other record (the copy routines belong to the scene-tab code); a save or load copies
// pointers, never what they point to, so the live globals and the record share whatever they
// point to and only one of them frees it.
//
// The members below are those whose types exist so far, in declaration order, each with its
// default; the members that keep state of parts not built yet (the particle,
// thunderbolt and sound banks, the script GUI, fonts, volumes, implicit surfaces, 2D worlds,
// metaballs, path banks, recognition data, sprites and quick balls, the script's event tables and
// drawing slots) join the record with the parts that define their types.
#pragma once

#include "animation/bones/animclass.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "editor/macrolog.h"
#include "editor/undo.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <cstdint>

class Program;
class Fonction;

constexpr int SCENE_TABS = 8;  // slots of SCN_ONGLETS; the tab bar uses the first four
constexpr int TAB_SCRIPT_SIZE = 2097152;

// Lighting values of a preset: ambient, interior and daylight colours, daylight direction.
struct LightingValues {
    float values[15];
};

class SceneOnglet {
public:
    SceneOnglet();
    ~SceneOnglet();
    SceneOnglet(const SceneOnglet&) = delete;
    SceneOnglet& operator=(const SceneOnglet&) = delete;

    ZOR scene;                                                   // 1
    // The number the tab's scene was opened under as a secondary scene of the running script
    // (-1: none; the script editor's accessors look for it).
    int SecondarySceneNumber = -1;
    int init_anim_prog = 0;                                      // 2
    Program* AnimProg = nullptr;
    Program* AnimProgCheck[4] = {};
    char str_directory_zor[1024] = "", MainNameOfZOR[1024] = "", current_path[1024] = "";  // 3
    char current_path_textures[1024] = "", strdirfile[1024] = "", actualpath[1024] = "";
    char ZOR_FILENAME[2048] = "", the_name_of_the_bisounours[1024] = "", zor_file_directory[1024] = "";
    char ScriptTexts[4][TAB_SCRIPT_SIZE];                        // 4 (the record lives on the heap)
    int ANIM = 0;                                                // 5
    float ANIM_DT = 0;
    int VEGETAL_SELECTED = 0, GEOMETRY_BLENDING = 0, GEOMETRY_TAPING = 0, TOGGLE_ADDED = 0, TOGGLE_SELECTION = 0;
    int METABALLS_POTENTIEL = 0, METABALLS_PERCENT = 0, METABALLS_ITER = 0, SELECTED_TEMP_NODE = 0;
    int KEYFRAMER_KEYNUM = 0, SETBACKGROUND = 0;
    uint8_t SCENE_CALCULATED = 0;
    int NBRE_TEXTURES_TRENDER = 0, lastWO = 0, lastsWO = 0;
    int TAG_CAMERA = 0, TAG_ATTACH_CAMERA = 0, TAG_ATTACH_TARGET = 0, TAG_ANIM_DRAWENV = 0;  // 6
    int TAG_ANIM_CAMERA = 0, TAG_ANIM_SHOWINFOS = 0, TAG_ANIM_SHOWGRID = 0, TAG_ANIM_EXECUTESCRIPT = 0;
    int TAG_ANIM_SINGLE = 0, TAG_ANIM_LIGHTS = 0, TAG_ANIM_OBJINFOS = 0, MEGA_GLOW = 0;
    CVector zobie = {0, 0, 0}, zobie2 = {0, 0, 0};               // 7
    float angle_light = 0;
    CVector Camera = {0, 0, 0}, Target = {0, 0, 0}, TMP_Camera = {0, 0, 0}, TMP_Target = {0, 0, 0};
    CMatrix MVIEW, WORLD_VIEW_PROJ_VIEWPORT, WORLD_VIEW_PROJ, WORLD_VIEW, VIEW_PROJ_VIEWPORT, VIEW_PROJ;  // 8
    CMatrix saREFLECTION;
    CVector VECTOR_MULTI = {0, 0, 0};
    anim_class anim;                                             // 9
    CLightAPI lights[NUMBER_OF_LIGHTS];                          // 10
    Fonction *function_glow_draw = nullptr, *function_before_draw = nullptr;  // 12
    Fonction *function_after_draw = nullptr, *function_singleeye_draw = nullptr;
    uint8_t SKIP_RENDERSCENE = 0;                                // 13
    CVector Decalage = {0, 0, 0};
    int TAG_VIEW_WIREFRAME = 0, FOG_set = 0;
    float R_FOG = 0, G_FOG = 0, B_FOG = 0;
    int FOG_nt = 0;
    float FOG_zfar1 = 0, FOG_zfar2 = 0, FOG_alpha = 0;
    int ZOBIOS = 0;
    float GLOW_PARAM_VALUE_MISC = 0, GLOW_PARAM_VALUE_MISC_K = 0;  // 16
    ZOR* ActualScene = nullptr;
    ZOR* ActualTextureScene = nullptr;
    float pos_RAND = 0, MASS_MAX = 0, MASS_MIN = 0, STATIC_CONSTANT = 0, K_MUL_MASS = 0, K_MUL_GRAVITY = 0;  // 17
    float K_MUL = 0, K_MUL_FORCE = 0, K_MUL_FORCE2 = 0, VELOCITY = 0;
    uint8_t PHYSIC_APPROXIMATION = 0;
    int PHYSIC_ITERATIONS = 0, PHYSIC_LOD = 0;
    float SEUIL_VREL_SOUND = 0;
    int STATIC_METHOD_VALUE = 0;
    uint8_t PHYSIC_FULL_PROCESSING = 0;
    float SCALE_TIME_MUL = 0;
    uint8_t EnabledScaledTime = 0;
    int NITER_ENVPHYSIC = 0;
    float ENV_FRICTION = 0, ENV_RESPONSE = 0, OBJ_RESPONSE = 0, OBJ_FRICTION = 0;
    uint8_t PhysicMultithreadToggle = 1;
    int MEGA_SHADOW_VAR = 0, SHADOWS_SELF = 0;
    CVector CollisionPoint = {0, 0, 0};
    float VALUE_MESHOUILLE = 0, TIME_WATER = 0;                  // 18
    int BROUILLARD_NB = 0, SKIPFRAMECAUSEPROCESSING = 0, LEVEL_HIGHLIGHT = 0, MACHINE_STATE = 1;
    int secondary_rendertarget = 0, scale_rendertarget = 0;
    int SHADOWS_GLOW = 0;                                        // 27
    float SHADOW_LENGTH_VALUE = 0;
    int MEGA_GLOW_FOCUS = 0, accelerator = 0;
    SecondaryScene* SCENES[SECONDARY_SCENES] = {};               // 29
    float LengthZozizUzaze_sc = 0, RadiusZozizUzaze_sc = -1.0f, ScaleZozizUzaze = 0.4f;  // 31
    float ForceZozizUzaze = 0.02f;
    int BRUSH_OBJECT_IN_PROCESS = -1;
    CVector CentreENV = {0, 0, 0};                               // 33
    float RadiusENV = 10.0f, MASSADDENV = -1.0f, K_SEUIL_VREL = 1.5f;
    CVector Camera_old = {0, 0, 0}, Target_old = {0, 0, 0};     // 45
    int NUMBASICLIGHT_RENDER = -1, object_create = 0, added_create = 0, MultiThreadTH = 0;
    int MultiThreadNBTH = -1, THS = 0;
    anim_class* actualanim = nullptr;
    float ZFARGLOW = 10000.0f;
    int base_zor_variable = 1;
    uint8_t SCRIPT_PROG_USE_BYTECODE = 0;
    int BACKGROUND = 1;
    char NameOfBackGroundImagePrev[2048] = "";
    float XCameraPosition = 0, YCameraPosition = 0, ZoomCameraPosition = 0;  // 46
    uint8_t CameraPosition = 0;
    int anbwo = 0, anbwoadd = 0;
    int TextEditorline[4] = {}, TextEditorcol[4] = {};           // 47
    int TextEditorselline1[4] = {-1, -1, -1, -1}, TextEditorselcol1[4] = {-1, -1, -1, -1};
    int TextEditorselline2[4] = {-1, -1, -1, -1}, TextEditorselcol2[4] = {-1, -1, -1, -1};
    int TextEditorpostext[4] = {}, TextEditorposline[4] = {}, TextEditorscrollh[4] = {};
    int nbak = 0;
    int TOGGLE_SELECTSHAPE = 0, SCULPT_MANIA = 0, BRUSH_MANIA = 0, CALC_METABALLS = 0, SELECT_OBJECT = 0;  // 49
    int SELECTVERTEX = 0, TOGGLE_GRID = 0, TOGGLE_ARTIST_MESH = 0, SPRAY_MANIA = 0;
    int SPRAYEDIT_MANIA_MOVE_WINDOW = 0, UNDO_MANIA = 0, UNDOEDIT_MANIA_MOVE_WINDOW = 0, TAG_BUMP_TEXTURE = 0;
    int MAPPEREDIT_MANIA = 0, MAPPEREDIT_MANIA_MOVE_WINDOW = 0, DLG_MESSAGEBOX = -1, FILTER_VOID = 1;
    int FILTER_CULLING = 0, FILTER_FULL = 1, TOGGLE_GREEN = 0, TOGGLE_POZGREEN = 0, TOGGLE_POZADDED = 0;
    int TOGGLE_AMPOULES = 0, TOGGLE_SELECTPATHS = 0, BIDULE_SELECTED = 0, Ibliss = 0;
    int SELECTED_TEXTURE = -1, TRENDER_POSX = 0, SKELET_LINK_DEFORM = 0, REAL_LINK_DEFORM = 1;  // 52
    int LINK_RELAX = 0, STENCILSHADOW_MANIA = 0;
    uint8_t toggle_list = 0;                                     // 54
    int sceneselectedwo = -1, worldlist = 0, addedlist = 0, edshaders = 0, edscript = 0;
    LightingValues DEFAULTCOLOR, LOADCOLOR;                      // 55
    // The tab's macro log, copied whole on a save and back on a load (its texts stay in the
    // scratch pool).
    ScriptLog ScriptEdit_Log = {};
    // The tab's undo history, copied record by record (copyModification) on a save and back on a
    // load: the records' copies, trees and tables are shared with the live history, which keeps
    // them.
    Modification Undo[UNDO_RECORDS];
    int nb_Undo = 0;
};

// One record per tab, null for a tab never used; NUM_SCN_ONGLETS (core) is the live tab.
extern SceneOnglet* SCN_ONGLETS[SCENE_TABS];

// The lighting presets and the default and loaded colours (15 floats each).
extern LightingValues PRESET[4], DEFAULTCOLOR, LOADCOLOR;
// The scene's present lighting values.
LightingValues SceneLightingValues(const ZOR& scene);

// The file path of tab k (SceneTabPath of core/framestate.h): the live tab's ZOR_FILENAME, a
// kept tab's own; null for a tab outside the table, never used, or without a file.
const char* SceneTabFile(int k);
