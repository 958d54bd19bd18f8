// The scene's upward hooks that the modelling library serves; the program sets them at start.
#pragma once

// Points the scene's mesh-operation hooks (SCENE_APPLY_SCALING_TREE, SCENE_CLEAN_NAN) at this
// library's ApplyScalingTree and CleanNaN.
void ModellingSceneHooks();
