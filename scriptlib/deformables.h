// World objects whose bone tree follows physics bodies of the running script (deformables).
//
// The bodies and the table that ties a deformable's nodes to them come with the script's
// deformable built-ins; until a script makes one, no tree has a link (`CTree::DeformableBase`
// stays -1) and the mapping below only keeps the palette in step with the pose.
#pragma once

// The node matrices of the edited scene's world object wo from its bone tree: the palette of the
// tree's pose, each node's matrix in the object's frame. Nothing for a number outside the world
// objects, an object without a tree or a tree whose link was dropped (`DEFORMABLE_DELETED`).
void MappingWOTree(int wo);
