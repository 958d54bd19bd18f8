/*
 * Script built-ins that fill one shared metaball field, turn it into a mesh, and draw that mesh or
 * copy it into the scene. A script first sets the envelope, then adds or subtracts balls and
 * tubes; each is tested against the envelope as it arrives, so moving the envelope later does not
 * drop what is already in. Calculation builds the mesh from the field, and both drawing and
 * uploading need that result.
 */
#include "scriptlib/script_metaballs.h"

#include "mesh/object3d.h"
#include "procedural/metaballs.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/variable.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_drawset.h"
#include "scriptlib/script_objects.h"
#include "scriptlib/scriptargs.h"

CMetaballs META;
float RadiusENV = 10.0f;
int METABALL_ENVMAP = 0;

namespace {

// Compares squared distances, so RadiusENV must already be squared. With a radius of 5 it holds
// 25: a point 4 away passes (16 < 25), one exactly 5 away does not.
bool inside(const CVector& c) {
    const float dx = c.x - CentreENV.x, dy = c.y - CentreENV.y, dz = c.z - CentreENV.z;
    return dx * dx + dy * dy + dz * dz < RadiusENV;
}

// Only the centre is tested, not r. A dropped ball answers 0 just like an added one, so the script
// cannot tell them apart.
int ball(const CVector& c, float r, bool subtract) {
    if (!inside(c)) return 0;
    if (subtract) META.SubMetaball(c, r * 1000.0f);
    else META.AddMetaball(c, r * 1000.0f);
    return 0;
}

// One end inside the envelope keeps the whole tube; with both ends outside it is dropped.
int tube(Variable* a, bool subtract) {
    const CVector A = ScriptReadVector(a[0]), B = ScriptReadVector(a[1]);
    if (!inside(A) && !inside(B)) return 0;
    const float ra = a[2].floatValue * 1000.0f, rb = a[3].floatValue * 1000.0f;
    if (subtract) META.SubMetaballTube(A, B, ra, rb);
    else META.AddMetaballTube(A, B, ra, rb);
    return 0;
}

int draw(int stage0, int stage1) {
    C3DAPIBASE& R = ScriptRenderDevice();
    R.SetParams(1, 1);
    if (!META.Built || META.Object.nFaces <= 0 || META.VB.nIndices <= 0) return 0;
    CMatrix M;
    M.Id();
    M.Translation(META.Object.Coo.x, META.Object.Coo.y, META.Object.Coo.z);
    R.LoadWorldMatrix(M);
    R.SetTexture(0, stage0);
    // A negative stage1, which the plain draw passes, leaves the texture of stage 1 as it was.
    if (stage1 >= 0) R.SetTexture(1, stage1);
    R.SetVertexBuffer(&META.VB);
    R.DrawVertexBuffer();
    return 0;
}

}  // namespace

void ResetMetaballs() {
    META.Free();
    META.nBalls = META.nTubes = 0;
    CentreENV = CVector{0, 0, 0};
    // As a square, 10 means a radius of about 3.16.
    RadiusENV = 10.0f;
    METABALL_ENVMAP = 0;
}

int script_reset_metaball(Variable* a) {
    META.nBalls = 0;
    CentreENV = CVector{a[0].floatValue, a[1].floatValue, a[2].floatValue};
    // Squaring makes a radius of -3 equal to 3 (both give 9); radius 0 admits nothing, because the
    // test is strict.
    RadiusENV = a[3].floatValue * a[3].floatValue;
    return 0;
}
int script_add_metaball(Variable* a) {
    return ball(CVector{a[0].floatValue, a[1].floatValue, a[2].floatValue}, a[3].floatValue, false);
}
int script_sub_metaball(Variable* a) {
    return ball(CVector{a[0].floatValue, a[1].floatValue, a[2].floatValue}, a[3].floatValue, true);
}
int script_add_metaballv(Variable* a) { return ball(ScriptReadVector(a[0]), a[1].floatValue, false); }
int script_sub_metaballv(Variable* a) { return ball(ScriptReadVector(a[0]), a[1].floatValue, true); }
int script_add_metaball_tube(Variable* a) { return tube(a, false); }
int script_sub_metaball_tube(Variable* a) { return tube(a, true); }

int script_calculate_metaball(Variable* a) {
    const int envmap = a[2].intValue;
    META.VertexBuffer = 1;
    // A change of mode between environment mapping (1) and plain (0) frees the previous result;
    // any other value counts as plain but frees nothing.
    if ((envmap == 1 && METABALL_ENVMAP != 1) || (envmap == 0 && METABALL_ENVMAP == 1)) META.Free();
    METABALL_ENVMAP = envmap == 1 ? 1 : 0;
    META.BufferNormals = (unsigned char)(METABALL_ENVMAP ? 1 : 0);
    // The level and cell size are set before Init and Calculate run: a level of 1.5 becomes 1500,
    // a cell of 5 becomes 0.5.
    META.SetEquipotentielle(a[0].floatValue * 1000.0f, 0.0001f);
    META.cell = a[1].floatValue * 0.1f;
    META.Init();
    META.Calculate();
    return 0;
}
int script_draw_metaball(Variable* a) { return draw(a[0].intValue, -1); }
int script_draw_metaball_env(Variable* a) { return draw(a[1].intValue, a[0].intValue); }
int script_free_metaball(Variable*) {
    META.Free();
    return 0;
}
int script_upload_metaball(Variable* a) {
    // Before any calculation, or for an empty field: nothing to copy.
    if (!META.Built || META.Object.nVertices <= 0 || META.Object.nFaces <= 0) return -1;
    CObject3D* o = META.Object.Duplicate2();
    if (!o) return -1;
    o->Coo = META.Object.Coo;
    o->Rot = CVector{0, 0, 0};
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].nT = (short)a[0].intValue;
        o->Faces[i].nT2 = (short)a[1].intValue;
        o->Faces[i].tag = 0;
    }
    return AppendSceneObject(ActualScene, o, false);
}
float script_potentiel_metaball(Variable* a) {
    CVector p = ScriptReadVector(a[0]);
    return META.Potentiel(p);
}
int script_gradiant_metaball(Variable* a) {
    CVector p = ScriptReadVector(a[0]);
    ScriptWriteVector(a[1], META.Gradiant(p));
    return 0;
}
