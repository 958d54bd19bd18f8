// The script library's calls into the editor: pointers the editor sets when it starts
// (`EditorHooks`, editor/startup.cpp). They are null for the command line and the tests, where
// each call takes its plain path, said below. The tools' calls into the editor below this library
// are in core/editorhooks.h.
#pragma once

class CObject3D;
class Program;
class Variable;
class WPanel;
class ZOR;
class CVector;
class CMatrix;
class Fonction;
struct IMAGE_DATAS;
struct bwDialog;
class WPanel;
class Fonte;

// The first step of every built-in that loads a secondary scene from a file (plain, on the fly,
// from a script, by class): `file`, relative to the edited scene's folder, may be open in another
// scene tab. 1: that tab now serves `slot` with its own scene (the built-in compiles the scene's
// script and hands the program to UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR); 666: the tab
// holding the file is not set to be rendered (the built-in raises "The scene "%s" is not set to
// be rendered."); 0: the built-in loads the file from disk. Null: 0.
extern int (*SECONDARY_SCENE_LOAD_IN_EDITOR)(int slot, const char* file);
// The program compiled for the tab that serves a slot after a 1 above. Null: nothing to hand.
extern void (*UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR)(Program* p);
// Rebuilds added object n's vertex buffers when its change mark is raised (the editor's
// UpdateVertexBufferAdded). Null: updateVertexBuffer logs "UpdateVertexBufferAdded N" in the
// service log (core/editorhooks.h) and answers -1.
extern void (*UPDATE_VERTEX_BUFFER_ADDED)(int n);
// The scene texture slot of the tile selected in the editor's texture strip, 0 when none (the
// editor's TextureFromWindowTexture). Null: getTextureSelectedIndex logs the call in the service
// log and answers 0.
extern int (*TEXTURE_FROM_WINDOW_TEXTURE)();
// Renders object off-screen from eye towards target into a newly allocated RGBA image (the
// caller frees its pixels); bound not 0 moves the eye along that direction so that the object's
// box fills the view (the editor's CreateNewTextureFromObjectSingle). Null: renderAddedToTexture
// logs "CreateNewTextureFromObjectSingle" in the service log and answers -1.
extern void (*CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE)(CObject3D* object, IMAGE_DATAS* image, CVector eye, CVector target,
                                                     int, int bound);
