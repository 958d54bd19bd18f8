// The render object: every drawing of the system goes through the single C3DAPI `Render` over
// OpenGL. It holds the render-state table, the matrices, the lights, the textures and their
// containers, the secondary render surfaces and the batches of immediate lines and quads.
//
// Conventions: engine view space has x right, y down, z forward; every transformation is kept in
// this convention and in OpenGL's. Screen coordinates are pixels of the current surface from its
// top-left corner, y down. The window is drawing surface 13, secondary surface k (0 to 23) is
// surface 50038 + k and its colour texture is texture number -1 - k. Every state, texture, matrix,
// viewport or container change first draws the pending immediate lines and quads.
//
// Threads: the render object, its caches and the vertex-buffer registry are used on the thread
// that owns the GL context only; there are no locks.
#pragma once

#include "core/list.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "mesh/object3d.h"
#include "render/textures.h"
#include "render/vertexbuffer.h"

#include <cstdint>

struct IMAGE_DATAS;
class vpRenderState;
class CContextEffectParameters;
class CObject3D;
class CCollisionMesh;

// One lightmap: a square of 1, 2 or 4 cells of an atlas texture of the lightmap containers.
class CLightmap {
public:
    int32_t Atlas = 0;          // texture number of the atlas
    int32_t TileX = 0, TileY = 0;  // tile position in the atlas (cell / 4)
    unsigned char* Backup2 = nullptr;  // freed with the backup; nothing fills it
    unsigned char* Backup = nullptr;   // copy of the texels, 4 bytes each, or null
    int32_t OffsetX = 0, OffsetY = 0;  // cell within the tile (cell mod 4)
    int32_t Width = 0, Height = 0;     // size in cells: 1, 2 or 4

    ~CLightmap();
};

// Side of an atlas texture in texels (128), and of a full lightmap (one tile; SIZE_LIGHTMAPS,
// 16 at start, is the mesh layer's and set through SetLightMapSize).
extern int TILE_LIGHTMAPS;
// Side of the atlases in texels: TILE_LIGHTMAPS, or a full lightmap's side when that is larger (a
// lightmap larger than 128 texels gets an atlas of its own size).
int LightmapAtlasSide();

// Secondary render surfaces.
constexpr int SECONDARY_SURFACES = 24;
constexpr int SURFACE_WINDOW = 13;
constexpr int SURFACE_SECONDARY = 50038;  // + k for secondary surface k
constexpr int NO_TEXTURE = -555;
constexpr int NUMBER_OF_LIGHTS = 1024;

// One engine render state: value, saved value, set flag (0 = never set).
class CState {
public:
    int32_t value;
    int32_t saved;
    int32_t set;
};

// The 256 numbered render states; an unset state reads -666.
class CStatement {
public:
    CState States[256];

    CStatement() { clear(); }
    ~CStatement();
    void add(unsigned char n);
    void add(unsigned char n, int v);
    void set(unsigned char n, int v);
    int getState(unsigned char n) const;
    void save();
    void restore();
    void clear();
};

// One light slot.
class CLightAPI {
public:
    CVector Position;          // point light: world position; directional: normalised direction
    float Color[3];
    float Attenuation;         // 0 for a directional light
    float Range;
    unsigned char Directional;
    int32_t Enabled;
    CRGBA Diffuse;
    CRGBA BaseDiffuse;         // copied back into Diffuse by DisableLight
    CRGBA Specular;
    float Variable;            // arrives with whole records copied into the table
    int32_t Shadow;
};

// The registry of every initialised vertex buffer.
class VBElement {
public:
    CVertexBuffer* vb = nullptr;
};

class VBContainer : public CList<VBElement> {
public:
    void New(CVertexBuffer* vb);
    void Del(CVertexBuffer* vb);
    void Free();
    void Release() {}   // buffers keep their GL objects across device restarts
    void Restore() {}
};

