// The scene script played inside the editor: the start (every engine state a script can change
// back to its default, the objects prepared, OPEN run once), the frame (LOOP once), the stop (the
// script's threads waited for, CLOSE run once, what the run created freed) with the full restore
// of the edited scene, the run-time error handler, and their small shared functions: the start
// transforms, the per-face precalculation, the navigation links, the play clock, the deferred
// texture work and the secondary surface's size. Everything runs on the main thread, between
// frames. animation/keyframes.h's StartScriptAnim, PlayScriptAnim and StopScriptAnim point at
// ScriptRunStart, ScriptRunLoop and ScriptRunStop (EditorHooks).
#pragma once

#include "core/vector.h"
#include "scriptlib/script_callbacks.h"
#include "scriptlib/script_collide.h"

class CObject3D;
class Fonction;

// The script's scene-switch function executezorfunc, the drawing hooks before and after the
// scene and of the glow pass and the play clock are the script library's
// (scriptlib/script_callbacks.h), the single eye's too (scriptlib/script_renderpass.h).
// The selected world object and the folder path at the start, put back at the stop.
extern int ScriptAnimSelectedWO;
// 1 while the edited scene still had deferred textures in the last DeferringProcessing call.
extern int DEFERRED_PROCESSING;
// Per world and added object: the added object whose name is NAV<i> (NAVADD<i>), -1 none
// (WorldNavigationLink, AddedNavigationLink: scriptlib/script_collide.h, whose tests read them).
// The scene's shadow-map vector (VECTOR_MULTI) at the start, put back at the full stop.
extern CVector vector_multi_value;
// OPEN ran and CLOSE has not (cleared by a run-time error).
extern bool SCRIPT_RUN_OPENED;
// The scene file name at the start (a script's scene switch compares with it).
extern char loadanotherzor[1024];

void ScriptRunStart();
void ScriptRunLoop();
// full non-zero: also the full restore (StopScriptAnimBasic).
void ScriptRunStop(int full);
// The stop of the frame programme and the menus: the script options panel back on the slot of
// the start, then ScriptRunStop(1).
void ScriptRunStopAndPanel();
// The playback stopped and rewound: the script run's stop with its panel (when the playback runs
// the script), the play clock and the scene's play word cleared, the keyframes' start state.
void StopPlayback();
void StopScriptAnimBasic();
void ScriptManageDebugMode();

void ANIM_Start();
void InitScene();
void PrecalcObjCoef1(CObject3D* obj);
int SearchNavigationMesh(int i);
int SearchNavigationMeshAdded(int i);


// True while deferred texture work remains (edited scene or secondary scenes).
bool DeferringProcessing();
void UpdateSecondaryTexture(int w, int h);
// The size secondary surface 6 takes for a render of w x h pixels in a window wx wide.
int SecondaryTextureSize(int w, int h, int wx);

// The five script hooks of the drawing (glow, before, after, single eye, the scene switch) none.
void ClearScriptHooks();
