/*
 * Draws three kinds of effect mesh for scripts, each from a unit-sized vertex buffer that the
 * vertex program scales, so one buffer serves every size. An entry point fetches its effect first,
 * then its mesh, builds a world matrix from the script's position and hands both to the common
 * draw function with the look arguments and a Scale vector. What Scale means differs by effect:
 * size per axis for the sphere, sway, size and phase for the strip, widening for the ring. Meshes
 * are built as a CObject3D, turned into a vertex buffer and thrown away; the buffers and effects
 * stay in the globals.
 */
#include "scriptlib/script_fxmeshes.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/vertexbuffer.h"
#include "scriptlib/script_effect.h"
#include "scriptlib/scriptargs.h"

#include <cmath>

// CVertexBuffer stands for both geometry and effects here: the plain names hold meshes, the _fx
// names hold effects. Null means not made yet.
CVertexBuffer *vb_bubble = nullptr, *vb_bubble_fx = nullptr, *vb_smoke = nullptr, *vb_smoke_fx = nullptr,
              *vb_wave = nullptr, *vb_wave_fx = nullptr;

// Positions scaled by Scale, normals through MATLIGHT's 3 x 3 part, the diffuse term against
// Light, the environment read at the normal; (texel + diffuse) by Color, at least Ambient.
const char* script_eff_bubble =
    "[VERTEXFORMAT]\n"
    "\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "\tMATRIX WORLD;\n"
    "\tMATRIX VIEWPROJ;\n"
    "\tMATRIX MATLIGHT;\n"
    "\tVECTOR Scale;\n"
    "\tVECTOR Light;\n"
    "\tPSVECTOR Color;\n"
    "\tPSVECTOR Ambient;\n"
    "\tTEXTURE Env;\n"
    "\tCONST zero=0.0,0.0,0.0,0.0;\n"
    "\tCONST one=1.0,1.0,1.0,1.0;\n"
    "\tCONST med=0.5,0.3,0.0,0.0;\n"
    "\tPSCONST psone=1.0,1.0,1.0,1.0;\n"
    "[TECHNIQUE]\n"
    "\tModel3\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\tp = iPos;\n"
    "\t\tp.xyz = p.xyz * Scale.xyz;\n"
    "\t\tpos = p *4 WORLD;\n"
    "\t\toPos = pos *4 VIEWPROJ;\n"
    "\t\tN = iNorm *3 MATLIGHT;\n"
    "\t\tN = normalize(N);\n"
    "\t\td = zero;\n"
    "\t\td.x = N | Light;\n"
    "\t\td.x = zero.x - d.x;\n"
    "\t\td = max(d.xxxx,zero);\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.x = med.x - med.x * N.x;\n"
    "\t\toTexture0.y = med.x + med.x * N.y;\n"
    "\t[MAPPING1]\n"
    "\t\toTexture1 = d;\n"
    "\t[SHADER]\n"
    "\t\tt = coord(Tex0);\n"
    "\t\td = coord(Tex1);\n"
    "\t\tc = sample(0,t.xy);\n"
    "\t\tc.rgb = c.rgb + d.xxx;\n"
    "\t\tc.rgb = c.rgb * Color.rgb;\n"
    "\t\tOut.rgb = max(c.rgb,Ambient.rgb);\n"
    "\t\tOut.a = Color.a;\n"
    "\t[RENDER_STATE]\n"
    "\t\tShadeMode Smooth\n"
    "\t\tBlend True\n"
    "\t\tSrcBlend SrcAlpha\n"
    "\t\tDstBlend InvSrcAlpha\n"
    "\t\tZBuffer True\n"
    "\t\tTexture[0] Env\n"
    "\t\tTextureCoordinate[0] TexCoo0\n"
    "\t\tTextureCoordinate[1] TexCoo1\n"
    "\t\tMip[0] Linear\n"
    "\t\tMag[0] Linear\n"
    "\t\tMin[0] Linear\n"
    "[END]\n";