class C3DAPIBASE {
public:
    CStatement States;                   // engine render states by number
    float FPS = 0.0f;                    // frame rate of the last two buffer swaps
    int32_t SecondaryActive = 0;         // current surface: -1 window, 0 to 23 secondary
    int32_t BumpOffset = 1;              // state group 20 value
    unsigned char StencilAvailable = 0;  // every stencil operation is skipped while 0
    unsigned char VertexLighting = 0;    // state groups 10 and 15: vertex lighting allowed
    int32_t NumberOfSecondary = 0;       // surfaces that windowed start-up creates
    int32_t WindowProjWidth = -1;        // size of the last sized perspective made on the window
    int32_t WindowProjHeight = -1;
    unsigned char LightSet[NUMBER_OF_LIGHTS] = {0};
    CList<CLightmap> OwnLightmapList;              // the edited scene's lightmaps
    CList<CLightmap>* LightmapList = nullptr;      // where allocation, patching and binding act
    int32_t Stage0LightmapNumber = -1;             // record numbers last bound by SetLightmap(2)
    int32_t Stage1LightmapNumber = -1;
    unsigned char Multitexture = 1;      // stages selected with glActiveTextureARB
    unsigned char SpecularLighting = 1;  // state group 15 flag
    int32_t Counters[4] = {0, 0, 0, 0};  // vertices, triangles, triangle capacity, draw calls
    int32_t BuffersBuilt = 0;            // buffers made by CreateMultiGroupFrom since start
    unsigned char* LightmapGrids[4096] = {nullptr};  // allocation grid of each atlas, by atlas number
    CMatrix Main2D;                      // base of LoadMatrix2D
    int32_t TextureTranslate = 0;         // added to every group's texture number
    int32_t DisplacementOffset = 0;       // group texture offsets of the displacement and horizon maps
    int32_t HorizonOffset = 0;
    int32_t EnvTextureTranslate = 0;      // added to a group's second texture for "Env"
    int32_t SecondarySize[SECONDARY_SURFACES];    // requested sizes
    int32_t SecondaryWidth[SECONDARY_SURFACES] = {0};
    int32_t SecondaryHeight[SECONDARY_SURFACES] = {0};
    unsigned char SecondarySizesSet = 0;
    int32_t TemporarySurface = 666;
    unsigned char ShaderSharing = 0;     // identical effect sources share one compiled effect
    // Fixed context callbacks, slots -1 to 5 at indices 0 to 6 (group filter, then the samplers'
    // texture numbers), and the effect context of the grouped draw.
    int (*FixedContext[7])(int, int, int, int, int) = {nullptr};
    CContextEffectParameters* EffectContext = nullptr;
    float DisplayScale = 1.0f;           // pixel scale of the display, used by the upper layers
    unsigned char LOD = 0;               // draw a buffer's low-detail buffer in its place

    // Texture containers: the current one receives every texture operation; the material,
    // stage and effect containers are where those consumers look textures up.
    CTextureAPIContainer* Textures = nullptr;
    CTextureAPIContainer* OwnTextures = nullptr;
    CTextureAPIContainer* MaterialTextures = nullptr;
    CTextureAPIContainer* StageTextureContainer = nullptr;
    CTextureAPIContainer* EffectTextures = nullptr;
    CTextureAPIContainer* Lightmaps = nullptr;       // current lightmap container
    CTextureAPIContainer* OwnLightmaps = nullptr;
    CTextureAPIContainer* LightmapsDraw = nullptr;   // where lightmaps are found for drawing

    int32_t DeviceObjectsCreated = 0;
    int32_t QuadCount = 0;               // quads queued in the quad batch
    int32_t DepthQuads = 0;
    CMatrix Screen2D;                    // centred pixels to clip space for screen quads and lines

    // Internal vertex buffers, created by Misc.
    CVertexBuffer QuadBatch;
    // The quads' effect for a plain white texture (the vertex colours, no texture read).
    CVertexBuffer PlainQuadEffect;
    CVertexBuffer SingleQuadA;
    CVertexBuffer SingleQuadB;
    CVertexBuffer ScreenLines;
    CVertexBuffer WorldLines;
    int32_t ScreenLineCount = 0;
    int32_t WorldLineCount = 0;
    CVertexBuffer SingleQuadC;
    CVertexBuffer SingleQuadD;

    unsigned char LinesDrawing = 0;      // 1 while a line list is being drawn
    int32_t AlphaTest = 0;               // state group 21
    float AlphaRef = 0.0f;
    int32_t Stage0Lightmap = -666;       // lightmap numbers bound on stages 0 and 1
    int32_t Stage1Lightmap = -666;
    unsigned char BatchDrawing = 0;      // 1 while a batch is being drawn
    CMatrix GLProjection;                // OpenGL-convention projection
    CMatrix ModelView;                   // effective world x GL view
    float TexEnvColor[4] = {0, 0, 0, 0};
    uint32_t SecondaryFBO[SECONDARY_SURFACES] = {0};
    uint32_t SecondaryTexture[SECONDARY_SURFACES] = {0};
    uint32_t SecondaryDepth[SECONDARY_SURFACES] = {0};
    // 1 while surface k has its names but no storage yet (made by SecondaryStorage at first use).
    unsigned char SecondaryUnmade[SECONDARY_SURFACES] = {0};
    int32_t TexEnvMode[2];               // stage 0 and 1: GL_MODULATE or GL_ADD
    uint32_t BlackTexture = 0;
    uint32_t WhiteTexture = 0;
    int32_t WindowWidth = 1024;
    int32_t WindowHeight = 768;
    int32_t ViewportLeft = 0, ViewportTop = 0, ViewportRight = 0, ViewportBottom = 0;
    int32_t ExtraStages = 0;             // texture stages the last draw enabled
    float ScreenRatio = 1.0f;
    float Focal = 768.0f;                // focal length in pixels of the perspective set-ups
    float Near = 0.1f;
    float Far = 3000.0f;
    unsigned char RenderTextures = 0;    // secondary surfaces exist
    int32_t DefaultSurfaceSize = 256;
    CLightAPI Lights[NUMBER_OF_LIGHTS];
    int32_t NumberOfLights = 0;
    CVertexBuffer* CurrentVB = nullptr;
    CVertexBuffer* ProjectionBuffer = nullptr;
    CVertexBuffer WorkBuffers[4];        // formats 3, 0x83, 0x87, 0x687; created by Misc
    int32_t StageTextures[8];            // texture number of each stage; NO_TEXTURE = none
    int32_t SavedStageTextures[8];

