// What the editor's script start and stop call of the script library: the texts scripts attach
// to objects and their animated texts, the run-time debug text, and the start and stop services
// of built-in families that are not built yet. Each of those is the least form of its family:
// while no built-in of the family exists, a run creates nothing it would free or reset, so the
// form has nothing to do; the issue that builds the family completes it (editor/hooks.h lists
// each with its completer). Main thread.
#pragma once

#include <cstdint>

class ZOR;
class Fonction;

constexpr int SCRIPT_OBJECT_TEXTS = 8192;
constexpr int SCRIPT_TEXT_ANIMS = 128;

// The texts a script attached to world and added objects (malloc, owned here).
extern char* str_objects[SCRIPT_OBJECT_TEXTS];
extern char* str_objects_added[SCRIPT_OBJECT_TEXTS];
// Frees and empties both tables.
void FreeScriptObjectTexts();
// Both tables empty without freeing (the initial state).
void AnimScriptInit();

// One animated text line of a script (scriptlib/script_textlines.h plays it); its state is set
// to 1 after each successful compile. Flags: 1 a text, 4 a position movement, 8 a zoom movement,
// 16 the position list used, 32 the zoom list used, 64 a bone track, 128 a morph track. A list
// ends at its first negative key1. The bone and morph tracks use the position speed, the key
// pairs of both lists (the zoom list's keys hold the source key range of each segment), the zoom
// list's first zoom (1 loops, -1 plays once), the object driven (-1 none) and the segment count.
constexpr int SCRIPT_TEXT_LIST = 64;
constexpr int SCRIPT_TEXT_CHARS = 512;
struct ScriptTextAnim {
    int32_t state = 0;
    int32_t flags = 0;
    float x = 0.0f, y = 0.0f;          // current position, -1 (left, top) to 1
    float restX = 0.0f, restY = 0.0f;
    float restZoom = 0.0f;
    float positionSpeed = 0.0f;
    float zoomSpeed = 0.0f;
    float moveX1 = 0, moveY1 = 0, moveX2 = 0, moveY2 = 0;
    int32_t moveKey1 = 0, moveKey2 = 0;
    int32_t zoomMoveKey1 = 0, zoomMoveKey2 = 0;
    float zoomMove1 = 0, zoomMove2 = 0;
    float listX1[SCRIPT_TEXT_LIST] = {}, listY1[SCRIPT_TEXT_LIST] = {};
    float listX2[SCRIPT_TEXT_LIST] = {}, listY2[SCRIPT_TEXT_LIST] = {};
    int32_t listKey1[SCRIPT_TEXT_LIST] = {};
    int32_t listKey2[SCRIPT_TEXT_LIST] = {};
    int32_t zoomKey1[SCRIPT_TEXT_LIST] = {};
    int32_t zoomKey2[SCRIPT_TEXT_LIST] = {};
    float zoom1[SCRIPT_TEXT_LIST] = {};
    float zoom2[SCRIPT_TEXT_LIST] = {};
    char text[SCRIPT_TEXT_CHARS] = "";
    float scale = 1.0f, r = 1.0f, g = 1.0f, b = 1.0f;
    int32_t object = -1;
    int32_t segments = 0;
};
extern ScriptTextAnim list_text[SCRIPT_TEXT_ANIMS];

// The text the script's debug built-in set (1024 characters), emptied at every start and after a
// run-time error; shown as the error's message when no built-in name is known.
extern char SCRIPT_RUNTIME_ERROR_DEBUG[1024];
// The secondary scene file whose script raised the pending error, null when none.
extern const char* SECONDARIES_RUNTIME_FLAG;
// The script's progress hook (null: none).
extern Fonction* customfn;

// Engine parameters scripts set, put back at every start: the physics of the script's
// environments (solver iterations, the environment's and the objects' friction and response,
// the static method), the deformable bodies (scale, friction, mesh style, linked collisions)
// and the masses of secondary-scene bodies.
extern int PHYSIC_ITERATIONS;
extern float ENV_FRICTION, ENV_RESPONSE, OBJ_RESPONSE, OBJ_FRICTION;
extern int STATIC_METHOD_VALUE;
extern float SCALE_DEFORM, DEFORMABLE_FRICTION_FIXED, DEFORMABLE_FRICTION;
extern int MESH_STYLE_DEFORMABLE;
extern bool BOOLEAN_LINKED_COLLISION;
extern float MUL_MASS_SECONDARY, K_MUL_MASS;

// Secondary scenes and clones: the clone banks (CleanBanksClones, scriptlib/script_clones.h), the
// added objects' methods, the jobs that put objects to sleep, pack and awake them (operation 1
// awake, 2 sleep, 3 pack an added object; 4 to 6 the same for a world object; the queue and its
// workers are scriptlib/jobqueue.h) and the wait for every queued job (which runs queued jobs
// meanwhile).
void AddToProcess(ZOR* scene, int object, int operation);
void WaitWorkTerminated();
// Secondary scene i freed (a worker still reading its file waited for first): it leaves the edited scene's list, its slot empties, and the scene, its
// program and its containers are freed unless another slot still duplicates them (a shared scene
// lends its parent's textures: its containers are the parent's); a slot an editor tab serves
// frees its record alone. Nothing for an empty slot or an index outside the table.
void freeSecondaryScene(int i);
// The scene's table of methods registered for its added objects (registerAddedMethod) emptied;
// and those methods run once each, in object order, given the object's number when they take one
// (a frame's end, after LOOP: the functions are those of LOOP's program). A method the program
// no longer has stops the run with "Function not referenced.".
void ResetAddedMethods(ZOR* scene);
void ProcessAddedMethods(ZOR* scene);
// Rendering: the frame's texture uploads with the deferred texture-table operation and the
// finished image loads, the script images' start and end (which joins the loaders)
// (scriptlib/script_images.h), the scene's texture lists.
void UPDATEMEGAZOB();
void INIT_IMAGES();
void FREE_IMAGES();
// The added objects' lists of streamable slots rebuilt, the slots' streaming tables cleared.
void ResetNbTexsScene(ZOR* scene);
// System services: the script's windows (scriptlib/windowing.h), its light stack (its threads:
// scriptlib/script_threads.h; the linked lists: scriptlib/linkedlists.h). PUSH_LIGHTS saves the
// render device's lights into lights_save (scriptlib/script_renderpass.h, at most 1,024) and
// installs the scene's, switched off; POP_LIGHTS puts the saved ones back. One saved set at a
// time: a push is followed by its pop.
void INIT_WINDOWING();
void FREE_WINDOWING();
void PUSH_LIGHTS(ZOR* scene);
void POP_LIGHTS();
// Generated geometry: the brush scripts' settings (scriptlib/script_brushes.h) back to their start.
void INITZOZIZUZAZESCRIPTS();
