// The bones a skin writer gives a tree: the span of the nodes its vertices follow.
#include "io/skinspan.h"

#include "animation/bones/tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A tree of nodes by id from their parents (-1 the root, node 0), and the span of `followed`
// (the ids a vertex follows) as a string of 0 and 1 by id.
std::string Span(const std::vector<int>& parents, const std::vector<int>& followed) {
    std::vector<std::unique_ptr<CNode>> nodes;
    for (size_t i = 0; i < parents.size(); i++) nodes.push_back(std::make_unique<CNode>(nullptr, (int)i));
    for (size_t i = 0; i < parents.size(); i++)
        if (parents[i] >= 0) {
            nodes[i]->Father = nodes[(size_t)parents[i]].get();
            nodes[(size_t)parents[i]]->Add(nodes[i].get());
        }
    std::vector<char> f(parents.size(), 0);
    for (int id : followed) f[(size_t)id] = 1;
    std::string s;
    for (char c : SkinSpan(nodes.empty() ? nullptr : nodes[0].get(), f)) s += c ? '1' : '0';
    return s;
}

}  // namespace

TEST(SkinSpan, NodesBetweenFollowedNodes) {
    const struct {
        const char* what;
        std::vector<int> parents, followed;
        const char* span;
    } cases[] = {
        // huesitos: root, armature, Bone (0-2), one chain 3-4-5-6 with an end 7; 5 holds nothing.
        {"a joint between two", {-1, 0, 1, 2, 3, 4, 5, 6}, {2, 3, 4, 6}, "00111110"},
        // Two chains below a root joint that holds vertices: the second chain's first joint 3
        // holds nothing.
        {"a chain's first joint", {-1, 0, 1, 0, 3, 4}, {0, 1, 2, 4, 5}, "111111"},
        // Two chains below an armature no vertex follows: the armature is no bone.
        {"the branching armature", {-1, 0, 1, 0, 3}, {1, 2, 3, 4}, "01111"},
        {"a followed branching root", {-1, 0, 1, 0, 3}, {0, 2, 4}, "11111"},
        {"one followed node", {-1, 0, 1, 2}, {2}, "0010"},
        {"ends below the last", {-1, 0, 1, 1, 3}, {1}, "01000"},
        {"nothing followed", {-1, 0, 1}, {}, "000"},
        {"a root alone", {-1}, {0}, "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Span(c.parents, c.followed), c.span) << c.what;
    // No tree, or a root whose id the table does not hold: no bones.
    EXPECT_TRUE(SkinSpan(nullptr, std::vector<char>(3, 1)) == std::vector<char>(3, 0));
    CNode far(nullptr, 9);
    EXPECT_TRUE(SkinSpan(&far, std::vector<char>(3, 1)) == std::vector<char>(3, 0));
}
