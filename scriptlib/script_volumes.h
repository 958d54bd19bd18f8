// The scripts' voxel volumes: 32 cubes of byte densities (voxel (x, y, z) at x + N (y + N z)),
// written voxel by voxel, by lines, boxes and balls, combined, blended from one to another into
// the working grid and polygonised there by the iso-surface mesher VOLUM (procedural/volum.h) into
// VB_VOLUM (scriptlib/script_drawset.h) and VOLUM's own mesh; 64 banks keep snapshots of the whole
// set; volumLoad fills a volume from an ERL file (io/erl.h's reader).
//
// Storage is shared: a bank copies the descriptors, not the voxels, and a block lives as long as
// a descriptor or a bank names it (reference counts), so releasing a volume never leaves a bank
// pointing at freed bytes. Volume numbers outside 0 to 31, banks outside 0 to 63, resolutions
// outside 1 to VOLUME_MAX_RESOLUTION and failed allocations answer -1 and change nothing.
// Main thread.
#pragma once

#include "core/vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class CVolum;
class Variable;

constexpr int VOLUMES = 32;
constexpr int VOLUME_BANKS = 64;
constexpr int VOLUME_MAX_RESOLUTION = 512;  // 128 MB of voxels
constexpr int VOLUME_FILE_CROSSINGS = 2048;  // crossings a ray of a loaded file may hold

using VoxelBlock = std::shared_ptr<std::vector<unsigned char>>;

struct ERLVolume {
    int32_t rez = 0;
    CVector mini = {0, 0, 0}, maxi = {0, 0, 0};
    VoxelBlock data;  // rez^3 bytes, or none
};

struct ERLBank {
    ERLVolume volumes[VOLUMES];
    VoxelBlock buferls;
    std::vector<unsigned char> interpol;  // 65,536 bytes once stored
    int32_t volum_start = 0;
    float VOLUM_EQ = 0.0f;
};

extern ERLVolume erls[VOLUMES];
extern int32_t volum_start;  // the common resolution, -1 none
extern VoxelBlock buferls;   // the working grid
extern unsigned char interpol[256][256];
extern float VOLUM_EQ;
extern CVolum VOLUM;
extern CVector VOLUM_COO, VOLUM_ROT, VOLUM_SCALE;
extern ERLBank ERLBankList[VOLUME_BANKS];
extern int32_t volum_step, volum_stepmax;

// The smoothed copy of an N^3 grid: the 7 x 7 x 7 ball kernel sqrt(1 - min(1, d / 3)) with a
// centre of 5, clipped to the grid, divided by the whole kernel's sum.
std::vector<unsigned char> SmoothVolum(int N, const unsigned char* grid);
// Voxel a of the first volume blended toward b of the second at t (0 to 255) by interpol.
int VolumeBlend(int a, int b, int t);
// Everything released and reset as at start (tests and the program's end).
void ResetVolumes();

int script_init_volum(Variable* a);
int script_init_volum2(Variable* a);
int script_free_volum(Variable* a);
int script_new_volum(Variable* a);
int script_create_volum(Variable* a);
int script_getREZ_volum(Variable* a);
int script_setmin_volum(Variable* a);
int script_setmax_volum(Variable* a);
int script_getmin_volum(Variable* a);
int script_getmax_volum(Variable* a);
int script_seteq_volum(Variable* a);
int script_volum_iter(Variable* a);
int script_volum_xyz(Variable* a);
int script_volum_rotxyz(Variable* a);
int script_scale_volum(Variable* a);
int script_store_volum(Variable* a);
int script_read_volum(Variable* a);
int script_poke_volum(Variable* a);
int script_patch_volum(Variable* a);
int script_peek_volum(Variable* a);
int script_poke_volumV(Variable* a);
int script_peek_volumV(Variable* a);
int script_line_volum(Variable* a);
int script_cube_volum(Variable* a);
int script_ball_volum(Variable* a);
int script_clear_volum(Variable* a);
int script_bool_add_volum(Variable* a);
int script_bool_sub_volum(Variable* a);
int script_bool_adds_volum(Variable* a);
int script_bool_subs_volum(Variable* a);
int script_interpol_volum(Variable* a);
int script_interpol_volum_step1(Variable* a);
int script_smooth_volum(Variable* a);
int script_draw_volum(Variable* a);
int script_draw_volum_shader(Variable* a);
int script_upload_volum(Variable* a);
int script_load_volum(Variable* a);