    CMatrix View;                        // engine convention
    CMatrix GLView;                      // View with columns 1 and 2 negated
    CMatrix EffectiveWorld;              // World x Reflection
    CMatrix World;
    CMatrix Projection;                  // engine projection ([0][0], [1][1], [2][2] negated)
    CMatrix FrustumProjection;
    CMatrix Viewport;                    // normalised device coordinates to pixels
    CMatrix Reflection;
    float Ambient[3] = {0, 0, 0};

    CVertexBuffer* CurrentEffect = nullptr;
    CVertexBuffer* BoundEffect = nullptr;  // the effect whose program was last made current
    int32_t KeepPassStates = 0;            // set by the scene's passes: changes what a draw restores

    // The entries last applied by glSetRenderState (500 = not yet applied): blend, source and
    // destination factors, depth buffer, depth write, depth bias, culling, render target, stencil.
    int32_t EffectBlend = 500, EffectSrcBlend = 500, EffectDstBlend = 500;
    int32_t EffectZBuffer = 500, EffectZWrite = 500, EffectZBias = 500;
    int32_t EffectCull = 500, EffectRenderTarget = 500, EffectStencil = 500;
    int32_t DepthTestOn = 1;             // what state group 1 last set in GL
    int32_t DepthWriteOn = 1;
    int32_t BlendSignature = 0;          // blend + source + destination of the last effect state

    int32_t LightmapChain = 0;           // the atlas chain that receives the next lightmap
    int32_t LightmapChainAtlas[16] = {0};  // per chain, the atlas being filled
    float QuadOffset[2] = {0, 0};
    float LineOffset[2] = {0, 0};
    CVertexBuffer* OverrideQuadEffect = nullptr;
    int32_t PolygonOffset = -666;        // the last offset level applied
    unsigned char DrawingEnabled = 1;    // every drawing operation returns at once while 0
    unsigned char InputEnabled = 1;      // the scripts' input built-ins report nothing while 0
    int32_t GroupSelector = -1;
    float ViewportMargin = 0.0f;         // horizontal widening of the window viewport in pixels
    int32_t SecondQuadCount = 0;
    CVertexBuffer SecondQuadBatch;
    int32_t FlipSuppression = 0;

    C3DAPIBASE();
    ~C3DAPIBASE();
    C3DAPIBASE(const C3DAPIBASE&) = delete;
    C3DAPIBASE& operator=(const C3DAPIBASE&) = delete;

    // Video start-up and frame.
    int InitVideoWindowed(int width, int height, int unused);
    int InitVideo(int width, int height, int unused);
    int openglstuff();
    void Stating();
    void Misc();
    void MiscFree();
    bool plainStageTexture();
    void FreeVideo();
    // The window's context is about to end: the device's own objects (built-in effects, batch
    // buffers, secondary surfaces, textures) are freed in it, and the next InitVideoWindowed, in
    // whatever context is current then, makes them again (names of an ended context are not
    // valid in another, where they may name that context's own objects). Nothing without a
    // device.
    void CloseVideo();
    void DeInitVideo();
    int FreeAllTextures();
    bool BEGIN();
    void END();
    void FlipDoubleBuffer();
    void ClearVideoAndZBuffer();
    void ClearVideoAndZBuffer(float r, float g, float b);
    void ClearVideoAndZBuffer(float r, float g, float b, float a);
    void ClearZBuffer();
    void ClearZBuffer(int, int, int, int) { ClearZBuffer(); }
    C3DAPIBASE* ClearStencilBuffer();
    bool CheckDevice(int code);
    void BumpMappingStates() {}
    int SetFlag(int selector);

    // Render states.
    void SetParams(int group, int value);
    void SetColorBlend(float r, float g, float b, float a);
    void SaveStates();
    void ReloadStates();

