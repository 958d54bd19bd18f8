// Vertex buffers: the layouts and their GL stores, uploads read back from GL, the setters with
// their guards, morph and skinning streams, purge and release.
#include "render/tests/rendertest.h"

#include "mesh/object3d.h"
#include "render/gl.h"

#include "core/tests/wait.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Returns the byte size of the store behind a buffer name, or the initial -1 if GL writes no
// answer. Binding 0 afterwards drops whatever buffer the target had before, so a caller must not
// count on its own binding surviving.
GLint bufferSize(GLenum target, GLuint name) {
    GLint size = -1;
    glBindBufferARB(target, name);
    glGetBufferParameterivARB(target, GL_BUFFER_SIZE_ARB, &size);
    glBindBufferARB(target, 0);
    return size;
}

// The offset is in bytes but the count is in floats: an offset of 48 with a count of 4 reads bytes
// 48 to 63. It reads the GL store itself, so it shows what was really uploaded and not what the
// CPU arrays hold.
std::vector<float> bufferFloats(GLuint name, size_t offsetBytes, size_t count) {
    std::vector<float> out(count);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, offsetBytes, count * sizeof(float), out.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return out;
}

}  // namespace

// A mesh's buffer holds, in its arrays and in GL, what the setters give it vertex by vertex and
// face by face after a plain Init: for the formats the view builds (world and added objects,
// with and without the second texture set, world positions and normals, skinning, mapping per
// corner), on a sphere whose vertices all differ in every field.
TEST_F(RenderTest, MeshBufferHoldsWhatItsSettersGive) {
    CObject3D* o = new CObject3D;
    o->Sphere(2, 24);
    o->Coo = vmake(1, -2, 3);
    o->Rot = vmake(10, 20, 30);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        // The step t gives each vertex its own mapping, colour and coefficient, so a value written
        // to the wrong vertex shows up in the byte comparison. Vertex 10, for example, has t =
        // 0.01 and maps to (0.01, 0.99).
        const float t = 0.001f * (float)i;
        v.Map.Init(t, 1 - t);
        v.Stok2.Init(t, 2 * t, 3 * t);
        v.coef = 0.5f + t;
        v.Diffuse.Init(0.25f + t, 0.5f, 0.75f - t, 1 - t);
        for (int k = 0; k < 4; k++) v.Index[k] = (unsigned short)((i + k) % 7);
    }
    // The three corners of a face share u but have v = 0, 1 and 2, so swapped corners are noticed
    // as well as swapped faces.
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].mp0.Init(0.01f * (float)j, 0);
        o->Faces[j].mp1.Init(0.01f * (float)j, 1);
        o->Faces[j].mp2.Init(0.01f * (float)j, 2);
    }
    // Has to follow the changes to position and rotation and come before the loop, because the
    // world formats read Calc and NormCalc.
    o->Calculate();
    const uint32_t formats[] = {0x8200087, 0x8000087, 0x821088D, 0x1088D, 0x87, 0xC7, 0x20000F, 0x20010F, 0x20808D, 0x200007};
    for (uint32_t flags : formats) {
        SCOPED_TRACE(::testing::Message() << std::hex << flags);
        CVertexBuffer made;
        // The same mesh goes two ways: this buffer is built in one call, the next one through the
        // setters, and the two must end up equal byte for byte.
        made.CreateFrom2(o, (int)flags);
        CVertexBuffer set;
        set.Type = flags;
        // A morph stream is asked for when the format has both morphing and normals. The number of
        // streams counts in the size of the GL store, so a different number here would break the
        // size comparison further down.
        set.Init(o->nVertices, 3 * o->nFaces, (flags & VB_MORPH) && (flags & VB_NORMALS) ? 1 : 0);
        // -1 means that no morph stream is locked, the state UnlockStream also leaves, so the
        // setters below write the base arrays.
        set.Locked = -1;
        const bool world = flags & VB_WORLD;
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            set.SetVertex(i, world ? v.Calc : v.Stok);
            if (flags & VB_MAPPING_PER_VERTEX) {
                set.SetTexCoo(i, v.Map.x, v.Map.y);
                if (flags & VB_TEXCOO1) set.SetTexCoo2(i, v.Map2.x, v.Map2.y);
            }
            if (flags & VB_NORMALS) set.SetNormal(i, world ? v.NormCalc : v.Norm);
            if (flags & VB_COLORS) {
                // These formats take the colour from the second position, with coef as alpha,
                // instead of from the diffuse colour.
                if (flags & VB_COLORS_FROM_SECOND) set.SetColor(i, v.Stok2.x, v.Stok2.y, v.Stok2.z, v.coef);
                else set.SetColor(i, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b, v.Diffuse.a);
            }
            if (flags & VB_SKINNING)
                for (int k = 0; k < 4; k++) {
                    set.SetWeights(i, k, v.Weights[k]);
                    // The mask keeps the low byte, as bone indices are stored in one byte each.
                    // The indices made above run from 0 to 6, so it changes nothing here.
                    set.SetMatrixIndex(i, k, v.Index[k] & 255);
                }
        }
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            set.SetIndices(j, f.v0, f.v1, f.v2);
            // Mapping per corner still lands in one pair per vertex, so a vertex shared by several
            // faces keeps the pair of the last face written. The faces must therefore be walked in
            // the same order as in the buffer being compared.
            if (!(flags & VB_MAPPING_PER_VERTEX) && (flags & VB_TEXCOO0)) {
                set.SetTexCoo(f.v0, f.mp0);
                set.SetTexCoo(f.v1, f.mp1);
                set.SetTexCoo(f.v2, f.mp2);
            }
        }
        // The setters fill CPU arrays; unlocking sends them to GL, without which the read-back
        // below would compare old data.
        set.UnlockVertices();
        set.UnlockIndices();
        // Checked with an assert because the comparisons below assume that both buffers hold the
        // same streams with the same sizes.
        ASSERT_EQ(made.Layout, set.Layout);
        ASSERT_EQ(made.GLMode, set.GLMode);
        const size_t V = (size_t)o->nVertices;
        // Two missing arrays count as equal and one missing array as a difference. Otherwise the
        // bytes must match exactly, with no tolerance for rounding.
        auto same = [](const void* a, const void* b, size_t bytes) {
            return (a == nullptr) == (b == nullptr) && (!a || std::memcmp(a, b, bytes) == 0);
        };
        EXPECT_TRUE(same(made.Positions, set.Positions, 12 * V));
        EXPECT_TRUE(same(made.Normals, set.Normals, 12 * V));
        EXPECT_TRUE(same(made.BaseNormals, set.BaseNormals, 12 * V));
        EXPECT_TRUE(same(made.Colors, set.Colors, 16 * V));
        for (int k = 0; k < 4; k++) EXPECT_TRUE(same(made.TexCoo[k], set.TexCoo[k], 8 * V)) << k;
        EXPECT_TRUE(same(made.Weights, set.Weights, 16 * V));
        EXPECT_TRUE(same(made.Packed, set.Packed, 16 * V));
        EXPECT_TRUE(same(made.BoneIndices, set.BoneIndices, 4 * V));
        EXPECT_TRUE(same(made.Indices, set.Indices, 4 * (size_t)made.nIndices));
        // Layout 0 is left out because it has a buffer name but no array store to read.
        if (made.GLMode && made.Layout != 0) {
            const GLint bytes = bufferSize(GL_ARRAY_BUFFER_ARB, made.GLArray);
            // Equal sizes are required first, since the same byte count is then used to read and
            // compare both stores.
            ASSERT_EQ(bytes, bufferSize(GL_ARRAY_BUFFER_ARB, set.GLArray));
            const std::vector<float> a = bufferFloats(made.GLArray, 0, (size_t)bytes / 4), b = bufferFloats(set.GLArray, 0, (size_t)bytes / 4);
            EXPECT_EQ(std::memcmp(a.data(), b.data(), (size_t)bytes), 0);
            std::vector<uint32_t> ia((size_t)made.nIndices), ib((size_t)made.nIndices);
            for (auto [name, out] : {std::make_pair(made.GLElements, &ia), std::make_pair(set.GLElements, &ib)}) {
                glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, name);
                glGetBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0, (GLsizeiptrARB)(4 * out->size()), out->data());
                glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
            }
            EXPECT_EQ(ia, ib);
        }
    }
    o->Free();
    delete o;
}

