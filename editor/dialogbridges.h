// The editor's calls into its dialogs and message windows. Each is a pointer that the dialog
// layer (platform/dialogs, DialogHooks) sets at the program's start to its in-window dialogs;
// unset (the editor's own tests, tools without the program), each answers as a run without
// windows: a message goes to the macro's observer (MacroShown) or to stderr as "message: TEXT";
// a tooltip is only kept in ToolTipShown; the progress window is logged ("BaseInitProgressBar
// CAPTION", "BaseSetValueProgressBar V" with %.3f, "BaseEndProgressBar"); a file browser takes a
// macro's queued answer (TakeDialogAnswer, editor/macroanswers.h) and logs it with its name: a
// path is chosen (filename_load for the load browsers, filename_save for the save ones;
// finish_loadsave 1), a save given "!PATH" over an existing file is refused, "+PATH" may
// overwrite; any other answer, or none, cancels (finish_loadsave -1). The scene browsers: a path
// loads through the frame's action 41 (command_act, command_str) or saves through DoSaveZOR; "ok"
// makes the new scene (doNewZOR). FactorParamC takes and logs its answer. SetLoadURLC is logged.
// The import and image browsers and the text dialogs take and log their answer and change
// nothing.
//
// Main thread.
#pragma once

#include <string>
#include <vector>

// The information window (POK_INFO and the POK_ messages end here).
extern void (*DialogInfos)(const char* text);
// The tooltip at the mouse (ToolTipC2 ignores held keys) and its removal; the last text shown is
// kept in ToolTipShown, which KillToolTipC empties.
extern void (*ToolTipC)(const char* text);
extern void (*ToolTipC2)(const char* text);
extern void (*KillToolTipC)();
extern std::string ToolTipShown;

