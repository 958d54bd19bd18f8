// Matrices of the render object, in the engine's convention and in OpenGL's, the projection
// set-ups, the viewport with its pixel matrix, and the queries built on them: screen projection
// of a point, frustum corners and picking.
#include "render/3d_api_base.h"

#include "render/gl.h"

#include <cmath>
#include <cstring>

namespace {

// (x, y, z, w) x M for a row vector.
CVector4 mul(const CVector4& v, const CMatrix& M) {
    CVector4 r;
    r.x = v.x * M.m[0][0] + v.y * M.m[1][0] + v.z * M.m[2][0] + v.w * M.m[3][0];
    r.y = v.x * M.m[0][1] + v.y * M.m[1][1] + v.z * M.m[2][1] + v.w * M.m[3][1];
    r.z = v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2] + v.w * M.m[3][2];
    r.w = v.x * M.m[0][3] + v.y * M.m[1][3] + v.z * M.m[2][3] + v.w * M.m[3][3];
    return r;
}

// The product by M followed by the division by w, as a point (x, y, z, 1).
CVector4 project(const CVector4& v, const CMatrix& M) {
    CVector4 r = mul(v, M);
    r.x /= r.w;
    r.y /= r.w;
    r.z /= r.w;
    r.w = 1.0f;
    return r;
}

CVector point(const CVector& p, const CMatrix& M) {
    CVector4 v = mul(CVector4{p.x, p.y, p.z, 1.0f}, M);
    return CVector{v.x, v.y, v.z};
}

// The engine view to OpenGL eye space: y up and z backwards.
CMatrix glView(CMatrix V) {
    // Columns hold the output components for row vectors, so negating columns 1 and 2 flips y and
    // z of whatever V yields, translation included. Two flips make a half turn about x, which
    // leaves triangle winding unchanged.
    for (int r = 0; r < 4; r++) {
        V.m[r][1] = -V.m[r][1];
        V.m[r][2] = -V.m[r][2];
    }
    return V;
}

}  // namespace

void C3DAPIBASE::LoadWorldMatrix(CMatrix m) {
    pushLines();  // queued world lines keep the world they were queued with
    World = m;
    // With row vectors the left factor acts first: the object is placed in the world, then
    // reflected. LoadReflectionMatrix only stores its matrix, so a new reflection has no effect
    // until a world matrix is loaded after it.
    EffectiveWorld = m * Reflection;
    ModelView = EffectiveWorld * GLView;
}

void C3DAPIBASE::LoadWorldMatrixId() {
    CMatrix id;
    id.Id();
    LoadWorldMatrix(id);
}

void C3DAPIBASE::LoadViewMatrix(CMatrix m) {
    pushLines();
    View = m;
    GLView = glView(m);
    // Built from the stored EffectiveWorld, so world and view can be loaded in either order and
    // ModelView still holds both.
    ModelView = EffectiveWorld * GLView;
}

C3DAPIBASE* C3DAPIBASE::LoadReflectionMatrix(CMatrix m) {
    Reflection = m;
    return this;
}

void C3DAPIBASE::LoadMatrix2D(CMatrix m) {
    pushLines();
    // The three matrices become equal, without the axis flip LoadViewMatrix applies to GLView.
    // World and EffectiveWorld are left alone, and a later LoadWorldMatrix multiplies by this 2D
    // GLView.
    ModelView = View = GLView = m * Main2D;
}

// No transpose is needed: rows for row vectors lie in memory just as OpenGL's columns for column
// vectors, with the translation at out[12] to out[14]. The caller provides room for 16 floats.
void C3DAPIBASE::LoadModelMatrixGL(CMatrix m, float* out) { std::memcpy(out, &m.m[0][0], 16 * sizeof(float)); }

// ---------------------------------------------------------------------------------------------
// Projections.

void glProjPerspective(float* m, float fov, float aspect, float znear, float zfar) {
    // The factor is pi / 360, which turns a full angle in degrees into half of it in radians: fov
    // = 90 gives tan(45 degrees) = 1.
    float t = std::tan(fov * 0.008726646f);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 1.0f / (aspect * t);
    m[5] = 1.0f / t;
    // Eye space looks along -z and m[11] makes w = -z, so after the division z = -znear lands on
    // -1 and z = -zfar on +1.
    m[10] = (-znear - zfar) / (zfar - znear);
    m[11] = -1.0f;
    m[14] = -2.0f * znear * zfar / (zfar - znear);
}

