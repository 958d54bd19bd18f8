// Small services of scene scripts: the split of a path into folder and file name, a file test,
// the script's current folder (`current_path`, moved by chdir and used by mkdir only inside the
// folders a script may use, scene/scriptpaths.h: a path outside them raises "Access denied:
// PATH." and leaves the folder as it was; a path past the 1,024-byte buffer is refused the same
// way), the distances of added objects, a shuffled grid of positions, the display queries, the
// stop request and the day-night factor of the environment effect.
#pragma once

class Variable;
class Program;

constexpr int PATH_SPLIT_MAX = 4096;
// hasardPositions shuffles a grid of at most this many points (its shuffle is quadratic): a
// larger one raises "Grid of positions too large.".
constexpr int HASARD_MAX_POINTS = 4096;

int script_pathdir(Variable* a);
int script_pathfile(Variable* a);
int script_isafile(Variable* a);
int script_freedata_rt(Variable* a);
int script_mkdir(Variable* a);
int script_chdir(Variable* a);
int script_getdir(Variable* a);
// distanceToAdded takes (object, vector) or (object, x, y, z): both rows of the name run it.
float script_distance_to_added(Variable* a);
float script_distance_added_to_added(Variable* a);
int script_hasard_positions(Variable* a);
// The drawn share of an added object's faces: limitFacesVertexBuffer(add, f) draws the first
// (int)(F x f) faces (F, the face count, for a negative or larger number), startFacesVertexBuffer
// (add, f) starts at that face; both act on the first draw range of the object's buffer and of its
// second mesh's buffer, whose first index and end are saved the first time, and only while that
// range covers the mesh whole (1; else 0). limitFacesVertexBufferResetAll gives every added
// object's ranges their saved values back (1).
int script_limit_nfaces(Variable* a);
int script_start_nfaces(Variable* a);
int script_limit_nfaces_reset(Variable* a);
int script_isretina(Variable* a);
// The bone and morph tracks of the text-line records (scriptlib/runservices.h): a record number
// outside 0 to 127, or a segment past the 64 a track holds, is refused (-1, nothing written).
int script_reset_bones_anim(Variable* a);
int script_set_bones_anim(Variable* a);
int script_reset_morph_anim(Variable* a);
int script_set_morph_anim(Variable* a);
// The editor's services (scriptlib/editorhooks.h): the stop request, the window width (above
// 2100 pixels: 1) and the environment effect's day-night vector; each 0.
int script_stop_anim(Variable* a);
int script_ishighres(Variable* a);
int script_daynight(Variable* a);
