/*
 * Gives the editor's shared frame state its storage and the values it holds before the first
 * frame. There are no functions here, so a changed start value changes how the editor opens.
 */
#include "editor/globals.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

// The posted commands start at -1 because 0 is itself a valid action code for command_act.
int do_ID = -1, do_EXEC = -1, command_act = -1, COMMAND_CREATE_FUNCTION = -1, recurs = 0;
char command_str[1024] = "";
// Starts at 1, as no worker is running yet; a start at 0 would make the frame hold back from
// worker results.
std::atomic<int> exitThreadProc{1};
int EditorFrameDepth = 0;
// Initialised with braces because an atomic cannot be copied, and before C++17 the form with =
// does not compile.
std::atomic<uint8_t> DEFER{0};
std::atomic<int> UpdateStuffs{0};
std::atomic<int> env_jp2_active{0};
int add_objects_to_the_scene = 0, dont_load_textures = 0;
int load_another_zor = 0;

int SIZE_MAINWINDOW_X = 1000, SIZE_MAINWINDOW_Y = 750;
float SIZE_RIGHT_WINDOW = 240.0f, saveSIZE_RIGHT_WINDOW = 240.0f;
int SIZE_TRENDER_Y = 160;
int TOGGLE_SHOWRIGHTWINDOW = 1;
int TOGGLE_SHOWTEXTURES_DRAW = 0;
int FORCE_DRAW_RIGHT_WINDOW = 0, PREV_FORCE_DRAW_RIGHT_WINDOW = 0;
int H_SIZE_RRENDER_X = 0, H_SIZE_TRENDER_Y = 0;
// RENDERX, RENDERY and MVIEW are defined with the raytracer (softrender/raytrace.cpp), which reads them
// below the editor.
int PRIMARY_RENDER = 13;
// Without an initialiser the array is zeroed, so until it is filled each entry reads as slot 0,
// not as empty.
int CORRESPONDACE_TEXTURE[448];

int RELOAD_EDITSCRIPT_STOPANIM = 0;
int ALPHA_COUNTER_TEXTEDITOR = 0, ALPHA_COUNTER_SHDEDITOR = 0;
int TABCOMMAND = 0;
int ACT_SPACE = 0, TA_last = 0;
int MAPPEREDIT_MANIA = 0, SCULPT_MANIA = 0, BRUSH_MANIA = 0, UNDO_MANIA = 0, GEOMETRY_BLENDING = 0, GEOMETRY_TAPING = 0;
int TOGGLE_SELECTPATHS = 0, ACTIVATE_TRANSFORM = 0;
int SELECT_FACES_MAPPING_COO = 0, TOGGLE_GRID = 1, TEXTURES_GALLERY = 0;
int VEGETAL_SELECTED = -1, SELECTED_TEXTURE = -1, RELOAD_TEXTUREWINDOW = 0;
int aBouton[2] = {0, 0};

// Both texts share one size constant with their declaration, so code that copies into them should
// bound itself by TOOLTIP_TEXT_SIZE.
char tooltipmsgstr[TOOLTIP_TEXT_SIZE] = "", tooltipmsgstr2[TOOLTIP_TEXT_SIZE] = "";
float WAIT_TOOLTIP = -1.0f;
float temp_str_tooltip_message_drawed = 0;
// A plain buffer with no lock of its own: only the order of text first, DEFER second keeps the
// frame from reading half a message.
char str_Attention[ATTENTION_SIZE] = "";
char str_context_help_warning[TOOLTIP_TEXT_SIZE] = "";
char ZOR_FILENAME[2048] = "";
int WINDOWS_LAYER = 0;
float mappereditmania[2] = {0, 0}, sprayeditmania[2] = {0, 0}, undoeditmania[2] = {0, 0};

int TOGGLE_ARTIST_MESH = 0;

char SAVE_ANIM_DIRECTX_RENDERING_str[1024] = "";
float SAVE_ANIM_DIRECTX_RENDERING_INCDT = 0, SAVE_ANIM_DIRECTX_RENDERING_LEVELEDIT_TIME_DT = 0;
int SAVE_ANIM_DIRECTX_RENDERING_FRAMES = 0;
int export_as_sequence = 0, ANIM_PLAY_FIRST = 0;
FILE* FILE_EXPORT_MOVIE = nullptr;

uint8_t RendringInProgress = 0;
float cligno = 0;
CVector mousevector = {0, 0, 0};
float velZoom = 0;
// All 32 pairs are written out because C++ fills omitted elements with 0, not with the -1 given to
// the first ones.
int ResizeWidthHeightSecondarySurface[32][2] = {
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
int SKIPFRAMECAUSEPROCESSING = 0;
float GlowStep = 0;
float angle_light = 0;
int execute_module_tag = 0;
int counter_scale_translation_rotation = -1, SELECTCONTINUOUSFACES = 0;
int scene_notbumpfromheight = 0;
int TAG_RESIZE_TARGET = 0, TAG_SNAPSHOT_OBJECT = 0, TAG_PROBE_POSE = 0;
int VIEW_REPLICATE_ADDED = 0, VIEW_BANK_OBJECTS = 0;
uint8_t PlainView = 0;

