// Lights and materials, and the lightmap atlases.
#include "render/tests/rendertest.h"

#include "render/gl.h"

#include <cmath>
#include <memory>
#include <vector>

// Light with a slot number gives that light's share alone; without one it gives the ambient colour
// plus the lights. A fresh object therefore returns exactly the ambient colour.
TEST(Lights, ContributionsAmbientAndNearest) {
    std::unique_ptr<C3DAPI> r(new C3DAPI);
    r->SetAmbient(0.1f, 0.2f, 0.3f);
    CVector P = {0, 0, 0}, N = {0, 0, 1};
    float cr, cg, cb;
    r->Light(P, N, &cr, &cg, &cb);
    EXPECT_EQ(cr, 0.1f);
    EXPECT_EQ(cb, 0.3f);
    // Distance 2 times attenuation 0.5 is 1, so the light's colour arrives unchanged at P, which
    // faces it directly.
    r->SetLightPoint(0, CVector{0, 0, 2}, 1.0f, 0.5f, 0.0f, 0.5f, 10.0f);
    r->EnableLight(0);
    r->NumberOfLights = 1;
    r->Light(0, P, N, &cr, &cg, &cb);
    EXPECT_NEAR(cr, 1.0f, 1e-4f);
    EXPECT_NEAR(cg, 0.5f, 1e-4f);
    r->SetLightPoint(1, CVector{0, 0, 11}, 1, 1, 1, 0.5f, 10.0f);  // beyond its range
    r->Light(1, P, N, &cr, &cg, &cb);
    EXPECT_EQ(cr, 0.0f);
    r->SetLightPoint(1, CVector{0, 0, -2}, 1, 1, 1, 0.5f, 10.0f);  // behind the surface
    r->Light(1, P, N, &cr, &cg, &cb);
    EXPECT_EQ(cr, 0.0f);
    r->Light(P, N, &cr, &cg, &cb);
    // Ambient 0.1 plus 1.0 from light 0. Slot 1 adds nothing.
    EXPECT_NEAR(cr, 1.1f, 1e-4f);
    // A directional light (attenuation 0) lights unattenuated instead of dividing by zero.
    r->SetLightPoint(2, CVector{0, 0, 0}, 1, 1, 1, 1, 10.0f);  // the range stays
    r->SetLightDirectionnal(2, CVector{0, 0, 4}, 0.5f, 0.5f, 0.5f);
    // The direction is stored normalised in Position: (0, 0, 4) becomes (0, 0, 1). That is why the
    // point (0, 0, 1) below coincides with the light.
    EXPECT_EQ(r->Lights[2].Position.z, 1.0f);
    EXPECT_EQ(r->Lights[2].Attenuation, 0.0f);
    r->Light(2, P, N, &cr, &cg, &cb);
    EXPECT_TRUE(std::isfinite(cr));
    EXPECT_NEAR(cr, 0.5f, 1e-4f);
    r->Light(2, CVector{0, 0, 1}, N, &cr, &cg, &cb);  // a point on the light: nothing
    EXPECT_EQ(cr, 0.0f);

    // Nearest lights among slots 0 to 63: the lower slot on a tie; slot 64 is never considered.
    for (int i = 0; i < 70; i++) r->DisableLight(i);
    EXPECT_EQ(GetCloserLight(r.get(), P), -1);
    r->SetLightPoint(64, CVector{0, 0, 1}, 1, 1, 1, 1, 10);
    r->EnableLight(64);
    EXPECT_EQ(GetCloserLight(r.get(), P), -1);
    r->SetLightPoint(5, CVector{3, 0, 0}, 1, 1, 1, 1, 10);
    r->SetLightPoint(3, CVector{0, 3, 0}, 1, 1, 1, 1, 10);
    r->EnableLight(5);
    r->EnableLight(3);
    // Both lights are at distance 3, and slot 5 was enabled first, so the slot number decides and
    // not the order of enabling.
    EXPECT_EQ(GetCloserLight(r.get(), P), 3);
    EXPECT_EQ(GetSecondCloserLight(r.get(), 3, P), 5);
    r->DisableLight(5);
    // Slot 3 is excluded as the nearest light already found, and slot 64 is still enabled but out
    // of reach, so no candidate remains.
    EXPECT_EQ(GetSecondCloserLight(r.get(), 3, P), -1);

    // Specular mode zeroes the diffuse colour, and DisableLight brings back the 1.0 set earlier as
    // well as clearing Enabled.
    r->EnableLightSpecular(3);
    EXPECT_EQ(r->Lights[3].Diffuse.r, 0.0f);
    r->DisableLight(3);
    EXPECT_EQ(r->Lights[3].Diffuse.r, 1.0f);
    EXPECT_EQ(r->Lights[3].Enabled, 0);
    r->EnableShadowLight(3);
    EXPECT_EQ(r->Lights[3].Shadow, 1);
    EXPECT_EQ(r->LightSet[3], 1);
}

TEST_F(RenderTest, MaterialsHangOnTextures) {
    EXPECT_EQ(Render.Material(4000), nullptr);
    unsigned char px[16] = {0};
    int n = Render.AddTexture(2, 2, px, 2, 2, 1);
    CMaterial* m = Render.Material(n);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Power, 20);
    EXPECT_EQ(m->Specular.g, 1.0f);
    // Asking again returns the same object, so a change made through the pointer persists.
    EXPECT_EQ(Render.Material(n), m);
    m->setPower(7);
    EXPECT_EQ(Render.Material(n)->Power, 7);
}

