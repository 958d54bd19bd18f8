// Clones and objects of scripts: the clone banks (copies of clone records a script keeps aside),
// the clones' generation functions, and the morph of added objects between two of their keys
// (the keyframe playback and the editor's morph keys reach it through DoMorphAdded,
// animation/keyframes.h). Main thread.
#pragma once

class ZOR;
class Variable;
struct InfoClone;

constexpr int CLONE_BANKS = 64;

// One bank: Count clone records (new[]), each holding its own copy of its pivot matrices (new[]);
// no physics body is kept in a bank.
struct CloneBank {
    int Count = 0;
    InfoClone* Clones = nullptr;
};
extern CloneBank bnksclns[CLONE_BANKS];

// Frees every bank and sets its count to 0 (the script's start and stop call it).
void CleanBanksClones();

// Added object i of `scene` between its morph keys a and b at weight t: its local positions and
// normals interpolated (the normals of unit length), the key numbers and the weight given to its
// main buffer when that buffer blends keys, its shadow-edge buffer refilled from the new
// positions, the editor's buffer given the new positions and a shade of the world normals; its
// morphed byte set. Nothing for an object that is absent, has no such keys, or a key that holds
// no data.
void ScriptDoMorphAdded(ZOR* scene, int i, int a, int b, float t);
// Points DoMorphAdded at ScriptDoMorphAdded.
void ScriptCloneHooks();

// setCloneGenerate(int clone,char * _func) and setCloneGenerateFBX, one entry: the generation
// function of clone `clone` of the running scene becomes the running script's function of that
// name; 0. A clone outside those in use: "Overbounds (clone in NAME) N of [0..M]"; no such
// function: "Function not referenced."; -1 for both.
int script_set_clone_gen(Variable* a);

