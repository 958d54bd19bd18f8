// `kestomar mesh`: commands on meshes and their stored object records.
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/primitivetable.h"
#include "image/image.h"
#include "image/png.h"
#include "modelling/groups.h"
#include "modelling/mapping.h"
#include "modelling/welding.h"
#include "scene/zor.h"
#include "scene/stream/datacontainer.h"
#include "scriptlib/script_meshes.h"
#include "modelling/genparams.h"
#include "core/framestate.h"
#include "core/list.h"

#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The counts that cli_mesh checks include the words "mesh" and the subcommand: `info FILE` is argc
// 3 and `boolean` with its four operands is argc 6. This text is not consulted when dispatching,
// so a new or changed subcommand has to be entered both here and there.
const char* const MESH_USAGE =
    "usage: kestomar mesh info FILE\n"
    "       kestomar mesh boolean union|subtract|intersect A B OUT\n"
    "       kestomar mesh primitive NAME ARGS... OUT\n"
    "       kestomar mesh generate SCRIPT OUT [OBJ1 [OBJ2 [OBJ3 [OBJ4]]]]\n"
    "       kestomar mesh artist SCRIPT OUT [STROKE]\n"
    "       kestomar mesh weld FILE POSITION MAPPING OUT\n"
    "       kestomar mesh clean degen|buggy|edges|normals|unseen FILE OUT\n"
    "       kestomar mesh map FILE MODE OUT\n"
    "       kestomar mesh atlas FILE OUT PNG [six]\n"
    "       kestomar mesh split FILE A B C D OUT_A OUT_B\n"
    "       kestomar mesh fracture FILE ITERATIONS OUT_PREFIX\n"
    "       kestomar mesh parts FILE OUT_PREFIX\n"
    "       kestomar mesh close FILE OUT\n"
    "       kestomar mesh exterior FILE OUT\n"
    "       kestomar mesh smooth FILE nine|four OUT\n"
    "       kestomar mesh reduce FILE PERCENT OUT [aggressive|edges]\n"
    "       kestomar mesh thicken FILE x|y|z OUT\n"
    "       kestomar mesh seams FILE THRESHOLD OUT PNG\n"
    "       kestomar mesh trim FILE CUTTER OUT\n"
    "       kestomar mesh impostors FILE star|vertical|quad LEVEL OUT\n"
    "       kestomar mesh junction A B [C] OUT\n"
    "       kestomar mesh tile IN OUT [--fit]\n"
    "       kestomar mesh remesh FILE OUT delaunay|voxel|voxelcolor|voxelplain N\n"
    "       kestomar mesh bake TARGET REFERENCE IMAGE OUT_PREFIX [RES]\n";

// Prints a summary of one record. It reads the record itself instead of going through
// cli_read_record, which refuses values that are not finite; here such a record is still described
// and its NaN values are counted.
int mesh_info(const char* path) {
    CDataReader r;
    if (!cli_load_file(path, r, "kestomar mesh")) return 1;
    CObject3D* o = new CObject3D;
    bool ok = o->read(&r);
    // A successful read is not enough: the cursor must also have reached the end, so a valid
    // record with extra bytes behind it is refused, with a suffix in the message that tells the
    // two cases apart.
    if (!ok || r.cursor != r.size) {
        std::fprintf(stderr, "kestomar mesh: '%s' is not a complete, well-formed object record%s\n", path,
                     ok ? " (bytes follow the record)" : "");
        o->Free();
        delete o;
        return 1;
    }
    // Has to come before the print below, which takes the extents from Rare->BoundsMin and
    // Rare->BoundsMax.
    o->Bounds();
    int open = 0, closed = 0;
    o->CountEdgesD(&open, &closed);
    std::printf("name %s\n", o->Name);
    std::printf("vertices %d\n", o->nVertices);
    std::printf("faces %d\n", o->nFaces);
    std::printf("keys %d\n", o->nKeys);
    std::printf("bounds %g %g %g %g %g %g\n", o->Rare->BoundsMin.x, o->Rare->BoundsMin.y, o->Rare->BoundsMin.z,
                o->Rare->BoundsMax.x, o->Rare->BoundsMax.y, o->Rare->BoundsMax.z);
    std::printf("open edges %d\n", open);
    std::printf("closed edges %d\n", closed);
    // The line appears only when the count is above zero, so output for an ordinary mesh has no
    // "nan" entry.
    if (const int nan = cli_nan_values(o)) std::printf("nan %d\n", nan);
    o->Free();
    delete o;
    return 0;
}

}  // namespace