TEST_F(RenderTest, LayoutsAndTheirStores) {
    const int V = 10;
    // The bytes per vertex are the sum of the streams: positions 12, colours 16, normals 12 and
    // each mapping pair 8. So 0x47 gives 12 + 16 + 8 + 8 = 44, and 0xD gives 12 + 8 + 12 = 32.
    const struct {
        uint32_t flags;
        int layout;
        int bytesPerVertex;  // -1: no array store
    } CASES[] = {
        {0x1, 0, -1},          {0x5, 1, 20},          {0x3, 2, 28},          {0x7, 3, 36},
        {0x47, 4, 44},         {0xD, 5, 32},          {0x207, 6, 44},        {0x407, 7, 52},
        {0x10000007, 8, 56},   {0x4040F, 9, 72},      {0x2000000, 10, -1},   {0x40F, 7, 52},
    };
    for (const auto& c : CASES) {
        CVertexBuffer vb;
        vb.Type = c.flags | VB_GL;
        vb.Init(V, 6);
        EXPECT_EQ(vb.Layout, c.layout) << std::hex << c.flags;
        EXPECT_EQ(vb.API, &Render);
        // Layout 10 stays in client memory although VB_GL was asked for, so the GL checks below do
        // not apply to it.
        if (c.layout == 10) {
            EXPECT_EQ(vb.GLMode, 0);
            EXPECT_EQ(vb.GLArray, 0u);
            EXPECT_NE(vb.TexCoo[3], nullptr);
            continue;
        }
        EXPECT_EQ(vb.GLMode, 1);
        // Six indices of four bytes each.
        EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER_ARB, vb.GLElements), 24);
        if (c.bytesPerVertex < 0) {
            EXPECT_NE(vb.GLArray, 0u);
            EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER_ARB, vb.GLArray), 0);  // a name, no store
        } else {
            EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER_ARB, vb.GLArray), c.bytesPerVertex * V) << c.layout;
        }
        // With a GL element buffer the reference is a byte offset, and the indices start at 0,
        // hence null.
        EXPECT_EQ(vb.IndexRef, nullptr);
    }
}

