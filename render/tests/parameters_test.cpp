// Effect parameters by name: the records the setters fill (first-letter routing, kinds, arrays),
// samplers bound to textures, surfaces and lightmaps, associations, the neutral reset and the
// script memory.
#include "render/tests/rendertest.h"

#include "render/effect.h"
#include "render/gl.h"
#include "shader/builtin_sources.h"
#include "shader/emulated.h"
#include "shader/vertexprogram.h"

#include <memory>
#include <string>

namespace {

std::unique_ptr<CVertexBuffer> compiled(const char* source) {
    std::unique_ptr<CVertexBuffer> vb(new CVertexBuffer);
    vb->BasicEffect();
    char* m = vb->SetVertexProgram(source);
    EXPECT_EQ(m, nullptr) << m;
    std::free(m);
    return vb;
}

CProgramParameter* record(CVertexBuffer* vb, const char* name) {
    for (CElement<CProgramParameter>* e = vb->Program->parameters.first; e; e = e->next)
        if (std::strcmp(e->data.Name, name) == 0) return &e->data;
    return nullptr;
}

}  // namespace

TEST_F(RenderTest, ValuesGoToTheirRecords) {
    auto vb = compiled(shader_hll_lighting_8);  // WORLD, VIEWPROJ unique; LIGHT1..8 share 'L'
    CVector v;
    v.Init(1, 2, 3);
    vb->ParametersChanged = 0;
    vb->setVector("WORLDX", v);  // no such name: the first letter routes it to WORLD's record
    EXPECT_EQ(vb->ParametersChanged, 1);
    EXPECT_EQ(vb->FirstLetter['W']->Vector.y, 2.0f);
    EXPECT_EQ(vb->FirstLetter['W']->Vector.w, 0.0f);
    EXPECT_EQ(record(vb.get(), "WORLDX"), nullptr);

    vb->setFloat("LIGHT3", 0.5f);  // shared letter: a record of its own, created by name
    CProgramParameter* l3 = record(vb.get(), "LIGHT3");
    ASSERT_NE(l3, nullptr);
    EXPECT_EQ(l3->Kind, 0);
    EXPECT_EQ(l3->Vector.x, 0.5f);
    EXPECT_EQ(l3->Vector.z, 0.5f);
    EXPECT_EQ(l3->Vector.w, 0.0f);
    EXPECT_EQ(l3->Changed, CProgramParameter::EVERY_PASS);
    vb->setPoint("LIGHT4", v);
    EXPECT_EQ(record(vb.get(), "LIGHT4")->Vector.w, 1.0f);

    CMatrix m;
    m.Id();
    m.m[3][0] = 9.0f;
    vb->setMatrixArrayElement("BONES", 3, m);
    CProgramParameter* bones = record(vb.get(), "BONES");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->Kind, 2);
    EXPECT_EQ(bones->Highest, 3);
    vb->setMatrixArrayElement("BONES", 1, m);
    EXPECT_EQ(bones->Highest, 3);
    EXPECT_EQ(bones->MatrixArray[1].m[3][0], 9.0f);
    vb->setVector4ArrayElement("ARR", 256, CVector4{1, 1, 1, 1});  // beyond 255: refused
    vb->setVector4ArrayElement("ARR", -1, CVector4{1, 1, 1, 1});
    EXPECT_EQ(record(vb.get(), "ARR"), nullptr);
    vb->setVector("A_NAME_LONGER_THAN_23_CHARS", v);  // does not fit a record's name
    EXPECT_EQ(record(vb.get(), "A_NAME_LONGER_THAN_23_CHARS"), nullptr);

    // Matrices of the render object.
    CMatrix world;
    world.Id();
    world.Translation(1, 0, 0);
    Render.LoadWorldMatrix(world);
    vb->setMatrixWorld("WORLD");
    EXPECT_EQ(vb->FirstLetter['W']->Matrix.m[3][0], 1.0f);
    vb->setMatrixViewProj("VIEWPROJ");
    CMatrix vp = Render.GLView * Render.GLProjection;
    EXPECT_EQ(0, std::memcmp(&vb->LastViewProj, &vp, sizeof(vp)));
    Render.LoadWorldMatrixId();

    // The neutral reset: every parameter set, vectors to zero, matrices to identity.
    vb->ResetVariablesVertexProgram();
    EXPECT_EQ(vb->FirstLetter['W']->Matrix.m[3][0], 0.0f);
    EXPECT_EQ(record(vb.get(), "AMBIENT")->Vector.x, 0.0f);
    EXPECT_TRUE(VertexProgramDefinedVar(vb.get(), "COUL7"));
    EXPECT_FALSE(VertexProgramDefinedVar(vb.get(), "COUL9"));
    CVertexBuffer bare;
    EXPECT_FALSE(VertexProgramDefinedVar(&bare, "COUL7"));
    bare.setFloat("x", 1.0f);  // no compiled effect: nothing
}