// Returns what ConvertLinear makes of o, with a tolerance that follows the size of the mesh. The
// input is not released here, and the result can be null, so a caller keeps responsibility for o
// and has to test what it gets.
CObject3D* cli_welded(CObject3D* o) {
    float size = 0;
    if (o->nVertices > 0) {
        CVector mn, mx;
        StokBox(o, mn, mx);
        // The largest of the three extents. A box of 2 by 10 by 4 gives 10, and so a tolerance of
        // 0.00001 below.
        size = std::fmax(mx.x - mn.x, std::fmax(mx.y - mn.y, mx.z - mn.z));
    }
    // An empty mesh, one whose points all coincide, or one with an infinite extent has no usable
    // size; the factor then falls back to 1, which keeps the tolerance at 0.000001 instead of zero
    // or infinity.
    CObject3D* w = ConvertLinear(o, 1e-6f * (size > 0 && std::isfinite(size) ? size : 1.0f), -1.0f);
    if (w) {
        // Placement, name and status are copied over by hand so that the new object stands where
        // the old one did and is stored under the same name.
        w->Coo = o->Coo;
        w->Rot = o->Rot;
        std::memcpy(w->Name, o->Name, sizeof w->Name);
        w->Status = o->Status;
    }
    return w;
}

// Counts NaN only, over five floats a vertex (position and mapping) and six for the placement;
// infinities are not counted. A mesh of 8 vertices has 46 values looked at. cli_write_record
// refuses to write when the result is not zero.
int cli_nan_values(const CObject3D* o) {
    int n = 0;
    auto count = [&](float v) { n += std::isnan(v) ? 1 : 0; };
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        for (float c : {v.Stok.x, v.Stok.y, v.Stok.z, v.Map.x, v.Map.y}) count(c);
    }
    for (float c : {o->Coo.x, o->Coo.y, o->Coo.z, o->Rot.x, o->Rot.y, o->Rot.z}) count(c);
    return n;
}

int cli_open_edges(CObject3D* o) {
    int open = 0, closed = 0;
    o->CountEdgesD(&open, &closed);
    return open;
}

// The command name is set through a local object, so it applies to messages given during the write
// and ends with this function. `what` names the kind of content for those messages.
bool cli_write_bytes(const char* out, const void* data, size_t length, const char* what, const char* command) {
    IMAGE_LogName as(command);
    return IMAGE_WriteBytesAtomic(out, what, data, length);
}

// Stores o in memory first and then hands the bytes over in one piece. The object stays the
// caller's to release, whether or not the write succeeds.
bool cli_write_record(CObject3D* o, const char* out, const char* command) {
    // Tested before anything touches the output path, so a refused result leaves a file already
    // standing there as it was.
    if (const int nan = cli_nan_values(o)) {
        std::fprintf(stderr, "%s: the result holds %d %s not a number; '%s' is not written\n", command, nan,
                     nan == 1 ? "value that is" : "values that are", out);
        return false;
    }
    CDataContainer c;
    c.setRaw();
    o->store(&c);
    return cli_write_bytes(out, c.getData(), (size_t)c.getLength(), "object record", command);
}

bool cli_write_png_atomically(const IMAGE_DATAS& image, const char* out, const char* command) {
    // SAVE_PNG takes a pointer to a non-const image, while the parameter is const; the local copy
    // of the struct bridges the two.
    IMAGE_DATAS im = image;
    IMAGE_LogName as(command);
    // The outcome is read from the last report, so an earlier one has to be cleared first;
    // otherwise a failure from a previous image operation could be taken for a failure of this
    // save.
    IMAGE_ClearReport();
    SAVE_PNG(out, &im, 0);  // whole or not at all, its failure said in the command's name
    return IMAGE_LastReport().kind == IMAGE_FINE;
}