void myglOrtho(float* m, float width, float height, float znear, float zfar) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 2.0f / width;
    m[5] = 2.0f / height;
    // Depth runs from 0 to 1 over positive z here, unlike the perspective form: with znear = 1 and
    // zfar = 101, z = 1 gives 0.01 - 0.01 = 0 and z = 101 gives 1.
    m[10] = 1.0f / (zfar - znear);
    m[14] = znear / (znear - zfar);
    m[15] = 1.0f;
}

void OrthoMatrix(CMatrix* m, float left, float right, float bottom, float top, float znear, float zfar,
                 float scale) {
    m->Id();
    // Before any division by w, left maps to -scale and right to +scale, and bottom and top do the
    // same in y. For 0 to 800 with scale 1 the factor is 0.0025 and the offset -1, so x = 800
    // gives 1.
    m->m[0][0] = 2.0f * scale / (right - left);
    m->m[1][1] = 2.0f * scale / (top - bottom);
    m->m[3][0] = (right + left) * scale / (left - right);
    m->m[3][1] = (top + bottom) * scale / (bottom - top);
    m->m[2][2] = scale / (zfar - znear);
    m->m[3][2] = -znear * m->m[2][2];
    m->m[2][3] = 1.0f;
    m->m[3][3] = 1.0f;
}

// The perspective set-ups share this: size (width, height), the margin widening of the sized
// window form, the recording of the window projection size, and either the field of view derived
// from the focal length (fov < 0) or a given one with an optional given aspect.
void C3DAPIBASE::perspective(int width, int height, bool margin, bool record, float fov, float aspect,
                             bool fixedAspect) {
    pushLines();
    bool window = States.getState(74) == SURFACE_WINDOW;
    if (window && record) {
        // -1 records that the projection was set without the margin form. Callers passing record =
        // false leave the last recorded size in place.
        WindowProjWidth = margin ? width : -1;
        WindowProjHeight = margin ? height : -1;
    }
    int W = width, H = height;
    // SetViewport widens a window by the margin on both sides, so the aspect must count it twice:
    // width 800 with margin 8 becomes 816.
    if (margin && window) W = width + (int)(2.0f * ViewportMargin);
    // The constant is 360 / pi, so this is twice the arctangent in degrees. With H = 600 and Focal
    // = 300 the half angle is 45 and fov becomes 90; a longer focal length narrows it.
    if (fov < 0.0f) fov = (float)(std::atan((double)H / (2.0 * (double)Focal)) * 114.59165581759555);
    // The aspect argument counts only with fixedAspect; otherwise it is replaced here, which is
    // why the other callers can pass 0.
    if (!fixedAspect) {
        if (SecondaryActive != -1 && States.getState(77) == 0) aspect = 1.0f;
        else aspect = (float)W * ScreenRatio / (float)H;
    }
    float t = std::tan(fov * 0.008726646f);
    CMatrix P;
    std::memset(&P, 0, sizeof(P));
    P.m[0][0] = 1.0f / (aspect * t);
    P.m[1][1] = 1.0f / t;
    P.m[2][2] = (-Near - Far) / (Far - Near);
    P.m[2][3] = -1.0f;
    P.m[3][2] = -2.0f * Near * Far / (Far - Near);
    GLProjection = P;
    FrustumProjection = P;
    // The engine looks along +z with y down, yet w stays -z. Negating the x and y scales cancels
    // that sign in the division, so a point right of the axis stays right in Project. GLProjection
    // keeps the OpenGL signs and belongs with GLView.
    Projection = P;
    Projection.m[0][0] = -P.m[0][0];
    Projection.m[1][1] = -P.m[1][1];
    Projection.m[2][2] = -P.m[2][2];
}

void C3DAPIBASE::SetProjection() { perspective(WindowWidth, WindowHeight, false, true, -1.0f, 0.0f, false); }

// Same matrices as SetProjection, but the recorded window projection size stays untouched.
void C3DAPIBASE::SetProjection2() { perspective(WindowWidth, WindowHeight, false, false, -1.0f, 0.0f, false); }

void C3DAPIBASE::SetProjection(int width, int height) { perspective(width, height, true, true, -1.0f, 0.0f, false); }

void C3DAPIBASE::SetProjection2(int width, int height) {
    perspective(width, height, false, false, -1.0f, 0.0f, false);
}

// fov is in degrees. A negative value would select the focal length form in perspective.
void C3DAPIBASE::SetProjectionFov(float fov) { perspective(WindowWidth, WindowHeight, false, false, fov, 0.0f, false); }