    // Secondary surfaces and captures.
    // The names of surface k are made here; its storage only when they first reach the driver
    // (SecondaryStorage): a start sets up some twenty surfaces and a run draws into few of them,
    // and the driver fills each new texture with zeros, which a surface sampled before it is drawn
    // still reads. A frame buffer the driver finds incomplete then loses its names (all 0).
    bool setupRenderTexture(int k, int width, int height);
    void cleanRenderTexture(int k);
    // Surface k's colour and depth textures and frame buffer given their storage, if not yet; the
    // texture and frame buffer bindings are kept. Called before any of its names is bound, sampled,
    // read back or copied.
    void SecondaryStorage(int k);
    // Surface k sampled texel by texel (nearest), or blended between texels (linear, as made):
    // a surface holding packed values, such as a shadow map's distances, must not be blended.
    void SecondarySampling(int k, bool nearest);
    void SetTileSecondary(int size);
    void SetTileSecondary(int surface, int size);
    void SetTileSecondary(int surface, int width, int height);
    void SetSecondaryAsTemporary(int surface) { TemporarySurface = surface; }
    int GetWidth();
    int GetHeight();
    int GetSurfaceActive();
    bool IsPrimarySurface() { return SecondaryActive == -1; }
    int SecondaryTextureFromSurface(int surface);
    // The window as PREFIX0000.png (or .tga), the first free number; false when it is not written,
    // the reason in the image report (IMAGE_LastReport).
    bool SaveScreenPNG(const char* prefix);
    bool SaveScreenTGA(const char* prefix);
    void SaveThumbnailPNG(const char* path);
    unsigned char* GetScreenRAW(IMAGE_DATAS* image);
    void GetDataSecondary(int surface, unsigned char** pixels, int* width, int* height);
    void GetDataSecondaryFast(int surface, unsigned char** pixels, int* width, int* height) {
        GetDataSecondary(surface, pixels, width, height);
    }

    // Matrices, projections, viewport, frustum and picking.
    void LoadWorldMatrix(CMatrix m);
    void LoadWorldMatrixId();
    void LoadViewMatrix(CMatrix m);
    C3DAPIBASE* LoadReflectionMatrix(CMatrix m);
    void LoadProjMatrix(CMatrix m) { Projection = m; }
    void LoadMainMatrix2D(CMatrix m) { Main2D = m; }
    void LoadMatrix2D(CMatrix m);
    void LoadModelViewMatrix(CMatrix) {}
    void LoadModelMatrixGL(CMatrix m, float* out);
    void SetProjection();
    void SetProjection2();
    void SetProjection(int width, int height);
    void SetProjection2(int width, int height);
    void SetProjectionFov(float fov);
    void SetProjectionFov(float fov, float aspect);
    void SetOrthoProjection(float width, float height);
    void SetProjection2D(float x, float y, float width, float height, float znear, float zfar, float scale);
    C3DAPIBASE* SetScreenRatio(float ratio);
    void SetViewport(int x1, int y1, int x2, int y2);
    void InitViewport();
    void SetScissor(int x, int y, int width, int height);
    CMatrix GetViewProj();
    void CalcViewProj(CMatrix* m);
    CVector4 Project(CVector p);
    CVector2 Project2D(CVector p);
    float* GetFrustum();
    CVector PickVecteur(float x, float y);
    CVector PickVecteur(float x, float y, int width, int height);
    void setPO(CMatrix* m, float width, float height);

    // Textures (on the current texture container).
    void CreateTexture(int n, int width, int height, const unsigned char* pixels, int sourceWidth,
                       int sourceHeight, int flags);
    // The same record, its pixels (sourceWidth x sourceHeight RGBA) given by part `part` of source
    // when the texture is first used (CTextureAPI::name), with the sizes and options of now.
    void CreateTextureLater(int n, int width, int height, std::shared_ptr<const CTextureSource> source, int part,
                            int sourceWidth, int sourceHeight, int flags);
    void CreateTexture(int n, int size, const unsigned char* pixels, int sourceSize, int flags) {
        CreateTexture(n, size, size, pixels, sourceSize, sourceSize, flags);
    }
    int AddTexture(int width, int height, const unsigned char* pixels, int sourceWidth, int sourceHeight,
                   int flags);
    int AddTexture(int size, const unsigned char* pixels, int sourceSize, int flags) {
        return AddTexture(size, size, pixels, sourceSize, sourceSize, flags);
    }
    void CreateBumpMap(int n, const unsigned char* heights, int width, int height, float scale);
    void CreateBumpMap(int n, const unsigned char* heights, int size, float scale) {
        CreateBumpMap(n, heights, size, size, scale);
    }
    int AddBumpMap(const unsigned char* heights, int width, int height, float scale);
    int AddBumpMap(const unsigned char* heights, int size, float scale) {
        return AddBumpMap(heights, size, size, scale);
    }
    void DuplicateTexture(int destination, int source) { Textures->clone(destination, source); }
    int CloneTexture(int source) { return Textures->addclone(source); }
    void FreeTexture(int n) { Textures->del(n); }
    bool IsActiveTexture(int n) { return n >= 0 && Textures->is(n); }
    int GetWidthTexture(int n);
    int GetHeightTexture(int n);
    void ModifyTextureFromMem_RGB(int n, int x, int y, int w, int h, const unsigned char* pixels) {
        Textures->modifyRGB(n, x, y, w, h, pixels);
    }
    void ModifyTextureFromMem4_RGB(int n, int x, int y, int w, int h, const unsigned char* pixels) {
        Textures->modifyRGBA(n, x, y, w, h, pixels);
    }
    void SetTextureGroup(const char* name) { Textures->setGroup(name); }
    const char* GetTextureGroup() { return Textures->getGroup(); }
    void SetTextureContainer(CTextureAPIContainer* container);
    void SetTexture(int n);
    void SetTexture2(int n);
    void SetTexture3(int n) { SetTexture(2, n); }
    void SetTexture4(int n) { SetTexture(3, n); }
    void SetTexture5(int n) { SetTexture(4, n); }
    void SetTexture6(int n) { SetTexture(5, n); }
    void SetTexture7(int n) { SetTexture(6, n); }
    void SetTexture8(int n) { SetTexture(7, n); }
    void SetTexture(int stage, int n);   // stages outside 0 to 7 are refused

