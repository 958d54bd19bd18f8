/*
 * Connects the point cloud routines to the hook variables through which other modules call them,
 * and supplies the texture lookup for one of these hooks.
 */
#include "pointcloud/hooks.h"

#include "modelling/pointcloudhooks.h"
#include "pointcloud/facegroupbake.h"
#include "pointcloud/meshingfrontends.h"
#include "pointcloud/objectfits.h"
#include "pointcloud/pointsquares.h"
#include "pointcloud/retriangulate.h"
#include "pointcloud/siftfit.h"
#include "scene/zor.h"
#include "textures/cloudhooks.h"

namespace {

// The pictures of the current scene's texture slots.
bool sceneTexture(int slot, PointCloudTexture* texture)
{
    // The scene is looked up at each call, so the hook follows a change of ActualScene. On false,
    // texture is left untouched.
    if (!ActualScene || slot < 0 || slot >= SCENE_TEXTURES) return false;
    const InfoTexture& t = ActualScene->Textures[slot];
    if (!t.pixels || t.width < 1 || t.height < 1) return false;
    *texture = {t.pixels, t.width, t.height};
    return true;
}

}  // namespace

// Must run before a caller relies on these hooks; running it again just assigns the same values.
void PointCloudHooks()
{
    ModelizePointCloud = ModelizePointCloudGrid;
    ReModelizeObjectTriangulate = ReModelizeObjectTriangulateMesh;
    ICP_FIT_VERTICESSEL = IcpFitVerticesSel;
    POINTCLOUD_TEXTURE_LOOKUP = sceneTexture;
    GenerateTextureFromVerticesColorRefTotal = GenerateTextureFromVerticesColorRefTotalBake;
    GenerateTextureFromStackColorRefTotal = GenerateTextureFromStackColorRefTotalBake;
    ModelizePointCloudSLAMBasic = ModelizePointCloudSquares;
}
