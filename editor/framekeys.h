// The keys that the frame function handles itself, because they act on what the frame is about to
// draw: select all, replay, the bend and taper curve, the clone face count, the shader editor and
// its save, the command line's fade, the shadow method, copy and paste, an added object's
// alternate mesh, the object banks, the selection modes, faces by mapping coordinates, public
// variables, panels and options, and object cycling. Each block is named by the letter A to P
// that the frame uses for the place where it runs. Main thread, inside the frame.
#pragma once

#include "core/framestate.h"

class ZOR;

// The frame runs block A to P here (other letters do nothing).
void FrameKeyBlock(char block);

// The view filters of select-all: world objects with faces, point clouds, added objects below
// kind 88, splats (kinds above 87); all on at start.
extern int DRAW_UPDATEFRAME_WORLDOBJECTS, DRAW_UPDATEFRAME_POINTCLOUDS, DRAW_UPDATEFRAME_ADDITIONNALS,
    DRAW_UPDATEFRAME_SPLATS;
// The command line's fade: alpha 0 to 1, its direction (+1 opening, -1 closing, 0 still), the
// eight fades of its lines and its cursor blink (the error flag of its last command,
// LASTISABUG: editor/commandline.h).
extern float ALPHACOMMAND, INCALPHACOMMAND;
extern float fondu_commands[8];
extern float sc_cligno;
// Copy (1) or paste (2) of objects asked for by a menu, done by the next frame.
extern int EDIT_COPYPASTE;
// TOGGLE_EDIT_SHADERS: core/framestate.h.
// The shader editor's recheck: a key or click starts the countdown (200 frames).
extern int inc_shadereditor, count_shadereditor;
// The faces of the current object are selected by their mapping coordinates.
extern int SELECT_VERTICES_COUNT_UNLOAD;
// Public shader variables are edited with sliders over the running script (with the day-light
// and ambient colours when the second switch is on).
extern int MODE_EDIT_PUBLIC_SHADER_VARIABLES_AMBDAYLIGHT;  // MODE_EDIT_PUBLIC_SHADER_VARIABLES: core/framestate.h

// The shader save (Command-S in the shader editor): the text is written with every line feed
// as carriage return plus line feed into a buffer of SHADER_SAVE_BUFFER bytes, checked against
// every loaded scene that has a shader of the file's name (check answers false for a shader that
// does not compile), and written to path through a temporary file. A text that does not fit, a
// failed check or a failed write leave the file as it was; the message says which. True when
// written.
constexpr int SHADER_SAVE_BUFFER = 262144;
bool SaveShaderText(const char* text, const char* path, bool (*check)(ZOR* scene, int slot, const char* text),
                    char* message, int messageSize);
// Compiles the text as shader slot of the scene (the editor sets CheckErrorShaderEditor,
// editor/shadercheck.h; until then no check passes, so nothing is saved unchecked).
extern bool (*CheckErrorShader)(ZOR* scene, int slot, const char* text);