// x and y scaled by Scale.y and x swaying by 0.6 Scale.x sin(Scale.z + y); the texture scrolls
// by 0.07 Scale.z; alpha fades with the unscrolled v; no depth writes.
const char* script_eff_smoke =
    "[VERTEXFORMAT]\n"
    "\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "\tMATRIX WORLD;\n"
    "\tMATRIX VIEWPROJ;\n"
    "\tVECTOR Scale;\n"
    "\tVECTOR Light;\n"
    "\tPSVECTOR Color;\n"
    "\tPSVECTOR Ambient;\n"
    "\tTEXTURE Env;\n"
    "\tCONST zero=0.0,0.0,0.0,0.0;\n"
    "\tCONST one=1.0,1.0,1.0,1.0;\n"
    "\tCONST med=0.5,0.3,0.0,0.0;\n"
    "\tPSCONST psone=1.0,1.0,1.0,1.0;\n"
    "[TECHNIQUE]\n"
    "\tModel3\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\tp = iPos;\n"
    "\t\tp.x = p.x * Scale.y;\n"
    "\t\tp.y = p.y * Scale.y;\n"
    "\t\ts = zero;\n"
    "\t\ts.x = Scale.z + p.y;\n"
    "\t\ts.x = sin(s.x);\n"
    "\t\tp.x = p.x + 0.6 * Scale.x * s.x;\n"
    "\t\tpos = p *4 WORLD;\n"
    "\t\toPos = pos *4 VIEWPROJ;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.x = iTexture0.x;\n"
    "\t\toTexture0.y = iTexture0.y + Scale.z * 0.07;\n"
    "\t[MAPPING1]\n"
    "\t\toTexture1 = zero;\n"
    "\t\toTexture1.x = iTexture0.y;\n"
    "\t[SHADER]\n"
    "\t\tt = coord(Tex0);\n"
    "\t\tv = coord(Tex1);\n"
    "\t\tc = sample(0,t.xy);\n"
    "\t\tc.rgb = c.rgb * Color.rgb;\n"
    "\t\ts = psone;\n"
    "\t\ts.x = norm(c.rgb);\n"
    "\t\ts.x = s.x * (psone.x - v.x);\n"
    "\t\tOut.rgb = max(c.rgb,Ambient.rgb);\n"
    "\t\tOut.a = Color.a * s.x;\n"
    "\t[RENDER_STATE]\n"
    "\t\tShadeMode Smooth\n"
    "\t\tBlend True\n"
    "\t\tSrcBlend SrcAlpha\n"
    "\t\tDstBlend InvSrcAlpha\n"
    "\t\tZBuffer True\n"
    "\t\tZBufferWrite False\n"
    "\t\tTexture[0] Env\n"
    "\t\tTextureCoordinate[0] TexCoo0\n"
    "\t\tTextureCoordinate[1] TexCoo1\n"
    "\t\tMip[0] Linear\n"
    "\t\tMag[0] Linear\n"
    "\t\tMin[0] Linear\n"
    "[END]\n";
