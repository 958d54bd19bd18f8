// The editor's 3D view frame: UpdateFrame draws the scene of the current view into whatever
// surface is current (the frame function begins, clears and presents around it): the frame
// counters, the editing view's preparation and distance sort, its object passes with the
// selection glow. Main thread.
#pragma once

#include "scene/zor.h"

// Frame counters and clocks.
extern float FRAME_CLIGNO, KT, angle, T_MINIPLAY, Ts;
extern int count_tempwo;   // 0 to 3: the hover object is picked again when it comes back to 0
extern int TMPSELWO;       // object under the mouse (hover), -1 none
extern int DONOTAFFECTTEMPNODE, ScenexDep, SceneyDep, INITCERCLE, SUPERRENDU;
extern int MINIPLAY, START_KEY_MINIPLAY, END_KEY_MINIPLAY;
extern int DRAW_UPDATEFRAME_VO;
// The editing view's distance sorts (farthest side first) and the added count they were set for.
extern sort_value values[SCENE_OBJECTS], valuesadd[SCENE_OBJECTS];
extern int prevsceneadded;
// The navigation mesh of each added object: the added object named "NAVADD<i>", -1 none.
extern int AddedNavMesh[SCENE_OBJECTS];

// One frame of the 3D view; primary is true for the main editor view.
void UpdateFrame(bool primary);

// The draw flags (Status5) of the edited scene's world and added objects from the view's category
// switches (DRAW_UPDATEFRAME_*) and the impostor filters (the scene's copies option, codes 34 and
// 35; TAG_DONTDRAWIMP): called before every view is drawn and every pick. The scene argument is
// not read: the flags are always those of `Scene`.
void Tag2SetDownDrawArtefact(ZOR* scene);

// Parts of the frame, in its order.
void EditingViewPrepare();  // settings of added objects, hover pick, visibility, distance sorts
void EditingViewPasses();   // world and added passes with the selection glow, halo tints
// The rendered view (render mode 1): the scene's own passes, the glow variant when !primary.
void RenderedViewPasses(bool primary);
// True when the object reaches more than 2 units above the bottom of a horizontal mirror (one
// reflection plane, |normal y| >= 0.9) and is no wider than 0.8 of its footprint, unless it lies
// mostly below the mirror around a position under it: it is left out of the mirror's reflection
// pass. Reads the world boxes (BoxMinMax). The mirror and objects without faces are never left out.
bool PlaneRefl(CObject3D* object, CObject3D* mirror);
// Added objects that stand for an object of a loaded secondary scene, drawn as that referent with
// the view's own effects (made on first use, kept for the run).
class CObject3D;
class CVertexBuffer;
extern CVertexBuffer *vo_effadded, *vo_efftree;
void DrawVirtualObjects();
// The metaball preview: world objects of kind 666 add a ball and 667 subtract one, world links of
// positive (negative) kind add (subtract) tubes; the surface is rebuilt into METABALLS when
// CALC_METABALLS is set and its edges drawn in blue every frame.
class CMetaballs;
extern CMetaballs METABALLS;
extern int METABALLS_POTENTIEL, METABALLS_PERCENT, METABALLS_ITER;  // 7, 25, 4 for a new scene
void MetaballPreview();
// Screen texts of the view and the artist-mesh stroke (skipped while frames are rendered out):
// the play indicator while playing, the tooltip message while its time lasts, the stroke.
extern char str_tooltip_message_drawed[1024];  // shown while temp_str_tooltip_message_drawed > 0
void DrawViewTexts(bool primary);
// "PLAY" to "PLAY>>>" by the blink counter (25 a step), null when it is negative.
const char* PlayIndicatorText(float blink);
// The tooltip message's line: 25 pixels above the texture strip when shown, else the bottom.
int TooltipMessageY(int surfaceHeight);
// The scene's links in the editing view: red capsules between linked world objects (ends of
// their bounding radii), yellow rings at added objects' attachment points with a red line to
// the attached object. Lines are queued in the device's line batch.
void DrawLinks();
// The halo tint of the interface colour family.
CVector HaloTint(int family);
// The selection test of the object passes: current, previous or flagged in WorldObjectSelected.
bool SelectedForView(int i);