// Puts len bytes of a text on the system clipboard: the editor sets its text model's SetClip
// (gui/edit.h, whose name this pointer cannot share). Until then the shell's clipboard
// (platform/shell/clipboard.h), each line feed written as CR LF.
extern void (*SCRIPT_SETCLIP)(const char* text, int len);
// stopAnim and StopAnim: the editor's next frame stops the script run, as the stop command does
// (its stop request word set to 666). Null: nothing to stop (the command line ends its run by
// itself).
extern void (*SCRIPT_REQUEST_STOP)();
// The camera's focus of a frame's view (SetViewMatrix): the editor's SetFocusAS (the wheel's zoom
// while the pointer is in the view, then the target on the current object plus Decalage, the
// orbit offset moved by it). Null: the same without the wheel.
extern void (*SCRIPT_SET_FOCUS)();
// The scripts' scene passes: the editor's RenderScene (full: the complete pass, else the reduced
// glow pass) and its 3D view's UpdateFrame. Null: the built-in fails with "No editor to draw
// the scene." (logged).
extern void (*SCRIPT_RENDER_SCENE)(bool full);
extern void (*SCRIPT_UPDATE_FRAME)(bool full);
// ToggleSuperRendu: the scene's lighting computed as the editor's Calculate does it (shadow
// trees, lightmaps, lit copies and buffers; the editor's ThreadDialog); false for a scene it does
// not compute (the editor computes its main scene's). Null: the built-in fails with "No editor to
// compute the lighting." (logged).
extern bool (*SCRIPT_COMPUTE_LIGHTING)(ZOR* scene);
// isHighRes: the width of the editor's window in pixels. Null: 0 (no window).
extern int (*SCRIPT_WINDOW_WIDTH)();
// setDayNight: the environment effect's day-night vector "KOEF" becomes (night, red, 0). Null:
// no environment effect to set.
extern void (*SCRIPT_DAY_NIGHT)(float night, float red);
// The environment textures 1100 and 1101 of a script (the editor's ENVScriptLoad and
// ENVScriptRestore, editor/environment.h): true when the file at path (data null) or the size
// bytes at data, named name, decoded and became both textures at the image's size; the restore
// makes them again from the start-up's environment. Null: loadEnvironment and restoreEnvironment
// fail with "No editor environment." (logged).
extern bool (*SCRIPT_ENV_LOAD)(const char* path, const char* name, const char* data, int size);
extern void (*SCRIPT_ENV_RESTORE)();
// While a module plays, a script dialog shown in a window of its own with its modal loop (the
// dialog layer's CreateDialogC, platform/dialogs/dialogs.h; set by DialogHooks). Null: a
// module's dialogs are drawn over the view like the others.
extern void (*SCRIPT_CREATE_DIALOG)(bwDialog* dialog);
// A script dialog about to be deleted (freeDialog, freeAllDialog, the message box's closing, a
// module's dialog loop, the run's end): the dialog layer stops showing it, since its window's
// controls read the dialog's items (set by DialogHooks). Null: only the frame pass shows them.
extern void (*SCRIPT_DIALOG_DELETED)(bwDialog* dialog);
// The editor's panel of that title (its GetPanelByName; null until the editor sets it, and then
// null for a title it lacks): the bone tracks write the key number into the "Bones Edit" panel.
extern WPanel* (*SCRIPT_GET_PANEL_BY_NAME)(const char* title);
// The fonts of the built-in "interface": its normal and its highlighted text (the editor's font
// and fontz). Null: the default font Rfont for both.
extern Fonte* SCRIPT_FONT_NORMAL;
extern Fonte* SCRIPT_FONT_HIGHLIGHT;
// GenScriptDo: one generated line run by the editor's macro interpreter on a scene (the
// editor's script_command, editor/scriptcommand.h, with the lines marked as a script's so that a
// keyword opening a file goes through the scripts' path guard); the line is cleaned in place.
// Null: GenScriptDo logs "GenScriptDo LINE" in the service log and skips the line.
extern bool (*SCRIPT_COMMAND)(char* line, ZOR* scene);
// SceneClean: the editor's share of a new scene (the undo history freed and made again, the
// file name cleared, the macro log emptied, the scratch strings released, the lighting marked not
// computed, the last objects and the selected plant forgotten). Null: SceneClean logs that it had
// none of these to reset.
extern void (*SCRIPT_SCENE_CLEAN)();
// The editor's table of published values (editor/publicvariables.h): a shader parameter row of
// slot and name with four floats (none added when that slot and name has one), and rows pointing
// at a script global of type int, float or vector (another type adds nothing). Null: nothing is
// published; the call is logged in the service log ("AddShaderVariablePublic SLOT NAME", the
// others with the global's name).
extern int (*AddShaderVariablePublic)(int slot, const char* name, float x, float y, float z, float w);
extern void (*AddIntVariablePublic)(Variable* v);
extern void (*AddFloatVariablePublic)(Variable* v);
extern void (*AddVectorVariablePublic)(Variable* v);
// The editor's probe and reflection textures (editor/probes.h: CreateNewTextureProbe, slot < 0 a
// new texture, and CreateNewTextureReflection), its realtime probes through a capture surface
// (editor/realtimeprobe.h: DrawSecondaryProbe, DrawSecondaryProbe4), the view of probe face f
// (ProbeParams: view matrix, tile, mirrors, camera and target) and one fog layer at a view
// distance with the given texture, colour and alpha (editor/background.h's DrawBrouillard). Null:
// the built-ins that need them fail with "No editor to draw the scene." (logged).
extern int (*SCRIPT_CREATE_TEXTURE_PROBE)(int slot, CVector pos, Fonction* hook);
extern int (*SCRIPT_CREATE_TEXTURE_REFLECTION)(int slot, CVector pos, CVector dir, Fonction* hook, int dump);
extern int (*SCRIPT_DRAW_SECONDARY_PROBE)(int destination, int capture, CVector pos, Fonction* hook);
extern int (*SCRIPT_DRAW_SECONDARY_PROBE4)(int destination, int capture, CVector pos, Fonction* hook);
extern void (*SCRIPT_PROBE_PARAMS)(CVector pos, CMatrix* view, int face, int* column, int* row, int* mirrorX, int* mirrorY,
                                   CVector* camera, CVector* target);
extern void (*SCRIPT_DRAW_BROUILLARD)(float width, float height, float distance, int texture, float r, float g, float b,
                                      float a);
