// `kestomar mesh junction A B [C] OUT`: the junction of the facing open borders of two or three
// stored objects.
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "modelling/junction.h"
#include "scene/zor.h"

#include <cstdio>

namespace {

const char* const COMMAND = "kestomar mesh junction";

// The open edges of the inputs and the junction welded together by position, counted as
// `mesh info` counts them.
int openEdgesTogether(CObject3D* const* objects, int n)
{
    int nv = 0, nf = 0;
    for (int i = 0; i < n; i++) nv += objects[i]->nVertices, nf += objects[i]->nFaces;
    CObject3D* all;
    {
        CGenerator gen(nv + 16, nf + 16);
        for (int i = 0; i < n; i++) {
            objects[i]->Calculate();
            gen.AddCalc(objects[i]);
        }
        all = gen.pResObjet();
    }
    CObject3D* w = cli_welded(all);
    const int open = cli_open_edges(w ? w : all);
    if (w) ReleaseObject(w);
    ReleaseObject(all);
    return open;
}

}  // namespace

int cli_mesh_junction(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fputs("usage: kestomar mesh junction A B [C] OUT\n", stderr);
        return 2;
    }
    const int n = argc - 3;
    CObject3D* in[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < n; i++) {
        in[i] = cli_read_record(argv[2 + i], COMMAND);
        if (!in[i]) {
            for (int k = 0; k < i; k++) ReleaseObject(in[k]);
            return 1;
        }
    }
    // World objects 0 to n - 1 of a new scene, selected, as the editor's junction command finds them.
    Scene.Clean();
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 1;
    for (int i = 0; i < n; i++) {
        Scene.WorldObjects[i] = in[i];
        WorldObjectSelected[i] = 1;
    }
    Scene.NbWorldObjects = n;
    CObject3D* j = n == 2 ? JunctionEdgesClose2(in[0], in[1]) : JunctionEdgesClose3(in[0], in[1], in[2]);
    int status = 1;
    if (!j) {
        std::fprintf(stderr, "%s: Can not apply the junction edges function.\n", COMMAND);
    } else {
        CObject3D* together[4] = {in[0], in[1], in[2], nullptr};
        together[n] = j;
        std::printf("faces %d\n", j->nFaces);
        std::printf("open edges %d\n", openEdgesTogether(together, n + 1));
        status = cli_write_record(j, argv[argc - 1], COMMAND) ? 0 : 1;
        ReleaseObject(j);
    }
    for (int i = 0; i < n; i++) {
        Scene.WorldObjects[i] = nullptr;
        WorldObjectSelected[i] = 0;
        ReleaseObject(in[i]);
    }
    Scene.NbWorldObjects = 0;
    return status;
}
