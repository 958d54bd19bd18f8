// `kestomar mesh tile IN OUT [--fit]`: a height-field grid made into a tile that repeats in x and z.
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "modelling/borderfit.h"
#include "modelling/boxes.h"
#include "modelling/tileborders.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const TILE_COMMAND = "kestomar mesh tile";
const char* const TILE_USAGE = "usage: kestomar mesh tile IN OUT [--fit]\n";

int tileRefusals = 0;

}  // namespace

int cli_mesh_tile(int argc, char** argv)
{
    const char* in = nullptr;
    const char* out = nullptr;
    bool fit = false;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--fit") == 0) {
            fit = true;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            std::fprintf(stderr, "%s: unknown option '%s'\n%s", TILE_COMMAND, argv[i], TILE_USAGE);
            return 2;
        } else if (!in) {
            in = argv[i];
        } else if (!out) {
            out = argv[i];
        } else {
            std::fprintf(stderr, "%s: one IN and one OUT only ('%s' is one more)\n%s", TILE_COMMAND, argv[i], TILE_USAGE);
            return 2;
        }
    }
    if (!out) {
        std::fprintf(stderr, "%s: missing %s\n%s", TILE_COMMAND, in ? "OUT" : "IN and OUT", TILE_USAGE);
        return 2;
    }
    CObject3D* o = cli_read_record(in, TILE_COMMAND);
    if (!o) return 1;
    const int before = o->nVertices;
    // The tool says why it refuses through POK_INFO: on stderr, and the run fails.
    void (*saved)(const char*) = POK_INFO;
    tileRefusals = 0;
    POK_INFO = [](const char* text) {
        tileRefusals++;
        std::fprintf(stderr, "%s: %s\n", TILE_COMMAND, text);
    };
    // The strips come wound towards +y; turned over for a grid whose faces look towards -y (up), so
    // that the tile's faces all agree, whatever kind the record says.
    double up = 0;
    for (int j = 0; j < o->nFaces; j++) up += o->Faces[j].Norm.y;
    if (fit) BordersDetect(o, 1.0f, 1);
    else FlattenEdgesRaccordable(o, up < 0 ? 1 : 0, 1);
    POK_INFO = saved;
    int status = 1;
    if (tileRefusals == 0) {
        CVector mn, mx;
        Box(o, mn, mx);
        std::printf("vertices %d -> %d\n", before, o->nVertices);
        // Enough digits to place a copy exactly (262.189 was 3e-4 off 262.1893).
        std::printf("extent %.9g %.9g\n", (double)(mx.x - mn.x), (double)(mx.z - mn.z));
        status = cli_write_record(o, out, TILE_COMMAND) ? 0 : 1;
    }
    ReleaseObject(o);
    return status;
}
