// `kestomar mesh`: commands on meshes and their stored object records.
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/primitivetable.h"
#include "scene/stream/datacontainer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const MESH_USAGE =
    "usage: kestomar mesh info FILE\n"
    "       kestomar mesh boolean union|subtract|intersect A B OUT\n"
    "       kestomar mesh primitive NAME ARGS... OUT\n";

// Reads FILE whole into the reader; false with a message when it cannot.
bool load_file(const char* path, CDataReader& r) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "kestomar mesh: cannot open '%s'\n", path);
        return false;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    bool ok = size >= 0 && size < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) ok = r.get(f, (int)size) == (int)size;
    std::fclose(f);
    if (!ok) std::fprintf(stderr, "kestomar mesh: cannot read '%s'\n", path);
    return ok;
}

int mesh_info(const char* path) {
    CDataReader r;
    if (!load_file(path, r)) return 1;
    CObject3D* o = new CObject3D;
    bool ok = o->read(&r);
    if (!ok || r.cursor != r.size) {
        std::fprintf(stderr, "kestomar mesh: '%s' is not a complete, well-formed object record%s\n", path,
                     ok ? " (bytes follow the record)" : "");
        o->Free();
        delete o;
        return 1;
    }
    o->Bounds();
    int open = 0, closed = 0;
    o->CountEdgesD(&open, &closed);
    std::printf("name %s\n", o->Name);
    std::printf("vertices %d\n", o->nVertices);
    std::printf("faces %d\n", o->nFaces);
    std::printf("keys %d\n", o->nKeys);
    std::printf("bounds %g %g %g %g %g %g\n", o->BoundsMin.x, o->BoundsMin.y, o->BoundsMin.z,
                o->BoundsMax.x, o->BoundsMax.y, o->BoundsMax.z);
    std::printf("open edges %d\n", open);
    std::printf("closed edges %d\n", closed);
    o->Free();
    delete o;
    return 0;
}

// One complete object record from path into a new object; null with a message otherwise.
CObject3D* read_record(const char* path) {
    CDataReader r;
    if (!load_file(path, r)) return nullptr;
    CObject3D* o = new CObject3D;
    if (!o->read(&r) || r.cursor != r.size) {
        std::fprintf(stderr, "kestomar mesh: '%s' is not a complete, well-formed object record\n", path);
        o->Free();
        delete o;
        return nullptr;
    }
    return o;
}

int mesh_boolean(const char* op, const char* pa, const char* pb, const char* out) {
    int kind;
    if (std::strcmp(op, "union") == 0) kind = MESH_UNION;
    else if (std::strcmp(op, "subtract") == 0) kind = MESH_SUBTRACT;
    else if (std::strcmp(op, "intersect") == 0) kind = MESH_INTERSECT;
    else {
        std::fputs(MESH_USAGE, stderr);
        return 2;
    }
    CObject3D* a = read_record(pa);
    if (!a) return 1;
    CObject3D* b = read_record(pb);
    if (!b) {
        ReleaseObject(a);
        return 1;
    }
    CObject3D* r = MeshBoolean(a, b, kind);
    ReleaseObject(a);
    ReleaseObject(b);
    if (!r) {
        std::printf("empty\n");
        return 0;
    }
    CDataContainer c;
    c.setRaw();
    r->store(&c);
    ReleaseObject(r);
    int n = c.getLength();
    const char* data = c.getData();
    FILE* f = std::fopen(out, "wb");
    bool ok = f && std::fwrite(data, 1, (size_t)n, f) == (size_t)n;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "kestomar mesh: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

// Builds the named primitive from its numeric arguments and writes it as an object record.
int mesh_primitive(int argc, char** argv) {
    const char* name = argv[2];
    const char* out = argv[argc - 1];
    int n = argc - 4;
    float args[16];
    bool numbers = n <= 16;
    for (int i = 0; numbers && i < n; i++) {
        char* end = nullptr;
        double v = std::strtod(argv[3 + i], &end);
        numbers = end != argv[3 + i] && *end == 0 && std::isfinite(v) && std::fabs(v) < 3.0e38;
        if (numbers) args[i] = (float)v;
    }
    const PrimitiveBuilder* b = numbers ? FindPrimitiveBuilder(name, n) : nullptr;
    if (!b) {
        if (!numbers) std::fprintf(stderr, "kestomar mesh primitive: the arguments must be numbers\n");
        else std::fprintf(stderr, "kestomar mesh primitive: no builder '%s' with %d arguments\n", name, n);
        std::fprintf(stderr, "builders (name, number of arguments):\n");
        for (const PrimitiveBuilder* p = PRIMITIVE_BUILDERS; p->name; ++p)
            std::fprintf(stderr, "  %s %d\n", p->name, p->nArgs);
        return 1;
    }
    CObject3D* o = new CObject3D;
    b->build(o, args);
    CDataContainer c;
    c.setRaw();
    o->store(&c);
    o->Free();
    delete o;
    int len = c.getLength();
    FILE* f = std::fopen(out, "wb");
    bool ok = f && std::fwrite(c.getData(), 1, (size_t)len, f) == (size_t)len;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "kestomar mesh: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

}  // namespace

int cli_mesh(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return mesh_info(argv[2]);
    if (argc == 6 && std::strcmp(argv[1], "boolean") == 0) return mesh_boolean(argv[2], argv[3], argv[4], argv[5]);
    if (argc >= 4 && std::strcmp(argv[1], "primitive") == 0) return mesh_primitive(argc, argv);
    std::fputs(MESH_USAGE, stderr);
    return 2;
}