// The aspect is used exactly as given: neither ScreenRatio nor an active secondary surface alters
// it.
void C3DAPIBASE::SetProjectionFov(float fov, float aspect) {
    perspective(WindowWidth, WindowHeight, false, false, fov, aspect, true);
}

void C3DAPIBASE::SetOrthoProjection(float width, float height) {
    CMatrix O;
    std::memset(&O, 0, sizeof(O));
    O.m[0][0] = 2.0f / width;
    O.m[1][1] = 2.0f / height;
    // Eye space z is negative ahead, hence the minus sign: z = -Near gives depth 0 and z = -Far
    // gives 1.
    O.m[2][2] = -1.0f / (Far - Near);
    O.m[3][2] = Near / (Near - Far);
    O.m[3][3] = 1.0f;
    Projection = FrustumProjection = GLProjection = O;
}

void C3DAPIBASE::SetProjection2D(float x, float y, float width, float height, float znear, float zfar,
                                 float scale) {
    pushLines();
    CMatrix M;
    M.Id();
    M.m[0][0] = 2.0f * scale / width;
    // The minus sign makes y grow downwards: y maps to +scale and y + height to -scale, while x
    // runs from -scale to +scale.
    M.m[1][1] = -2.0f * scale / height;
    M.m[3][0] = -(2.0f * x + width) * scale / width;
    M.m[3][1] = (2.0f * y + height) * scale / height;
    M.m[2][2] = scale / (zfar - znear);
    M.m[3][2] = -znear * M.m[2][2];
    M.m[2][3] = 1.0f;
    M.m[3][3] = 1.0f;
    // FrustumProjection is not replaced, so GetFrustum and CalcViewProj keep using the last
    // projection set for it.
    Projection = GLProjection = M;
    // The 3D view and world are lost here, so a caller going back to 3D must load both again.
    View.Id();
    GLView.Id();
    EffectiveWorld.Id();
}

C3DAPIBASE* C3DAPIBASE::SetScreenRatio(float ratio) {
    ScreenRatio = ratio;
    return this;
}

// ---------------------------------------------------------------------------------------------
// Viewport.

void C3DAPIBASE::setPO(CMatrix* m, float width, float height) {
    std::memset(m, 0, sizeof(CMatrix));
    m->m[0][0] = 2.0f / width;
    // The y scale is flipped only while no secondary surface is active. There is no x or y
    // translation, so the origin is the centre of the viewport.
    m->m[1][1] = (SecondaryActive == -1 ? -2.0f : 2.0f) / height;
    // Together with the -1 below, this stretches depth 0 to 1 onto OpenGL's -1 to 1.
    m->m[2][2] = 2.0f;
    m->m[3][2] = -1.0f;
    m->m[3][3] = 1.0f;
}

void C3DAPIBASE::SetViewport(int x1, int y1, int x2, int y2) {
    pushLines();
    bool window = States.getState(74) == SURFACE_WINDOW;
    int m = window ? (int)ViewportMargin : 0;
    int L = x1 - m, R = x2 + m;
    ViewportLeft = L;
    ViewportTop = y1;
    ViewportRight = R;
    ViewportBottom = y2;
    int w = R - L;
    int h = y2 - y1;
    // setPO divides by the height, so an empty one counts as 1.
    if (h == 0) h = 1;
    int S = GetHeight();
    // OpenGL measures from the bottom edge, so the lower side y2 is turned over: on a surface 600
    // high, y2 = 500 gives 100.
    glViewport(L, S - y2, w, h);
    glLoadIdentity();
    setPO(&Screen2D, (float)w, (float)h);
    Viewport.Id();
    // Maps -1 to 1 onto pixels, as the last step of Project. For a viewport from (0, 0) to (800,
    // 600) the centre lands on (400, 300). The halves are integer divisions, so a width of 801
    // also gives 400.
    Viewport.m[0][0] = (float)(w / 2);
    Viewport.m[1][1] = (float)(h / 2);
    Viewport.m[3][0] = (float)(w / 2 + L);
    Viewport.m[3][1] = (float)(h / 2 + y1);
    Viewport.m[2][2] = 1.0f;
    Viewport.m[3][2] = 0.0f;
    if (window) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x1, S - y2, (int)((float)w + ViewportMargin), h);
    } else {
        // The scissor test is persistent OpenGL state, so one left on by a window would go on
        // clipping other surfaces.
        glDisable(GL_SCISSOR_TEST);
    }
}