TEST_F(RenderTest, UploadsLandAtTheirOffsets) {
    const int V = 4;
    CVertexBuffer vb;
    vb.Type = VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_TEXCOO1 | VB_GL;  // layout 4
    vb.Init(V, 6);
    // The streams lie one after another, not interleaved, and the references hold byte offsets.
    // With V = 4, positions start at 0, colours at 48, the first mapping at 112 and the second at
    // 144.
    EXPECT_EQ(reinterpret_cast<size_t>(vb.TexCooRef[1]), 36u * V);
    // Colours start white and are already uploaded.
    EXPECT_EQ(bufferFloats(vb.GLArray, 12 * V, 4), (std::vector<float>{1, 1, 1, 1}));
    vb.LockVertices();
    for (int v = 0; v < V; v++) {
        vb.SetVertex(v, (float)v, 2.0f * v, 3.0f * v);
        vb.SetColor(v, 0.5f, 0.25f, 0.125f, 1.0f);
        vb.SetTexCoo(v, 0.1f * v, 0.2f);
        vb.SetTexCoo2(v, 7.0f, (float)v);
    }
    // Clears the call record so that the count covers the unlock alone: one upload for each of the
    // four streams.
    glshim_reset();
    vb.UnlockVertices();
    EXPECT_EQ(glshim_count("glBufferSubDataARB"), 4);
    // Float 11 is the z of vertex 3, set to 3 * 3 = 9.
    EXPECT_EQ(bufferFloats(vb.GLArray, 0, 3 * V)[11], 9.0f);
    EXPECT_EQ(bufferFloats(vb.GLArray, 12 * V, 4)[1], 0.25f);
    EXPECT_EQ(bufferFloats(vb.GLArray, 28 * V, 2)[0], 0.0f);
    // Vertex 3 of the second mapping set lies 3 pairs of 8 bytes into its stream, at byte 144 + 24
    // = 168.
    EXPECT_EQ(bufferFloats(vb.GLArray, 36 * V + 8 * 3, 2), (std::vector<float>{7.0f, 3.0f}));

    vb.LockIndices();
    vb.SetIndices(0, 0, 1, 2);
    vb.SetIndices(1, 0, 2, 3);
    vb.SetIndices(2, 9, 9, 9);  // beyond the index count: nothing
    // Index 6 is the first one past the end of a six-index buffer, so this write must be dropped
    // too.
    vb.SetIndice(6, 5);
    vb.UnlockIndices();
    uint32_t idx[6] = {0};
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, vb.GLElements);
    glGetBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0, sizeof(idx), idx);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    EXPECT_EQ(idx[5], 3u);

    // Purge keeps the GL data and the draw references but drops the CPU copies.
    vb.Purge();
    EXPECT_EQ(vb.Positions, nullptr);
    EXPECT_EQ(vb.Indices, nullptr);
    EXPECT_EQ(reinterpret_cast<size_t>(vb.TexCooRef[0]), 28u * V);
    vb.SetVertex(0, 1, 1, 1);  // no CPU array: nothing
    vb.UnlockVertices();
    // Still the 0 uploaded earlier, not the 1 passed after the purge: with no CPU copy, neither
    // the setter nor the unlock may touch the GL store.
    EXPECT_EQ(bufferFloats(vb.GLArray, 0, 3)[0], 0.0f);
    // The name is kept aside because it is needed after the release, to ask GL whether the buffer
    // is gone.
    GLuint array = vb.GLArray;
    glshim_reset();
    vb.Release();
    EXPECT_EQ(glshim_count("glDeleteBuffersARB"), 2);
    EXPECT_FALSE(glIsBufferARB(array));
    EXPECT_EQ(vb.Type, 0u);
}

