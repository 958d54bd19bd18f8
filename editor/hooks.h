// Calls of the editor's spine into work that is not built yet, each with its stand-in and the
// issue that replaces it. The issue that builds a function removes its stand-in here and defines
// it where it belongs; the call sites keep their names.
//
// Every stand-in that skips real work says so once on stderr ("kestomar: NAME is not built yet")
// and appends one line to the stand-in log below, which tests read. The few that must answer
// (the file dialogs) give the failing answer: "cancelled" (unless a macro answered the dialog).
#pragma once

#include <string>
#include <vector>

#include "core/vector.h"

class CObject3D;

// The stand-ins called since the last clear, one line each ("NAME" or "NAME ARGS").
std::vector<std::string> StandInLog();
void ClearStandInLog();
// Logs a stand-in's call (NAME, or NAME ARGS) and says once on stderr that NAME is not built yet.
void StandIn(const char* name, const std::string& args = "");

// ---------------------------------------------------------------- messages and dialogs
// (the issue of the dialog bridges, subsystems 31 and 32; the windows that platform/dialogs
// builds are reached through editor/dialogbridges.h, included here)
#include "editor/dialogbridges.h"

// The menu bar's and the toolbar's refreshes are editor/menuhooks.h; the engine's button records,
// their enabling rules and the resets of the tool toggles: editor/toolbarstate.h.

// The panel column and every panel are editor/panels.h's.

// ---------------------------------------------------------------- scenes, modules, script runs
// (subsystem 25; scene loading: the issue "Scene files, first share"; modules: editor/modulescene.h)
// The script run's start, frame, stop and compile are editor/scriptrun.h and
// editor/scriptcompile.h. The services of later script families that they call are least forms
// in scriptlib/runservices.h, which a run has nothing for until the family lands; each is
// completed by its issue (the secondary scenes' services, the clone banks, the added objects'
// methods and the work queue are built: scriptlib/secondaryscenes.h, scriptlib/script_clones.h,
// scriptlib/jobqueue.h; the rendering's texture uploads, images and texture lists:
// scriptlib/script_images.h, scriptlib/script_details.h; the windowing and the light stack:
// scriptlib/windowing.h, scriptlib/runservices.h), "Generated geometry from scripts"
// (INITZOZIZUZAZESCRIPTS). The script editor itself is the text
// model's TextEditor (gui/edit.h).

// ---------------------------------------------------------------- view drawing (subsystem 26)
// and the 3D view frame (the issue "Scene vertex buffers and the editor's 3D view frame"); the
// background, the fog layers and the grid are editor/background.h's
// (The tool previews of the later phases, tools 36: the wireframe of the render copies and the
// plants with the shadow maps and lightmaps are editor/objectoverlays.h's; the placing previews,
// box marks and morph poses editor/viewaids.h's; the inflate brush editor/tool_brushing.h's; the
// Silly Replicate tool editor/tool_sillyreplicate.h's; the face patch tool
// editor/tool_facepatch.h's; the segment pose tool editor/tool_segment.h's; the impostor patch
// brushes editor/tool_impostor.h's.)

// ---------------------------------------------------------------- handlers of the input
// dispatcher (editor/interactions.h) whose issues have not landed: each does nothing. (The
// selection handlers and the mouse gestures are built: editor/objectselection.h,
// vertexselection.h, faceselection.h, facecreation.h, clickhandlers.h; the modelling tools'
// editor/tool_mapper.h, editor/pose.h, editor/tool_spray.h.)
// (The frame's key blocks, editor/framekeys.h, call the duplication key of editor/tool_duplicate.h;
// the mouse re-centring is MouseCenter, scriptlib/script_input.h; the face selection by mapping
// coordinates is editor/tool_uvselect.h's.)
// Replay and capture, texture details and splats (the issue "Window layout and overlays, texture
// strip, scene render for scripts, modules").
// (The mesh scripts, LoadMeshScripts and ArtistMesh, are scriptlib/script_meshes.h.)

// ---------------------------------------------------------------- tools (subsystems 34 to 38, 49, 55; the
// particle engine's set-up and release are fx/particleengine.h, the thunderbolts' fx/thunder.h)
// (The close-vertex and mapping-coordinate vertex selections are modelling/vertexselection.h's,
// the border fit of the "BORDERING" keyword modelling/borderfit.h's.)

