// `kestomar mesh parts|close|exterior`: splitting and shell selection on stored object records.
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "modelling/edgetable.h"
#include "modelling/exterior.h"
#include "modelling/holes.h"
#include "modelling/parts.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Loads an object record, reshapes it and writes one or more records, with counts printed on
// stdout for the caller to read. Splitting yields a numbered file per part, the exterior selection
// copies the marked faces into a new object, and closing changes the loaded object in place. Parts
// and closed meshes are written from a welded copy when cli_welded gives one, otherwise as they
// are. The dispatcher at the end chooses by argv[1].
int mesh_parts(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: kestomar mesh parts FILE OUT_PREFIX\n", stderr);
        return 2;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh parts");
    if (!o) return 1;
    std::vector<CObject3D*> parts = SplitIntoElements(o);
    ReleaseObject(o);
    std::printf("parts %d\n", (int)parts.size());
    bool ok = true;
    for (size_t k = 0; k < parts.size(); k++) {
        char path[4096];
        // With the prefix "out", part 3 becomes out-0003.rec; four digits are a minimum, so part
        // 12345 becomes out-12345.rec.
        const int n = std::snprintf(path, sizeof path, "%s-%04d.rec", argv[3], (int)k);
        // snprintf returns the length it wanted, without the terminator, so 4096 or more means the
        // path was cut short.
        if (n < 0 || n >= (int)sizeof path) {
            std::fprintf(stderr, "kestomar mesh parts: the output prefix is too long\n");
            ok = false;
        }
        // Welded as split and fracture write their parts: corners shared, every tool counts the
        // same edges.
        CObject3D* w = cli_welded(parts[k]);
        // After a first failure nothing more is written, but the loop runs on so that the
        // remaining parts are still released.
        if (ok) ok = cli_write_record(w ? w : parts[k], path, "kestomar mesh parts");
        if (w) ReleaseObject(w);
        ReleaseObject(parts[k]);
    }
    return ok ? 0 : 1;
}

int mesh_exterior(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: kestomar mesh exterior FILE OUT\n", stderr);
        return 2;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh exterior");
    if (!o) return 1;
    const int nf = o->nFaces;
    SelectExterior(o);
    // DuplicateSelected2 is asked for the faces tagged 1, so the selection left in tag2 is carried
    // over to tag as exactly 0 or 1, replacing old tags.
    for (int j = 0; j < nf; j++) o->Faces[j].tag = o->Faces[j].tag2 ? 1 : 0;
    CObject3D* r = o->DuplicateSelected2(1);
    ReleaseObject(o);
    std::printf("faces %d -> %d\n", nf, r ? r->nFaces : 0);
    // Having no exterior face is a result, not an error: "empty" is printed, no file is written
    // and the status is 0.
    if (!r) {
        std::printf("empty\n");
        return 0;
    }
    // The 1 served only to select faces; it is cleared to keep it out of the record.
    for (int j = 0; j < r->nFaces; j++) r->Faces[j].tag = 0;
    const bool ok = cli_write_record(r, argv[3], "kestomar mesh exterior");
    ReleaseObject(r);
    return ok ? 0 : 1;
}

int mesh_close(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: kestomar mesh close FILE OUT\n", stderr);
        return 2;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh close");
    if (!o) return 1;
    const int nf = o->nFaces;
    int loops = 0;
    std::vector<OpenLoop> left;
    const int closed = CloseOpenBorders(o, loops, &left);
    std::printf("holes %d\n", loops);
    std::printf("closed %d\n", closed);
    // Loops that stay open are reported with their reason but do not change the exit status. A
    // loop without points is located by vertex 0.
    for (const OpenLoop& l : left) {
        const CVector& p = o->Vertices[l.points.empty() ? 0 : l.points[0]].Stok;
        std::printf("left open: the loop of %d points from (%g, %g, %g): %s\n", (int)l.points.size(), (double)p.x,
                    (double)p.y, (double)p.z, l.why.c_str());
    }
    std::printf("faces %d -> %d\n", nf, o->nFaces);
    // Written welded as parts, split and fracture write theirs: a scan that lists a point twice
    // would otherwise keep edges open by index that are closed by position, and `mesh info`
    // would count other open edges than this command.
    CObject3D* w = cli_welded(o);
    std::printf("open edges %d\n", w ? cli_open_edges(w) : CountOpenEdges(o));
    const bool ok = cli_write_record(w ? w : o, argv[3], "kestomar mesh close");
    if (w) ReleaseObject(w);
    ReleaseObject(o);
    return ok ? 0 : 1;
}

}  // namespace

bool cli_mesh_shaping_command(const char* name)
{
    return std::strcmp(name, "parts") == 0 || std::strcmp(name, "close") == 0 || std::strcmp(name, "exterior") == 0;
}

int cli_mesh_shaping(int argc, char** argv)
{
    // "exterior" is not tested: any name other than "parts" or "close" ends there, so a name added
    // to the check above needs its own line here.
    if (std::strcmp(argv[1], "parts") == 0) return mesh_parts(argc, argv);
    if (std::strcmp(argv[1], "close") == 0) return mesh_close(argc, argv);
    return mesh_exterior(argc, argv);
}
