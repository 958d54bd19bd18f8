// The real-mesh fixture: the list of closed meshes that parametrised tests sweep matches what the
// archive holds, and every mesh reads without NaN.
#include "cmake/test_paths.h"
#include "mesh/tests/cgalmeshes.h"

#include <gtest/gtest.h>

#include <map>

TEST(CgalMeshes, ClosedListMatchesTheArchive)
{
    // Under the sanitizers, the meshes of up to 20 KB (reading them all takes a minute there).
    const long maxBytes = KESTOMAR_SANITIZED ? 20000 : 1L << 40;
    const std::vector<std::string> names = cgalmesh::AllNames();
    ASSERT_GT(names.size(), 100u);
    std::map<std::string, int> listed;
    for (const cgalmesh::Closed& c : cgalmesh::ClosedMeshes()) listed[c.name] = c.faces;
    int closed = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        if (FILE* f = std::fopen((cgalmesh::Folder() + name + ".off").c_str(), "rb")) {
            std::fseek(f, 0, SEEK_END);
            const long bytes = std::ftell(f);
            std::fclose(f);
            if (bytes > maxBytes) {
                listed.erase(name);
                continue;
            }
        }
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        EXPECT_FALSE(cgalmesh::HasNaN(o));
        const bool isClosed = cgalmesh::ClosedByPosition(o) && cgalmesh::Volume(o) > 0;
        auto it = listed.find(name);
        if (isClosed) {
            closed++;
            ASSERT_TRUE(it != listed.end()) << "a closed mesh missing from the list";
            EXPECT_EQ(it->second, o->nFaces);
        } else {
            EXPECT_TRUE(it == listed.end()) << "listed as closed";
        }
        cgalmesh::Release(o);
    }
    EXPECT_EQ(closed, (int)listed.size());
}
