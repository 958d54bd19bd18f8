// The clouds field, its band and its height-field mesh.
#include "modelfixtures.h"

#include "modelling/clouds.h"

#include <cstdlib>
#include <cstring>

using namespace mfix;

TEST(Clouds, FieldBandRepeatAndMesh)
{
    CloudsSettings s;  // the dialog's defaults
    unsigned char* a = CloudsField(s);
    unsigned char* b = CloudsField(s);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::memcmp(a, b, 64 * 64), 0);  // the same seed, the same field
    EXPECT_EQ(a[0], 0);                        // corners stay 0
    EXPECT_EQ(a[63 + 64 * 63], 0);
    int nonZero = 0;
    for (int i = 0; i < 64 * 64; i++) nonZero += a[i] != 0;
    EXPECT_GT(nonZero, 64 * 64 / 2);
    std::free(b);

    const struct {
        int value, band;
    } band[] = {{70, 0}, {130, 0}, {100, 255}, {69, 0}, {85, 127}, {115, 128}};
    for (const auto& k : band) EXPECT_EQ(CloudsBand(s, k.value), k.band) << k.value;
    CloudsSettings plain = s;
    plain.frame = 0;
    EXPECT_EQ(CloudsBand(plain, 42), 42);

    CloudsSettings tiled = s;
    tiled.repeat = 1;
    unsigned char* t = CloudsField(tiled);
    ASSERT_TRUE(t);
    for (int x = 0; x < 64; x++) EXPECT_EQ(t[x], t[x + 64 * 63]) << x;
    for (int y = 0; y < 64; y++) EXPECT_EQ(t[64 * y], t[63 + 64 * y]) << y;
    std::free(t);

    CObject3D* o = CloudsMesh(s, a);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->nVertices, 2 * o->nFaces);
    for (int v = 0; v < o->nVertices; v++) {
        EXPECT_LE(o->Vertices[v].Stok.y, 8.0f);  // heights of -v/32, centred on the box
        EXPECT_FALSE(std::isnan(o->Vertices[v].Norm.x));
    }
    release(o);
    std::free(a);

    // A band that no value falls into leaves nothing to mesh.
    CloudsSettings empty = s;
    empty.min = 250;
    empty.max = 252;
    unsigned char* e = CloudsField(empty);
    EXPECT_EQ(CloudsMesh(empty, e), nullptr);
    std::free(e);
    // A seed past the random table's turn is its remainder: the same field, at once.
    CloudsSettings far = s, near = s;
    far.seed = 2147483647;
    near.seed = 65535;
    unsigned char* f = CloudsField(far);
    unsigned char* n = CloudsField(near);
    ASSERT_TRUE(f && n);
    EXPECT_EQ(std::memcmp(f, n, 64 * 64), 0);
    std::free(f);
    std::free(n);
    CloudsSettings none = s;
    none.width = 0;
    EXPECT_EQ(CloudsField(none), nullptr);
}
