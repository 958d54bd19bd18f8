// Editor frame and script-run state that lower layers read; the editor sets it.
#pragma once

#include <cstdint>
#include "core/vector.h"

// Frame time of the running script and the animation playback, in units of 1/60 s.
extern float LEVELEDIT_TIME_DT;
// Folder of the current scene file without a trailing '/', and the same followed by '/', which
// the loading built-ins put before a file name (the launch folder until a scene is loaded).
extern char current_path[1024];
extern char the_name_of_the_bisounours[1024];
// The scene tab shown in the editor, and the tab whose script is running.
extern int NUM_SCN_ONGLETS;
extern int NUM_SCN_ONGLETS_ACTIVE;

// Editor selection state the scene reads: TOGGLE_ADDED is 0 while the editor works on world
// objects (else on added objects), TOGGLE_SELECTION is on for multiple selection, and
// WorldObjectSelected holds one flag per object slot (world or added as TOGGLE_ADDED says).
extern int TOGGLE_ADDED;
extern int TOGGLE_SELECTION;
extern int WorldObjectSelected[8192];
// Key states of the frame, copied from the event handlers by the platform layer (non-zero while
// held): 32 the space bar, 328 either Shift, 329 left Shift, 330 right Shift, 331 either Control,
// 332 left Control, 333 right Control, 334 either Option, 335 left Option, 336 right Option, 337
// either Command, 338 left Command, 339 right Command, 340 Caps Lock. Tools read it when they run.
extern int TabKeys[512];
// 1 under a dark desktop theme (the shell never detects one, so 0); previews and dialogs read it.
extern int DARK_MODE;
// Mouse position of the frame in window pixels (origin top left, y down), written once per frame
// by the platform layer.
extern int xMouse, yMouse;
// The editor's texture strip: shown while TOGGLE_SHOWTEXTURES is set; InitTRenderTextures (set by
// the editor, null until then) rebuilds it and returns its entry count, kept in
// NBRE_TEXTURES_TRENDER.
extern int TOGGLE_SHOWTEXTURES;
extern int NBRE_TEXTURES_TRENDER;
extern int (*InitTRenderTextures)();
// Scene parameters that scripts set (PARAMETER1 to PARAMETER4); saving a scene copies them into it.
extern int32_t PARAMETER_1;
extern int32_t PARAMETER_2;
extern int32_t PARAMETER_3;
extern int32_t PARAMETER_4;
// Highlight level of the editor's frame (HIGHLIGHT); the editor's panels reset it.
extern int32_t LEVEL_HIGHLIGHT;
// The user data folder, without a trailing '/' (the shell sets it at start; "." until then).
extern char parentdir[1024];