// The ring widened by (1 + v) Scale.y (Scale.x and Scale.z per axis); alpha follows the texel's
// brightness; no depth writes.
const char* script_eff_wave =
    "[VERTEXFORMAT]\n"
    "\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "\tMATRIX WORLD;\n"
    "\tMATRIX VIEWPROJ;\n"
    "\tVECTOR Scale;\n"
    "\tVECTOR Light;\n"
    "\tPSVECTOR Color;\n"
    "\tPSVECTOR Ambient;\n"
    "\tTEXTURE Env;\n"
    "\tCONST zero=0.0,0.0,0.0,0.0;\n"
    "\tCONST one=1.0,1.0,1.0,1.0;\n"
    "\tCONST med=0.5,0.3,0.0,0.0;\n"
    "\tPSCONST psone=1.0,1.0,1.0,1.0;\n"
    "[TECHNIQUE]\n"
    "\tModel3\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\tp = iPos;\n"
    "\t\tf = zero;\n"
    "\t\tf.x = one.x + iTexture0.y;\n"
    "\t\tf.x = f.x * Scale.y;\n"
    "\t\tp.x = p.x * Scale.x * f.x;\n"
    "\t\tp.z = p.z * Scale.z * f.x;\n"
    "\t\tpos = p *4 WORLD;\n"
    "\t\toPos = pos *4 VIEWPROJ;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.xy = iTexture0.xy;\n"
    "\t[SHADER]\n"
    "\t\tt = coord(Tex0);\n"
    "\t\tc = sample(0,t.xy);\n"
    "\t\tc.rgb = c.rgb * Color.rgb;\n"
    "\t\ts = psone;\n"
    "\t\ts.x = norm(c.rgb);\n"
    "\t\tOut.rgb = max(c.rgb,Ambient.rgb);\n"
    "\t\tOut.a = Color.a * s.x;\n"
    "\t[RENDER_STATE]\n"
    "\t\tShadeMode Smooth\n"
    "\t\tBlend True\n"
    "\t\tSrcBlend SrcAlpha\n"
    "\t\tDstBlend InvSrcAlpha\n"
    "\t\tZBuffer True\n"
    "\t\tZBufferWrite False\n"
    "\t\tTexture[0] Env\n"
    "\t\tTextureCoordinate[0] TexCoo0\n"
    "\t\tTextureCoordinate[1] TexCoo1\n"
    "\t\tMip[0] Linear\n"
    "\t\tMag[0] Linear\n"
    "\t\tMin[0] Linear\n"
    "[END]\n";