    // Lights and materials.
    void SetAmbient(float r, float g, float b);
    void SetLightPoint(int n, CVector pos, float r, float g, float b, float attenuation, float range);
    void SetLightPoint(int n, CVector pos, float r, float g, float b, float sr, float sg, float sb,
                       float attenuation, float range);
    void SetLightDirectionnal(int n, CVector dir, float r, float g, float b);
    void EnableLight(int n);
    void DisableLight(int n);
    void EnableLightSpecular(int n);
    void EnableShadowLight(int n);
    void DisableShadowLight(int n);
    void Light(CVector point, CVector normal, float* r, float* g, float* b);
    void Light(int n, CVector point, CVector normal, float* r, float* g, float* b);
    CMaterial* Material(int n);

    // Lightmap atlases.
    void BeginLightmaps();
    void BeginLightmapsCache(float r, float g, float b);
    void BeginLightmapsCache3(float r1, float g1, float b1, float r2, float g2, float b2, float r3, float g3,
                              float b3);
    int CreateNewLightmap();
    int CreateNewLightmap(int size);
    void PatchLightmap(int n, const unsigned char* rgba);
    void PatchLightmapRGB(int n, const unsigned char* rgb);
    void SetLightmap(int n);
    void SetLightmap2(int n);
    void CreateTextureLightmap(int n);
    void CreateTextureLightmapCache(int n, float r, float g, float b);
    void ReleaseLightmapBackups();
    void ReleaseLightmaps();
    void SetLightmapContainer(CTextureAPIContainer* container);

    // The draw path.
    CVertexBuffer* SetVertexBuffer(CVertexBuffer* vb);
    CVertexBuffer* SetEffect(CVertexBuffer* effect) { return CurrentEffect = effect; }
    void SetLOD(bool on) { LOD = on ? 1 : 0; }
    void SetPointCloud(int texture, CVector size);
    void DrawVertexBuffer();

    // Group textures of the grouped draw.
    void SetTextureTranslate(int offset) { TextureTranslate = offset; }
    void SetFixedContextParameters(int slot, int (*callback)(int, int, int, int, int));
    void SetEffectContext(CContextEffectParameters* context) { EffectContext = context; }
    void MultiTextureShaders(CIndicesSE* group, CVertexBuffer* effect);
    void DrawVertexBufferSetupSizeDest(CVertexBuffer* effect, CIndicesSE* group);

    // Grouped vertex buffers from meshes: one draw group per face texture, second texture,
    // lightmaps and layer; null for a mesh without faces or vertices. The tag-split conversion
    // overwrites the mesh's vertex tags. The caller owns the buffer (FreeVB).
    CVertexBuffer* CreateMultiGroupFrom(CObject3D* mesh, unsigned int flags, CLightmap** lightmaps);
    CVertexBuffer* CreateMultiGroupFrom(CObject3D* mesh, unsigned int flags);
    // One small triangle per mesh vertex for splat drawing; null without vertices.
    CVertexBuffer* CreatePointCloudVertexBuffer(CObject3D* mesh, unsigned int unused);

    // Immediate lines and quads, in pixels of the current surface (x right, y down).
    void Line(float x1, float y1, float x2, float y2, float r, float g, float b);
    void Line(float x1, float y1, float x2, float y2, float r, float g, float b, float a);
    void Line(float x1, float y1, float x2, float y2, float r1, float g1, float b1, float r2, float g2, float b2);
    void Line(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2, float r, float g,
              float b);
    void Line2(CVector p1, CVector p2, float r, float g, float b);
    void Line(CVector p1, CVector p2, float r, float g, float b);
    void Line(CVector p1, CVector p2, float r1, float g1, float b1, float r2, float g2, float b2);
    void Quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r, float g, float b,
              float a);
    void Quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r, float g, float b) {
        Quad(x, y, w, h, u0, v0, u1, v1, r, g, b, 1.0f);
    }
    void QuadDef(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float u0, float v0,
                 float u1, float v1, float r, float g, float b, float a);
    void QuadFour(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float u2, float v2,
                  float u3, float v3, float r, float g, float b, float a);
    void QuadGradient(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r1, float g1,
                      float b1, float a1, float r2, float g2, float b2, float a2, int direction);
    void QuadTaper(float x, float y, float t, float w, float h, float u0, float v0, float u1, float v1, float r,
                   float g, float b, float a);
    void QuadRot(float xc, float yc, float rx, float ry, float angle, float u0, float v0, float u1, float v1,
                 float r, float g, float b, float a);
    void BlurTmp(float x, float y, float w, float h, float du, float dv, float r, float g, float b, float a);
    void Glow(float x, float y, float w, float h, float p0, int n, float p2, float p3);
    void GlowPow2(float x, float y, float w, float h, float p0, int n, float p2, float p3);
    void Quad2(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float s0, float t0,
               float s1, float t1, float r, float g, float b, float a);
    void Blur(float x, float y, float w, float h, float du, float dv, float r, float g, float b, float a);
    void Blur(float x, float y, float w, float h, float d, float r, float g, float b, float a) {
        Blur(x, y, w, h, d, d, r, g, b, a);
    }
    void DoBump(float x, float y, float w, float h, int tex, int colors, int bump, int vectors, float r, float g,
                float b, float a);
    void DoSpecular(float x, float y, float w, float h, int bump, int vectors, float r, float g, float b, float a);
    // A screen triangle whose corners (x[k], y[k]) carry the colours rgba[4k .. 4k + 3], blended
    // across it; queued with the quads (texture coordinates 0).
    void Tri_Gouraud2D(const float* x, const float* y, const float* rgba);
    void SetQuadDecals(float x, float y) {
        QuadOffset[0] = x;
        QuadOffset[1] = y;
    }
    void SetOverClassQuadEffect(CVertexBuffer* effect);
    void UpdateLines();
    void Flush();

    // Pushes pending lines unless a line list is being drawn.
    void pushLines() {
        if (!LinesDrawing) UpdateLines();
    }

