/*
 * Plain assignments to two scene hooks; a repeated call stores the same values.
 */
#include "modelling/scenehooks.h"

#include "modelling/cleanup.h"
#include "modelling/transforms.h"
#include "scene/scaling.h"

void ModellingSceneHooks() {
    SCENE_APPLY_SCALING_TREE = ApplyScalingTree;
    SCENE_CLEAN_NAN = CleanNaN;
}
