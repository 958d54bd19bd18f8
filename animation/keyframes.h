// Keyframe animation of a scene: the record anim_class (animation/bones/animclass.h) of the edited
// scene, Anim, its sizing, resets and camera orbit (keyframes.cpp), recording and playback
// (playback.cpp), the editing tools (keyframetools.cpp) and the resampling tools
// (resampling.cpp). Every operation acts on Anim and the edited scene Scene unless a scene or a
// record is named; all run on the main thread.
//
// The editor's services these operations call are bridges the editor sets when it starts: until
// then the script-run functions stop the program with a message, and the panel and tooltip ones
// do nothing (there is no panel) or print.
#pragma once

#include "animation/anim.h"
#include "animation/bones/animclass.h"
#include "core/list.h"
#include "core/maths.h"
#include "core/zerotable.h"

class ZOR;
class Program;

// ------------------------------------------------------------------------ playback state
extern float ANIM_DT;                  // the clock of the scene being played, in frames
extern int TAG_ANIM_SINGLE;            // 1: play once (default); 0: loop
extern int TAG_ANIM_EXECUTESCRIPT;     // 1: run the scene script during playback (default)
extern int TAG_ANIM_CAMERA;            // 1: playback and ANIM_GetKey drive the camera
extern CVector GlobalCoo, GlobalRot;   // offsets added to blended positions and rotations
extern int anbwo, anbwoadd;            // object counts when an animation was adopted

// ------------------------------------------------------------------------ editor bridges
// Script runs of the editor (one LOOP step; OPEN; stop and CLOSE).
extern void (*PlayScriptAnim)();
extern void (*StartScriptAnim)();
extern void (*StopScriptAnim)(int mode);
// Script editor slots: saves the current slot and loads another (0-3), with or without its panel.
extern void (*ChangePanelScriptOptions)(int slot);
extern void (*QuickChangePanelScriptOptions)(int slot);
extern int SCRIPT_CHECK_START, SCRIPT_CHECK_ACTUAL;
// The animation panel "Render Parameters / Animations": sets item `item` to value (and its
// maximum when max >= 0). Null while there is no panel.
extern void (*SetAnimationPanelItem)(int item, int value, int max);
// Morph of added object i between morph keys a and b at t (the script library sets it).
extern void (*DoMorphAdded)(ZOR* scene, int i, int a, int b, float t);
// The editor's compiled script programs, released when a scene is adopted.
extern Program* AnimProg;
extern int init_anim_prog;
extern Program* AnimProgCheck[4];
extern int init_anim_prog_check[4];
// The editor's text buffers: the scene comment, the script edited, the four script slots.
constexpr int SCRIPT_TEXT_SIZE = 2097152;
extern ZeroedArray<char[SCRIPT_TEXT_SIZE]> Text_comment;
extern ZeroedArray<char[SCRIPT_TEXT_SIZE]> Text_script_anim;
extern ZeroedArray<char[4][SCRIPT_TEXT_SIZE]> Text_script_anim_stack;
// The shaping outline of the modelling tools (defined here: the keyframe tools, below the
// modelling library, read it too).
extern CList<CVector> SHAPING;

// ------------------------------------------------------------------------ record (keyframes.cpp)
void ANIM_Init();
// Sizes the tracks for frames 0 to n (n >= 0; 0 releases them), keeping the keys.
void ANIM_SetNbFrames(int n);
void ANIM_Kill();
void ANIM_KillReset();
void ANIM_Null();
void ANIM_Reset();
void ANIM_ResetCamera();
void SetCamera();
void SetAnimUpdate();
// The present placement of the objects and the camera as the record's start state.
void ANIM_CaptureStart(anim_class* anim, ZOR* scene);

// ------------------------------------------------------------------------ playback (playback.cpp)
void ANIM_SetKey(int f);
void ANIM_SetKeyKey(int f);
void ANIM_SetMorphKey(int f);
void ANIM_SetCameraKey(int f);
void ANIM_SetTargetKey(int f);
void ANIM_GetKey(int f);
void ANIM_Precalc();
void InterpolationAnimationWorldObject(ZOR* scene, anim_class* anim, int i, int a, int b, float t);
void InterpolationAnimationWorldObjectAdded(ZOR* scene, anim_class* anim, int i, int a, int b, float t);
void InterpolationAnimationCamera(ZOR* scene, anim_class* anim, int a, int b, float t);
void ANIM_Play();
int ANIM_PlayActual();

// ------------------------------------------------------------------------ editing (keyframetools.cpp)
void ANIM_Interpol();
void ANIM_InterpolKeyMorph();
void ANIM_InterpolCamera();
void ANIM_Shape();
void ANIM_ToShape();
void ANIM_ShapeOr(int axis);
void ANIM_ShapeCamera();
void ANIM_ShapeTarget();
void ANIM_ResetObject();
void ANIM_ResetThisKey(int f);
void ANIM_ResetAll();
void ANIM_StartAndReset();
void ANIM_ResetObjectStart();

// ------------------------------------------------------------------------ resampling (resampling.cpp)
void ANIM_SmoothAll();
void ANIM_SmoothAllLoop();
void ANIM_LinearAll();
void ANIM_Repeat();
// The quadratic Bezier sample k of n: P0 for k = 0, else (1 - t)^2 P0 + 2t(1 - t) P1 + t^2 P2 with
// t = k / (n + 1) stepped by adding 1 / (n + 1) once per index.
CVector BezierCalc(const CVector& p0, const CVector& p1, const CVector& p2, int n, int k);
float BezierCalcFloat(float p0, float p1, float p2, int n, int k);
