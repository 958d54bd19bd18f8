// Secondary scenes of scripts: the loaders (waited for, and on the fly: a worker reads the file,
// the frame makes the scene of it on the main thread), the compile of a secondary scene's script,
// its OPEN and CLOSE, its registration with the running scene, its placement, the calls of its
// functions (`#class` methods) and its freeing, with the built-ins that reach them and the
// scene library's hooks (scene/secondary.h, scene/virtualobjects.h) pointed at them.
//
// A scene file name is relative to the running scene's folder (`the_name_of_the_bisounours`) and
// goes through the script path guard (scene/scriptpaths.h); a file stored inside the running
// scene is read from memory. Slots are 0 to 8,191: another number raises "Overbounds (scn in
// NAME) N of [0..8191]", an empty slot "Parameters not initialized.". Main thread, but for the
// on-the-fly readers.
#pragma once

class ZOR;
class Program;
class SecondaryScene;
class Variable;

// Points the scene library's secondary-scene hooks at the functions here (the referent scene
// manager loads, opens, registers, places, closes, deletes and frees scenes through them, and
// clones find their functions through SecondarySceneFunction).
void ScriptSecondarySceneHooks();

// The run-time state of a scene just loaded, before its script starts: its count of added objects
// as loaded (the base the script's own added objects come after), the shown, shadow and animated
// flags of every object, its clones reset, its per-run tables as at a script start.
void LoadInitScene(ZOR* scene);
// The count of added objects the last load of slot's scene held (0 for an empty slot).
int SecondarySceneBaseAddedCount(int slot);
// Compiles the script of s's scene into a new program (the old one released), the compile
// messages on standard output; a scene an editor tab serves hands the program to the tab. False
// when the script does not compile (the scene keeps no program); a scene without a script text
// keeps none either.
bool CompileScriptScene(SecondaryScene* s);

// Loads `file` into `slot` now: 0, or -1 with the run-time error ("%s does not exist.", "Access
// denied: %s.", "The scene "%s" is not set to be rendered.", the loader's reason). A slot that
// holds a scene of another file is freed first; one of the same file is kept.
int secondarySceneLoad(int slot, const char* file);
// The same, the file read by a worker: the slot holds a record whose LoadFinished is 0 until
// ProcessLoadingOnTheFly has made its scene. 0, or -1 with the run-time error.
int secondarySceneLoadOnTheFly(int slot, const char* file);
// Once a frame: finishes the scenes whose files the workers have read, in parts: the first call
// reads the scene (its textures left to the deferred decoder, ZOR::FinishLoad) with its world
// objects' buffers, each later one the buffers of a tenth of its added objects
// (ZOR::FinishLoadAdded); the last marks it loaded. A file that does not load frees its slot,
// said on standard error. True while loads remain. With `wait`, every reader is waited for first
// and each scene finished in the call, so that a run of a fixed number of frames (`script run`)
// sees its scenes at the same frame whatever the disk's speed.
bool ProcessLoadingOnTheFly(bool wait = false);
// One poll of the deferred textures of every scene loaded on the fly, each with its containers
// current; a scene whose textures are whole is freed for play once (unless its load kept the
// resources). True while some scene's textures are pending.
bool ProcessDeferredSecondaryScenes();

// Runs the scene's OPEN under the scene switch (its program's globals reset first); CLOSE the
// same, then waits for its parallel functions and stores the running scene's object counts into
// NBWO and NBWOADDED again. Nothing for a scene without a program.
void secondarySceneOpen(int slot);
void secondarySceneClose(int slot);
// Every slot freed (its loader waited for).
void ClearSecondaryScenes();
// The worker of an on-the-fly load of `slot` joined and its load dropped (nothing when none).
void WaitSecondarySceneLoader(int slot);

