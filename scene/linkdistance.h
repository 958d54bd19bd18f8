// Link distances between world objects (ZOR::DistanceLinkWO): the depth of the last path found
// from one object to a target in neighbour order, at most 5 links, stepping straight back
// excluded. Each step (object, object it came from, depth) is worked out once per target and
// kept, so the cost grows with the links: walking every path, as the definition reads, grows
// with the links' count to the fifth power (a crowd of 28 linked objects took seconds).
#pragma once

#include <cstdint>
#include <vector>

class ZOR;

class LinkDistances {
public:
    explicit LinkDistances(const ZOR& scene);
    // The target of the next answers; the kept steps of another target are dropped.
    void Target(int b);
    // DistanceLinkWO(from, a, target, depth): the number of links, or -1.
    int Distance(int from, int a, int depth);

private:
    const ZOR& z;
    int target = -1;
    int objects;
    uint32_t generation = 0;
    std::vector<uint32_t> stamps;  // a step's answer is kept when its stamp is the generation
    std::vector<int8_t> answers;
};