namespace {

constexpr unsigned MESH_FORMAT = 0x20008d;  // positions, normals, one mapping: "XYZ NORMAL TEX0"

// Takes ownership of o, which is gone on return. The new buffer is written through the reference
// into the global, and that is what makes the next call of sphere, smokeStrip or ring return
// early.
CVertexBuffer* buffer(CVertexBuffer*& vb, CObject3D* o) {
    vb = new CVertexBuffer;
    // The device is handed over before the buffer is filled from the object.
    vb->SetAPI(&ScriptRenderDevice());
    vb->CreateFrom2(o, MESH_FORMAT);
    o->Free();
    delete o;
    return vb;
}

CVertexBuffer* sphere() {
    if (vb_bubble) return vb_bubble;
    CObject3D* o = new CObject3D;
    // Sphere size is fixed here; the bubble effect multiplies positions by Scale, so bubbles of
    // different sizes share this mesh.
    o->OpenSphereTri(1.0f, 16);
    o->InverseOrientation();
    return buffer(vb_bubble, o);
}

// 16 quads of four vertices each, their faces' tags and flags cleared.
CObject3D* strip(void (*quad)(CObject3D*, int)) {
    CObject3D* o = new CObject3D;
    // 16 quads of 4 vertices and 2 triangles make 64 and 32. Neighbouring quads repeat their
    // common edge instead of sharing it, which lets the ring close with u = 1 on one side of the
    // seam and u = 0 on the other.
    o->Init(64, 32);
    for (int k = 0; k < 16; k++) {
        // quad is a plain function pointer, so the lambdas passed in cannot capture anything; they
        // get the object and the quad's index. It fills the faces 2k and 2k + 1, and their tags
        // are cleared only after that.
        quad(o, k);
        for (int f = 2 * k; f < 2 * k + 2; f++) o->Faces[f].tag = o->Faces[f].Flag = 0;
    }
    o->SetFaces();
    // Runs after the loop because normals are worked out from finished faces; corner sets none.
    o->CalculateNormals(-1);
    return o;
}

// Fills one vertex with position, mapping and plain white.
void corner(CObject3D* o, int i, float x, float y, float z, float u, float v) {
    o->Vertices[i].Stok.Init(x, y, z);
    o->Vertices[i].Map.x = u;
    o->Vertices[i].Map.y = v;
    o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
}

CVertexBuffer* smokeStrip() {
    if (vb_smoke) return vb_smoke;
    return buffer(vb_smoke, strip([](CObject3D* o, int k) {
        // The strip runs from y = -1 to y = 0 while v goes from 0 to 1: quad 0 spans y -1 to
        // -0.9375, quad 15 ends at y = 0, v = 1. The effect multiplies alpha by 1 - v, so the
        // smoke is densest at y = -1 and gone at y = 0. Sixteenths are exact in a float, so edges
        // of neighbouring quads meet without gaps.
        const float y0 = k / 16.0f - 1.0f, y1 = (k + 1) / 16.0f - 1.0f, v0 = k / 16.0f, v1 = (k + 1) / 16.0f;
        corner(o, 4 * k, -0.13f, y0, 0, 0, v0);
        corner(o, 4 * k + 1, 0.13f, y0, 0, 1, v0);
        corner(o, 4 * k + 2, 0.13f, y1, 0, 1, v1);
        corner(o, 4 * k + 3, -0.13f, y1, 0, 0, v1);
        // The quad is split along the diagonal from its first to its third corner.
        o->Faces[2 * k].Init(4 * k, 4 * k + 1, 4 * k + 2);
        o->Faces[2 * k + 1].Init(4 * k, 4 * k + 2, 4 * k + 3);
    }));
}

CVertexBuffer* ring() {
    if (vb_wave) return vb_wave;
    return buffer(vb_wave, strip([](CObject3D* o, int k) {
        // 0.3926991 is a sixteenth of a full turn in radians, so quad 15 ends where quad 0 starts.
        const float a0 = k * 0.3926991f, a1 = (k + 1) * 0.3926991f, u0 = k / 16.0f, u1 = (k + 1) / 16.0f;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        // The ring lies flat in the xz plane, inner edge at radius 1 with v = 0, outer edge at
        // radius 2 with v = 1. The effect multiplies by (1 + v) Scale.y on top: with Scale (1, 3,
        // 1) the inner edge lands at 1 * 1 * 3 = 3 and the outer one at 2 * 2 * 3 = 12.
        corner(o, 4 * k, c0, 0, s0, u0, 0);
        corner(o, 4 * k + 1, 2 * c0, 0, 2 * s0, u0, 1);
        corner(o, 4 * k + 2, 2 * c1, 0, 2 * s1, u1, 1);
        corner(o, 4 * k + 3, c1, 0, s1, u1, 0);
        // Wound the opposite way round from the smoke strip's triangles.
        o->Faces[2 * k].Init(4 * k, 4 * k + 2, 4 * k + 1);
        o->Faces[2 * k + 1].Init(4 * k, 4 * k + 3, 4 * k + 2);
    }));
}

// The arguments every effect mesh takes after its first two: amb, color, alpha, nt.
struct Look {
    // Ambient is a floor for the final colour, not an added term: the effects take the larger of
    // it and the lit texel, channel by channel.
    CVector ambient, color;
    float alpha;
    int texture;
};
Look look(Variable* a) {
    // Fixed places 3 to 6 of the argument list, so each built-in using this must keep that layout.
    // Places 0 and 1 are position and scale; place 2 is read by the shock wave alone, as its
    // rotation.
    return {ScriptReadVector(a[3]), ScriptReadVector(a[4]), ScriptNumber(a[5]), ScriptWhole(a[6])};
}

void draw(CVertexBuffer* mesh, CVertexBuffer* fx, const CMatrix& world, const Look& l, const CVector4& scale,
          const CMatrix* light) {
    C3DAPIBASE& R = ScriptRenderDevice();
    // Must come before setMatrixWorld, which is given only a name and no matrix.
    R.LoadWorldMatrix(world);
    R.SetEffect(fx);
    fx->setMatrixViewProj("VIEWPROJ");
    fx->setMatrixWorld("WORLD");
    // Only the bubble's text declares MATLIGHT; the smoke and the wave pass null.
    if (light) fx->setMatrix("MATLIGHT", *light);
    fx->setRGBA("Color", l.color.x, l.color.y, l.color.z, l.alpha);
    fx->setRGB("Ambient", l.ambient.x, l.ambient.y, l.ambient.z);
    fx->setVector4("Scale", scale);
    fx->setTexture("Env", l.texture);
    R.SetParams(11, 0);
    R.SetParams(4, 5);
    R.SetVertexBuffer(mesh);
    R.DrawVertexBuffer();
    // Takes the effect off so that later draws do not go through it.
    R.SetEffect(nullptr);
}

int bubble(Variable* a, const CVector4& scale, const char* fn) {
    CVertexBuffer* fx = ScriptOwnEffect(vb_bubble_fx, script_eff_bubble, "bubble", fn);
    // Returns before the mesh is built, so a failure leaves nothing half made.
    if (!fx) return -1;
    CVertexBuffer* mesh = sphere();
    const CVector pos = ScriptReadVector(a[0]);
    CMatrix world;
    world.Id();
    world.Translation(pos);
    CMatrix light;
    light.Id();
    // A view from the origin along the line from the camera to the bubble: it turns normals
    // without moving them. The effect then reads the environment at (0.5 - 0.5 N.x, 0.5 + 0.5
    // N.y), so a normal with x and y of 0 hits the picture's centre (0.5, 0.5) and one with x = 1
    // its edge at u = 0. The reflection therefore follows the camera.
    light.View(vmake(0, 0, 0), vsub(pos, Camera), 0.0f);
    draw(mesh, fx, world, look(a), scale, &light);
    return 0;
}

}  // namespace