namespace {

// Exit status 2 means a bad operation word, found before either file is opened; 1 means that
// reading, the operation or writing failed. An empty result counts as success: it prints "empty",
// returns 0 and writes no file.
int mesh_boolean(const char* op, const char* pa, const char* pb, const char* out) {
    int kind;
    if (std::strcmp(op, "union") == 0) kind = MESH_UNION;
    else if (std::strcmp(op, "subtract") == 0) kind = MESH_SUBTRACT;
    else if (std::strcmp(op, "intersect") == 0) kind = MESH_INTERSECT;
    else {
        std::fprintf(stderr, "kestomar mesh boolean: unknown operation '%s' (union, subtract or intersect)\n", op);
        return 2;
    }
    CObject3D* a = cli_read_record(pa, "kestomar mesh");
    if (!a) return 1;
    CObject3D* b = cli_read_record(pb, "kestomar mesh");
    if (!b) {
        // The first operand is already loaded at this point and has to be released on this early
        // exit too.
        ReleaseObject(a);
        return 1;
    }
    std::string refused;
    CObject3D* r = MeshBoolean(a, b, kind, &refused);
    ReleaseObject(a);
    ReleaseObject(b);
    // Looked at before the null test, because a refusal must end in an error and not be reported
    // as an empty result.
    if (!refused.empty()) {
        std::fprintf(stderr, "kestomar mesh boolean: %s\n", refused.c_str());
        return 1;
    }
    if (!r) {
        std::printf("empty\n");
        return 0;
    }
    bool ok = cli_write_record(r, out, "kestomar mesh boolean");
    ReleaseObject(r);
    return ok ? 0 : 1;
}

// The builders with their parameters, on out.
void list_builders(FILE* out) {
    std::fprintf(out, "builders (name, number of arguments: parameters in order; a size, above 0, ends with +,\n"
                      "a count, a whole number from 1, with #; the others take any value):\n");
    // The table ends with an entry whose name is null; that entry has to stay last, since each
    // walk over the table stops there.
    for (const PrimitiveBuilder* p = PRIMITIVE_BUILDERS; p->name; ++p)
        std::fprintf(out, "  %s %d: %s\n", p->name, p->nArgs, p->params);
}

// Checks each argument against its parameter's kind; false with a message naming the first
// wrong one.
bool check_kinds(const PrimitiveBuilder* b, char** texts, const float* args) {
    // Walks the words of params in step with args. The table must therefore give at least nArgs
    // words, separated by single spaces, each ending in its kind mark if it has one. With "radius+
    // sides#", the first word has length 7, its kind is '+', and the message prints its first 6
    // characters, "radius".
    const char* p = b->params;
    for (int i = 0; i < b->nArgs; i++) {
        const char* e = std::strchr(p, ' ');
        int len = e ? (int)(e - p) : (int)std::strlen(p);
        const char kind = p[len - 1];
        // The comparisons are written as "not above" and "not at least", so a NaN fails them as
        // well. For a '#' parameter 2.5 is refused because truncation gives 2, and 0 because it is
        // below 1; for a '+' parameter 0 is refused but 0.5 passes.
        const bool bad = (kind == '+' && !(args[i] > 0.0f)) || (kind == '#' && !(args[i] >= 1.0f && std::trunc(args[i]) == args[i]));
        if (bad) {
            std::fprintf(stderr, "kestomar mesh primitive: %s: %.*s %s, not '%s'\n", b->name, len - 1, p,
                         kind == '+' ? "is a size and must be above 0" : "is a count and must be a whole number from 1",
                         texts[i]);
            return false;
        }
        p = e ? e + 1 : p + len;
    }
    return true;
}

// Builds the named primitive from its numeric arguments and writes it as an object record.
// argv: mesh primitive [NAME ARGS... OUT].
int mesh_primitive(int argc, char** argv) {
    if (argc == 2) {
        list_builders(stdout);
        return 0;
    }
    const char* name = argv[2];
    bool known = false;
    // Checked apart from the count, so that a misspelt name and a wrong number of arguments get
    // different messages.
    for (const PrimitiveBuilder* p = PRIMITIVE_BUILDERS; p->name; ++p) known = known || std::strcmp(p->name, name) == 0;
    if (!known) {
        std::fprintf(stderr, "kestomar mesh primitive: unknown primitive '%s'\n", name);
        list_builders(stderr);
        return 1;
    }
    // NAME followed by numbers only, as many as a builder takes: the file to write was forgotten.
    const int given = argc - 3;
    // Room for 16 numbers; both parsing loops below are guarded by the same limit, so a builder
    // with more parameters needs all three places changed.
    float args[16];
    bool allNumbers = given <= 16;
    for (int i = 0; allNumbers && i < given; i++) allNumbers = cli_parse_float(argv[3 + i], &args[i]);
    // With `NAME 1 2 3`, given is 3 and all parse as numbers; if NAME has a builder for 3
    // arguments, the 3 would otherwise be taken as the file name. The consequence is that an
    // output file with a purely numeric name is refused whenever the count fits in this way.
    if (allNumbers && FindPrimitiveBuilder(name, given)) {
        std::fprintf(stderr, "kestomar mesh primitive: OUT is missing (the object record to write, after the %d arguments of %s)\n",
                     given, name);
        return 2;
    }
    const char* out = argv[argc - 1];
    // The last word is now the output, so one fewer is parsed. With NAME alone n is -1, which
    // makes `numbers` false before any argument is read.
    const int n = given - 1;
    bool numbers = n >= 0 && n <= 16;
    for (int i = 0; numbers && i < n; i++) numbers = cli_parse_float(argv[3 + i], &args[i]);
    const PrimitiveBuilder* b = numbers ? FindPrimitiveBuilder(name, n) : nullptr;
    if (!b) {
        if (!numbers) std::fprintf(stderr, "kestomar mesh primitive: the arguments must be numbers\n");
        else std::fprintf(stderr, "kestomar mesh primitive: no builder '%s' with %d arguments\n", name, n);
        list_builders(stderr);
        return 1;
    }
    // The texts start at argv[3] so that texts[i] is the word from which args[i] was parsed, and
    // the message can quote it as typed.
    if (!check_kinds(b, argv + 3, args)) return 1;
    // The element counts are worked out from the arguments before an object exists, so an
    // excessive request ends here without building anything.
    const PrimitiveSize size = b->size(args);
    if (size.vertices > PRIMITIVE_MAX_ELEMENTS || size.faces > PRIMITIVE_MAX_ELEMENTS) {
        std::fprintf(stderr,
                     "kestomar mesh primitive: %s would have %.12g vertices and %.12g faces; at most %.12g of each are built\n",
                     name, size.vertices, size.faces, PRIMITIVE_MAX_ELEMENTS);
        return 1;
    }
    CObject3D* o = new CObject3D;
    b->build(o, args);
    bool ok = cli_write_record(o, out, "kestomar mesh primitive");
    o->Free();
    delete o;
    return ok ? 0 : 1;
}

// Runs a generator script on an empty builder with up to four object records and writes what it
// appended as one object record.
int mesh_generate(int argc, char** argv) {
    const char* script = argv[2];
    const char* out = argv[3];
    FILE* f = std::fopen(script, "rb");
    if (!f) {
        std::fprintf(stderr, "kestomar mesh generate: cannot open '%s'\n", script);
        return 1;
    }
    std::string text;
    char buf[4096];
    size_t n;
    // Scripts are small texts; a file beyond 16 MB is refused rather than read whole.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= (16u << 20)) text.append(buf, n);
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart before the file is closed.
    bool readOk = !std::ferror(f) && text.size() <= (16u << 20);
    std::fclose(f);
    if (!readOk) {
        std::fprintf(stderr, "kestomar mesh generate: cannot read '%s' (or it is over 16 MB)\n", script);
        return 1;
    }
    CObject3D* objects[4] = {nullptr, nullptr, nullptr, nullptr};
    bool ok = true;
    // Stops at the first record that cannot be read. Slots after it stay null, and those already
    // filled are released by the loop at the end.
    for (int i = 4; i < argc && ok; i++)
        ok = (objects[i - 4] = cli_read_record(argv[i], "kestomar mesh generate")) != nullptr;
    if (ok) {
        CGenerator gen;
        // The script is passed as a writable buffer, not a const string. Objects not given on the
        // command line are passed as null.
        gen.ReadScript(&text[0], objects[0], objects[1], objects[2], objects[3]);
        if (gen.nVertices == 0) {
            std::printf("empty\n");
        } else {
            // The result is released separately from the inputs. The generator itself goes out of
            // scope at the end of this block, before the input objects it was given are released.
            CObject3D* r = gen.pResObjet();
            ok = cli_write_record(r, out, "kestomar mesh generate");
            if (ok) std::printf("vertices %d\nfaces %d\n", r->nVertices, r->nFaces);
            ReleaseObject(r);
        }
    }
    for (CObject3D* o : objects)
        if (o) ReleaseObject(o);
    return ok ? 0 : 1;
}

// Reads a whole text file of at most 16 MB; false with a message otherwise.
bool readText(const char* path, std::string* text, const char* command) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot open '%s'\n", command, path);
        return false;
    }
    char buf[4096];
    size_t n;
    text->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text->size() <= (16u << 20)) text->append(buf, n);
    const bool ok = !std::ferror(f) && text->size() <= (16u << 20);
    std::fclose(f);
    if (!ok) std::fprintf(stderr, "%s: cannot read '%s' (or it is over 16 MB)\n", command, path);
    return ok;
}