// The generic load and save browsers the frame waits for: finish_loadsave 0 while open, 1 chosen
// (filename_load, filename_save), -1 cancelled.
extern int finish_loadsave;
extern char filename_load[1024], filename_save[1024];
extern void (*LoadANIMC)();
// The shader file browser (filename_load), opened at the built-in shaders folder.
extern void (*LoadSHADERSC)();
extern void (*SaveANIMC)();
extern void (*LoadTREEC)();
extern void (*SaveTREEC)();
extern void (*LoadTREEDAC)();
extern void (*SaveTREEDAC)();
// The file browsers' start folder: the path given, or current_path again (UpdateDirectoryC,
// when the recent files change). Unset: no browser to tell (SetLoadURLC is logged).
extern void (*SetLoadURLC)(const char* path);
extern void (*UpdateDirectoryC)();
// The scene load, save and new-scene dialogs (commands 40003, 40004, 40084).
extern void (*LoadC)();
extern void (*SaveC)();
extern void (*NewC)();
// The export browsers of export_file_format (io/exportfile.h): its extension and title; a name
// chosen posts the frame's action 47 with the path in command_str. Unset: a queued path answers
// so, anything else cancels.
extern void (*Export0C)();
extern void (*Export1C)();
extern void (*Export2C)();
// The import browsers (the import commands): the models of a file into the scene (ImporterC; a
// zip archive is browsed as a folder) or into the current object bank (ImporterBankC), an object
// of another scene file as the current added object's reference (ImporterVOC), several OBJ files
// at once (ImporterObjsC).
extern void (*ImporterC)();
extern void (*ImporterBankC)();
extern void (*ImporterVOC)();
extern void (*ImporterObjsC)();
// The image browsers, at the texture folder: a picture into a texture slot or, with bumpload
// (io/textureload.h), its bump map (LoadTEXC); a raw height field (LoadRAWC); a picture for a
// waiting caller, PNG and JPEG 2000 (LoadIMGC) or the eleven image kinds (LoadIMGC2), answered
// through LOADIMGLINK and command_str; the file a movie of the view is recorded into
// (SaveVideoC: posts 47 with export format 17).
extern void (*LoadTEXC)();
extern void (*LoadRAWC)();
extern void (*LoadIMGC)();
extern void (*LoadIMGC2)();
// The hand-over of LoadIMGC and LoadIMGC2: the caller sets it to 1 and waits while it stays 1;
// the browser leaves -1 with the chosen path in command_str, or 0 for a Cancel. Unset: the
// macro's queued path answers -1, anything else 0.
extern int LOADIMGLINK;
extern void (*SaveVideoC)();
// The embedded-files dialog (the scene's files: added from the disk, removed, dumped to and
// read again from current_path; editor/insidefilesdialog.h).
extern void (*InsideZORC)();
// The text dialogs: the macro text editor on a text (ScriptEditC: Load makes it the macro log,
// Save writes script.txt), the scene's comment (CommentC: OK makes the text the scene's
// comment), the compiler's message (DebugTextC), the about box (AboutC), the mesh-script chooser
// (ListMeshesC: OK loads the chosen script).
extern void (*ScriptEditC)(const char* text);
extern void (*CommentC)(const char* text);
extern void (*DebugTextC)(const char* text);
extern void (*AboutC)();
extern void (*ListMeshesC)();
// The scattering dialogs over the current world object (the scattering commands set CG_BANK, the
// object bank whose object is scattered, below 0 for none, and impostors_vertical, 0, 1 or 666):
// the grass dialog without a bank, else the bank impostor dialog (MeshImpC) or its single-pass
// form (MeshImpSC). Unset: the answer taken and logged.
extern int CG_BANK, impostors_vertical;
extern void (*MeshImpC)();
extern void (*MeshImpSC)();
// The dialog of static light n (a double click on its cube): OK writes its colour, attenuation,
// range, falloff, level of detail and shadow casting. Unset: the answer taken and logged with n.
extern void (*LightParamC)(int light);
// The text entry dialogs of the object searches (the text entry's modes): by name of the world
// objects (SelectNamesC) and of the added objects (addSelectNamesC), by the added objects'
// attribute text (addSelectByScriptC: containing the key, addSelectByScriptLessC: without it),
// by exact name of the added objects (addSelectNamesStrictC). Their OK selects and records the
// search line. Unset: the answer taken and logged, nothing selected.
extern void (*SelectNamesC)();
extern void (*addSelectNamesC)();
extern void (*addSelectByScriptC)();
extern void (*addSelectByScriptLessC)();
extern void (*addSelectNamesStrictC)();
// The text entry's other modes: the world (SelectTextureC) and added objects (addSelectTextureC)
// having a face of the texture typed selected; the selected world (SetNamesC) and added objects
// (addSetNamesC, with their impostors) renamed; the added objects using a texture moved to the
// end (TextureSortC); a texture's faces made transparent (TextureREFC) or the current object's
// tagged (TextureTagC); world objects broken into fragments (BrokenC); a line appended to the
// added objects' attribute texts (addAddScriptC); the base name of new objects (SetBaseNameC);
// the current object moved to the index typed (ChangeIndexC); the selected pivot renamed
// (SetPivotNameC). The vertex poke: a vertex's first bone reference set (PokeVerticeC). Unset:
// the answer taken and logged, nothing changed.
extern void (*SelectTextureC)();
extern void (*addSelectTextureC)();
extern void (*SetNamesC)();
extern void (*addSetNamesC)();
extern void (*TextureSortC)();
extern void (*TextureREFC)();
extern void (*TextureTagC)();
extern void (*BrokenC)();
extern void (*addAddScriptC)();
extern void (*SetBaseNameC)();
extern void (*ChangeIndexC)();
extern void (*SetPivotNameC)();
extern void (*PokeVerticeC)();
// The movie generation dialog ("Generate .MOVIE"): image files gathered into frames, written on
// OK into the user data folder's Movies. Unset: the answer taken and logged.
extern void (*GenerateMovieC)();
// The Android export dialog ("Android Package"): shown only when the kit is enabled in the
// settings and installed (else the message that says which). Unset: the answer taken and logged.
extern void (*GenerateAPKC)();
// The attribute dialog of added object n (added 1) or world object n: name, attribute text,
// kind, switches, property and dynamic lights; the kind and switches recorded as macro lines.
// Unset: the answer taken and logged with its arguments.
extern void (*AttributesC)(int added, int index);
// The texture list (its slots, previews, glow and opacity, packing and the texture operations on
// the chosen slot): TEXModifierC(apply) opens it, its OK then giving the chosen slot to the
// selection (1) or not (0); TEXModifierReloadC opens it keeping that choice; TEXModifierReloadInfosC
// reads the slots again with no row chosen. Unset: the answer taken and logged with apply.
extern void (*TEXModifierC)(int apply);
extern void (*TEXModifierReloadC)();
extern void (*TEXModifierReloadInfosC)();
// The height-field object made from the current texture's bump map (the texture list's button).
// Unset: logged.
extern void (*DumpBump3DC)();
// The settings dialog ("Settings"): folders, wallpaper, sizes, icon family, the scene's switches
// (applied at once) and the Android kit's setting; exit_settings is 0 while it is open, 1 after
// its OK, -1 after its Cancel. Unset: the answer taken and logged, exit_settings -1.
extern int exit_settings;
extern void (*SettingsC)();
// The scene tables ("General View"): the world and added objects listed, the rows chosen made the
// selection of their kind. Unset: the answer taken and logged.
extern void (*GeneralViewC)();
// The calculation window of the illumination (CalculateC): its bar 1 to 3 set to a value (0 to
// 1; moved only when it grows by more than 0.05 or passes 0.97), its result text, its closing at
// the computation's end. Any thread may call them: they post what the main thread shows. Unset:
// logged ("SetCalculateBarC BAR V" with %.3f, "SetResultInfosC TEXT", "CloseCalculateC").
// The dialog itself opened (CalculateDialogC; the rendered view's command). Unset: logged.
extern void (*CalculateDialogC)();
extern void (*SetCalculateBarC)(int bar, float value);
extern void (*SetResultInfosC)(const char* text);
extern void (*CloseCalculateC)();
// The progress window of long commands: opened with a caption at value 0, set (0 to 1, 1 done),
// closed.
extern void (*BaseInitProgressBar)(const char* caption);
extern void (*BaseSetValueProgressBar)(float value);
extern void (*BaseEndProgressBar)();
// The dialogs that open one window and return, their controllers built by the parameter dialogs'
// issue: the factor dialog of a world object's bone tree (FactorParamC); the generators and
// scene parameters (QuickSetOfScriptC, GenerateHazardMorphC with REGARDSTOWINDMORPH, MetaC,
// EquationC, SprayC, SetColorC: 1 ambient, 2 interior ambient, 3 light, 4 day light colour);
// placement and scaling (DimensionsC, ObjCooRotC, ScalingXYZC, ScalingMappingC); deformation and
// shaping (DisplaceC, WarpC, FractalC, Cutting3X3C, ParamsValueDLC); populating (PopulatedC,
// PMeshesC, GreenC), fur (PlumeC), the procedural texture (ProceduralC), the landscape (LandC),
// the walk poses (WalkPosesC), the highlight fins (GenHighlightC), the value dialog (ScaleC:
// its prompt choicevalue_str, its number in choice_value) and the animation modifier of the
// current world object's bone keys (AnimInvertC: start and end, InvertAnimBones on its invert
// button). Each is one row of OneWindowDialogs
// and opens through OpenOneWindowDialog.
extern void (*FactorParamC)();
extern void (*QuickSetOfScriptC)();
extern void (*GenerateHazardMorphC)();
extern void (*MetaC)();
extern void (*EquationC)();
extern void (*SprayC)();
extern void (*SetColorC)(int colour);
extern void (*DimensionsC)();
extern void (*ObjCooRotC)();
extern void (*ScalingXYZC)();
extern void (*ScalingMappingC)();
extern void (*DisplaceC)();
extern void (*WarpC)();
extern void (*FractalC)();
extern void (*Cutting3X3C)();
extern void (*ParamsValueDLC)();
extern void (*PopulatedC)();
extern void (*PMeshesC)();
extern void (*GreenC)();
extern void (*PlumeC)();
extern void (*ProceduralC)();
extern void (*LandC)();
extern void (*WalkPosesC)();
extern void (*GenHighlightC)();
extern void (*ScaleC)();
extern void (*AnimInvertC)();
// The sculpt tool's dialog (command 15563 waits for RETURNOFTHEREVENANT, which both answers set
// to 1): OK starts the tool on an empty work object, Cancel on the current world object (without
// the dialog layer the tool does not start). The
// dialogs of other libraries' waiting commands are rows too: the value dialog of the length
// commands (LenghtC, editor/meshediting.h), the rounded tessellation (TessRoundC), the relief
// tessellation (TessBumpC, editor/commands.h: a Cancel gives BumpIter -1), the grid and shape
// dialogs (GridC, ShapedC: a Cancel drops the undo record their command saved), the clouds
// dialog (CloudsC, modelling/creation.h: a Cancel gives RETURNOFTHEREVENANT 2) and the generation
// dialog (GeneratedC, modelling/genparams.h: PGActif copied into PGEdit first; its answers both
// give RETURNOFTHEREVENANT 1). SetGenerationBridges points CloudsC and GeneratedC (null in their
// own library) at their rows.
extern void (*SculptValidateC)();
void SetGenerationBridges();
// The handshakes of the waiting callers: the landscape dialog clears LandDialog, the fall-off
// dialog ParamsValueDialog, when they close; the value and highlight dialogs set
// RETURNOFTHEREVENANT (modelling/genparams.h) to 1 on OK, 2 on Cancel (ScaleC's Cancel leaves
// choice_value -1).
extern unsigned char LandDialog, ParamsValueDialog;
// The texture slots the landscape dialog chose for the ground, the grass and the rocks; a negative
// ground slot asks for a texture generated into the first free slot (editor/settingcommands.cpp).
extern int NT_GROUND, NT_GRASS, NT_ROCKS;
// The poses of the pose dialog (GenerateHazardMorphC), set by its command: 0 random, 1 wind, 2
// wind with sway.
extern int REGARDSTOWINDMORPH;

// A one-window dialog: its bridge (open, or openWith for those that take a number), the outlet
// of its controller, the message the controller is sent before it is shown (null: none; the
// number is the controller's argument), the globals the bridge sets first (null: none), and
// what its Cancel gives a waiting caller (null: nothing).
struct OneWindowDialog {
    const char* bridge;
    const char* outlet;
    const char* message;
    void (**open)();
    void (**openWith)(int);
    void (*before)();
    void (*cancelled)();
};
const std::vector<OneWindowDialog>& OneWindowDialogs();
// Opens the row's dialog with the bridge's number (0 without one). The dialog layer shows the
// controller registered under the outlet, else the dialog is cancelled. Unset: the dialog is
// cancelled, the queued answer taken and logged with the bridge's name (and its number).
extern void (*OpenOneWindowDialog)(const OneWindowDialog& dialog, int argument);
// The data refresh the dialogs may ask for: nothing to do (they read the scene when shown).
void UpdateDataC();
// Draws the shell's windows (message, progress, tooltip) over the editor's frame, before it is
// presented; null: none.
extern void (*DrawShellWindowsHook)();
