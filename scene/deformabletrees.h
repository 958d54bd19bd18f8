// World objects whose bone tree follows the bodies of a deformable of the scene's table (the
// script's physics, scriptlib/physics_deformables.h).
#pragma once

class ZOR;

// Whether world object wo's tree is linked to a deformable of z's table: the frame's mapping gives
// its palette from the bodies (world placements), which the skinned drawing then takes as it
// stands instead of posing the tree.
bool TreeFollowsBodies(const ZOR& z, int wo);