// The stroke of `mesh artist`: "x y" a line in screen pixels (blank lines skipped).
bool readStroke(const char* path, const char* command) {
    std::string text;
    if (!readText(path, &text, command)) return false;
    shape_artistmesh.Free();
    int line = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(at, end - at);
        // Steps over the newline. On a last row without one, `at` ends up past the size and the
        // loop finishes.
        at = end + 1;
        // Counted before blank lines are skipped, so the number in a message matches the line in
        // the file.
        line++;
        if (row.find_first_not_of(" \t\r") == std::string::npos) continue;
        long x, y;
        char rest;
        // The trailing %c catches anything after the second number: "12 34" converts 2 items and
        // passes, "12 34 5" converts 3 and "12.5 34" only 1, so both are refused. The space before
        // %c skips a carriage return, which lets files with Windows line ends through. The range
        // keeps the values well inside an int for the casts below.
        if (std::sscanf(row.c_str(), "%ld %ld %c", &x, &y, &rest) != 2 || x < -1000000 || x > 1000000 || y < -1000000 ||
            y > 1000000) {
            std::fprintf(stderr, "%s: '%s' line %d: not two whole numbers x y of a screen point\n", command, path, line);
            shape_artistmesh.Free();
            return false;
        }
        *shape_artistmesh.InsertLast() = ArtistPoint{(int)x, (int)y};
    }
    shape_artistmesh.cached_index = -1;
    return true;
}

