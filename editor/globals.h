// The editor's frame state: the command globals posted for the next frame, the view and panel
// sizes, the play state, the tooltip and message hand-overs and the frame function's own globals.
// The frame state that lower layers read lives with them (core/framestate.h, core/log.h,
// animation/keyframes.h, platform/shell/events.h) and is not repeated here.
//
// Threads: everything is the main thread's, except the hand-overs that workers post into: a
// worker copies its text (bounded) first, then releases the flag; the frame acquires the flag
// before it reads the text (exitThreadProc, DEFER with str_Attention, UpdateStuffs, the tooltip
// texts while exitThreadProc is 0, env_jp2_active).
#pragma once

#include "core/framestate.h"
#include "core/list.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "gui/panel.h"
#include "fx/particleengine.h"
#include "gui/textpanel.h"
#include "modelling/current.h"
#include "scene/secondary.h"
#include "scriptlib/fogvars.h"  // the glow settings

#include <atomic>
#include <cstdint>
#include <cstdio>

// ------------------------------------------------------------------- command globals (-1: none)
extern int do_ID;                      // a command to run once through RunCommand(666, id, 0)
extern int do_EXEC;                    // the editor module to start
extern int command_act;                // an action code 0 to 51, 1000000 + a command, or -1975
extern char command_str[1024];         // the path that goes with command_act
extern int COMMAND_CREATE_FUNCTION;    // a command to run once
extern int recurs;                     // 1 while a posted command runs (re-entry guard)
extern int EditorFrameDepth;           // above 0 while GAMES_PROGRAMME_PRINCIPAL_PLAY runs
// 0 while a worker command runs, 1 otherwise (the frame reads worker results only then).
extern std::atomic<int> exitThreadProc;
// A message waiting in str_Attention (posted off the main thread).
extern std::atomic<uint8_t> DEFER;
// Set by workers: the frame re-reads every added object's attribute text.
extern std::atomic<int> UpdateStuffs;
// 1 once the environment picture is decoded (its loader thread); 2 once the frame uploaded it.
extern std::atomic<int> env_jp2_active;
// Load options of the next scene load (the load dialog's check boxes).
extern int add_objects_to_the_scene, dont_load_textures;
// 666: another scene is about to be loaded (the frame stops the animation); 777: stop a module.
extern int load_another_zor;

// ------------------------------------------------------------------- view and panel sizes
extern int SIZE_MAINWINDOW_X, SIZE_MAINWINDOW_Y;  // window size last written to the options
extern float SIZE_RIGHT_WINDOW, saveSIZE_RIGHT_WINDOW;  // panel column width (240 at start)
extern int SIZE_TRENDER_Y;             // height of the texture strip (160)
extern int TOGGLE_SHOWRIGHTWINDOW;     // the panel column is shown (1 at start)
extern int TOGGLE_SHOWTEXTURES_DRAW;   // panels and strip must be redrawn
extern int FORCE_DRAW_RIGHT_WINDOW, PREV_FORCE_DRAW_RIGHT_WINDOW;
extern int H_SIZE_RRENDER_X, H_SIZE_TRENDER_Y;
extern int RENDERX, RENDERY;           // the 3D view's size in pixels
extern int PRIMARY_RENDER;             // render target of the 3D view (13 the window)
extern int CORRESPONDACE_TEXTURE[448]; // slot numbers of the texture strip's entries