void C3DAPIBASE::InitViewport() {
    int h = GetHeight();
    glViewport(0, 0, GetWidth(), h < 1 ? 1 : h);
    SetViewport(0, 0, WindowWidth, WindowHeight);
}

void C3DAPIBASE::SetScissor(int x, int y, int width, int height) {
    if (States.getState(74) == SURFACE_WINDOW) {
        glEnable(GL_SCISSOR_TEST);
        // The values go straight to OpenGL, so y is the lower edge counted from the bottom,
        // whereas SetViewport takes y from the top.
        glScissor(x, y, width, height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// ---------------------------------------------------------------------------------------------
// Queries.

CMatrix C3DAPIBASE::GetViewProj() { return GLView * GLProjection; }

void C3DAPIBASE::CalcViewProj(CMatrix* m) { *m = GLView * FrustumProjection; }

CVector4 C3DAPIBASE::Project(CVector p) {
    CVector4 v{p.x, p.y, p.z, 1.0f};
    // World and view matrices normally keep w at 1, so the division matters at the projection
    // step. It must precede Viewport, whose offsets expect normalised coordinates. Since w comes
    // back as 1, the caller cannot read from it which side of the camera the point was on.
    v = project(v, EffectiveWorld);
    v = project(v, View);
    v = project(v, Projection);
    v = project(v, Viewport);
    return v;
}

CVector2 C3DAPIBASE::Project2D(CVector p) {
    CVector4 v = Project(p);
    CVector2 r;
    r.Init(v.x, v.y);
    return r;
}

float* C3DAPIBASE::GetFrustum() {
    CMatrix I;
    // The inverse view takes view space back to the world, and its row 3 is the camera position,
    // used as the first point.
    I.Inverse4x4(View);
    float a = 1.0f / FrustumProjection.m[0][0];
    float b = 1.0f / FrustumProjection.m[1][1];
    // The caller owns the array and must release it with delete[]. It holds five xyz points: the
    // eye, then the four corners.
    float* f = new float[15];
    // The corners lie at view depth 1, not on the near or far plane. A corner at depth d is eye +
    // d * (corner - eye).
    const CVector corners[5] = {{0, 0, 0}, {-a, -b, 1}, {a, -b, 1}, {a, b, 1}, {-a, b, 1}};
    for (int k = 0; k < 5; k++) {
        CVector p = k == 0 ? CVector{I.m[3][0], I.m[3][1], I.m[3][2]} : point(corners[k], I);
        f[3 * k] = p.x;
        f[3 * k + 1] = p.y;
        f[3 * k + 2] = p.z;
    }
    return f;
}

// The inverse of the view for the picks: once per view (the hover pick asks every frame).
static const CMatrix& inverseView(const CMatrix& view) {
    // Each thread has its own cache, so no lock is needed. The returned reference is overwritten
    // when the same thread asks for a different view.
    static thread_local CMatrix last, inverse;
    static thread_local bool made = false;
    // The flag forces the first inversion, when last holds no view yet. The comparison is by
    // bytes, so 0 against -0 merely costs another inversion.
    if (!made || std::memcmp(&last, &view, sizeof view) != 0) {
        inverse.Inverse4x4(view);
        last = view;
        made = true;
    }
    return inverse;
}

CVector C3DAPIBASE::PickVecteur(float x, float y) {
    const CMatrix& I = inverseView(View);
    // Undoes the viewport and projection scales: in a window 800 wide, x = 400 gives u = 0 and x =
    // 0 gives the left edge at depth 1. The result is a world point on the picking ray, not a
    // direction; subtract the eye to get one.
    float u = (2.0f * x / (float)WindowWidth - 1.0f) / GLProjection.m[0][0];
    float v = (2.0f * y / (float)WindowHeight - 1.0f) / GLProjection.m[1][1];
    return point(CVector{u, v, 1.0f}, I);
}

CVector C3DAPIBASE::PickVecteur(float x, float y, int width, int height) {
    const CMatrix& I = inverseView(View);
    // x counts from the unwidened left edge. With width 800 and margin 8, x = -8 maps to -1, 400
    // to 0 and 808 to +1 before the scale is divided out, matching the widened projection.
    float u = (2.0f * (x + ViewportMargin) / ((float)width + 2.0f * ViewportMargin) - 1.0f) / GLProjection.m[0][0];
    float v = (2.0f * y / (float)height - 1.0f) / GLProjection.m[1][1];
    return point(CVector{u, v, 1.0f}, I);
}