TEST_F(RenderTest, SamplersAndAssociations) {
    auto vb = compiled(shader_hll_quad2);
    unsigned char px[16] = {0};
    int n = Render.AddTexture(2, 2, px, 2, 2, 1);
    vb->setTexture("Tex", n);
    CProgramParameter* tex = record(vb.get(), "Tex");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Kind, 4);
    EXPECT_EQ(tex->Texture, Render.Textures->get(n)->Name);
    vb->setTexture("Tex", 3000);  // no texture there
    EXPECT_EQ(tex->Texture, 0u);
    ASSERT_TRUE(Render.setupRenderTexture(0, 4, 4));
    vb->setTexture("Tex", -1);  // the colour texture of secondary surface 0
    EXPECT_EQ(tex->Texture, Render.SecondaryTexture[0]);
    vb->setDepthTexture("Depth", -1);
    EXPECT_EQ(record(vb.get(), "Depth")->Texture, Render.SecondaryDepth[0]);
    vb->setDepthTexture("Depth", 5);
    EXPECT_EQ(record(vb.get(), "Depth")->Texture, 0u);
    Render.cleanRenderTexture(0);

    vb->setTextureAssociation("Tex2", 3);
    EXPECT_STREQ(vb->AssociationNames[3], "Tex2");
    EXPECT_EQ(vb->AssociationRecords[3], record(vb.get(), "Tex2"));
    vb->setTextureAssociation(nullptr, 4);
    EXPECT_EQ(vb->AssociationNames[4], nullptr);
    vb->setTextureAssociation("X", 18);  // no such slot
    vb->resetAssignation();
    EXPECT_EQ(vb->AssociationNames[3], nullptr);
    EXPECT_EQ(vb->AssociationRecords[3], nullptr);

    ShaderElement* e = vb->getName("speed");
    ASSERT_NE(e, nullptr);
    e->Kind = 1;
    EXPECT_EQ(vb->getName("speed"), e);
    EXPECT_EQ(vb->Elements.count, 1);
    EXPECT_EQ(e->Matrix.m[2][2], 1.0f);
    std::string longName(64, 'n');
    EXPECT_EQ(vb->getName(longName.c_str()), nullptr);
}

// Without hardware vertex programs, the setters reach an effect's CPU-emulated programs: by the
// vertex constant slot of the name; matrices into the matrix registers.
TEST(RenderParameters, EmulatedProgramsReceiveValues) {
    const char* source = "[VERTEXFORMAT]\nXYZ\n[DEFINES]\nMATRIX WORLD;\nVECTOR Light;\nVECTOR Tint;\n[TECHNIQUE]\n"
                         "[PASS0]\n[POSITION]\np = iPos *4 WORLD;\noPos = p + Light;\n[END]\n";
    CVertexBuffer vb;
    vb.Program = new CVertexProgram;
    vb.Program->reset(-1);
    ASSERT_TRUE(vb.Program->read_shader(source, 0x47800));
    CEmulatedVertexProgram* e = vb.Program->emulated_programs[0];
    ASSERT_NE(e, nullptr);
    unsigned char hardware = G_VertexProgram;
    G_VertexProgram = 0;
    CMatrix m;
    m.Id();
    m.m[3][0] = 5;
    vb.setMatrix("WORLD", m);
    vb.setPoint("Light", CVector{1, 2, 3});
    vb.setFloat("Tint", 0.5f);
    vb.setVector4("Unknown", CVector4{9, 9, 9, 9});
    EXPECT_FLOAT_EQ(e->matrices[0].m[3][0], 5);
    EXPECT_FLOAT_EQ(e->constants[4].z, 3);
    EXPECT_FLOAT_EQ(e->constants[4].w, 1);
    EXPECT_EQ(e->constant_set[4], 1);
    EXPECT_FLOAT_EQ(e->constants[5].x, 0.5f);
    EXPECT_FLOAT_EQ(e->constants[5].w, 0);
    // With hardware vertex programs nothing goes there.
    G_VertexProgram = 1;
    vb.setPoint("Light", CVector{7, 7, 7});
    EXPECT_FLOAT_EQ(e->constants[4].x, 1);
    G_VertexProgram = hardware;
    vb.Program->Free();
    delete vb.Program;
    vb.Program = nullptr;
}
