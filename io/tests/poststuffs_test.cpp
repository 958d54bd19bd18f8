// Post-import set-up: faces and mapping without a device, render textures and materials on the
// headless context.
#include "iofixtures.h"

#include "render/tests/renderdevice.h"
#include "render/3d_api_base.h"

using namespace iofix;

namespace {

void AddTexture(BASIC3D& m, int id, const char* name) {
    BASIC3D_TEXTURE* t = m.textures.InsertLast();
    t->id = id;
    t->name = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    std::strcpy(t->name, name);
}

BASIC3D_MATERIAL* AddMaterial(BASIC3D& m, int id, int texture, int texture2 = -1) {
    BASIC3D_MATERIAL* mat = m.materials.InsertLast();
    mat->id = id;
    mat->textureIndex = texture;
    mat->textureIndex2 = texture2;
    return mat;
}

void Convert(const std::string& args, const std::string& out) {
    const std::string cmd = "convert " + args + " '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace

// Options 0 and 2 cleared, option 1 set: no texture is made, faces keep their material numbers,
// vertices of textured faces get their mapping through the texture's matrix.
TEST(PostStuffs, FacesWithoutDevice) {
    BASIC3D m;
    CObject3D* o = Cube();
    const short numbers[] = {0, 1, -3, 2};
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].nT = numbers[i % 4];
    ADD2BASIC3D(&m, 0, "cube", o, Identity());
    Release(o);
    AddTexture(m, 0, "a.png");
    AddTexture(m, 1, "b.png");
    m.textures.Get(1)->uvMatrix.Scaling(0.5f, 0.5f, 1);
    m.textures.Get(1)->alpha = true;
    AddMaterial(m, 0, 0);
    AddMaterial(m, 1, 1);
    AddMaterial(m, 2, -1, 0);
    m.SetFlag(0, 0);
    m.SetFlag(2, 0);
    m.DoStuffs(0, nullptr);
    EXPECT_STREQ(m.group, "BASIC3D_GROUP_0");
    EXPECT_EQ(m.defaultTexture, 0);
    const CObject3D* r = m.meshes.first->data.object;
    for (int i = 0; i < r->nFaces; i++) EXPECT_EQ(r->Faces[i].nT, numbers[i % 4]);
    EXPECT_EQ(r->Faces[1].Flag, 1);  // texture b has alpha
    EXPECT_EQ(r->Faces[0].Flag, 0);
    EXPECT_TRUE(m.meshes.first->data.secondTexture);
    // Every vertex of a face of material 1 (texture b) is scaled, the others' v flips.
    for (int i = 0; i < r->nVertices; i++) {
        const CVertex& v = r->Vertices[i];
        if (v.tag == 1) {
            EXPECT_FLOAT_EQ(v.Map.x, 0.125f);
            EXPECT_FLOAT_EQ(v.Map.y, 1.0f - 0.375f);
        } else if (v.tag == 0) {
            EXPECT_FLOAT_EQ(v.Map.x, 0.25f);
            EXPECT_FLOAT_EQ(v.Map.y, 0.25f);
        }
    }
}

struct PostStuffsGL : RenderDeviceTest {
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
    }
};

TEST_F(PostStuffsGL, TexturesMaterialsAndUndo) {
    std::filesystem::create_directory("art");
    Convert("-size 64x16 xc:red", "art/wide.png");
    Convert("-size 8x8 xc:gray50 -type Grayscale", "art/grey.png");
    Convert("-size 16x16 xc:'rgba(0,0,255,0.5)'", "art/alpha.png");
    Convert("-size 24x24 xc:green", "art/photo.jpg");  // read as JPEG (as PNG: a 16 x 16 stand-in)
    BASIC3D m;
    m.render = &Render;
    CObject3D* o = Cube();
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].nT = (short)(i % 5);  // material 4: no texture
    ADD2BASIC3D(&m, 0, "cube", o, Identity());
    Release(o);
    AddTexture(m, 0, "C:\\models\\art\\wide.png");  // a Windows path: its last part is used
    AddTexture(m, 1, "grey.png");
    AddTexture(m, 2, "alpha.png");
    AddTexture(m, 3, "missing.png");
    AddTexture(m, 4, "photo.jpg");
    for (int i = 0; i < 4; i++) AddMaterial(m, i, i);
    BASIC3D_MATERIAL* plain = AddMaterial(m, 4, -1);
    plain->diffuse[0] = 0.25f;
    const int other = Render.AddTexture(32, std::vector<unsigned char>(4096, 7).data(), 32, 0);  // no group
    m.DoStuffs(3, "art/");
    EXPECT_STREQ(m.group, "BASIC3D_GROUP_3");
    EXPECT_EQ(Render.GetTextureGroup(), nullptr);
    const int sides[] = {64, 8, 16, 32, 24};
    for (int i = 0; i < 5; i++) {
        const BASIC3D_TEXTURE* t = m.textures.Get(i);
        ASSERT_TRUE(Render.IsActiveTexture(t->number)) << i;
        EXPECT_EQ(Render.GetWidthTexture(t->number), sides[i]) << i;
        EXPECT_EQ(Render.GetHeightTexture(t->number), sides[i]) << i;  // square
    }
    EXPECT_TRUE(m.textures.Get(2)->alpha);
    EXPECT_FALSE(m.textures.Get(0)->alpha);
    EXPECT_TRUE(Render.IsActiveTexture(m.defaultTexture));
    // A material without textures gets a white texture of its own with its colours.
    ASSERT_TRUE(Render.IsActiveTexture(plain->textureIndex));
    EXPECT_FLOAT_EQ(Render.Material(plain->textureIndex)->Diffuse.r, 0.25f);
    // Faces name render textures; a face of the untextured material its white texture (its
    // material's textureIndex now holds that texture's number, not a position in the list).
    const CObject3D* r = m.meshes.first->data.object;
    EXPECT_EQ(r->Faces[0].nT, m.textures.Get(0)->number);
    EXPECT_EQ(r->Faces[2].nT, m.textures.Get(2)->number);
    EXPECT_EQ(r->Faces[2].Flag, 1);
    EXPECT_EQ(r->Faces[4].nT, plain->textureIndex);
    EXPECT_EQ(r->Faces[9].nT, plain->textureIndex);
    // A texture group removed whole; textures outside it stay.
    m.UndoStuffs();
    for (int i = 0; i < 5; i++) EXPECT_FALSE(Render.IsActiveTexture(m.textures.Get(i)->number));
    EXPECT_TRUE(Render.IsActiveTexture(other));
    Render.FreeTexture(other);
}
