// The built-in table of scene scripts and the working state of the script library.
//
// `Translate`: row 0 (an int row with an empty name that no identifier equals), the variable
// section (rows 1 to 199, script_vars.h), an end row (200), the procedure section (rows 201 to
// 3255, builtin_rows.h) and an end row (3256). `InitTranslate` brings the library's globals into
// their start state and then fills the table, once, before the first compile against it; the
// table is only read afterwards.
#pragma once

#include <cstdint>

#include "core/matrix.h"
#include "core/vector.h"
#include "script/translation.h"

class anim_class;
class CGenerator;
class CVertexBuffer;

constexpr int TRANSLATE_ROWS = 3257;
constexpr int TRANSLATE_VARIABLES_END = 200;   // the end row of the variable section
constexpr int TRANSLATE_PROCEDURES_END = 3256;  // the end row of the procedure section

extern TranslationVars Translate[TRANSLATE_ROWS];

// The class table of scene scripts: no item before its end marker.
extern TranslationClass ClassPlayRender[];

// Fills the start state and `Translate` on the first call; later calls return at once. Every
// compile against the table calls it first (it is safe from several threads).
void InitTranslate();

// What a procedure row's call does (i: 0 for row BUILTIN_FIRST_ROW): built, its entry runs the
// built-in; pending, its work is defined and its entry still raises "Not implemented: NAME.";
// unspecified, its work is defined nowhere (specified 0) and it stays so. A later row of a name,
// which no call reaches, has its first row's entry and state.
enum BuiltinState { BUILTIN_BUILT = 0, BUILTIN_PENDING = 1, BUILTIN_UNSPECIFIED = 2 };
BuiltinState BuiltinRowState(int i);
// The script name of row i, and the row of the first row of that name (i itself when none comes
// before it).
const char* BuiltinRowName(int i);
int BuiltinFirstRowOf(int i);

// Writes the table as a listing of its names and prototypes, without bindings, into the file
// name of the user data folder (`parentdir`): the section headers, one line per variable row and
// per procedure row, and the counts. Nothing is written when the file cannot be opened or the
// path is longer than 1,023 characters.
void LOGSCRIPTANIM(const char* name);

// The script library's working state, in the order `InitTranslate` brings it into its start
// state. Objects of other subsystems' types are made there (and destroyed at exit when their
// owner frees something), so nothing depends on the order of static initialisation.
// Transform chains of the matrix and shader built-ins (identity at start).
extern CMatrix WORLD_VIEW_PROJ_VIEWPORT, WORLD_VIEW_PROJ, WORLD_VIEW, VIEW_PROJ_VIEWPORT, VIEW_PROJ, saREFLECTION;
extern CVector CentreENV;        // metaball centre, (0, 0, 0)
// Mesh builder of the fixed and voxel objects: 150,000 vertices, 50,000 faces, made at its first
// use, since most runs build nothing into it and the sanitizer build's exit leak check would
// otherwise read its 23 MB in every process.
CGenerator* PhysicGEN();
extern int32_t genPob[2];        // environment-physics words, 0
extern float qFASTTRIGO_B;       // fast sine of the fire built-ins: 4/pi
extern float qFASTTRIGO_C;       // and -4/pi^2
extern anim_class anim_container_by_default_secondary;  // default keyframes of secondary scenes
constexpr int SCENE_STACK = 1024;
extern CMatrix SceneStackMatrices[SCENE_STACK];  // stack of the secondary-scene built-ins (identity)
extern int32_t SceneStackInts[SCENE_STACK];      // and its ints (0)
extern int32_t GFOBD_Pointer[3];                 // object-query words, 0
// Declared with their users, defined here: COLOR_PARTICLES, (1, 1, 1), scriptlib/script_emission.h;
// PositionFBX, (0, 0, 0), scriptlib/script_fbx.h.
extern CMatrix DA_mat;                           // drawing matrix of added objects (identity)
extern CMatrix SpheresPhyBonesTreeBasePosition;  // base of the bone-tree physics spheres (identity)
extern CMatrix BAKMVIEW;                         // saved view of the rendering built-ins (identity)