protected:
    void selectStage(int n);
    void depthGroup(int value);
    void cullGroup(int value);
    void blendGroup(int value);
    void surfaceGroup(int value);
    void stencilGroup(int value);
    void polygonOffset(int level);
    void stencilOperation(unsigned int zpass);
    void windowSurface();
    void secondarySurface(int k);
    void surfaceMatrices(int width, int height, bool window);
    void perspective(int width, int height, bool margin, bool record, float fov, float aspect, bool fixedAspect);
    unsigned char* readWindow();
    void makeInternalBuffers();
    void makePlainTexture(uint32_t* name, unsigned char value);

    // Draw path helpers.
    CVertexBuffer* chooseBuiltin(CVertexBuffer* vb, bool* lighting, bool* refused);
    bool groupSetup(CIndicesSE* group, CVertexBuffer* effect, CVertexBuffer* vb, bool builtin, bool lighting,
                    uint32_t program, int pass);
    void uploadParameters(CVertexBuffer* effect, uint32_t program, int pass, bool samplers);
    void writeSamplerSlots(CVertexBuffer* effect, CIndicesSE* group, const int* slots, int count);
    void restoreBlending(int mode);
    // Immediate helpers.
    void screenPoint(float x, float y, bool offsets, bool flip, float* X, float* Y);
    void queueLine(CVertexBuffer* batch, int32_t* count, float x1, float y1, float z1, float x2, float y2, float z2,
                   const float* c1, const float* c2);
    void drawBatch(CVertexBuffer* batch, CVertexBuffer* effect);
    void onePass(CVertexBuffer* buffer, CVertexBuffer* effect);
    void quadVertices(CVertexBuffer* batch, int first, const float* X, const float* Y, float depth, const float* U,
                      const float* V, const float* colours, int colourStride);
    int lightmapPosition(unsigned char* grid, int step);
    void emptyAtlas(int n);
    void plainLightmapTexture(int n, float r, float g, float b);

    friend void glSetRenderState(vpRenderState* state, C3DAPIBASE* api);
};

// The light nearest to a point among the enabled slots 0 to 63 (the lower slot on a tie), or -1.
int GetCloserLight(C3DAPIBASE* render, CVector point);
int GetSecondCloserLight(C3DAPIBASE* render, int excluded, CVector point);

// Lightmap allocation grids: mark a square of size cells (1, 2 or 4) taken or free, and find the
// first free cell by the allocation search (row * 65536 + column, or -1).
void setLMG(unsigned char* grid, int x, int y, int size, int);
void clearLMG(unsigned char* grid, int x, int y, int size, int);
int seekLMG(unsigned char* grid, int stepX, int stepY);

// A triangle strip from face `face` over the face neighbours (f01, f12, f20), the face tags
// serving as visited marks (a face whose tag is not 0 starts nothing); out needs room for the
// face count plus 2 indices. Returns the number of indices written.
int GetListIndexGroupStrip(CObject3D* mesh, int* out, int face);

// The face colour of the immediate triangles: four floats r, g, b, a stored over a face's two
// lightmap numbers and the tags after them (nL, nLV, tag2, visited, Flag, Flag2, Tag3); a caller
// that draws with a face colour stores it first.
CRGBA GetFaceColour(const CFace* f);
void SetFaceColour(CFace* f, const CRGBA& c);

// The render object's class: adds the projected and stencil shadows and immediate triangles
// (operations only: no data, no virtual function).
//
// Scratch. The shadow and light-projection operations overwrite fields of the meshes they are
// given, and leave them so: face tags (light-facing, blocking or lit marks), vertex tags, the world
// positions and world normals of vertices (Calc, NormCalc) and faces (NormCalc) of casters,
// receivers and emitters; the group shadows also write each caster vertex's tag2 (near-light
// mark) and each caster face's tag2 (crossing mark) and Flag2 (used mark).
class C3DAPI : public C3DAPIBASE {
public:
    C3DAPI() = default;

