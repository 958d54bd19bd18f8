#include "pointcloud/cloudclean.h"

#include "pointcloud/voxelgrid.h"

#include "pointcloud/tests/remesh_fixtures.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Cloud = ObjectPtr;

// The eight corners of [-1, 1]^3 fix the grid; groups of points go to the centres of chosen cells.
struct Group {
    int ix, iy, iz, count;
};

Cloud gridCloud(const std::vector<Group>& groups, int N, std::vector<int>& first)
{
    std::vector<CVector> p;
    for (const Group& gr : groups) {
        first.push_back((int)p.size());
        for (int k = 0; k < gr.count; k++) p.push_back(CVector());
    }
    const size_t corners = p.size();
    for (int c = 0; c < 8; c++) {
        CVector v;
        v.Init(c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f, c & 4 ? 1.0f : -1.0f);
        p.push_back(v);
    }
    Cloud cloud(new CObject3D());
    cloud->Init((int)p.size(), 0);
    for (size_t i = 0; i < p.size(); i++) {
        cloud->Vertices[i].Stok = p[i];
        cloud->Vertices[i].Norm.Init(0, 1, 0);
        cloud->Vertices[i].tag2 = 0;
    }
    VoxelGrid g;
    EXPECT_TRUE(BuildVoxelGrid(cloud.get(), nullptr, N, g));
    const float cx = (g.max.x - g.min.x) / (float)(g.nx - 1), cy = (g.max.y - g.min.y) / (float)(g.ny - 1),
                cz = (g.max.z - g.min.z) / (float)(g.nz - 1);
    size_t i = 0;
    for (const Group& gr : groups)
        for (int k = 0; k < gr.count; k++, i++)
            cloud->Vertices[i].Stok.Init(g.min.x + ((float)gr.ix + 0.5f) * cx, g.min.y + ((float)gr.iy + 0.5f) * cy,
                                         g.min.z + ((float)gr.iz + 0.5f) * cz);
    EXPECT_EQ(i, corners);
    return cloud;
}

}  // namespace

TEST(CloudClean, DensityCases)
{
    struct Case {
        const char* what;
        std::vector<Group> groups;
        int n, shift;
        std::vector<int> selected;  // per group, 1 when its vertices are selected
    } cases[] = {
        // A (8 > 7) first: A cleared, then B finds no dense neighbour left.
        {"dense first", {{50, 50, 50, 8}, {51, 50, 50, 3}}, 7, 0, {1, 1}},
        // B first: A still dense, B survives; then A is cleared.
        {"sparse first", {{51, 50, 50, 3}, {50, 50, 50, 8}}, 7, 0, {0, 1}},
        {"lone heavy cell", {{50, 50, 50, 30}}, 7, 0, {1}},
        // With shift t = 3: a cell needs 8 neighbours above 3.
        {"seven dense", {{50, 50, 50, 1}, {49, 49, 49, 4}, {49, 49, 50, 4}, {49, 49, 51, 4}, {49, 50, 49, 4},
                         {49, 50, 51, 4}, {49, 51, 49, 4}, {49, 51, 50, 4}}, 7, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"eight dense", {{50, 50, 50, 1}, {49, 49, 49, 4}, {49, 49, 50, 4}, {49, 49, 51, 4}, {49, 50, 49, 4},
                         {49, 50, 51, 4}, {49, 51, 49, 4}, {49, 51, 50, 4}, {49, 51, 51, 4}}, 7, 1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int> first;
        Cloud cloud = gridCloud(c.groups, 100, first);
        SelectDensityVertices(cloud.get(), c.n, c.shift);
        // Only the group's first vertex is checked for the shifted cases' neighbours, which are
        // judged after the centre.
        for (size_t g = 0; g < c.groups.size(); g++) {
            if (c.shift && g > 0) continue;
            EXPECT_EQ(cloud->Vertices[first[g]].tag2, c.selected[g]) << c.what << " group " << g;
        }
    }
}

TEST(CloudClean, NormalDensityAndIntensity)
{
    std::vector<int> first;
    Cloud cloud = gridCloud({{30, 30, 30, 1}, {40, 40, 40, 5}}, 65, first);
    cloud->Vertices[first[0]].tag2 = 0;
    cloud->Vertices[first[1] + 4].tag2 = 1;  // a mark already set stays
    SelectNormalDensityVertices(cloud.get(), 40, 2);
    EXPECT_EQ(cloud->Vertices[first[0]].tag2, 1);  // alone: same = 0 < k
    for (int k = 0; k < 4; k++) EXPECT_EQ(cloud->Vertices[first[1] + k].tag2, 0) << k;
    EXPECT_EQ(cloud->Vertices[first[1] + 4].tag2, 1);
    // One vertex turned away in the group of five: its direction is rare there.
    cloud->Vertices[first[1]].Norm.Init(1, 0, 0);
    SelectNormalDensityVertices(cloud.get(), 40, 2);
    EXPECT_EQ(cloud->Vertices[first[1]].tag2, 1);
    EXPECT_EQ(cloud->Vertices[first[1] + 1].tag2, 0);

    struct Case {
        float r, g, b, threshold;
        int selected;
    } cases[] = {
        {1, 0, 0, 0.3f, 0},        // exactly at the threshold
        {0, 0.5f, 0, 0.4f, 1},     // weighted 0.3, mean 0.17
        {0, 0, 1, 0.1f, 0},
        {0, 0, 1, 0.11f, 1},
        {0.9f, 0.9f, 0.9f, 0.55f, 0},
    };
    Cloud c(new CObject3D());
    c->Init(1, 0);
    for (const Case& k : cases) {
        c->Vertices[0].tag2 = 0;
        c->Vertices[0].Diffuse.Init(k.r, k.g, k.b, 1);
        SelectIntensityVertices(c.get(), k.threshold);
        EXPECT_EQ(c->Vertices[0].tag2, k.selected) << k.r << " " << k.g << " " << k.b;
    }
}
