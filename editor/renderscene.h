// The scene drawn outside the editor's own view: RenderScene draws ActualScene with its game-time
// look (fog layers, environment, script hooks, planar reflection, shadows, plants, dynamic lights,
// flares, particles, thunderbolts) into whatever surface the render device targets, for the
// script built-ins that render the scene, probes, reflections and single-eye renders; Process is
// the script player's catch-up step of a frame that is not drawn; SingleEyeRender draws one eye of
// a stereo pair. Main thread; global state only.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

#include "scriptlib/fogvars.h"
#include "scriptlib/script_callbacks.h"
#include "scriptlib/script_renderpass.h"

#include <cstdint>

class Fonction;

// A probe or reflection texture is being rendered (counts as playing for fog and environment).
extern uint8_t tagprobe;
// force_reflection and function_singleeye_draw are the script library's
// (scriptlib/script_renderpass.h).
// 1 while a single-eye render runs; eyes left to give the script GUI (2 left, 1 right).
extern int TAG_VARIABLE_VR, STEREO_VR_PROCESS_WINDOWING;
// The wireframe view switch (every scene render clears it).
extern int TAG_VIEW_WIREFRAME;
// The background panorama's world matrix Mobj is scriptlib/fogvars.h's (its texture SETBACKGROUND
// is scriptlib/script_callbacks.h's).

// The camera of these renders is scriptlib/script_camera.h's walk (ResolveCameraTarget,
// ComposeViewMatrix): the main view without the focus step, a single eye with it.

// The scene's objects are drawn in the rendered mode (RenderMode 1) alone.
void RenderScene(bool full);
// The scripts' pass (renderDrawScene and its forms, through SCRIPT_RENDER_SCENE): RenderScene,
// whose full pass of the edited scene in the editor's view mode draws its objects as the
// editor's view does while it plays.
void ScriptRenderScene(bool full);
void Process();
void SingleEyeRender(CMatrix eye);
