/*
 * Renders one mesh by itself into an off-screen surface and hands the pixels back as an image.
 * CreateNewTextureFromObjectSingle runs the sequence: it sizes the image from the surface,
 * measures the object if it must be framed, sets the view, draws, then reads back.
 * ObjectCaptureView must come before DrawSingleObject, which draws with whatever view and
 * projection are current. The view step overwrites the shared MVIEW and the device's Focal, hence
 * the CaptureState held around the shot. The two effects are built on the first draw and kept for
 * later ones.
 */
#include "editor/objectshot.h"

#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/globals.h"
#include "editor/probes.h"
#include "editor/renderscene.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The colour effect and the coverage effect. They are built together, so a null vbshot stands for
// both being absent.
CVertexBuffer *vbshot = nullptr, *vbshot1 = nullptr;

namespace {

// The effects' text: four spaces a level, settings padded to 23 characters.
std::string effectText(bool coverage) {
    std::string t;
    auto line = [&](int level, const std::string& s) { t += std::string(4 * level, ' ') + s + "\n"; };
    // "Blend" has 5 characters and gets 18 spaces, so its value starts 23 characters after the
    // indent; a name of 23 or more still gets one space.
    auto setting = [&](const std::string& name, const char* value) {
        line(2, name + std::string(name.size() < 23 ? 23 - name.size() : 1, ' ') + value);
    };
    line(0, "[VERTEXFORMAT]");
    line(1, "XYZ DIFFUSE TEX0");
    line(0, "[DEFINES]");
    line(1, "TEXTURE Tex;");
    line(1, "MATRIX WORLD;");
    line(1, "MATRIX VIEWPROJ;");
    line(0, "[TECHNIQUE] Model3");
    line(0, "[PASS0]");
    line(1, "[POSITION]");
    line(2, "pos = iPos *4 WORLD;");
    line(2, "oPos = pos *4 VIEWPROJ;");
    line(1, "[DIFFUSE]");
    line(2, "oDiffuse = iDiffuse;");
    line(1, "[MAPPING0]");
    line(2, "oTexture0.xy = iTexture0.xy;");
    line(1, "[SHADER]");
    line(2, "Out = sample(0,Tex0);");
    // With One and One as factors, adding black leaves the colour already there and raises only
    // the alpha.
    if (coverage) {
        line(2, "if (Out.a<0.3) discard;");
        line(2, "Out=vec4(0,0,0,1);");
        line(1, "[RENDER_STATE]");
        setting("Blend", "True");
        setting("SrcBlend", "One");
        setting("DstBlend", "One");
        setting("Texture[0]", "Tex");
        setting("TextureCoordinate[0]", "TexCoo0");
    } else {
        line(2, "if (Out.a<0.625) discard;");
        line(2, "Out.rgb = Out.rgb * Diffuse.rgb;");
        line(1, "[RENDER_STATE]");
        setting("Blend", "True");
        setting("SrcBlend", "SrcAlpha");
        setting("DstBlend", "InvSrcAlpha");
        setting("Texture[0]", "Tex");
        setting("TextureCoordinate[0]", "TexCoo0");
        setting("AlphaTest", "True");
        setting("AlphaRef", "0x0F");
        setting("AlphaFunc", "Greater");
    }
    line(0, "[END]");
    return t;
}

CVertexBuffer* makeEffect(bool coverage) {
    CVertexBuffer* e = new CVertexBuffer;
    e->SetAPI(&Render);
    e->BasicEffect();
    // A returned error text is a block to free here. The effect is returned even then, so vbshot
    // is set and the compile is not tried again at each shot.
    if (char* error = e->SetVertexProgram(effectText(coverage).c_str())) {
        std::fprintf(stderr, "kestomar: the object shot's %s effect does not compile: %s\n", coverage ? "coverage" : "colour",
                     error);
        std::free(error);
    }
    e->resetAssignation();
    e->setTextureAssociation("Tex", 1);
    return e;
}

// The matrices are taken from the device at this moment, so the object's world matrix must be
// loaded before the call.
void drawWith(CVertexBuffer* effect, CVertexBuffer* vb) {
    C3DAPIBASE& R = Render;
    effect->setMatrixWorld("WORLD");
    effect->setMatrixViewProj("VIEWPROJ");
    R.SetVertexBuffer(vb);
    R.SetEffect(effect);
    R.DrawVertexBuffer();
    R.SetEffect(nullptr);
}

}  // namespace

