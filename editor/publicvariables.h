// Published values of the running script: shader parameters and script globals that the script
// publishes are listed in a panel over the top left of the 3D view, each number with a spinner
// (an up arrow above, a down arrow below) to tune it live. Every change goes straight back into
// the shader parameter or the script variable, and the statements that reproduce all current
// values go on the clipboard. Main thread, inside the frame.
//
// Layout units: H the editor font's height in pixels, text at scale 0.35, C the width of "00.000"
// (a number column) and L that of "WWWWWWWWW" (the label column) at that scale.
#pragma once

#include "core/vector.h"

#include <cstdint>

class Variable;
class ZOR;

constexpr int PUBLIC_ROWS = 512;
constexpr int PUBLIC_CLIPBOARD = 8192;  // the clipboard text's room, terminator included
constexpr int PUBLIC_LINE = 256;        // one line's room

struct PublicVariable {
    int32_t slot;       // the script shader slot whose effect owns the parameter (kind 0)
    int32_t kind;       // 0 shader parameter, 1 script int, 2 script float, 3 script vector
    char name[128];
    float value[4];
    float def[4];
    float fvalue, fdef;
    int32_t ivalue, idef;
    Variable* variable;  // the script variable (kinds 1 to 3), not owned
};

extern PublicVariable ShaderVariables[PUBLIC_ROWS];
extern int nShaderVariables;
// The defaults of the general rows: the scene's colours when the panel opened.
extern CRGBA AmbientColorVariable, AmbientInteriorColorVariable, DayLightColorVariable;

// A kind-0 row of slot and name with (x, y, z, w); an existing row of that slot and name is kept
// as tuned (0). Returns the row count; 0 too when the table is full (the row is refused).
int PublishShaderVariable(int slot, const char* name, float x, float y, float z, float w);
// Rows of a script integer, float or vector (types 1, 2 and a block of the vector structure);
// no duplicate check. Another type, or a full table, adds nothing.
void PublishIntVariable(Variable* v);
void PublishFloatVariable(Variable* v);
void PublishVectorVariable(Variable* v);

// The spinner at (x, y): true when the value changed this frame. A click on the number gives the
// default; a left click on an arrow 5 % more or less (the integer 1), a right click 0.1 more or
// less, 0.2 to 0.5 with a digit key 2 to 5 held (the integer 1 to 5). A click is consumed.
bool DrawPublicValue(float x, float y, float* value, float def);
bool DrawPublicValueInt(float x, float y, int* value, int def);
// Rows: the quoted name (a click on it gives back every default) and the spinners; true when
// the row changed (written back into its effect or variable).
bool DrawPublicVariable(int i, float x, float y);
bool DrawGlobalPublicVariable(int i, float x, float y);
// A colour row, edited in place; returns its right edge.
float DrawGeneralVariable(float x, float y, CRGBA& value, CRGBA& def, const char* label);
// The panel; the clipboard gets the rows' statements when a shader or script row changed.
void DrawPublicVariables(float x, float y);
// The statements of every row, one line each in table order, into out (at most room bytes with
// the terminator; a line that does not fit ends the text). Returns the length.
int PublicVariablesText(char* out, int room);
// The count of rows (the frame's toggle needs one), and the general rows' defaults taken from the
// scene's colours.
int ShaderVariableCount();
void PublicColoursFromScene(ZOR* scene);