// The built-ins. sceneSet(int scn) and sceneSetContainers(int scn): the running scene, and the
// device's texture and lightmap containers, become those of scene scn (-1: the edited scene;
// -666: the module playing, else the edited scene).
int script_scene_set(Variable* a);
int script_scene_set_containers(Variable* a);
int script_snd_scene_load(Variable* a);           // secondarySceneLoad(int scn,char *file)
int script_snd_scene_load_on_the_fly(Variable* a);  // secondarySceneLoadOnTheFly(int scn,char *file)
int script_snd_scene_load_finished(Variable* a);  // secondarySceneLoadFinished(int scn): 1 once loaded
int script_snd_scene_open_entry(Variable* a);     // secondarySceneOPEN(int scn)
int script_snd_scene_close_entry(Variable* a);    // secondarySceneCLOSE(int scn)
int script_snd_scene_register_entry(Variable* a); // secondarySceneRegister(int scn)
int script_snd_scene_delete_entry(Variable* a);   // secondarySceneDelete(int scn)
int script_snd_scene_free_entry(Variable* a);     // secondarySceneFree(int scn)
int script_snd_scene_set_translation(Variable* a);  // secondarySceneSetTranslation(int scn,float x,float y,float z)
int script_snd_scene_set_rotation(Variable* a);     // secondarySceneSetRotation(int scn,float x,float y,float z)
// secondarySceneDraw(int scn): scene scn drawn for the camera (Camera, Target) over the whole render
// surface with its own texture and lightmap containers (the device's own ones afterwards), its
// placement and clones put into its scene object first and taken back after; shadows as the
// running scene's shadow setting (STENCILSHADOW_MANIA) asks; 0.
int script_snd_scene_draw(Variable* a);
// secondaryScenePush(int scn) and secondaryScenePop(int scn): scene scn's placement and clones
// (those of a duplicate) taken back from its scene object, or put into it; 0.
int script_snd_scene_push(Variable* a);
int script_snd_scene_pop(Variable* a);
// secondarySceneExecuteMethod(scn, "name", args...) and its Float form: the function of that
// name of scene scn's script, run under the scene switch with the int and float arguments
// given (as many as it declares, else "Invalid parameter."); "Function not referenced." when
// the script has none. The Ptr forms take the function's index in that script (as
// getSecondaryFunctionIndex gives it) in place of the name.
int script_execute_secondary_method(Variable* a);
float script_execute_secondary_method_float(Variable* a);
int script_execute_secondary_method_ptr(Variable* a);
float script_execute_secondary_method_float_ptr(Variable* a);

// executeFunction("name", args...): the function of that name of the running script, with the
// int and float arguments given (as many as it declares, else "Invalid parameter."); its value,
// or "Function not referenced." and -1.
int script_execute_function(Variable* a);
// The record of scene scn (variadic rows: their records' count and kinds checked, "Invalid
// parameter."). secondarySceneDrawTime(scn,after): drawn after the main scene for after > 0;
// secondarySceneToggleLights, secondarySceneToggleFixedLights and
// secondarySceneForceDynamicLights(scn,onoff): its carried lights gathered, its fixed lights drawn,
// its lights gathered from hidden objects too. 0.
int script_snd_scene_draw_time(Variable* a);
int script_snd_scene_toggle_lights(Variable* a);
int script_snd_scene_toggle_fixed_lights(Variable* a);
int script_snd_scene_force_dynamic_lights(Variable* a);
// secondarySceneDuplicate(new,scn): slot new (its own scene freed first) becomes a copy of scene
// scn sharing its scene object, program and containers, with a placement and clones of its own
// (secondaryScenePush and Pop exchange them); both are marked duplicated. Freeing either leaves
// the shared scene to the other. new equal to scn: "Invalid parameter.".
int script_snd_scene_duplicate(Variable* a);
// secondarySceneRegisterAsMain(scn) and secondarySceneUnregisterAsMain(scn): scene scn drawn with
// the edited scene (put in, or the first time it is there taken out of, its list), whichever
// scene runs.
int script_snd_scene_register_as_main(Variable* a);
int script_snd_scene_unregister_as_main(Variable* a);
// secondarySceneSetMatrix(int n,matrix value): the placement matrix of scene n;
// secondarySceneGetBaseTranslation, secondarySceneGetBaseRotation(scn,vector) and
// secondarySceneGetBaseMatrix(scn,matrix) read scene scn's placement; the Actual forms (vector or
// matrix) the placement of the running scene (the edited scene's is zero and the identity).
int script_snd_scene_set_matrix(Variable* a);
int script_snd_scene_get_base_translation(Variable* a);
int script_snd_scene_get_base_rotation(Variable* a);
int script_snd_scene_get_base_matrix(Variable* a);
int script_snd_scene_get_actual_base_translation(Variable* a);
int script_snd_scene_get_actual_base_rotation(Variable* a);
int script_snd_scene_get_actual_base_matrix(Variable* a);
// setDaylightMinDistance(float d): the day light's shadow maps start at distance d; 0.
int script_set_daylight_min_distance(Variable* a);
// setAlterationBones(int wo,int id,float x,float y,float z,int period): node id of world object
// wo's tree swings by (x, y, z) degrees over the period in keys (1 for a period of 0 or less) and
// the tree's swinging is on; 0. "Number of -World Objects- is overpassed." for another wo, "Error
// not a bones tree." and -1 for an object without a tree or a node id beyond its nodes.
int script_set_alteration_bones(Variable* a);