void DrawSingleObject(CObject3D* object, int shading, float intensity) {
    if (!object) return;
    C3DAPIBASE& R = Render;
    if (!vbshot) {
        vbshot1 = makeEffect(true);
        vbshot = makeEffect(false);
    }
    object->Calculate();
    // Only the two low bits count: a Status2 of 6 gives 2 and is lit, 7 gives 3 and is not.
    const bool lit = shading < 0 ? (object->Status2 & 3) == 2 : shading > 0;
    // The shade is written into the mesh's own vertices for the buffer to pick up, so their
    // colours are set aside first. A negative count would become a huge size, hence the max.
    std::vector<CRGBA> kept((size_t)std::max(object->nVertices, 0));
    const CVector sun = Scene.DaylightPosition;
    for (int i = 0; i < object->nVertices; i++) {
        kept[i] = object->Vertices[i].Diffuse;
        float grey = 1;
        if (lit) {
            const float d = object->Vertices[i].NormCalc.dot(sun) * intensity;
            // A normal facing against the sun vector gives a negative d: -0.8 becomes grey 0.8,
            // while -0.1 or 0.5 falls to the floor of 0.3.
            grey = d > -0.3f ? 0.3f : -d;
        }
        object->Vertices[i].Diffuse.Init(grey, grey, grey, 1);
    }
    CVertexBuffer* vb = R.CreateMultiGroupFrom(object, 0xa00087);
    // Put back before the null test, so a failed buffer does not leave the mesh grey.
    for (int i = 0; i < object->nVertices; i++) object->Vertices[i].Diffuse = kept[i];
    if (!vb) return;
    // Culling on: the caller may have left it off (a 2D pass), and the far faces would then be
    // blended over the near ones.
    R.SetParams(4, 1);
    // The condition is the whole "not added mode and Status not 0": in the added mode the value is
    // 5 whatever Status holds.
    R.SetParams(4, !TOGGLE_ADDED && object->Status != 0 ? 4 : 5);
    CMatrix M;
    M.Id();
    M.RotationDegre(object->Rot);
    M.Translation(object->Coo);
    R.LoadWorldMatrix(M);
    // A texel of alpha 0.4 passes the coverage pass and is discarded by the colour pass, so it
    // stays as the first left it.
    if (TabKeys[87] || TabKeys[119]) drawWith(vbshot1, vb);
    drawWith(vbshot, vb);
    vb->Release();
    delete vb;
}

// The box only grows. The object's position counts as a point too, so one lying outside the mesh
// widens the box.
void BoxCalcC(CObject3D* object, CVector& min, CVector& max) {
    if (!object) return;
    object->Calculate();
    auto grow = [&](const CVector& p) {
        min = vmake(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = vmake(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    };
    for (int i = 0; i < object->nVertices; i++) grow(object->Vertices[i].Calc);
    grow(object->Coo);
}

void ObjectCaptureView(int w, int h, CVector camera, CVector target, const CVector* lo, const CVector* hi) {
    C3DAPIBASE& R = Render;
    SelectCaptureSurface(PROBE_SURFACE);
    R.ClearVideoAndZBuffer(0, 0, 0, 0);
    R.SetViewport(0, 0, w, h);
    // Scaling by h over RENDERY keeps the vertical field: h 256 with RENDERY 1024 gives 192. The
    // max guards against a zero height.
    R.Focal = (float)h * 768.0f / (float)std::max(RENDERY, 1);
    R.SetProjection(w, h);
    CVector eye = camera, centre = target;
    if (lo && hi) {
        CVector d = vsub(camera, target);
        d.Normalise();
        // With Focal 192, h 256 and size 10 the distance is 9.75, where the view spans 9.75 x 256
        // / 192 = 13 units, 1.3 times the side.
        const float size = std::max({hi->x - lo->x, hi->y - lo->y, hi->z - lo->z});
        // The box's largest side fills 1 / 1.3 of the capture's height: the field spans h pixels
        // at focal length Focal, whatever the window's size.
        const float distance = R.Focal * 1.3f * size / (float)h;
        // With a box, the caller's camera and target give only the direction; their distance and
        // the target point are replaced.
        centre = vscale(vadd(*lo, *hi), 0.5f);
        eye = vadd(centre, vscale(d, distance));
    }
    MVIEW.Id();
    MVIEW.View(eye, vsub(centre, eye), 0);
    R.LoadViewMatrix(MVIEW);
}

void CreateNewTextureFromObjectSingle(CObject3D* object, IMAGE_DATAS* image, CVector camera, CVector target,
                                      int shading, int fit) {
    C3DAPIBASE& R = Render;
    const int k = PROBE_SURFACE - SURFACE_SECONDARY;
    const int w = R.SecondaryWidth[k], h = R.SecondaryHeight[k];
    *image = {nullptr, 0, 0, 1, 0};
    // The image has been emptied by now, so an early return leaves the caller a null data pointer
    // and zero sizes.
    if (!object || w < 1 || h < 1 || !R.SecondaryTexture[k]) return;
    image->X = w;
    image->Y = h;
    // Zeroed, so a read-back that fails or differs in size leaves a transparent black image.
    image->data = (unsigned char*)std::calloc((size_t)w * h * 4, 1);
    CaptureState state(true);
    // An inside-out box: the first point, say x 3, becomes both minimum and maximum.
    CVector lo = vmake(1e6f, 1e6f, 1e6f), hi = vmake(-1e6f, -1e6f, -1e6f);
    if (fit) BoxCalcC(object, lo, hi);
    // A null lo alone turns the framing off, since the view needs both corners; the untouched hi
    // is then ignored.
    ObjectCaptureView(w, h, camera, target, fit ? &lo : nullptr, &hi);
    DrawSingleObject(object, shading, 1.0f);
    unsigned char* px = nullptr;
    int rw = 0, rh = 0;
    R.GetDataSecondary(PROBE_SURFACE, &px, &rw, &rh);
    if (px && rw == w && rh == h) std::memcpy(image->data, px, (size_t)w * h * 4);
    std::free(px);
}