// Runs a mesh script over a stroke as the editor's artist stroke does, on an empty scene, and
// writes the last world object it made.
int mesh_artist(int argc, char** argv) {
    const char* command = "kestomar mesh artist";
    std::string text;
    if (!readText(argv[2], &text, command)) return 1;
    // The compiler is given a C string, which would end at the first zero byte and silently drop
    // the rest of the script.
    if (text.find('\0') != std::string::npos) {
        std::fprintf(stderr, "%s: '%s' is not a text\n", command, argv[2]);
        return 1;
    }
    shape_artistmesh.Free();
    if (argc == 5 && !readStroke(argv[4], command)) return 1;
    std::vector<std::string> messages;
    if (!CompileMeshScript(text.c_str(), &messages)) {
        for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
        shape_artistmesh.Free();
        return 1;
    }
    Scene.Clean();
    TOGGLE_ADDED = 0;
    ArtistMesh((float)PGActif.dx, 0);
    shape_artistmesh.Free();
    int status = 0;
    // A borrowed pointer: the scene's list still holds the object, and the loop at the end
    // releases it, so writing and printing have to come before that loop.
    CObject3D* made = Scene.NbWorldObjects > 0 ? Scene.WorldObjects[Scene.NbWorldObjects - 1] : nullptr;
    if (!made || made->nVertices <= 0) {
        std::printf("empty\n");
    } else if (cli_write_record(made, argv[3], command)) {
        std::printf("vertices %d\nfaces %d\n", made->nVertices, made->nFaces);
    } else {
        status = 1;
    }
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        ReleaseObject(Scene.WorldObjects[i]);
        Scene.WorldObjects[i] = nullptr;
    }
    Scene.NbWorldObjects = 0;
    // Cleared before the scripts are freed, so the global cannot be left pointing at one of them.
    OBJECT_MESH_SCRIPT = nullptr;
    FreeMeshScripts();
    return status;
}

// The mapping modes of `mesh map`: name, and the tool run on the object.
struct MapMode {
    const char* name;
    void (*run)(CObject3D* o);
};

