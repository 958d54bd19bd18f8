/*
 * Defines the editor and script state that several layers share as plain globals with no lock,
 * together with the clock behind the frame timer. Function pointers that start null need a test
 * before a call, while FrameClock can be called from the start. TimeInit reads that clock to set
 * prevdt.
 */
#include "core/framestate.h"
#include "core/list.h"

#include <ctime>

float LEVELEDIT_TIME_DT = 1.0f;
char current_path[1024] = ".";
char the_name_of_the_bisounours[1024] = "./";
int NUM_SCN_ONGLETS = 0;
int NUM_SCN_ONGLETS_ACTIVE = 0;
int TOGGLE_ADDED = 0;
int TOGGLE_SELECTION = 0;
int WorldObjectSelected[8192];
int TabKeys[512];
int DARK_MODE = 0;
int xMouse = 0, yMouse = 0;
int TOGGLE_SHOWTEXTURES = 0;
int NBRE_TEXTURES_TRENDER = 0;
int (*InitTRenderTextures)() = nullptr;
int32_t PARAMETER_1 = 0;
int32_t PARAMETER_2 = 0;
int32_t PARAMETER_3 = 0;
int32_t PARAMETER_4 = 0;
int32_t LEVEL_HIGHLIGHT = 0;
char parentdir[1024] = ".";
CVector Camera = {0, 0, 0}, Target = {0, 0, 0}, Decalage = {0, 0, 0};
float ROLL = 0;
// The attach indices start at -1 because 0 is a valid object index.
int TAG_CAMERA = 0, TAG_ATTACH_CAMERA = -1, TAG_ATTACH_TARGET = -1, ZOBIOS = 0;
CVector zobie = {0, 0, 0}, zobie2 = {0, 0, 0}, TMP_Target = {0, 0, 0};
int RenderingClosed = 0;
float FRONT = 0.01f, BACK = 6666.0f, ZFARGLOW = 10000.0f;
int SKIP_RENDERSCENE = 0;
float TIME_WATER = 0;
unsigned char CameraPosition = 0;
int STENCILSHADOW_MANIA = 0;
float XCameraPosition = 0, YCameraPosition = 0, ZoomCameraPosition = 0;
int FLAG_NEWOBJECT = 0, INDEX_FLAG_OBJECT = 0, INDEX_ADDED_FLAG_OBJECT = 0;
int SAVE_ANIM_DIRECTX_RENDERING = 0, EYE_TYPE_VR = 0;
int KEYFRAMER_KEYNUM = 0;
double getRealTime() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Seconds plus nanoseconds: 12 s and 500,000,000 ns give 12.5. The monotonic clock's origin is
    // arbitrary, so only differences between readings mean anything.
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double (*FrameClock)() = getRealTime;
double prevdt = 0;

// Reading through FrameClock keeps prevdt on the clock in use; a stepping clock spends one reading
// here.
void TimeInit() { prevdt = FrameClock(); }

int NUMBER_OF_FILESBAR = 0;
const char* (*SceneTabPath)(int k) = nullptr;
int BIDULE_SELECTED = 0, SELECT_OBJECT = 0, PREVIOUS_CLICK = 0, SELECTION = 0, ENTERMOVING = 0;
int SELECTED_TEMP_NODE = -1;
int CALC_METABALLS = 0, TOGGLE_GREEN = 0, SelectedLight = -1;
int TOGGLE_AMPOULES = 0, TOGGLE_TREEEDIT = 0;
void (*SendMessage)(int a, int b, int id, int state) = nullptr;
int WHEEL_VALUE = 0;
int Bouton[2] = {0, 0};
int TOGGLE_TEMPNOADDED = 0;
int nContextMenuTmpItems = 0;
ContextMenuTmpItem ContextMenuTmpItems[CONTEXT_MENU_TMP_ITEMS];
int SCENEMODULEACT = -1;
int edscript = 0, edshaders = 0, old_edscript = 0;
int DOUBLECLIC = 0;
int TOGGLE_EDIT_SHADERS = 0;
int MODE_EDIT_PUBLIC_SHADER_VARIABLES = 0;
int TOGGLE_ONINTERAC = 1;
char current_path_textures[1024] = "";
int tag_preserve1 = 0, tag_preserve2 = 0, tag_preserve3 = 0, tag_preserve4 = 0, tag_preserve5 = 0, tag_preserve6 = 0,
    tag_preserve7 = 0;
int TAG_ANIM_SHOWGRID = 1;
int SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 0;
int TAG_ANIM_SHOWINFOS = 0, TAG_ANIM_LIGHTS = 0, TAG_ANIM_OBJINFOS = 0;
int TIME_MACHINE = 0;

// The header only forward-declares CList, so this definition needs the full class from
// core/list.h.
CList<ArtistPoint> shape_artistmesh;
