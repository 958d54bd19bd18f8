/*
 * Implements script built-ins for path splitting and the script's working folder, distances to
 * added objects, partial drawing of vertex buffers, shuffled grid positions, editor hooks and text
 * animation tracks. Arguments arrive as an array of Variable records, and results go back through
 * the return value, through Put into an argument, or into a named array. State outlives a call in
 * current_path, the draw ranges of ActualScene's buffers, the shared random position pos_RAND and
 * the list_text tracks. Order matters in two places: a face range stays changed until the reset
 * built-in restores it, and a track is reset before segments are appended to it.
 */
#include "scriptlib/script_paths.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/framestate.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_text.h"

using namespace scripttext;

namespace {

// The path with its backslashes made slashes, cut to the split's buffer.
std::string cleanPath(const Variable& v) {
    std::string p = Str(v);
    if (p.size() > PATH_SPLIT_MAX - 1) p.resize(PATH_SPLIT_MAX - 1);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// A folder path the script may be in: granted when a file inside it would be.
bool folderGranted(const std::string& path) {
    // The check takes a file path, so a made-up file name is appended; only the verdict is used
    // and the split parts are dropped.
    std::string folder, last;
    return ScriptPathCheck(path + "/.folder", &folder, &last) == SCRIPT_PATH_GRANTED;
}

// Gives a borrowed pointer to added object i of ActualScene. With no scene, a number outside the
// count or an empty slot, it raises the run-time error under the built-in's name fn and returns
// null, so callers only have to leave.
CObject3D* added(int i, const char* fn) {
    ZOR* z = ActualScene;
    if (!z || i < 0 || i >= z->NbAddedObjects || !z->AddedObjects[i]) {
        ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed.");
        return nullptr;
    }
    return z->AddedObjects[i];
}

float distance(const CVector& a, float x, float y, float z) {
    const float dx = a.x - x, dy = a.y - y, dz = a.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Stores what follows the last slash, or the whole path when there is none: "a/b.txt" gives
// "b.txt", and "a/b/" gives an empty text.
int script_pathdir(Variable* a) {
    const std::string p = cleanPath(a[0]);
    const size_t s = p.rfind('/');
    Put(a[1], s == std::string::npos ? p : p.substr(s + 1));
    return 0;
}

// Stores what precedes the last slash, without the slash itself: "a/b.txt" gives "a". A path with
// no slash gives an empty text, unlike script_pathdir, which then gives the whole path.
int script_pathfile(Variable* a) {
    const std::string p = cleanPath(a[0]);
    const size_t s = p.rfind('/');
    Put(a[1], s == std::string::npos ? std::string() : p.substr(0, s));
    return 0;
}

int script_isafile(Variable* a) { return a[0].text && ScriptFileExists(Str(a[0])) ? 1 : 0; }

int script_freedata_rt(Variable*) { return 0; }

// The name is always joined to current_path, even when it starts with a slash. The folder is
// created from the parts handed back by the check, not from the joined text. A verdict that is
// neither denied nor granted ends the call silently.
int script_mkdir(Variable* a) {
    const std::string path = std::string(current_path) + "/" + Str(a[0]);
    if (path.size() >= 1024) {
        ScriptRuntimeError("mkdir", ScriptAccessDenied(path).c_str());
        return 0;
    }
    std::string folder, last;
    const ScriptPathVerdict v = ScriptPathCheck(path, &folder, &last, SCRIPT_WRITES);
    if (v == SCRIPT_PATH_DENIED) ScriptRuntimeError("mkdir", ScriptAccessDenied(path).c_str());
    else if (v == SCRIPT_PATH_GRANTED) ::mkdir((folder + "/" + last).c_str(), 0700);
    return 0;
}

// Builds the new path in p and stores it only after the length and access checks, so a refused
// change leaves current_path as it was. Only an argument that is exactly "." or ".." is
// interpreted here; other relative text is appended as it stands.
int script_chdir(Variable* a) {
    const std::string s = Str(a[0]);
    std::string p = current_path;
    if (s == ".") return 0;
    if (s == "..") {
        // the last part goes: the path is cut at the last separator after its first character
        size_t cutAt = std::string::npos;
        // The scan stops at index 1, so a leading slash does not count as a cut point: "/a/b"
        // becomes "/a", while "/a" becomes an empty path.
        for (size_t i = p.size(); i-- > 1;)
            if (p[i] == '/' || p[i] == '\\') {
                cutAt = i;
                break;
            }
        p = cutAt == std::string::npos ? std::string() : p.substr(0, cutAt);
    } else if (!s.empty() && s[0] == '/') {
        p = s;
    } else {
        p = p + "/" + s;
    }
    // A path that would not fit with its terminating zero is refused here, so the snprintf below
    // never truncates.
    if (p.size() >= sizeof current_path || !folderGranted(p)) {
        ScriptRuntimeError("chdir", ScriptAccessDenied(p).c_str());
        return 0;
    }
    std::snprintf(current_path, sizeof current_path, "%s", p.c_str());
    return 0;
}

int script_getdir(Variable* a) {
    Put(a[0], current_path, strnlen(current_path, sizeof current_path));
    return 0;
}

// The point comes either as one block holding three floats (at least 12 bytes) or as three
// separate float arguments. A missing object or a short block answers 0, the same value as a point
// lying on the object.
float script_distance_to_added(Variable* a) {
    CObject3D* o = added(a[0].intValue, "distanceToAdded");
    if (!o) return 0.0f;
    if (a[1].type == VAR_BLOCK) {
        if (!a[1].floatData || a[1].length < 12) return 0.0f;
        return distance(o->Coo, a[1].floatData[0], a[1].floatData[1], a[1].floatData[2]);
    }
    return distance(o->Coo, a[1].floatValue, a[2].floatValue, a[3].floatValue);
}

float script_distance_added_to_added(Variable* a) {
    CObject3D* o1 = added(a[0].intValue, "distanceAddedToAdded");
    if (!o1) return 0.0f;
    CObject3D* o2 = added(a[1].intValue, "distanceAddedToAdded");
    if (!o2) return 0.0f;
    return distance(o1->Coo, o2->Coo.x, o2->Coo.y, o2->Coo.z);
}

namespace {

// The first draw range of a buffer drawn by ranges, with its first index and end saved into its
// two spare fields the first time (-1: not saved); null for a buffer drawn otherwise.
CIndicesSE* firstRange(CVertexBuffer* vb) {
    // The saved values must be taken before the range is first changed, since they are what
    // restoreRange puts back. Both fields must still be -1 for a save, so later calls keep the
    // original range.
    if (!vb || vb->Grouped != 1) return nullptr;
    CIndicesSE* g = vb->Groups.GetFirst();
    if (g && g->Unused[0] == -1 && g->Unused[1] == -1) {
        g->Unused[0] = g->First;
        g->Unused[1] = g->End;
    }
    return g;
}

// Draws the fraction of the faces (limit: the first ones; start: from there on) when the saved
// range covers the mesh's faces whole; false otherwise.
bool drawRange(CVertexBuffer* vb, const CObject3D* mesh, float fraction, bool limit) {
    CIndicesSE* g = firstRange(vb);
    if (!g || !mesh || g->Unused[0] != 0 || g->Unused[1] != 3 * mesh->nFaces) return false;
    const int faces = mesh->nFaces;
    // A count outside 0 to faces falls back to all the faces. With 100 faces, 0.25 gives 25 and an
    // index bound of 75, while 1.5 gives 100.
    int n = (int)((float)faces * fraction);
    if (n < 0 || n > faces) n = faces;
    if (limit) {
        g->End = 3 * n;
        // First never passes End. Limits and starts act on the current range and therefore
        // combine: after a limit of 0.25 on 100 faces (End 75), a start of 0.5 asks for 150 and is
        // held at 75, leaving an empty range.
        if (g->First > g->End) g->First = g->End;
    } else {
        g->First = 3 * n < g->End ? 3 * n : g->End;
    }
    return true;
}

int facesRange(Variable* a, bool limit, const char* fn) {
    CObject3D* o = added(a[0].intValue, fn);
    ZOR* z = ActualScene;
    if (!o || !z->AddedVB) return 0;
    CVertexBuffer* vb = z->AddedVB[a[0].intValue];
    // A null vb is turned away inside drawRange, so LowDetail is read only from an existing
    // buffer.
    if (!drawRange(vb, o, a[1].floatValue, limit)) return 0;
    // the second mesh's buffer follows; the result is the main buffer's
    drawRange(vb->LowDetail, o->Lod, a[1].floatValue, limit);
    return 1;
}

// Puts the saved bounds back but leaves them in the spare fields, so the next limit or start still
// finds the full range. A range that was never saved is left alone.
void restoreRange(CVertexBuffer* vb) {
    CIndicesSE* g = vb && vb->Grouped == 1 ? vb->Groups.GetFirst() : nullptr;
    if (!g) return;
    if (g->Unused[0] != -1) g->First = g->Unused[0];
    if (g->Unused[1] != -1) g->End = g->Unused[1];
}

}  // namespace

int script_limit_nfaces(Variable* a) { return facesRange(a, true, "limitFacesVertexBuffer"); }
int script_start_nfaces(Variable* a) { return facesRange(a, false, "startFacesVertexBuffer"); }

int script_limit_nfaces_reset(Variable*) {
    ZOR* z = ActualScene;
    if (!z || !z->AddedVB) return 1;
    for (int i = 0; i < z->NbAddedObjects; i++)
        if (CVertexBuffer* vb = z->AddedVB[i]) {
            restoreRange(vb);
            restoreRange(vb->LowDetail);
        }
    return 1;
}

// Fills the named float array with nb distinct points of a grid centred on the origin, three
// floats each. The sides count steps, not points: dx = 2 with dy = dz = 0 gives three points, at x
// = -1, 0 and 1. All checks come before the first write.
int script_hasard_positions(Variable* a) {
    Variable* v = Named(a[0]);
    if (!v) return -1;
    const int nb = a[1].intValue, dx = a[2].intValue, dy = a[3].intValue, dz = a[4].intValue;
    if (v->type != VAR_FLOAT_ARRAY || !v->floatData) return -1;
    // the grid: i outermost, k innermost; a negative side gives none
    if (dx < 0 || dy < 0 || dz < 0) return 0;
    const int64_t points = (int64_t)(dx + 1) * (dy + 1) * (dz + 1);
    if (nb < 0 || nb > points || (int64_t)nb * 3 > ArrayBound(v)) return ScriptRuntimeError("hasardPositions", "Indices are overpassing array boundary.");
    // the shuffle is quadratic in the points
    if (points > HASARD_MAX_POINTS) return ScriptRuntimeError("hasardPositions", "Grid of positions too large.");
    std::vector<int> grid;
    grid.reserve((size_t)points);
    for (int i = 0; i <= dx; i++)
        for (int j = 0; j <= dy; j++)
            for (int k = 0; k <= dz; k++) grid.push_back((i * (dy + 1) + j) * (dz + 1) + k);
    const int64_t P = points;
    // Swapping only permutes the grid, so no point is lost or repeated. Every pair uses one table
    // entry, even when nothing is swapped, so pos_RAND moves on by points squared, modulo 65536,
    // whatever nb is.
    for (int64_t x = 0; x < P; x++)
        for (int64_t y = 0; y < P; y++) {
            const int r = FILE_RAND[pos_RAND];
            pos_RAND = (pos_RAND + 1) % 65536;
            if (r % 100 >= 51) std::swap(grid[(size_t)x], grid[(size_t)y]);
        }
    for (int n = 0; n < nb; n++) {
        const int g = grid[(size_t)n];
        const int i = g / ((dy + 1) * (dz + 1)), j = (g / (dz + 1)) % (dy + 1), k = g % (dz + 1);
        v->floatData[3 * n] = (float)i - dx / 2.0f;
        v->floatData[3 * n + 1] = (float)j - dy / 2.0f;
        v->floatData[3 * n + 2] = (float)k - dz / 2.0f;
    }
    return 0;
}

int script_isretina(Variable*) { return Render.DisplayScale > 1.1f ? 1 : 0; }

// The hook is a pointer that may be unset; the call then does nothing, as in script_daynight.
int script_stop_anim(Variable*) {
    if (SCRIPT_REQUEST_STOP) SCRIPT_REQUEST_STOP();
    return 0;
}

int script_ishighres(Variable*) { return SCRIPT_WINDOW_WIDTH && SCRIPT_WINDOW_WIDTH() > 2100 ? 1 : 0; }

int script_daynight(Variable* a) {
    if (SCRIPT_DAY_NIGHT) SCRIPT_DAY_NIGHT(a[0].floatValue, a[1].floatValue);
    return 0;
}

namespace {

// Empties track n and binds it to the last object whose name contains the given text, among world
// objects for bones and added objects otherwise. The track's object stays -1 when none matches,
// and the call still answers 0.
int resetTrack(Variable* a, bool bones) {
    const int n = a[0].intValue;
    if (n < 0 || n >= SCRIPT_TEXT_ANIMS) return -1;
    ScriptTextAnim& t = list_text[n];
    const std::string name = Str(a[1]);
    t.object = -1;
    if (ZOR* z = ActualScene) {
        const int count = bones ? z->NbWorldObjects : z->NbAddedObjects;
        CObject3D** objects = bones ? z->WorldObjects : z->AddedObjects;
        // Names are read up to their array size, so one that fills the array without a terminating
        // zero is still bounded.
        for (int i = 0; objects && i < count && i < SCENE_OBJECTS; i++)
            if (objects[i] && std::string(objects[i]->Name, strnlen(objects[i]->Name, sizeof objects[i]->Name)).find(name) !=
                                  std::string::npos)
                t.object = i;  // the last one
    }
    t.flags = bones ? 64 : 128;
    t.segments = 0;
    for (int k = 0; k < SCRIPT_TEXT_LIST; k++) t.listKey1[k] = t.listKey2[k] = t.zoomKey1[k] = t.zoomKey2[k] = -1;
    t.positionSpeed = a[2].floatValue;
    return 0;
}

// Appends one segment at index t.segments and then raises the count; a full track answers -1
// unchanged. The flags are rewritten too, so the latest call decides which kind the track is.
int addSegment(Variable* a, bool bones) {
    const int n = a[0].intValue;
    if (n < 0 || n >= SCRIPT_TEXT_ANIMS) return -1;
    ScriptTextAnim& t = list_text[n];
    const int s = t.segments;
    if (s < 0 || s >= SCRIPT_TEXT_LIST) return -1;
    t.listKey1[s] = a[1].intValue;
    t.listKey2[s] = a[2].intValue;
    t.zoomKey1[s] = a[3].intValue;
    t.zoomKey2[s] = a[4].intValue;
    t.zoom1[s] = a[5].intValue != 0 ? 1.0f : -1.0f;
    t.segments = s + 1;
    t.flags = bones ? 64 : 128;
    return 0;
}

}  // namespace

int script_reset_bones_anim(Variable* a) { return resetTrack(a, true); }
int script_set_bones_anim(Variable* a) { return addSegment(a, true); }
int script_reset_morph_anim(Variable* a) { return resetTrack(a, false); }
int script_set_morph_anim(Variable* a) { return addSegment(a, false); }