// WorldMapperSingle is given an index into the scene, not an object, so o is lent to slot 0 for
// the call. The former pointer and count are put back afterwards, and o remains the caller's.
void map_world(CObject3D* o) {
    // A scene of this one world object.
    CObject3D* keep = Scene.WorldObjects[0];
    int count = Scene.NbWorldObjects;
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    WorldMapperSingle(0, 0.5f);
    Scene.WorldObjects[0] = keep;
    Scene.NbWorldObjects = count;
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// MapMode. In the MapAplatir entries the second argument is the axis, 0 to 2 for x to z, and the
// third is 0 for sphere and 1 for organic. The error text in mesh_map lists these names
// separately.
const MapMode MAP_MODES[] = {
    {"world", map_world},
    {"relax", MappingParadize},
    {"pack", MappingParadize2},
    {"parts", MappingParts},
    {"sphere-x", [](CObject3D* o) { MapAplatir(o, 0, 0); }},
    {"sphere-y", [](CObject3D* o) { MapAplatir(o, 1, 0); }},
    {"sphere-z", [](CObject3D* o) { MapAplatir(o, 2, 0); }},
    {"organic-x", [](CObject3D* o) { MapAplatir(o, 0, 1); }},
    {"organic-y", [](CObject3D* o) { MapAplatir(o, 1, 1); }},
    {"organic-z", [](CObject3D* o) { MapAplatir(o, 2, 1); }},
    {"cylinder", [](CObject3D* o) { OrientedCyl(o, false); }},
    {"groups", [](CObject3D* o) { MappingInsideGroups(o, 0); }},
};

int mesh_map(const char* path, const char* mode, const char* out) {
    const MapMode* m = nullptr;
    for (const MapMode& k : MAP_MODES)
        if (std::strcmp(k.name, mode) == 0) m = &k;
    if (!m) {
        std::fprintf(stderr,
                     "kestomar mesh map: unknown mode '%s' (world, relax, pack, parts, sphere-x|y|z, organic-x|y|z, "
                     "cylinder or groups)\n",
                     mode);
        return 1;
    }
    CObject3D* o = cli_read_record(path, "kestomar mesh map");
    if (!o) return 1;
    // Kept because a mode may change the number of vertices; the report shows both, and the loop
    // below uses the count after the run.
    int before = o->nVertices;
    m->run(o);
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector2& t = o->Vertices[i].Map;
        // The first vertex sets all four limits. Starting from the zeros instead would report a
        // mapping that spans 0.2 to 0.8 as 0 to 0.8. A mesh without vertices keeps the zeros.
        if (i == 0 || t.x < u0) u0 = t.x;
        if (i == 0 || t.x > u1) u1 = t.x;
        if (i == 0 || t.y < v0) v0 = t.y;
        if (i == 0 || t.y > v1) v1 = t.y;
    }
    bool ok = cli_write_record(o, out, "kestomar mesh map");
    if (ok) {
        std::printf("vertices %d -> %d\n", before, o->nVertices);
        std::printf("u %g %g\n", u0, u1);
        std::printf("v %g %g\n", v0, v1);
    }
    o->Free();
    delete o;
    return ok ? 0 : 1;
}

// Writes two files in turn, the record and then the image. If the record cannot be written the
// image is not attempted; if the image fails, the record is already in place and the status is
// still 1.
int mesh_atlas(int argc, char** argv) {
    bool six = false;
    if (argc == 6) {
        if (std::strcmp(argv[5], "six") != 0) {
            std::fprintf(stderr, "kestomar mesh atlas: the last argument is 'six' or nothing, not '%s'\n", argv[5]);
            return 1;
        }
        six = true;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh atlas");
    if (!o) return 1;
    IMAGE_DATAS image;
    // A negative return stands for too many patches and skips both writes; otherwise it is the
    // number printed at the end.
    int patches = ButcherAtlas(o, six, &image);
    bool ok = patches >= 0;
    if (!ok) std::fprintf(stderr, "kestomar mesh atlas: '%s' has more than 32767 patches\n", argv[2]);
    if (ok) ok = cli_write_record(o, argv[3], "kestomar mesh atlas");
    if (ok) {
        IMAGE_ClearReport();
        SAVE_PNG(argv[4], &image, 0);
        FILE* f = std::fopen(argv[4], "rb");
        ok = f != nullptr && IMAGE_LastReport().kind != IMAGE_NOT_WRITTEN;
        if (f) std::fclose(f);
        if (!ok) std::fprintf(stderr, "kestomar mesh atlas: cannot write '%s'\n", argv[4]);
    }
    if (ok) {
        std::printf("patches %d\n", patches);
        std::printf("image %d %d\n", image.X, image.Y);
    }
    delete[] image.data;
    o->Free();
    delete o;
    return ok ? 0 : 1;
}

}  // namespace