// The clone records of the running scene as scripts set them. A clone index outside the clones
// in use (from the clone count, or 16,384 for the setCloneWO kinds, which take a new clone in):
// "Overbounds (clone in NAME) N of [0..M]"; records of a variadic row of another count or kind:
// "Invalid parameter."; -1 for every failure, else 0.
// setCloneWO, setCloneWOAsMorph, setCloneWOAsAdditionnal, setCloneWOAddedAsMorph(clone,object):
// the record reset, then its object and kind (0 to 3), its tag to be found again, drawn, its
// height the object's radius; the clone count raised to the clone + 1. An object outside the
// scene's: "Number of -World Objects- is overpassed." or "Number of -Additionnals- is overpassed.".
int script_set_clone_wo(Variable* a);
int script_set_clone_wo_morph(Variable* a);
int script_set_clone_wo_added(Variable* a);
int script_set_clone_wo_added_morph(Variable* a);
// setClonePosition, setCloneRotation (Euler degrees), setCloneScale(clone,x,y,z).
int script_set_clone_coo(Variable* a);
int script_set_clone_rot(Variable* a);
int script_set_clone_scale(Variable* a);
// setCloneAnim(clone,key1,key2,t): one animation; setCloneAnimTwo(clone,key1,key2,t1,sndkey1,
// sndkey2,t2,t): two blended by t.
int script_set_clone_anim(Variable* a);
int script_set_clone_anim_two(Variable* a);
// setCloneForceDraw(clone,status), setCloneDrawEnviro(clone,onoff), setCloneParam(clone,value),
// setCloneShadow(clone,on), setCloneOnlyShadow(clone,shd) (shd 1: only its shadows are drawn),
// setCloneHeight(clone,h), setCloneVSParam and setClonePSParam(clone,x,y,z,w).
int script_set_clone_force_draw(Variable* a);
int script_set_clone_draw_enviro(Variable* a);
int script_set_clone_param(Variable* a);
int script_set_clone_shadow(Variable* a);
int script_set_clone_only_shadow(Variable* a);
int script_set_clone_height(Variable* a);
int script_set_clone_vs_param(Variable* a);
int script_set_clone_ps_param(Variable* a);
// setCloneShader and setCloneShaderShadowed(clone,shader[,function]): the shader slot (0 to 63,
// -1 none, -666 the function alone) and the script function run before the clone's effect;
// setClonePreShader and setClonePreShaderShadows(clone,function): the hooks run before every
// draw of the clone and before its shadow-map draws. "" clears a function; a name the script
// does not define: "Function not referenced.".
int script_set_clone_shader(Variable* a);
int script_set_clone_shader_shadowed(Variable* a);
int script_set_clone_preshader(Variable* a);
int script_set_clone_preshader_shadows(Variable* a);
// setCloneOptimizedOclusion(clone,mul): the clone takes its own occlusion sphere, the object's
// sphere round its vertex centroid (made once, kept for an added object's clones), its radius
// times mul, its centre scaled as the clone.
int script_set_clone_optimized_occlusion(Variable* a);
// setNBClones(nb): the count of records the passes walk, held to 0 to 16,384 (records not yet
// prepared are made free first).
int script_set_nb_clones(Variable* a);
// resetClones(): every clone record of the running scene freed, the count 0; resetAllScenesClones():
// the same for the edited scene and every secondary scene.
int script_reset_clones(Variable* a);
int script_reset_all_scenes_clones(Variable* a);
// getCloneRadius(clone): the clone's height (its object's radius unless set); getCloneVisible(clone):
// whether the last frame's clone pass found it visible.
float script_get_clone_radius(Variable* a);
int script_get_clone_visible(Variable* a);
// Inside a clone's pre-shader hook: setTemporaryCloneWO(wo) draws object wo for it this time
// (a negative wo: its own), actualCloneDoNotDraw() leaves it out of this draw.
int script_set_temporary_clone_wo(Variable* a);
int script_actual_clone_do_not_draw(Variable* a);
// activateCloneLighting(onoff): the lights carried by added objects' clones are gathered.
int script_activate_clone_lighting(Variable* a);
// The pose of a clone of a world object with a bone tree set by its script, node by node:
// setClonePivotScale, setClonePivotEulers, setClonePivotTranslate(clone,node,x,y,z), the add
// forms addClonePivotEulers and addClonePivotTranslate, and getClonePivotEulers and
// getClonePivotTranslate(clone,node,vector). Each node scales and turns about its rest pivot, then
// moves; the first call makes the clone's palette (the rest pose) and has the clone drawn from it.
// No tree: "Error not a bones tree."; a node id the tree lacks: "Invalid parameter.".
int script_set_clone_pivot_scale(Variable* a);
int script_set_clone_pivot_eulers(Variable* a);
int script_add_clone_pivot_eulers(Variable* a);
int script_get_clone_pivot_eulers(Variable* a);
int script_set_clone_pivot_translate(Variable* a);
int script_add_clone_pivot_translate(Variable* a);
int script_get_clone_pivot_translate(Variable* a);

// setupWalkBiped, setupWalkQuadriped, setupRunQuadriped, setupRunBiped and setupJumpBiped(int wo,
// int key,int elbowL,int elbowR,int kneeL,int kneeR,int nbposes,float steplen,float bassin,float
// gap): the cycle written into the keys of world object wo's bone tree from `key` (nbposes raised
// to 2 at least): 1, -1 for node ids the tree lacks, 0 for a negative steplen or keys past the
// tree's 1,024 slots. "Number of -World Objects- is overpassed.", "Error not a bones tree.".
int script_setup_walk_biped(Variable* a);
int script_setup_walk_quadriped(Variable* a);
int script_setup_run_quadriped(Variable* a);
int script_setup_run_biped(Variable* a);
int script_setup_jump_biped(Variable* a);
// testOcclusionWorld(int n) (its partition box), testOcclusionAdded(int n) (its bounding sphere),
// testOcclusion(vector v,float R) (the cube v +- R) in the running scene's view: 1 when it may be
// seen, 0 when it certainly is not; -1 and the object message for an object the scene lacks.
int script_test_occlusion_world(Variable* a);
int script_test_occlusion_added(Variable* a);
int script_test_occlusion(Variable* a);
// registerAddedMethod, registerWorldMethod and registerCloneMethod(object,"function"): the
// object's method, a function of the running script that takes nothing or the object's number
// ("" none). The frame runs the added objects' methods after LOOP (ProcessAddedMethods); the
// world objects' and clones' are kept for the code that asks for them (clone-data files).
// "Function not referenced.", "Invalid parameter." for a function of other parameters.
int script_register_added_method(Variable* a);
int script_register_world_method(Variable* a);
int script_register_clone_method(Variable* a);
