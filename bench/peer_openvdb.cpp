/*
 * Keeps a float grid behind an opaque handle: VdbMakeDense fills it from bytes, VdbGaussian
 * smooths it in place, VdbValue reads one voxel and VdbFree deletes it.
 */
#include "peer_openvdb.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/Filter.h>
#include <tbb/global_control.h>

struct VdbDense {
    openvdb::FloatGrid::Ptr grid;
};

VdbDense* VdbMakeDense(const unsigned char* voxels, int n) {
    openvdb::initialize();
    VdbDense* d = new VdbDense;
    d->grid = openvdb::FloatGrid::create(0.0f);
    // The box includes both corners, hence n - 1: n = 64 covers 0 to 63 on each axis.
    d->grid->tree().denseFill(openvdb::CoordBBox(openvdb::Coord(0), openvdb::Coord(n - 1)), 0.0f, true);
    auto acc = d->grid->getAccessor();
    for (int z = 0; z < n; z++)
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                const unsigned char v = voxels[(size_t)x + (size_t)n * ((size_t)y + (size_t)n * z)];
                // Zero bytes need no write, as the dense fill has already made those voxels active
                // at 0.
                if (v) acc.setValue(openvdb::Coord(x, y, z), (float)v);
            }
    return d;
}

void VdbGaussian(VdbDense* d, int width) {
    // One thread, as the engine's smoothing runs.
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    openvdb::tools::Filter<openvdb::FloatGrid> filter(*d->grid);
    filter.gaussian(width, 1);
}

float VdbValue(const VdbDense* d, int x, int y, int z) { return d->grid->tree().getValue(openvdb::Coord(x, y, z)); }

void VdbFree(VdbDense* d) { delete d; }