    // The shadow and light-projection operations do nothing for a light number outside the table.
    static bool validLight(int n) { return n >= 0 && n < NUMBER_OF_LIGHTS; }

    // Stencil shadow volumes (shadowvolume.cpp). DrawShadowVolume counts the extruded silhouette
    // of the object seen from light `light` into the stencil buffer (increment with
    // counter-clockwise front faces, then decrement with clockwise ones; face culling decides which
    // faces each pass keeps); silhouette edges beyond the 3333 that the work buffer holds are
    // dropped whole. DrawShadowVolumeExotic counts the back-face walls in two groups (the faces
    // that cut the segment from the light to `point`, then the others), resetting the stencil to 1
    // between them. Quad_Flat draws one quad in space in a flat colour with the current matrices.
    void DrawShadowVolume(int light, CObject3D* object);
    void DrawShadowVolumeExotic(int light, CObject3D* object, CMatrix placement, CMatrix orientation, CVector point,
                                float length);
    void Quad_Flat(CVector p0, CVector p1, CVector p2, CVector p3, float r, float g, float b);

    // Immediate triangles and quads (triangles.cpp), drawn at once; the mapped members flip v
    // when the stage-0 texture is negative.
    void Tri_Flat(CFace* f);
    void Tri_Flat(CVector p1, CVector p2, CVector p3, float r, float g, float b);
    void Tri_Flat(CVector p1, CVector p2, CVector p3, float r, float g, float b, float alpha);
    void Tri_Gouraud(CFace* f);
    void Tri_GouraudStok(CFace* f);
    void Tri_Mapping(CFace* f);
    void Tri_GouraudMapping(CFace* f);
    void Tri_MappingStokF(CFace* f);
    void Tri_MappingStok(CFace* f);
    void Triv_Mapping(CFace* f);
    void Triv_GouraudMapping(CFace* f);
    void Triv_GouraudMappingStok(CFace* f);
    void Quad_MappingStok(CVertex* p1, CVertex* p2, CVertex* p3, CVertex* p4, float r, float g, float b, float alpha);
    void Tri_Gouraud2D(float x1, float y1, float x2, float y2, float x3, float y3, CRGBA c1, CRGBA c2, CRGBA c3);
    void TriMC(float x1, float y1, float x2, float y2, float x3, float y3, float u1, float v1, float u2, float v2,
               float u3, float v3, float r, float g, float b, float a);
    void Tri_Flat0(float, float, float, float, float, float) {}
    // Screen quads queued in the quad batch at depth 0.5 - z / 2 (QuadZ, QuadRotZ), drawn at once
    // at depth 0.9 (Quad0), or queued in the second quad batch with p.x, p.y in texture set 1 and
    // p.z, s in texture set 2 (QuadXYZ; drawn only with an override quad effect).
    void QuadZ(float z, float ignored, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
               float r, float g, float b);
    void QuadZ(float z, float ignored, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
               float r, float g, float b, float a);
    void QuadRotZ(float z, float ignored, float xc, float yc, float rx, float ry, float angle, float u0, float v0,
                  float u1, float v1, float r, float g, float b, float alpha);
    void Quad0(int x, int y, float w, float h, float u0, float v0, float u1, float v1, float r, float g, float b);
    void QuadXYZ(CVector p, float s, float z, float ignored, float x, float y, float w, float h, float u0, float v0,
                 float u1, float v1, float r, float g, float b, float a);
    // Colours of the current buffer's vertices from the object's normals transformed by m
    // (written into the vertices' world normals): grey z clamped to 0.4 to 1, with alpha. Stops at
    // the smaller of the two vertex counts.
    void SetVertexBufferAlpha(float alpha, CObject3D* object, CMatrix m);

    // Projected shadows (projectedshadows.cpp) from light `light`, computed in world space and
    // drawn with the identity world matrix through the flat shadow buffer (PlaneFlat: black, alpha
    // 0.6, blended, always drawn) or the projection buffer (the others: drawn only while the
    // immediate-draw state, render-state group 17, is on). The object variants cut the caster's
    // faces turned away from the light by the cone from the light through each receiver face; the
    // mesh variants ask the collision mesh for the faces or face groups in a pyramid reaching from
    // the caster away from the light. The caster's shadow mesh (its SubObject, when set) casts in
    // its place in the mesh variants. LightShadowsMeshMappingBL fills the projection buffer
    // without drawing (restarting it with flags bit 0x10, appending otherwise) and caches one
    // volume per light in each face group. What does not fit the buffers is dropped whole.
    void LightShadowsPlaneFlat(int light, CObject3D* object, float a, float b, float c, float d);
    void LightShadowsPlaneMapping(int light, CObject3D* object, float a, float b, float c, float d, CVector origin,
                                  CVector uPoint, CVector vPoint, float uScale, float vScale);
    void LightShadowsObjectMapping(int light, CObject3D* caster, CObject3D* receiver);
    void LightShadowsObjectMapping_nT(int light, CObject3D* caster, CObject3D* receiver);
    void LightShadowsMeshMapping(int light, CObject3D* caster, CCollisionMesh* mesh);
    void LightShadowsMeshMapping2(int light, CObject3D* caster, CCollisionMesh* mesh);
    void LightShadowsMeshMapping2b(int light, CObject3D* caster, CCollisionMesh* mesh);
    void LightShadowsMeshMappingBL(int light, CObject3D* caster, CCollisionMesh* mesh, unsigned int flags);