int script_draw_bubble(Variable* a) {
    const float s = ScriptNumber(a[1]);
    // One number for all three axes: 2 doubles the sphere in x, y and z.
    return bubble(a, CVector4{s, s, s, 0.0f}, "fxDrawBubble");
}

int script_draw_bubble_xyz(Variable* a) {
    CVector4 s;
    // A scale per axis: (2, 1, 1) stretches the bubble along x only.
    s.Init(ScriptReadVector(a[1]));
    return bubble(a, s, "fxDrawBubbleXYZ");
}

int script_draw_fumee(Variable* a) {
    CVertexBuffer* fx = ScriptOwnEffect(vb_smoke_fx, script_eff_smoke, "smoke", "fxDrawSmoky");
    if (!fx) return -1;
    CVertexBuffer* mesh = smokeStrip();
    const CVector pos = ScriptReadVector(a[0]);
    CMatrix world;
    world.Id();
    world.RotationDegre(0, 0, 90);
    // The direction is taken from Camera at each call, so the strip keeps turning with the view.
    world.Orientation_z(pos, vsub(pos, Camera));
    CVector4 s;
    // x is the sway, y the size and z the phase. Scale (1, 2, t) makes a strip 2 long and 0.52
    // wide swaying by up to 0.6; t shifts both the sine and the texture, so the smoke moves only
    // if the script changes it between frames.
    s.Init(ScriptReadVector(a[1]));
    draw(mesh, fx, world, look(a), s, nullptr);
    return 0;
}

int script_draw_wave(Variable* a) {
    CVertexBuffer* fx = ScriptOwnEffect(vb_wave_fx, script_eff_wave, "shock wave", "fxDrawChocWave");
    if (!fx) return -1;
    CVertexBuffer* mesh = ring();
    CMatrix world;
    world.Id();
    // The script's angles, in degrees, are put in before the position, which tilts the ring about
    // its own centre.
    world.RotationDegre(ScriptReadVector(a[2]));
    world.Translation(ScriptReadVector(a[0]));
    CVector4 s;
    s.Init(ScriptReadVector(a[1]));
    draw(mesh, fx, world, look(a), s, nullptr);
    return 0;
}
