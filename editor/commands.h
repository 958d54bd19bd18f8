// The command dispatch and the executor. Every editor command (menu item, toolbar button, dialog
// action, in-view GUI, panel) is an ID run through RunCommand(666, id, param). RunCommand runs the
// executor ExecuteFunc on the calling (main) thread, or, for the IDs of functions_to_thread, on
// one command worker while the main thread pumps events, shows the progress the worker posts and
// turns Escape into a cancel request; it returns once the worker has ended and been joined.
//
// ExecuteFunc acts on message 666 only: it refuses the commands that cannot run while an editor
// module plays; clears the mapping display; resets the alpha selection and, for commands that
// read textures, waits for a scene load's deferred textures (not for 40233); marks new objects for
// the animation record; sets the creation point; creates scene elements (1500 to 1531); opens the
// undo record (backup_undo, core/editorhooks.h; not for the morph expansion, the toolbar toggles
// or a deletion while lights or plants are edited), which records the command's macro line;
// hands boolean operations and primitive creation to their own handlers (which end the command);
// shows the alignment and transform tooltips; waits while a selected splat cloud is being sorted;
// runs the ID's case and ends through the common tail (texture strip redraw; in the editing view,
// invalid coordinates of modified objects mended with a message, else the animation record
// restarted).
//
// The cases live in families, one table per family (CommandRow); every command of the vocabulary
// (editor/commandids.h) has one but 0, 239, 351 and 541, which do nothing beyond the steps around
// the case. An ID that no family holds passes those steps alone.
//
// Cancel: Escape, a quit (SIGTERM, the window's close: ShellQuit) or a macro's @cancel raises
// COMMAND_CANCEL (core/messages.h), which lower libraries may poll and leave by their failure
// paths; editor code on the worker calls
// CommandCancelled(), which ends the command there (the common tail does not run). Nothing is
// rolled back: the undo record taken before the case holds the scene as it was.
#pragma once

#include <thread>
#include <vector>

void RunCommand(unsigned message, int id, int param);
void ExecuteFunc(unsigned message, int id, int param);
// The record of a command that ended with its dialog up settled once the dialog has closed (the
// frame programme's first step): kept when the dialog changed the scene, dropped as any unchanged
// record when it did not, gone already when its Cancel deleted it.
void SettleDialogUndoRecord();
// A dialog's Cancel: the record that the command which opened it took (while the command runs, or
// once it has ended with the dialog up) deleted, and only that one; records other commands took
// meanwhile stay. Nothing when the command took none.
void CancelDialogUndoRecord();
// draw() run on the main thread with the scene to itself: at once when no worker command runs,
// else once the worker waits at its next progress call (or has ended), the worker going on after
// it. False, draw not run, when the worker reaches none within a quarter of a second.
bool WithCommandWorkerHeld(bool (*draw)());
// A case that refuses after the command's snapshot: that snapshot's record deleted (by its
// serial) with the log lines it took, records other commands took meanwhile kept with theirs.
// Nothing outside a case, or when the command took none.
void DropRunningUndoRecord();

// The threaded IDs, in their stored order, ended by -666 (the medial axes and the colour-edge
// shift of a scan's pieces last: a run may take seconds, with its progress and cancel).
extern const int functions_to_thread[123];
bool isNeededMultiThreadFunc(int id);
// The IDs that stand in two families' tables (each ID has one case): empty.
std::vector<int> RepeatedCommandIds();

// On the command worker: throws the worker's own cancel (caught where the worker starts, never
// inside a lower library: call it from editor code only) when a cancel is pending, else false.
// Elsewhere: whether a cancel is pending (helpers a command started leave by their own paths).
bool CommandCancelled();
// A case's refusal, before it changed anything: the message (POK_ERRORMESSAGE), and the command
// leaves no macro line of its own (its record, unchanged, goes at its end) unless a record of it
// stands.
void RefuseCommand(const char* message);
// Whether the calling thread is the command worker.
bool OnCommandWorker();
// Whether the last worker command ended by a cancel (false for an inline command).
extern bool LastCommandCancelled;
// The next worker command is cancelled at its K-th progress call (InitProgressBar,
// SetValueProgressBar or EndProgressBar); 0: not at all. Taken (and cleared) when that command
// is posted.
extern int CancelAtProgressCall;
// The wait's event pump, once per pass while the worker runs: pumps the window's events without
// handing them to the engine (the worker reads the keys as they were when it was posted) and
// returns whether Escape is held. Tests replace it.
extern bool (*CommandWaitEvents)();
// Starts the command worker running entry(record). A worker that cannot start (the thread is
// refused, std::system_error) leaves the command to run inline; tests replace it.
extern std::thread (*StartCommandWorker)(void (*entry)(void*), void* record);

