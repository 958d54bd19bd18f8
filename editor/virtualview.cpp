// Virtual objects in the editing view: each added object that stands for an object of a loaded
// secondary scene is drawn as that referent, with two small effects of its own (plain lit and
// skinned), in the pose of key 0 for a skinned referent. The referent's buffers are cached in the
// secondary scene's editor buffer tables (WorldMorphVB, AddedEditVB), released with that scene.
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/viewframe.h"
#include "editor/viewaids.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <string>

CVertexBuffer *vo_effadded = nullptr, *vo_efftree = nullptr;

namespace {

// The two effects: the vertex placed by WORLD (plain) or by up to four palette matrices weighted
// by its blend weights (skinned), lit by one directional light as Ambient + Color x
// max(-(LightDir . N), 0), textured with wrapped coordinates; texels of alpha up to 15/255 are
// discarded.
std::string voSource(bool skinned) {
    std::string fx = "[VERTEXFORMAT]\n\t";
    fx += skinned ? "XYZ NORMAL BLEND TEX0\n" : "XYZ NORMAL TEX0\n";
    fx += "[DEFINES]\n\tCONST zero;\n\tCONST up=0.0,-1.0,0.0;\n\tTEXTURE Tex;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n";
    if (skinned) fx += "\tMATRIX PALETTE[128];\n";
    fx += "\tVECTOR LightDir;\n\tVECTOR Color;\n\tVECTOR Ambient;\n[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n";
    fx += skinned ? R"FX(		tmp = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + iWeights.yyyy*iPos*4PALETTE[iWIndices.y];
		N = iWeights.xxxx*iNorm*3PALETTE[iWIndices.x]  + iWeights.yyyy*iNorm*3PALETTE[iWIndices.y];
		tmp2 = iWeights.zzzz*iPos*4PALETTE[iWIndices.z] + iWeights.wwww*iPos*4PALETTE[iWIndices.w];
		N2 = iWeights.zzzz*iNorm*3PALETTE[iWIndices.z]  + iWeights.wwww*iNorm*3PALETTE[iWIndices.w];
		tmp+=tmp2;
		N+=N2;
)FX"
                  : "\t\ttmp = iPos *4 WORLD;\n\t\tN = iNorm *3 WORLD;\n";
    fx += R"FX(		s.x = dot(LightDir.xyz,N.xyz);
		s.x = max(-s.x,0.0);
		oPos = tmp *4 VIEWPROJ;
	[DIFFUSE]
		oDiffuse = Ambient + Color * s.xxxx;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		coo = coord(Tex0);
		coo.xy = frc( coo.xy );
		Out = sample(0,coo.xy);
		Out.rgb *= Diffuse.rgb;
	[RENDER_STATE]
		Texture[0]	Tex
		ZBuffer	True
		ZBufferWrite	True
		Mip[0]	Linear
		Mag[0]	Linear
		Min[0]	Linear
		TextureCoordinate[0]	TexCoo0
		AlphaTest	True
		AlphaRef	0x0F
		AlphaFunc	Greater
[END]
)FX";
    return fx;
}

CVertexBuffer* makeEffect(const std::string& source, const char* name) {
    CVertexBuffer* e = new CVertexBuffer;
    e->BasicEffect();
    if (char* error = e->SetVertexProgram(source.c_str())) {
        std::fprintf(stderr, "kestomar: the %s effect does not compile: %s\n", name, error);
        std::free(error);
    }
    e->setTextureAssociation("Tex", 1);
    return e;
}

void lighting(CVertexBuffer* e, bool current) {
    e->setVector("LightDir", Scene.DaylightPosition);
    e->setFloat("Color", current ? 0.7f : 0.6f);
    e->setFloat("Ambient", current ? 0.7f : 0.4f);
    e->setMatrixViewProj("VIEWPROJ");
}

void drawWith(CVertexBuffer* effect, CVertexBuffer* vb) {
    C3DAPIBASE& R = Render;
    R.SetVertexBuffer(vb);
    R.SetEffect(effect);
    R.DrawVertexBuffer();
    R.SetEffect(nullptr);
}

CVertexBuffer* cached(CVertexBuffer** table, int index, CObject3D* referent, unsigned flags) {
    if (!table[index]) table[index] = Render.CreateMultiGroupFrom(referent, flags);
    return table[index];
}

void drawVirtualObject(int i, const CObject3D* o) {
    C3DAPIBASE& R = Render;
    if (o->VirtualObject >= nbOnTheFlyObjects) return;
    VirtualObject& rec = OnTheFlyObjects[o->VirtualObject];
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    M.Scaling(rec.Scale, rec.Scale, rec.Scale);
    M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    ZOR* z = ReadyReferentScene(rec);
    if (!z) return;
    SecondaryScene* s = SCENES[rec.SceneSlot];
    CObject3D* referent = CheckedReferent(rec, z);
    if (!referent) return;
    CTextureAPIContainer *textures = R.Textures, *lightmaps = R.Lightmaps;
    if (s->TextureContainer) R.SetTextureContainer(s->TextureContainer);
    if (s->LightmapContainer) R.SetLightmapContainer(s->LightmapContainer);
    if (!vo_effadded) vo_effadded = makeEffect(voSource(false), "virtual object");
    if (!vo_efftree) vo_efftree = makeEffect(voSource(true), "skinned virtual object");
    const bool current = TOGGLE_ADDED && i == Scene.CurrentWorldObject;
    const int k = rec.ReferentIndex;
    CTree* tree = rec.ReferentKind == 0 && z->WorldTrees ? z->WorldTrees[k] : nullptr;
    if (rec.ReferentKind == 1 || referent->nKeys > 0) {
        CVertexBuffer** table = rec.ReferentKind == 1 ? z->AddedEditVB : z->WorldMorphVB;
        if (CVertexBuffer* vb = cached(table, k, referent, 0xa0008d)) {
            lighting(vo_effadded, current);
            vo_effadded->setMatrix("WORLD", M);
            R.SetParams(4, 1);
            R.SetParams(4, 5);
            drawWith(vo_effadded, vb);
        }
    } else if (tree && tree->Root) {
        if (CVertexBuffer* vb = cached(z->WorldMorphVB, k, referent, 0x20808d)) {
            lighting(vo_efftree, current);
            tree->InterpolateKeys(0, 0, 0);  // a skinned referent shows the pose of its key 0
            int count = 0;
            tree->GetNbEntries(tree->Root, &count);
            tree->CalcMatrix(M, tree->Root);
            for (int j = 0; j < count && j < 128 && tree->Palette; j++)
                vo_efftree->setMatrixArrayElement("PALETTE", j, tree->Palette[j]);
            R.SetParams(4, 1);
            R.SetParams(4, referent->Status != 0 ? 4 : 5);
            drawWith(vo_efftree, vb);
        }
    }
    R.SetTextureContainer(textures);
    R.SetLightmapContainer(lightmaps);
}

}  // namespace

void DrawVirtualObjects() {
    const ZOR& z = Scene;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        const CObject3D* o = z.AddedObjects[i];
        if (o && o->VirtualObject >= 0) drawVirtualObject(i, o);
    }
}

CObject3D* VirtualObjectReferent(int n) { return VirtualObjectReferentOf(&Scene, n); }