    // Projected light textures (lighttextures.cpp): the stage-0 texture thrown from light `light`
    // as a rectangle of half sizes sx, sy across the light's direction at `target` (cut into an
    // e x e grid), or an emitter's textured triangles, onto an object's faces or a collision mesh's
    // face groups. Flags: 1 restarts the projection buffer (else the call appends), 2 puts the
    // receiver's own mapping in texture set 0 and the projected coordinates in set 1 (the buffer
    // must have set 1), 4 (LightProjectTextureMesh) takes the groups from a pyramid query. Drawn
    // with polygon offset while the immediate-draw state is on, else left with index groups.
    void LightProjectTexture(int light, CVector target, float sx, float sy, CObject3D* receiver, int e);
    void LightProjectTexture(int light, CVector target, float sx, float sy, CObject3D* receiver, int e, int flags);
    void LightProjectTextureMesh(int light, CVector target, float sx, float sy, CCollisionMesh* mesh, int e,
                                 int flags);
    void LightProjectObject(int light, CObject3D* emitter, CObject3D* receiver);
    void LightProjectMesh(int light, CObject3D* emitter, CCollisionMesh* mesh, int flags);

private:
    int shadowOnFace(CObject3D* receiver, int face, CObject3D* caster, void* work, void* writer, const CVector& L,
                     int mode);
    void planeShadow(int light, CObject3D* object, float a, float b, float c, float d, const float* mapping);
    void objectShadow(int light, CObject3D* caster, CObject3D* receiver, bool byTexture);
    void meshShadow(int light, CObject3D* caster, CCollisionMesh* mesh, int variant, unsigned flags);
    void finishProjection(CVertexBuffer* vb, int c, int t, int tStart, int cStart, bool closing, bool ungrouped,
                          int offset, int low, int high);
    void immediateDraw(const void* corners, int n, bool mapped, CVertexBuffer* effect, bool texture,
                       const CMatrix* model, bool alpha);
    bool depthQuadVisible(float x, float y, float w, float h, bool truncate);
    void queueDepthQuad(const float* px, const float* py, bool offsets, bool mirror, float depth, const float* U,
                        const float* V, const float* colour);
};

extern C3DAPI Render;
extern C3DAPIBASE* TheClass3DAPI;     // the active render object; vertex buffers without one take it

// Capability flags, set by windowed start-up.
extern unsigned char G_Multitexture, G_Dot3, G_PS, G_PS2X, G_VertexProgram;
extern unsigned char G_VertexProgram_ShadowVolume;  // state group 24
// Non-zero: texture and surface sizes are rounded up to powers of two (the system leaves it 0).
extern int LIB3D_GL_VERSION_EXPOSANT;
extern unsigned char LOGING;          // render log switch
extern double lib3d_prevdt;           // time stamp in seconds of the previous frame
extern unsigned char LIB3Dfirst;      // the next log line truncates the log file
extern const char* logfilelib3D;      // "lib3d_log.txt", relative to the working folder
extern VBContainer& VertexBufferContainer;

// The platform bridge that presents the window's back buffer: the platform shell sets it to its
// SwapBuffers when it makes the window's context. Null: nothing to present.
extern void (*SwapBufferC)();

// Applies one effect pass's render states.
void glSetRenderState(vpRenderState* state, C3DAPIBASE* api);

// Time and log.
void TimeInitFPS();
float TimeGetFPS();      // milliseconds since the previous time stamp, which it renews
double getLIB3DTime();   // seconds (monotonic clock)
void LIB3DLog(const char* text);
void LIB3DLog(const char* text, CVector v);
void LIB3DLog(const char* text, int value);

// Utilities.
// Whether a GL context is current on the calling thread: every GL call of another thread does
// nothing (GLU's mipmap builder faults), so a worker hands its uploads over instead.
bool GLContextCurrent();
bool CheckExtension(const char* name, const char* list);
int FichierExistant(const char* path);
int Exposantde2(int n);
int getNumCores();

// Perspective and orthographic matrices as 16 floats, and the 2D orthographic CMatrix.
void glProjPerspective(float* m, float fov, float aspect, float znear, float zfar);
void myglOrtho(float* m, float width, float height, float znear, float zfar);
void OrthoMatrix(CMatrix* m, float left, float right, float bottom, float top, float znear, float zfar,
                 float scale);