// Editor view and keyframe state the animation reads: the camera orbit vector, its target and
// offset; an explicit orbit (two angles in 1/4096 turn and a distance) used while CameraPosition
// is set; objects created while an animation exists (FLAG_NEWOBJECT 666, from the given indices).
extern CVector Camera, Target, Decalage;
// The scripts' camera: the roll about the view direction in degrees; the camera mode (0 normal,
// 1 the camera kept at zobie from the target, 666 the scene's stored camera and target); the
// added object whose position is the camera (-1 none) and the one whose position is the target
// (-1 none; -2 and below clone -2 minus the value); ZOBIOS set: the target is the fixed point
// zobie2; the copy of the camera target taken at each composition (the camera's copy is
// TMP_Camera, fx/particleengine.h); RenderingClosed set while a script's frame is closed.
extern float ROLL;
extern int TAG_CAMERA, TAG_ATTACH_CAMERA, TAG_ATTACH_TARGET, ZOBIOS;
extern CVector zobie, zobie2, TMP_Target;
extern int RenderingClosed;
// The scripts' near and far clip distances of the view (0.01, 6666) and the far distance of the
// glow pass (10000); the scene tab record keeps a copy of ZFARGLOW per tab.
extern float FRONT, BACK, ZFARGLOW;
// The water effect's clock (advanced by the frame).
extern float TIME_WATER;
// A script asked the view to leave out its own scene drawing (renderSkipDraw).
extern int SKIP_RENDERSCENE;
extern unsigned char CameraPosition;
extern float XCameraPosition, YCameraPosition, ZoomCameraPosition;
extern int FLAG_NEWOBJECT, INDEX_FLAG_OBJECT, INDEX_ADDED_FLAG_OBJECT;
// Non-zero while the editor renders the animation to image files; the VR eye selector.
extern int SAVE_ANIM_DIRECTX_RENDERING, EYE_TYPE_VR;
// The shadows of the editor's view (0 none, else their level): the editor's shadow switch and the
// scripts' shadow setting; a script's draw of a secondary scene reads it.
extern int STENCILSHADOW_MANIA;
// The bone keyframer's current key slot (0 to 1023).
extern int KEYFRAMER_KEYNUM;
// The monotonic clock (CLOCK_MONOTONIC) in seconds; any thread.
double getRealTime();
// The frame timer's clock: getRealTime, or a stepping clock that a reproducible run sets (each
// reading 1/60 s later than the one before). prevdt is its previous reading; TimeInit stores its
// present one, so that the next TimeGet (the shell's) measures from here. Main thread.
extern double (*FrameClock)();
extern double prevdt;
void TimeInit();
// The editor's scene tabs: NUMBER_OF_FILESBAR of them, SceneTabPath(k) the file path of tab k (the
// editor sets it; null: no tab is open).
extern int NUMBER_OF_FILESBAR;
extern const char* (*SceneTabPath)(int k);
// Editor selection and interaction state that the object deletions reset; TOGGLE_GREEN: the
// editor works on plants (CurrentWorldObject is then a plant index); SelectedLight: the light the
// light tools act on.
extern int BIDULE_SELECTED, SELECT_OBJECT, PREVIOUS_CLICK, SELECTION, ENTERMOVING, SELECTED_TEMP_NODE;
extern int CALC_METABALLS, TOGGLE_GREEN, SelectedLight;
// Light editing (the light tools act on SelectedLight while TOGGLE_AMPOULES is 1) and bone-tree
// editing (the transforms act on the current world object's tree while TOGGLE_TREEEDIT is set).
extern int TOGGLE_AMPOULES, TOGGLE_TREEEDIT;
// The editor's toolbar: with a = 1 and b = 12 sets the state of the button of command id (1
// normal, 3 pressed); null until the editor sets it.
extern void (*SendMessage)(int a, int b, int id, int state);
// Mouse buttons of the frame, written once per frame by the platform layer's event reader: entry 0
// the left button, entry 1 the right, 1 while pressed; code that consumes a click writes 0.
extern int Bouton[2];
// Mouse wheel amount not yet consumed in this frame (set each frame by the editor's programme).
extern int WHEEL_VALUE;
// What a new scene keeps (the new-scene dialog's check boxes; the script library's scene clean
// sets them too): 1 the world objects, 2 the added objects, 3 the plants, 4 the textures and bump
// maps, 5 the lights, 6 the script texts and editor, 7 the embedded files.
extern int tag_preserve1, tag_preserve2, tag_preserve3, tag_preserve4, tag_preserve5, tag_preserve6, tag_preserve7;
// The context-menu items the running module's script has just provided (its windowing sets it;
// the editor's context-menu choice offers them once and clears it).
extern int nContextMenuTmpItems;
// The item list itself, written by the script windowing and read by the context menu (kind
// 666666), in list order. id: the value reported when chosen; name: the title (at most 128
// characters, zero-terminated); type: 0 an item or a submenu opener, 1 the end of the innermost
// open submenu, 2 the end of the list; submenu: 1 when a record of type 0 opens a submenu titled
// name; grayed: 1 for an item shown without an action. A well-formed list ends with its one record
// of type 2, closes every opener and nests at most CONTEXT_MENU_LEVELS - 1 levels below the root.
constexpr int CONTEXT_MENU_TMP_ITEMS = 4096;
constexpr int CONTEXT_MENU_LEVELS = 16;
struct ContextMenuTmpItem {
    int32_t id;
    char name[129];
    uint8_t type;
    uint8_t submenu;
    uint8_t grayed;
};
extern ContextMenuTmpItem ContextMenuTmpItems[CONTEXT_MENU_TMP_ITEMS];
// The id of the script item chosen in the context menu, -1 while none is pending; the script
// windowing reads it and resets it.
extern int SCENEMODULEACT;
// Editor states the script library reads: the script and shader editor panes are open (edscript,
// edshaders; old_edscript the pane's state before a play); the double-click counter (50 after a
// double click of the first button, lowered by one each frame); the shader editing mode; the
// editing of public shader variables over the running script; the master switch of the editor's
// own mouse interaction with the scene (1 at start); the folder of the scene's textures.
extern int edscript, edshaders, old_edscript;
extern int DOUBLECLIC;
extern int TOGGLE_EDIT_SHADERS;
extern int MODE_EDIT_PUBLIC_SHADER_VARIABLES;
extern int TOGGLE_ONINTERAC;
extern char current_path_textures[1024];
// 0 lets a creation command show its tooltip; set when the editor picks an added object.
extern int TOGGLE_TEMPNOADDED;
// While the scene's script plays the ground grid is drawn only while this is non-zero (1 at start).
extern int TAG_ANIM_SHOWGRID;
// Set while the scene's script was compiled in the editor's debug mode (script libraries then
// report index faults they otherwise pass over).
extern int SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG;
// While it plays: the play indicator, the lights and the object axes are shown while these are 1
// (0 at start); scripts switch them with setParam.
extern int TAG_ANIM_SHOWINFOS, TAG_ANIM_LIGHTS, TAG_ANIM_OBJINFOS;
// Set by scripts (setTimeMachine): the frame's glow composite blends with the inverted alpha
// (blend 71) instead of the plain one (1). 0 at start.
extern int TIME_MACHINE;

// The freehand stroke of the artist mesh, in window pixels in drawing order: the editor fills it
// while the stroke is drawn, the mesh scripts (scriptlib/script_meshes.h) read and replace it.
// (The list class is core/list.h's, included where the stroke is walked: the networking's own
// list may not meet it.)
struct ArtistPoint {
    int x, y;
};
template <class T>
class CList;
extern CList<ArtistPoint> shape_artistmesh;
