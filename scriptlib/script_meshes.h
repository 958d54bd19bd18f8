// Mesh scripts: short scripts that build one mesh, typically from the freehand stroke the user
// drew in the view (shape_artistmesh, core/framestate.h). One of them at a time is compiled into
// GenMesh against its own built-in table TranslateMesh (the stroke, the shaping path and the mesh
// builders: none of the scene table's built-ins exist for it), as the body of the LOOP of a
// wrapped program. Its primitives append world objects to the edited scene `Scene`; the later
// built-ins act on the newest of them (OBJECT_MESH_SCRIPT). Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/translation.h"

class CObject3D;
class Program;

extern Program GenMesh;               // 64 global slots; every function 64 variable slots
extern char prev_mesh_script[1024];   // the file compiled last with success
extern int32_t OBJECT_X0, OBJECT_Y0, OBJECT_X1, OBJECT_Y1;  // the stroke's bounds at the run
extern int32_t OBJECT_MAXX, OBJECT_MAXY;                    // its width and height
extern float VAR_R;                   // the run's value (R), 1 at start
extern float VAR_PI;
extern CObject3D* OBJECT_MESH_SCRIPT;  // the mesh being built; null before the first primitive
constexpr int TRANSLATE_MESH_ROWS = 61;
extern TranslationVars TranslateMesh[TRANSLATE_MESH_ROWS];
extern TranslationClass ClassMeshes[];

// The wrapped program text has at most this many bytes; a longer script is refused.
constexpr size_t MESH_SCRIPT_MAX_TEXT = 65536;

// The compiler's messages for text as a mesh script (empty: it compiles). A script that declares
// more variables than GenMesh has slots for is reported here too, so that it is never installed.
std::vector<std::string> MeshScriptMessages(const char* text);
// True when text does not compile as a mesh script.
bool VerifyErrorsScript2(const char* text);
// Compiles text into GenMesh; false (and the messages) when it does not compile, the program then
// untouched.
bool CompileMeshScript(const char* text, std::vector<std::string>* messages);
// Reads the file name of the data folder's "Scripts" folder and compiles it into GenMesh. A file
// that cannot be read or does not compile is shown (POK_INFO) and changes nothing: the previous
// script stays (prev_mesh_script is compiled again when GenMesh lost it). True when name was
// installed.
bool LoadMeshScripts(const char* name);
// Runs the compiled script with R = r over the current stroke; the result of its LOOP (0 when no
// script is compiled).
int DoMeshScript(float r);
// The same; mode is not used (the editor's artist stroke passes 0).
int ArtistMesh(float r, int mode = 0);
void FreeMeshScripts();

// The stroke's corner cut: each segment replaced by its points at one and two thirds (integers
// truncated toward zero), then the last point; a stroke of 2 points or more of n gives 2n - 1.
void SmoothShapeStroke();