TEST_F(RenderTest, LightmapAtlasesAndChains) {
    Render.ReleaseLightmaps();
    Render.SetParams(35, 1);
    Render.BeginLightmaps();
    int n = Render.CreateNewLightmap(1);
    CLightmap* l = Render.LightmapList->Get(n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(l->Atlas, 0);
    EXPECT_EQ(l->TileX, 1);  // cell (4, 0): the first free cell of row 0
    EXPECT_EQ(l->TileY, 0);
    EXPECT_EQ(l->OffsetX, 0);
    EXPECT_EQ(l->Width, 1);
    // Searching for a single free cell now gives 5, right after the cell 4 that the new lightmap
    // took.
    EXPECT_EQ(seekLMG(Render.LightmapGrids[0], 1, 1), 5);

    // Eight chains: lightmaps go to atlases 1, 2, ..., 7, 0 in turn.
    Render.ReleaseLightmaps();
    Render.SetParams(35, 8);
    Render.BeginLightmaps();
    // Lightmap 0 exists as soon as BeginLightmaps returns, so created numbers start at 1. It holds
    // the first tile of atlas 0, which is why lightmap 8 lands on tile 1 there.
    EXPECT_EQ(Render.LightmapList->count, 1);
    for (int k = 1; k <= 8; k++) {
        EXPECT_EQ(Render.CreateNewLightmap(), k);
        CLightmap* r = Render.LightmapList->Get(k);
        EXPECT_EQ(r->Atlas, k % 8) << k;
        EXPECT_EQ(r->TileX, r->Atlas == 0 ? 1 : 0) << k;
    }
    // A full chain moves to its next atlas, chain + 8.
    for (int k = 0; k < 8 * 63; k++) Render.CreateNewLightmap();
    // An atlas of 128 x 128 texels has 64 tiles of 16 x 16, so eight atlases hold 512. Lightmaps 0
    // to 512 exist by now, one more than fits, so number 513 must go to atlas 8 or higher.
    int next = Render.CreateNewLightmap();
    EXPECT_GE(Render.LightmapList->Get(next)->Atlas, 8);

    // Patching a full tile writes 16 x 16 texels at (16 tile column, 16 tile row), with a backup.
    std::vector<unsigned char> rgba(16 * 16 * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200;
    Render.PatchLightmap(3, rgba.data());
    CLightmap* p = Render.LightmapList->Get(3);
    ASSERT_NE(p->Backup, nullptr);
    EXPECT_EQ(p->Backup[0], 200);
    CTextureAPI* atlas = Render.Lightmaps->get(p->Atlas);
    std::vector<unsigned char> texels(128 * 128 * 3);
    glBindTexture(GL_TEXTURE_2D, atlas->Name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    int x = p->TileX * 16, y = p->TileY * 16;
    EXPECT_EQ(texels[((size_t)y * 128 + x) * 3], 200);
    // The texel 16 columns to the right belongs to the neighbouring tile, which the patch must not
    // touch.
    EXPECT_EQ(texels[((size_t)y * 128 + x + 16) * 3], 0);
    Render.ReleaseLightmapBackups();
    EXPECT_EQ(p->Backup, nullptr);
    Render.SetParams(29, 87);  // no backups
    Render.PatchLightmapRGB(4, std::vector<unsigned char>(16 * 16 * 3, 9).data());
    // Lightmap 4 was not patched before, so a null backup here comes from the setting and not from
    // the release above.
    EXPECT_EQ(Render.LightmapList->Get(4)->Backup, nullptr);
    Render.SetParams(29, 86);

    Render.SetLightmap(3);
    EXPECT_EQ(Render.Stage0Lightmap, p->Atlas);
    EXPECT_EQ(Render.Stage0LightmapNumber, 3);
    Render.Lightmaps->del(p->Atlas);  // an atlas without texture: nothing bound, nothing changed
    // An arbitrary marker value: if SetLightmap wrote the field, it would no longer read -666.
    Render.Stage0Lightmap = -666;
    Render.SetLightmap(3);
    EXPECT_EQ(Render.Stage0Lightmap, -666);

    Render.ReleaseLightmaps();
    EXPECT_EQ(Render.LightmapList->count, 0);
    EXPECT_EQ(Render.LightmapGrids[0], nullptr);
    // Back to one chain, so the setting does not carry over into later use of Render.
    Render.SetParams(35, 1);
}

TEST_F(RenderTest, LightmapCachesAndGrids) {
    Render.ReleaseLightmaps();
    Render.BeginLightmapsCache3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(Render.LightmapList->first->data.Atlas, 8);
    // glGetTexImage takes no buffer size and writes the whole level, so this buffer relies on
    // texture 4 being at most 16 x 16.
    std::vector<unsigned char> t(16 * 16 * 3);
    glBindTexture(GL_TEXTURE_2D, Render.Lightmaps->get(4)->Name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, t.data());
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[2], 255);  // textures 2 and 4 to 7 are white
    Render.ReleaseLightmaps();

    std::vector<unsigned char> grid(32 * 32, 0);
    setLMG(grid.data(), 0, 0, 2, 0);
    // The grid is 32 cells wide, so index 33 is column 1 of row 1, the far corner of the 2 x 2
    // block just marked.
    EXPECT_EQ(grid[33], 1);
    setLMG(grid.data(), 8, 0, 3, 0);  // not a lightmap size: nothing marked
    EXPECT_EQ(grid[8], 0);
    // Columns 0 and 1 are taken, so the first free 2 x 2 block starts at cell 2. Once the block is
    // cleared, the search returns to cell 0.
    EXPECT_EQ(seekLMG(grid.data(), 2, 2), 2);
    clearLMG(grid.data(), 0, 0, 2, 0);
    EXPECT_EQ(seekLMG(grid.data(), 1, 1), 0);
}