// The thread-aware progress functions (core/messages.h's hooks point here once the editor
// starts): on the main thread with no worker running they drive the progress window at once
// (BaseInitProgressBar, editor/hooks.h); otherwise they post the request for the main thread.
void InitProgressBarEditor(const char* caption);
void SetValueProgressBarEditor(float value);
void EndProgressBarEditor();

// Called by the executor where a handler takes the ID (a scene element's creation, a boolean
// operation, a primitive's creation) or at its case step, with whether a handler took it (an ID
// that no family holds passes through the frame's steps alone); null: nothing. Tests watch the
// walk so.
extern void (*ExecutorCaseStep)(int id, bool hasCase);

// Unchecks item 60 of the "Mapper/Painting" panel and ends an alpha quad selection.
void ResetAlphaSelect();

// One case: the command's work for its ID (rows may share a function) and whether an editor
// module in play refuses it.
struct CommandRow {
    int id;
    void (*run)(int id, int param);
    bool refusedInModule;
};

// The point-cloud families: the fitting commands, the normal, selection and clean-up commands of
// point clouds and scans, the splat reconstructions from camera markers and the markers' depth
// alpha (editor/pointcloudcommands.cpp).
const CommandRow* PointCloudCommands(int& count);
// The meshing of point clouds: grid triangulations, ball pivoting, marching cubes, the surfaces
// pivoted again and the conversion of an object into a point cloud (editor/cloudmeshcommands.cpp).
const CommandRow* CloudMeshingCommands(int& count);
// The editing of clouds' points: deletion, thinning, inversions, selections by normal, averages,
// the replacement inside or outside another object (editor/cloudeditcommands.cpp).
const CommandRow* CloudEditCommands(int& count);
// Points the splat commands reconstruct from at most (2^21): larger clouds are thinned to it, and
// the packed splats cut clouds of up to four times as many less one into quarters; tests lower it.
extern int SPLAT_COMMAND_POINTS;
// The per-object texture tools: island repacking, colour-class cutting, impostors, box pastes,
// mappings by same elements (editor/texturetoolcommands.cpp).
const CommandRow* TextureToolCommands(int& count);
// The texture resolution and relief menus: resizing, upscaling and tiling the gallery's texture
// or bump map, packing the table to a resolution, bump maps erased, merged or compiled into
// alpha, bump and normal map generation, the relief tessellation (editor/resolutioncommands.cpp).
const CommandRow* ResolutionCommands(int& count);
// The relief tessellation's dialog settings: levels (2 at start; negative: cancelled), depth in
// hundredths (100), open borders kept (0); TessBumpC shows the dialog (editor/dialogbridges.h),
// and the command waits while TessBumpDialog is 1 (the dialog clears it when it closes).
extern int BumpIter, BumpScale, BumpBorders;
extern unsigned char TessBumpDialog;
extern void (*TessBumpC)();
// The pixel commands on the texture chosen in the strip or its bump map
// (editor/texturepixelcommands.cpp): colour shifts and desaturation, alpha growth, the vertical
// flip and the quarter turn, bump scaling, deletion, smoothing and the glow bump map, the
// clipboard's copy and alpha paste, the texture undo; the filters (saturation, darker and
// lighter, contrast, alpha rules, the polynomial, delighting, blur, posterise, the alpha outline,
// the mirror); the alpha keys, tone curves and the colour outline.
const CommandRow* TexturePixelCommands(int& count);
const CommandRow* TextureFilterCommands(int& count);
const CommandRow* TextureKeyCommands(int& count);
// The relief menu on the strip's chosen slot: byte filters and noise on its bump map or its
// texture's alpha, the big smoothing, the seamless tiling, the clipboard's paste, bump maps from
// the colours or the alpha (editor/bumpcommands.cpp).
const CommandRow* BumpCommands(int& count);
// The slot commands (editor/textureslotcommands.cpp): the chosen slot duplicated or applied to
// the selection, the table reordered, the colour backups and relighting, the texture cache, the
// packings at rates 15 and 25; the bulk commands: the packings to JPEG 2000 and PNG, the atlas of
// the selection's textures, the unused textures deleted, the bump-mapping module, the texture
// projected from the previous object; the per-object one: the face-mapping edit toggle.
const CommandRow* TextureSlotCommands(int& count);
const CommandRow* BulkTextureCommands(int& count);
const CommandRow* ObjectTextureCommands(int& count);
// The texture assignment and reflection menu: the texture dialog with the scope of the
// assignment, the texture and bump map loaders, the automatic mappers, the projection of the
// previous object's texture, the reflection resets and the reflection dialog
// (editor/textureassigncommands.cpp; the dialogs' actions are editor/mirrorfaces.h's).
const CommandRow* TextureAssignCommands(int& count);
// The remodelling of scanned meshes with a new texture: reductions, textures recalculated from
// the object's topology, texturing from the previous object or from the additional quads, the dome
// over world objects, the voxel remeshers, a texture composed from the vertex colours;
// depth-thickness copies, the dissociated mapping, the filling of empty texels of the gallery's
// texture and of the current object's (editor/remodelcommands.cpp).
const CommandRow* RemodelCommands(int& count);
// The navigation tools: box, voxel and oriented-box navigation meshes, impostor hulls, sprite
// stacks (editor/navigationcommands.cpp).
const CommandRow* NavigationCommands(int& count);
// The packaging commands: "Generate .MOVIE" and the Android export (editor/packagecommands.cpp).
const CommandRow* PackageCommands(int& count);
// The commands that open dialogs over the scene: "Settings", "General View", "Texture Modifier",
// the text entry's modes ("by Texture" of world and added objects, "Set Names" of both, the
// texture sort, transparency and tag, "Add tag to Anim Script", "Set Base Name", the index moves
// to a number, the pivot's name) and "Poke" (editor/dialogcommands.cpp). seltex_world: the table
// the texture search opened last (1 world objects, 0 added ones).
extern int seltex_world;
const CommandRow* DialogCommands(int& count);
// The dialog of "Create Nav Meshes Texture" (the text entry's mode 13, set by the dialog layer):
// its OK leaves the number in TextureEvictNumber and builds the navigation meshes without that
// texture (a cancel leaves it negative); null: the command ends as a cancel.
extern int TextureEvictNumber;
extern void (*NavMeshTextureC)();
// The frame's own tools: the lighting colour presets (16100 to 16107, "Color Default" 16375,
// "Color at Loading" 16376), the texture gallery (16567) and the thumbnail panels of the
// replicates (15845) and the object banks (15846) (editor/framecommands.cpp).
const CommandRow* FrameToolCommands(int& count);
// The list order (the current object to the head or the end of its list), the daylight direction
// restored, the export dialogs, the solid and wireframe views, the view fitted to the scene, the
// frame's display requests, the cutting, walk poses, procedural texture, flatten, wind and fractal
// dialogs, the probe images, the transparency and colour marks, the smoothed normals and the grid
// layout of the selected world objects (editor/orderviewcommands.cpp).
const CommandRow* OrderViewCommands(int& count);
// The tool dialogs (import, breaking and its patch, warp, fur, morph generation, added impostors,
// the data files) and the direct tools beside them: the texture quarters as images, the
// duplicates of the chosen texture, the data-file list cleared or read from the script, the copy of
// the scene's files to its release (editor/tooldialogcommands.cpp).
const CommandRow* ToolDialogCommands(int& count);
// The conversions between the world and added lists, "To First Added" (378) and "Convert to
// World" (277), each logging its line (editor/conversioncommands.cpp, editor/listconversion.h).
const CommandRow* ListConversionCommands(int& count);
// Object copies, pieces, pairs and links: Duplicate, Detach, Extract, Add to selected, Close,
// Link and Unlink (editor/copycommands.cpp, editor/objectcopies.h).
const CommandRow* CopyCommands(int& count);
// The face selections of the current object and the vertex and object selections
// (editor/selectioncommands.cpp).
const CommandRow* SelectionCommands(int& count);
// The transforms: step moves, turns and scales along one world axis (40045 to 40080), fixed
// rotations, scales, flips and the inside-out turn, the pivot centring (486, 40089), the baking
// of placements (40150), the scene's centring (667) and the alignment of the current world object
// and the previous one (40225 to 40227, 347, 348) (editor/transformcommands.cpp).
const CommandRow* TransformCommands(int& count);
// The flip of the current object of the active list along axis k (0 x, 1 y, 2 z), as "Flip /x"
// and its recorded line "FLIP X" make it: a world object with a bone tree scales its tree;
// otherwise a mirror about the face of its box on the side of its vertices' mean (aboutOrigin:
// about its local origin, the menu's Shift and the line's ORIGIN), its faces turned so that they
// still face outwards.
void FlipCurrentObject(int k, bool aboutOrigin);
// The edit-mode toggles (face, vertex and face-creation selection, shape and path selection,
// multi-selection, free rotation) and the history and scene commands: undo (40086), delete
// (40110), the replay of the macro log from an empty scene (40213) and the recent files (1464 to
// 1473, opened through the frame's action 41) (editor/modecommands.cpp). The active list's switch
// 40164 is the navigation family's.
const CommandRow* ModeCommands(int& count);
// The interactive tools' toggles: the sculpt tool (15563) and the mapping window (40232)
// (editor/toolcommands.cpp, editor/tool_sculpt.h, editor/tool_mapper.h).
const CommandRow* ToolCommands(int& count);
// The mesh brushing mode's toggle (57275) (editor/tool_brushing.cpp).
const CommandRow* BrushingCommands(int& count);
// The texture-painting commands: the mapping projection (276) (editor/paintcommands.cpp,
// editor/tool_projection.h).
const CommandRow* PaintingCommands(int& count);
// The mesh rebuilds (editor/rebuildcommands.cpp): the degenerate face elimination (302, on the
// command worker) and the pack preparation (614); the curved patches, rebuild, flat and rounded
// tessellation and face extrusion; the reductions and face optimisers; the linearisations and
// the face clean-ups.
const CommandRow* DegenerateCommands(int& count);
const CommandRow* RebuildCommands(int& count);
const CommandRow* ReductionCommands(int& count);
const CommandRow* LinearisationCommands(int& count);
// The mesh editing, ribbon and shape commands; the edge, border and surface tools; the morph
// expansion, double tessellation, bevels, point insertion and generated shapes
// (editor/shapecommands.cpp).
const CommandRow* MeshEditingCommands(int& count);
const CommandRow* SurfaceToolCommands(int& count);
const CommandRow* GeneratedShapeCommands(int& count);
// The selected-vertex commands (doubling, edge splitting, collapsing, hole closing, short faces,
// unused vertices), the merges, dissociation, texture separations and the grid of added objects,
// the face duplication, morph keys, randomising and the dirt overlay (editor/vertexcommands.cpp).
const CommandRow* VertexCommands(int& count);
const CommandRow* MergeCommands(int& count);
// The mapping commands: scaling, inversion, rotation and bounds of the mapping, the projections
// (planar, spherical, cylindrical, boxes, oriented), the seam unwarps, the cylindrical wrap, the
// group mappings, the dispatch, the painting mappings, the re-organisations, the clamp and the
// selection of mapping coordinates (editor/mappingcommands.cpp).
const CommandRow* MappingCommands(int& count);
// Face tagging by rule: by mapping coordinate, position, normal, exterior, texture alpha, random
// share, duplicates, volume and closing groups, the tag inversion, the colour selections, the
// added objects with a level of detail and the referents of morph impostors
// (editor/tagcommands.cpp).
const CommandRow* TagCommands(int& count);
// Thickness of objects and scans, smoothing groups, the subdivision of the selected faces and
// the smoothing subdivision (57011, 57013 on the command worker), the vertex layout, the
// alteration inside groups and the exchange of two objects' places
// (editor/thicknesscommands.cpp).
const CommandRow* ThicknessCommands(int& count);
// The object banks and the replicate history: banks filled from the scene, the replicate or a
// level of detail, the bank dialogs, the grid of bank copies, the replacements of objects,
// groups, leaves, quads and selected faces by bank or replicate copies, the junction of a bank
// object onto faces, the populations, the impostor grouping and box (editor/bankcommands.cpp);
// the levels of detail of added objects, the fixed reductions and the collider
// (editor/lodcommands.cpp).
const CommandRow* BankCommands(int& count);
const CommandRow* LodCommands(int& count);
// An object's axis pointed at the previous object, the twists of objects and selected vertices,
// the selected objects given one centre and the fixed "ALTER" lines
// (editor/orientationcommands.cpp).
const CommandRow* OrientationCommands(int& count);
// The new default skeletons of the current world object: 40148 a biped, 550 a quadruped
// (editor/bones_generate.cpp).
const CommandRow* SkeletonCommands(int& count);
// The inside or outside of objects, the smoothing of world objects, lines of the attribute texts,
// names, the view's draw limits and fit radius, the plant to paste, the four stored placements of
// added objects, the tag cubes and the daylight set from the view (editor/attributecommands.cpp).
const CommandRow* AttributeCommands(int& count);
// The light and physics link lines of added objects' attribute texts: the light commands'
// whole texts read again at once, the pivots, springs and links of the selected vertices appended
// (editor/lightlinkcommands.cpp).
const CommandRow* LightLinkCommands(int& count);
// The merge of added objects, the metaball objects made plain, the flat drawing toggle, the
// attribute texts cleared and the selection-context line (editor/addedmergecommands.cpp).
const CommandRow* AddedMergeCommands(int& count);
// The virtual-object commands: the browser of referenced scene objects, the referent's copy into
// a bank or the replicate history, the added object replaced by a box, a cylinder or an
// approximation of its referent (editor/virtualobjectcommands.cpp). ApproximationPercent: the
// percentage of its voxel mesh of `faces` faces that "Replace with Approximate" keeps, aiming at
// 45,000 faces (truncated; over 100 below 45,000 faces: the reduction keeps them all).
const CommandRow* VirtualObjectCommands(int& count);
int ApproximationPercent(int faces);
// The macro log shown in the macro editor, the objects rebuilt in three strengths (on the worker),
// the alpha tessellation of the selected faces and the empty kind of added objects
// (editor/macroviewcommands.cpp).
const CommandRow* MacroViewCommands(int& count);
// The attributes of added objects (environment mapping, glass, collision shape, shadows), the
// animation's start and stop, the details view, the snapshot requests, the
// reflection texture of the tagged faces and the dimensions, fall-off and highlight dialogs
// (editor/sceneattributecommands.cpp).
const CommandRow* SceneAttributeCommands(int& count);
// The script and shader editors' commands: snippets, value pastes, names and shader declarations
// on the clipboard, the built-in scene scripts, the editors' clipboard and position history, the
// shader files' load, save, new file and compile, the file under the caret, the scene reports and
// the comment dialog (editor/scripteditorcommands.cpp; the content is editor/snippets.h's).
const CommandRow* ScriptEditorCommands(int& count);
const CommandRow* ScriptSnippetCommands(int& count);
// The dialog launchers: the export browsers by format, the movie rendering, the colour, generator,
// scaling and about dialogs, the undo history emptied for the metaball dialog, the script's compile
// and debug check (editor/dialoglaunchers.cpp).
const CommandRow* DialogLauncherCommands(int& count);
// The further fixed scales, the scene recentred on its objects' mean position, the radial
// remeshings, the kind, full normals, scene value and metaball kind of the targets, and the
// landscape from a height map (editor/settingcommands.cpp).
const CommandRow* SettingCommands(int& count);
// The mirrors about an object's origin or in its own frame, the random turn of the selection about
// y and the splat split by scale (editor/symmetrycommands.cpp); the pivot dropped to the ground or
// the top, the rotation or placement baked, rotations cleared, the pivot and the selected vertices'
// centre put together, the morph keys aligned (editor/pivotcommands.cpp); the group placements,
// the turn to the view, the previous object's frame, the placement and offset bakings, the box
// flattening of selected vertices, the merge of the selected world objects, "To Last Added" and
// the exterior marking (editor/placementcommands.cpp).
const CommandRow* SymmetryCommands(int& count);
const CommandRow* PivotCommands(int& count);
const CommandRow* PlacementCommands(int& count);
// The border junction and the border selection (editor/junctioncommands.cpp).
const CommandRow* JunctionCommands(int& count);
const CommandRow* FaceCopyCommands(int& count);