TEST_F(RenderTest, ClientModeIssuesNoGLCall) {
    CVertexBuffer vb;
    vb.Type = VB_POSITIONS | VB_COLORS;
    // Reset before Init, so that allocation, writes, unlocks and purge are all covered by the
    // empty call list.
    glshim_reset();
    vb.Init(3, 3);
    vb.LockVertices();
    vb.SetVertex(2, 1, 2, 3);
    vb.UnlockVertices();
    vb.UnlockIndices();
    vb.Purge();
    EXPECT_TRUE(glshim_calls.empty());
    // In client mode the draw reference is the CPU pointer itself rather than an offset, which is
    // why purge must leave the array in place.
    EXPECT_EQ(vb.PositionsRef, vb.Positions);
    EXPECT_EQ(vb.Positions[8], 3.0f);
    EXPECT_NE(vb.Positions, nullptr);  // purge frees nothing in client mode
}

TEST(VertexBuffer, SettersAndTheirGuards) {
    CVertexBuffer vb;
    vb.Type = VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_NORMALS | VB_MORPH;
    vb.Init(4, 6, 2);
    EXPECT_EQ(vb.Colors[15], 1.0f);
    CRGBA c;
    c.Init(0.2f, 0.4f, 0.6f, 0.5f);
    vb.SetColor(1, c);
    // This overload drops the alpha it is given: 0.5 goes in and 1 is stored.
    EXPECT_EQ(vb.Colors[7], 1.0f);
    // The packed colour has red in the lowest byte: 0x40 = 64 is red, 0x80 = 128 green and 0xFF
    // blue. The top byte is 0 here, yet alpha is stored as 1.
    vb.SetColor(2, 0x00FF8040u);
    EXPECT_FLOAT_EQ(vb.Colors[8], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(vb.Colors[9], 128.0f / 255.0f);
    EXPECT_EQ(vb.Colors[10], 1.0f);
    EXPECT_EQ(vb.Colors[11], 1.0f);
    vb.SetNormal(3, 0, 1, 0);
    // In a morphing buffer the normals set outside a stream go to BaseNormals; element 10 is the y
    // of vertex 3.
    EXPECT_EQ(vb.BaseNormals[10], 1.0f);

    // From here until the unlock, SetVertex and SetNormal write to morph stream 0 instead of the
    // base arrays.
    vb.LockStream(0);
    vb.SetTexCoo(1, 5.0f, 5.0f);  // ignored while a morph stream is locked
    EXPECT_EQ(vb.TexCoo[0][2], 0.0f);
    vb.SetVertex(1, 9, 8, 7);
    vb.SetNormal(1, 1, 0, 0);
    EXPECT_EQ(vb.MorphPositions[0][3], 9.0f);
    EXPECT_EQ(vb.MorphNormals[0][3], 1.0f);
    // The base position of vertex 1 keeps its 0, so the morph write did not leak into it.
    EXPECT_EQ(vb.Positions[3], 0.0f);
    vb.UnlockStream();
    EXPECT_EQ(vb.Locked, -1);
    vb.LockStream(7);  // no such stream: writes do nothing
    vb.SetVertex(0, 1, 1, 1);
    vb.UnlockStream();

    // Out of range and missing streams.
    vb.SetVertex(-1, 1, 1, 1);
    // With four vertices the last valid index is 3, so this tries the first one past the end.
    vb.SetVertex(4, 1, 1, 1);
    vb.SetTexCoo2(0, 1, 1);  // no texture set 1
    vb.SetWeights(0, 0, 1.0f);  // no skinning streams
    vb.SetIndice(-3, 1);
    vb.SetIndices(-1, 1, 1, 1);
    vb.Release();
    EXPECT_EQ(vb.MorphPositions, nullptr);
}

TEST(VertexBuffer, SkinningStreams) {
    CVertexBuffer vb;
    vb.Type = VB_POSITIONS | VB_COLORS | VB_SKINNING;
    vb.Init(2, 3);
    EXPECT_EQ(vb.Colors[0], 0.0f);  // no white fill with skinning
    EXPECT_EQ(vb.Packed[7], 0.0f);
    vb.SetWeights(1, 0, 0.25f);
    vb.SetMatrixIndex(1, 0, 3);
    // Index and weight share one float, as twice the index plus the weight: 2 * 3 + 0.25 = 6.25.
    // Vertex 1 starts at element 4, with four slots per vertex.
    EXPECT_EQ(vb.Packed[4], 6.25f);
    // Only the low byte of a matrix index is kept, so 0x105 is stored as 5.
    vb.SetMatrixIndex(1, 1, 0x105);
    EXPECT_EQ(vb.BoneIndices[5], 5);
    // Slots run from 0 to 3. Slot 4 of the last vertex would be element 8, just past the end of
    // the eight floats.
    vb.SetWeights(1, 4, 1.0f);  // slot out of range
    vb.InitWeights(1, 0);
    // Resetting the weight clears the whole packed value, the index part of 6 included.
    EXPECT_EQ(vb.Packed[4], 0.0f);
    vb.InitMatrixIndex(1, 1);
    EXPECT_EQ(vb.BoneIndices[5], 0);
}

TEST_F(RenderTest, MorphAndSkinningOutsideLayoutFiveStayClient) {
    for (uint32_t extra : {VB_MORPH, VB_SKINNING}) {
        CVertexBuffer vb;
        vb.Type = VB_POSITIONS | VB_COLORS | VB_GL | extra;
        glshim_reset();
        vb.Init(5, 3, 1);
        EXPECT_EQ(vb.GLMode, 0);
        EXPECT_EQ(glshim_count("glGenBuffersARB"), 0);
        // Without GL buffers the references are the CPU pointers, for the indices as well as the
        // positions.
        EXPECT_EQ(vb.IndexRef, vb.Indices);
        EXPECT_EQ(vb.PositionsRef, vb.Positions);
        vb.Release();
        EXPECT_EQ(glshim_count("glDeleteBuffersARB"), 0);
    }
    // Layout 5 with morph streams: each stream uploads at its own offset.
    CVertexBuffer vb;
    vb.Type = VB_POSITIONS | VB_NORMALS | VB_TEXCOO0 | VB_GL | VB_MORPH;
    const int V = 3;
    vb.Init(V, 3, 2);
    // The base streams take 32 bytes per vertex and each morph stream 24 more, 12 for positions
    // and 12 for normals: (32 + 48) * 3 = 240 bytes.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER_ARB, vb.GLArray), (32 + 24 * 2) * V);
    // Past the base (96 bytes), the whole of stream 0 (72) and the positions of stream 1 (36),
    // which makes 204.
    EXPECT_EQ(reinterpret_cast<size_t>(vb.MorphNormalRefs[1]), (size_t)(32 * V + 24 * V + 12 * V));
    vb.LockStream(1);
    vb.SetVertex(2, 4, 5, 6);
    vb.UnlockStream();
    // Stream 1 starts at byte 168 and vertex 2 lies 24 bytes further on, at 192.
    EXPECT_EQ(bufferFloats(vb.GLArray, 32 * V + 24 * V + 24, 3), (std::vector<float>{4, 5, 6}));
    // Skinned layout 5: the positions-and-normals hint uploads two streams and is cleared.
    CVertexBuffer sk;
    sk.Type = VB_POSITIONS | VB_NORMALS | VB_TEXCOO0 | VB_GL | VB_SKINNING;
    sk.Init(V, 3);
    // Skinning adds 16 bytes per vertex to the 32 of the plain layout.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER_ARB, sk.GLArray), 48 * V);
    sk.PositionsNormalsOnly = 1;
    glshim_reset();
    sk.UnlockVertices();
    EXPECT_EQ(glshim_count("glBufferSubDataARB"), 2);
    // The hint holds for one unlock; a caller that wants the short upload again has to set it
    // again.
    EXPECT_EQ(sk.PositionsNormalsOnly, 0);
}

// The release waits, asleep, for the sorter rewriting the buffer's splat order to finish.
TEST(VertexBuffer, ReleaseWaitsForTheSplatSorter) {
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = VB_POSITIONS;
    vb->Init(8, 3);
    vb->SplatOrder = new int32_t[8];
    // -1 marks a sort in progress. It is set before the sorter thread starts, so the release
    // cannot run ahead and find the buffer idle.
    vb->SortState.store(-1);
    // Taken on this thread, since it is the one that will call FreeVB and has to be seen sleeping.
    const pid_t releaser = ThreadId();
    std::atomic<bool> sorted{false}, waitedAsleep{false};
    std::thread sorter([&] {
        waitedAsleep = WaitsAsleep(releaser);
        // Written while the release is waiting; had it not waited, this would write into freed
        // memory.
        vb->SplatOrder[0] = 7;
        sorted = true;
        // Must be the sorter's last step: it lets the release go on, after which the buffer may
        // not be touched. The flag set just before it is therefore already true when FreeVB
        // returns.
        vb->SortState.store(1);
    });
    FreeVB(vb);
    EXPECT_TRUE(waitedAsleep);
    EXPECT_TRUE(sorted);
    sorter.join();
    // A null buffer is accepted and ignored.
    FreeVB(nullptr);
}

TEST(VertexBuffer, RegistryFollowsInitAndRelease) {
    int before = VertexBufferContainer.count;
    {
        CVertexBuffer a;
        a.Type = VB_POSITIONS;
        a.Init(1, 3);
        EXPECT_EQ(VertexBufferContainer.count, before + 1);
        // A new buffer is added at the end of the list.
        EXPECT_EQ(VertexBufferContainer.last->data.vb, &a);
    }
    // Leaving the scope was enough, with no call to Release: the destructor takes the buffer out,
    // so the list keeps no pointer to a dead local.
    EXPECT_EQ(VertexBufferContainer.count, before);
}

// A mesh releases the buffers made for it through the render layer's FreeVB (the sanitizer
// build reports the buffers as leaked otherwise).
TEST(VertexBuffer, MeshFreeReleasesItsBuffers) {
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    // These buffers never had Init called, so freeing the mesh must also cope with empty ones.
    o->Buffer = new CVertexBuffer;
    o->Buffer2 = new CVertexBuffer;
    // The mesh code releases buffers through this function pointer, which must already be set to
    // the render layer's function when Free runs.
    EXPECT_EQ(OBJECT3D_FREE_VB, &FreeVB);
    o->Free();
    // Free clears the pointers as well, so that deleting the mesh afterwards does not release the
    // buffers twice.
    EXPECT_EQ(o->Buffer, nullptr);
    EXPECT_EQ(o->Buffer2, nullptr);
    delete o;
}