// Reads FILE whole into the reader; false with a message when it cannot.
bool cli_load_file(const char* path, CDataReader& r, const char* command) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot open '%s'\n", command, path);
        return false;
    }
    // Starts at -1 so that a failed seek is caught by the same size test as a failed ftell.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // The reader takes its length as an int, so anything from 2147483647 bytes up is refused
    // before the cast. The position must also go back to the start before reading.
    bool ok = size >= 0 && size < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0;
    // A short read counts as a failure, so a caller never parses part of a file.
    if (ok) ok = r.get(f, (int)size) == (int)size;
    std::fclose(f);
    if (!ok) std::fprintf(stderr, "%s: cannot read '%s'\n", command, path);
    return ok;
}

// One complete object record from path into a new object; null with a message otherwise.
CObject3D* cli_read_record(const char* path, const char* command) {
    CDataReader r;
    if (!cli_load_file(path, r, command)) return nullptr;
    CObject3D* o = new CObject3D;
    if (!o->read(&r) || r.cursor != r.size) {
        std::fprintf(stderr, "%s: '%s' is not a complete, well-formed object record\n", command, path);
        o->Free();
        delete o;
        return nullptr;
    }
    // Extents, sample counts, grids and depth ranges come from the coordinates, and a value that is
    // not a number would pass through every operation into what it writes.
    auto finite = [](float v) { return std::isfinite(v); };
    // `bad` holds the middle of the message and `at` the vertex, with -1 meaning the placement.
    // The search stops at the first bad vertex, giving for example "vertex 7 has a mapping
    // coordinate that is not a finite number".
    const char* bad = nullptr;
    int at = -1;
    for (float c : {o->Coo.x, o->Coo.y, o->Coo.z, o->Rot.x, o->Rot.y, o->Rot.z})
        if (!finite(c)) bad = "its placement has a coordinate";
    for (int i = 0; i < o->nVertices && !bad; i++) {
        const CVertex& v = o->Vertices[i];
        if (!finite(v.Stok.x) || !finite(v.Stok.y) || !finite(v.Stok.z)) bad = "has a coordinate";
        else if (!finite(v.Map.x) || !finite(v.Map.y)) bad = "has a mapping coordinate";
        if (bad) at = i;
    }
    if (bad) {
        if (at >= 0) std::fprintf(stderr, "%s: '%s': vertex %d %s that is not a finite number\n", command, path, at, bad);
        else std::fprintf(stderr, "%s: '%s': %s that is not a finite number\n", command, path, bad);
        o->Free();
        delete o;
        return nullptr;
    }
    return o;
}



// Here argv[0] is the word "mesh" and argv[1] the subcommand. Where a count is tested alongside
// the name, a wrong number of arguments falls through to the usage text and status 2; the
// subcommands tested only with argc >= 2 receive any count and have to check it themselves.
int cli_mesh(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return mesh_info(argv[2]);
    if (argc == 6 && std::strcmp(argv[1], "boolean") == 0) return mesh_boolean(argv[2], argv[3], argv[4], argv[5]);
    if (argc >= 2 && std::strcmp(argv[1], "primitive") == 0) return mesh_primitive(argc, argv);
    if (argc >= 4 && argc <= 8 && std::strcmp(argv[1], "generate") == 0) return mesh_generate(argc, argv);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "artist") == 0) return mesh_artist(argc, argv);
    if (argc >= 2 && cli_mesh_modelling_command(argv[1])) return cli_mesh_modelling(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "map") == 0) return mesh_map(argv[2], argv[3], argv[4]);
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "atlas") == 0) return mesh_atlas(argc, argv);
    if (argc >= 2 && cli_mesh_shaping_command(argv[1])) return cli_mesh_shaping(argc, argv);
    if (argc >= 2 && cli_mesh_ops_command(argv[1])) return cli_mesh_ops(argc, argv);
    if (argc >= 2 && cli_mesh_seams_command(argv[1])) return cli_mesh_seams(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "junction") == 0) return cli_mesh_junction(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "tile") == 0) return cli_mesh_tile(argc, argv);
    std::fputs(MESH_USAGE, stderr);
    return 2;
}
