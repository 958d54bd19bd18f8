// The script functions the frame runs for the scene script: before and after the scene's objects
// (the editor's RenderScene and UpdateFrame), in the glow pass (Rendu), inside a mirror view (the
// scene's ReflectionInteriorFunction); their registration built-ins, the panorama texture of the
// background, and resetSettings. Every caller runs a function with no arguments and ignores its
// result; null is skipped. Main thread.
#pragma once

class Fonction;
class Variable;

extern Fonction *function_before_draw, *function_after_draw, *function_glow_draw;
// The function executeZOR runs (setExecuteZOR; null: none).
extern Fonction* executezorfunc;

// The play clock: its previous reading in seconds; the frame clock's seconds (core/framestate.h's
// FrameClock: a shot's run steps it); the reading taken as the previous one; the milliseconds
// since the previous reading, which becomes this one (GetElapsedTime, the editor's panels).
extern double PLAY_prevdt;
double getPLAYTime();
void TimeInitPLAY();
float TimeGetPLAY();
// The background panorama's texture set by scripts (negative: the environment's own).
extern int SETBACKGROUND;

int script_set_draw_glow_func(Variable* a);
int script_set_draw_func(Variable* a);
int script_set_draw_func2(Variable* a);
int script_reset_draw_func(Variable* a);
int script_draw_reflection(Variable* a);
int script_reset_settings(Variable* a);