// ------------------------------------------------------------------- play state and editors
extern int RELOAD_EDITSCRIPT_STOPANIM; // 1 reopen the script editor at stop, 2 the shader editor
// edscript, edshaders, old_edscript: core/framestate.h.
extern int ALPHA_COUNTER_TEXTEDITOR, ALPHA_COUNTER_SHDEDITOR;
constexpr int NUM_ALPHA_COUNTER_TEXTEDITOR = 6;
extern int TABCOMMAND;                 // the typed command line is open
extern int ACT_SPACE, TA_last;
extern int MAPPEREDIT_MANIA, SCULPT_MANIA, BRUSH_MANIA, UNDO_MANIA, GEOMETRY_BLENDING, GEOMETRY_TAPING;
// TOGGLE_AMPOULES and TOGGLE_TREEEDIT: core/framestate.h; TOGGLE_SELECTSHAPE: modelling/shaping.h.
extern int TOGGLE_SELECTPATHS, ACTIVATE_TRANSFORM;
// STENCILSHADOW_MANIA: core/framestate.h.
extern int SELECT_FACES_MAPPING_COO, TOGGLE_GRID, TEXTURES_GALLERY;
extern int VEGETAL_SELECTED, SELECTED_TEXTURE, RELOAD_TEXTUREWINDOW;
// The daylight direction saved by "Backup Vector" (editor/attributecommands.cpp).
extern CVector DAYLIGHTVECTORBACKUP;
extern int aBouton[2];                 // the buttons as the previous frame left them
// WHEEL_VALUE: core/framestate.h.
// The module playing (null: none): SCENEMODULE, scene/secondary.h.

// ------------------------------------------------------------------- messages and tooltips
constexpr int TOOLTIP_TEXT_SIZE = 4096;
constexpr int ATTENTION_SIZE = 1024;
extern char tooltipmsgstr[TOOLTIP_TEXT_SIZE], tooltipmsgstr2[TOOLTIP_TEXT_SIZE];
extern float WAIT_TOOLTIP;             // frames left before the tooltip goes (-1 at start)
extern float temp_str_tooltip_message_drawed;
extern char str_Attention[ATTENTION_SIZE];
extern char str_context_help_warning[TOOLTIP_TEXT_SIZE];
extern char ZOR_FILENAME[2048];        // the current scene file, empty: none
extern int WINDOWS_LAYER;              // the mouse is over an open tool window
extern float mappereditmania[2], sprayeditmania[2], undoeditmania[2];  // tool window origins

// ------------------------------------------------------------------- freehand shape
// (The stroke itself, shape_artistmesh, is core/framestate.h's: the mesh scripts read it.)
extern int TOGGLE_ARTIST_MESH;         // 0 off, 1 armed, 2 drawing

// ------------------------------------------------------------------- movie start
extern char SAVE_ANIM_DIRECTX_RENDERING_str[1024];
extern float SAVE_ANIM_DIRECTX_RENDERING_INCDT, SAVE_ANIM_DIRECTX_RENDERING_LEVELEDIT_TIME_DT;
extern int SAVE_ANIM_DIRECTX_RENDERING_FRAMES;  // frames the capture writes (k x f - 1)
extern int export_as_sequence, ANIM_PLAY_FIRST;
extern FILE* FILE_EXPORT_MOVIE;

// ------------------------------------------------------------------- frame function
extern uint8_t RendringInProgress;
extern float cligno;
extern CMatrix MVIEW;
extern CVector mousevector;
// True when the mouse lies inside the open mapping editor window's texture view
// (editor/toolwindows.h).
bool Window_MapperMania_IN();
extern float velZoom;
extern int ResizeWidthHeightSecondarySurface[32][2];
extern int SKIPFRAMECAUSEPROCESSING;
extern float GlowStep;                 // this frame's glow step (0: no glow pass)
extern float angle_light;
extern int execute_module_tag;
extern int counter_scale_translation_rotation, SELECTCONTINUOUSFACES;  // DOUBLECLIC: core/framestate.h
extern int scene_notbumpfromheight;
extern int TAG_RESIZE_TARGET, TAG_SNAPSHOT_OBJECT, TAG_PROBE_POSE;
extern int VIEW_REPLICATE_ADDED, VIEW_BANK_OBJECTS;
extern uint8_t PlainView;              // this frame shows nothing being edited (pacing)

// The editor's view distance of the scene, its camera zoom velocity: repaired when not a number.
// The current object (CurrentObject: the added or world object, by TOGGLE_ADDED, at the scene's
// current index) is the modelling tools': modelling/current.h.
