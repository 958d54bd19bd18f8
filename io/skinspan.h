// The bones of a skin as the skin writers give them: the span of the nodes its vertices follow.
#pragma once

#include <vector>

class CNode;

// Nodes by id (followed[id]: a vertex follows node id): every node a vertex follows and every
// node on the tree's path between two of them, so that a joint no vertex follows of its own, met
// between joints that vertices follow (huesitos' Bone.005, the first joint of a chain below a
// root that holds vertices), is a bone of the skin too. The nodes above the topmost of them and
// the leaves below the last (the chains' ends) are no bones; nor is the branching node above them
// all when no vertex follows it (an armature holding two chains). All zero when no vertex follows
// any node or the tree is empty; ids outside the array are left out.
std::vector<char> SkinSpan(const CNode* root, const std::vector<char>& followed);
