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
