// The render object: construction, video start-up with its device-side objects, the frame
// bracket, clears, capabilities, the live-buffer registry and the library's small utilities.
#include "render/3d_api_base.h"

#include "render/builtin.h"
#include "render/gl.h"
#include "shader/builtin_sources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

// Never destroyed: vertex buffers of every file unregister themselves when they are destroyed at
// exit, in an order between files that C++ leaves open.
VBContainer& VertexBufferContainer = *new VBContainer;
// Globals of one file are initialised in the order they are written, so the registry above is
// bound before this object is constructed. Keep that order.
C3DAPI Render;
// Set by the first object that starts video, in InitVideo or InitVideoWindowed; later objects
// leave it as it is.
C3DAPIBASE* TheClass3DAPI = nullptr;

// Capability flags, zero until openglstuff fills them in; CheckDevice answers from some of them,
// so asking before start-up gives false.
unsigned char G_Multitexture = 0, G_Dot3 = 0, G_PS = 0, G_PS2X = 0, G_VertexProgram = 0;
unsigned char G_VertexProgram_ShadowVolume = 0;
int LIB3D_GL_VERSION_EXPOSANT = 0;
// Gates only the effect names that Misc logs. LIB3DLog itself writes whatever the value.
unsigned char LOGING = 0;
// Time of the last measurement in seconds, shared by FlipDoubleBuffer, TimeInitFPS, TimeGetFPS and
// Misc. Each of them moves it, so calling TimeGetFPS in the middle of a frame shortens the
// interval the next flip measures.
double lib3d_prevdt = 0.0;
unsigned char LIB3Dfirst = 1;
const char* logfilelib3D = "lib3d_log.txt";
void (*SwapBufferC)() = nullptr;

// ---------------------------------------------------------------------------------------------
// Live-buffer registry.

void VBContainer::New(CVertexBuffer* vb) {
    // Duplicates are not looked for: a buffer added twice has two entries, and Del takes out one
    // per call.
    InsertLast()->vb = vb;
    cached_index = -1;
}

void VBContainer::Del(CVertexBuffer* vb) {
    for (CElement<VBElement>* e = first; e; e = e->next)
        if (e->data.vb == vb) {
            // DeleteAndGetNext works on the list's current element, so the match is made current
            // first. The loop must then end, because e has been deleted and its next pointer may
            // not be read. A buffer that is not listed changes nothing.
            current = e;
            DeleteAndGetNext();
            return;
        }
}

void VBContainer::Free() { CList<VBElement>::Free(); }

// ---------------------------------------------------------------------------------------------
// Construction.

C3DAPIBASE::C3DAPIBASE() {
    Main2D.Id();
    Screen2D.Id();
    GLProjection.Id();
    ModelView.Id();
    View.Id();
    GLView.Id();
    EffectiveWorld.Id();
    World.Id();
    Projection.Id();
    FrustumProjection.Id();
    Viewport.Id();
    Reflection.Id();
    std::memset(Lights, 0, sizeof(Lights));  // every light disabled
    LightmapList = &OwnLightmapList;
    Stating();
    SecondarySize[0] = 128;
    for (int k = 1; k < SECONDARY_SURFACES; k++) SecondarySize[k] = 256;
    for (int s = 0; s < 8; s++) {
        StageTextures[s] = NO_TEXTURE;
        SavedStageTextures[s] = 0;
    }
    TexEnvMode[0] = TexEnvMode[1] = GL_MODULATE;

    // Only the two Own pointers carry ownership. Lightmaps, Textures and the others are aliases
    // that may be pointed at another container, which is why the destructor deletes through the
    // Own pointers alone.
    OwnLightmaps = new CTextureAPIContainer;
    OwnLightmaps->init(this);
    Lightmaps = LightmapsDraw = OwnLightmaps;
    OwnTextures = new CTextureAPIContainer;
    OwnTextures->init(this);
    Textures = MaterialTextures = StageTextureContainer = EffectTextures = OwnTextures;
}

C3DAPIBASE::~C3DAPIBASE() {
    delete OwnTextures;
    delete OwnLightmaps;
    OwnTextures = OwnLightmaps = nullptr;
    States.clear();
}

// ---------------------------------------------------------------------------------------------
// Video start-up.

int C3DAPIBASE::InitVideoWindowed(int width, int height, int) {
    if (!TheClass3DAPI) TheClass3DAPI = this;
    States.set(89, 0);
    VertexLighting = 0;
    WindowWidth = width;
    WindowHeight = height;
    StencilAvailable = 0;
    for (CLightAPI& l : Lights) l.Enabled = 0;
    // openglstuff runs only while no device objects exist. On failure DeviceObjectsCreated is
    // still 0 and StencilAvailable stays 0, so a later call goes through the whole start again.
    if (!DeviceObjectsCreated && openglstuff() < 0) return -1;
    StencilAvailable = 1;
    if (DeviceObjectsCreated) {
        VertexBufferContainer.Restore();
        // The start's culling again (Misc), on with clockwise front faces: started again (the
        // window resized, the next test of a process), the device would keep what the last draw
        // left, culling off or the winding unset.
        SetParams(4, 1);
        SetParams(4, 5);
    } else {
        Textures->clean();
        Misc();
    }
    DeviceObjectsCreated = 1;
    SecondaryActive = -1;
    // GL starts with GL_LESS. With GL_LEQUAL a fragment at depth 0.5 also passes over a stored
    // 0.5, so geometry drawn again at the same depth is not rejected.
    glDepthFunc(GL_LEQUAL);
    return 1;
}

// Differs from InitVideoWindowed in that it neither runs openglstuff nor changes StencilAvailable,
// so capability flags and secondary surfaces stay as they are. It returns 1 on every path.
int C3DAPIBASE::InitVideo(int width, int height, int) {
    if (!TheClass3DAPI) TheClass3DAPI = this;
    States.set(89, 0);
    VertexLighting = 0;
    WindowWidth = width;
    WindowHeight = height;
    for (CLightAPI& l : Lights) l.Enabled = 0;
    if (DeviceObjectsCreated) {
        VertexBufferContainer.Restore();
    } else {
        Textures->clean();
        Misc();
    }
    DeviceObjectsCreated = 1;
    SecondaryActive = -1;
    glDepthFunc(GL_LEQUAL);
    return 1;
}

int C3DAPIBASE::openglstuff() {
    // State 68 holds the largest surface side. Misc limits the secondary sizes with it and
    // CheckDevice(6) tests it.
    States.set(68, 8192);
    Multitexture = 1;
    G_PS = 0;
    G_Multitexture = 1;
    G_Dot3 = 1;
    G_VertexProgram = 0;
    G_PS2X = 1;
    RenderTextures = 1;
    for (int k = 0; k < NumberOfSecondary && k < SECONDARY_SURFACES; k++) {
        // A requested side of 10000 becomes 8192. A height of 0 passes through unchanged and is
        // replaced by the width below.
        if (SecondarySize[k] > 8192) SecondarySize[k] = 8192;
        if (SecondaryHeight[k] > 8192) SecondaryHeight[k] = 8192;
        // A surface given a width and a height before start-up keeps both; the others are square.
        int h = SecondaryHeight[k] > 0 ? SecondaryHeight[k] : SecondarySize[k];
        if (!setupRenderTexture(k, SecondarySize[k], h)) return -1;
    }
    SetParams(9, SURFACE_WINDOW);
    return 0;
}

// Makes a 16 by 16 texture of one grey level; 768 is 16 * 16 * 3 bytes of RGB. The new texture is
// left bound on the active unit.
void C3DAPIBASE::makePlainTexture(uint32_t* name, unsigned char value) {
    unsigned char* pixels = (unsigned char*)std::malloc(768);
    std::memset(pixels, value, 768);
    // The unpack settings are global GL state. A row length or skip left by an earlier upload
    // would make GL read past the 768 bytes, so they are set to tightly packed rows of 48 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glEnable(GL_TEXTURE_2D);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // State 88 chooses the levels: 0 uploads the base level alone, 1 builds mipmaps and filters
    // between them, and another value builds them but samples the base level. A mipmap filter over
    // a lone base level would leave the texture incomplete.
    int mip = States.getState(88);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip == 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    if (mip == 0)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    else
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, 16, 16, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    // GL has copied the pixels by the time the upload call returns, so the buffer can go.
    std::free(pixels);
    *name = t;
}

void C3DAPIBASE::makeInternalBuffers() {
    // A quad takes 4 vertices and 6 indices, so 4096 and 6144 both mean 1024 quads; change the two
    // together. The value 3 marks the line buffers, which get a single triangle of indices.
    struct {
        CVertexBuffer* vb;
        uint32_t flags;
        int vertices, indices;
    } const BUFFERS[] = {
        {&QuadBatch, 0x4000087, 4096, 6144},   {&SecondQuadBatch, 0x40004c7, 4096, 6144},
        {&SingleQuadD, 0x4000087, 4, 6},       {&SingleQuadC, 0x4000003, 4, 6},
        {&SingleQuadB, 0x40000c7, 4, 6},       {&ScreenLines, 0x4000003, 512, 3},
        {&WorldLines, 0x4000003, 512, 3},      {&SingleQuadA, 0x6000000, 4, 6},
    };
    for (const auto& b : BUFFERS) {
        b.vb->SetAPI(this);
        b.vb->Grouped = 0;
        b.vb->Type = b.flags;
        b.vb->Init(b.vertices, b.indices);
        b.vb->LockIndices();
        if (b.indices == 3) {
            b.vb->SetIndices(0, 0, 1, 2);
        } else {
            // Quad k uses vertices 4k to 4k+3, split along the diagonal from the first to the
            // third. For k = 1, triangle 2 is 4, 5, 6 and triangle 3 is 4, 6, 7. The pattern is
            // written once, so filling a batch needs vertices only.
            for (int k = 0; k < b.indices / 6; k++) {
                b.vb->SetIndices(2 * k, 4 * k, 4 * k + 1, 4 * k + 2);
                b.vb->SetIndices(2 * k + 1, 4 * k, 4 * k + 2, 4 * k + 3);
            }
        }
        b.vb->UnlockIndices();
    }
    // These three stay locked with a count of 0, ready to be filled; Misc does the same for
    // QuadBatch.
    ScreenLines.LockVertices();
    ScreenLineCount = 0;
    WorldLines.LockVertices();
    WorldLineCount = 0;
    SecondQuadBatch.LockVertices();
    SecondQuadCount = 0;
}

void C3DAPIBASE::Misc() {
    lib3d_prevdt = getLIB3DTime();
    pushLines();
    Flush();
    SetParams(4, 1);  // culling on, winding undetermined
    SetParams(4, 5);  // clockwise front faces
    // Every effect is attached to this object, also those marked 0; the continue skips only the
    // handing over of the source.
    for (CBuiltinEffect* b = BUILTIN; b->effect; b++) {
        b->effect->SetAPI(this);
        b->effect->BasicEffect();
        if (!b->compile) continue;
        if (LOGING) LIB3DLog(b->name);
        // Compiled at its first use (a run draws with a few of them); a failure is logged then
        // and the effect stays not ready.
        b->effect->DeferVertexProgram(b->source);
    }
    // This effect has no row in BUILTIN, so it is set up here and released in MiscFree by hand.
    PlainQuadEffect.SetAPI(this);
    PlainQuadEffect.BasicEffect();
    PlainQuadEffect.DeferVertexProgram(shader_hll_quad_plain);
    makeInternalBuffers();
    setPO(&Screen2D, (float)WindowWidth, (float)WindowHeight);
    QuadBatch.LockVertices();
    QuadCount = 0;
    // Defaults apply once: the flag stays set, so sizes chosen later survive another start. With a
    // DefaultSurfaceSize of 512, surface 0 gets 256 and the others 512, before the limit from
    // state 68.
    if (!SecondarySizesSet) {
        SecondarySize[0] = DefaultSurfaceSize / 2;
        for (int k = 1; k < SECONDARY_SURFACES; k++) SecondarySize[k] = DefaultSurfaceSize;
        SecondarySizesSet = 1;
    }
    int maxSize = States.getState(68);
    for (int k = 0; k < SECONDARY_SURFACES; k++)
        if (SecondarySize[k] > maxSize) SecondarySize[k] = maxSize;
    static const uint32_t WORK_FLAGS[4] = {3, 0x83, 0x87, 0x687};
    for (int k = 0; k < 4; k++) {
        WorkBuffers[k].Type = WORK_FLAGS[k];
        WorkBuffers[k].Init(20000, 20000);
    }
    // Points into WorkBuffers and owns nothing; the buffer is released with the array.
    ProjectionBuffer = &WorkBuffers[2];
    DepthQuads = 0;
    DepthTestOn = DepthWriteOn = 0;
    makePlainTexture(&BlackTexture, 0);
    makePlainTexture(&WhiteTexture, 255);
    EffectZBuffer = EffectZWrite = 500;
    BoundEffect = nullptr;
}

void C3DAPIBASE::MiscFree() {
    for (CVertexBuffer& w : WorkBuffers) w.Release();
    for (CBuiltinEffect* b = BUILTIN; b->effect; b++) b->effect->Release();
    PlainQuadEffect.Release();
    // Both quad batches have been locked since start-up, so they are unlocked before their
    // Release.
    QuadBatch.UnlockVertices();
    SecondQuadBatch.UnlockVertices();
    QuadCount = SecondQuadCount = 0;
    SecondQuadBatch.Release();
    QuadBatch.Release();
    SingleQuadB.Release();
    ScreenLines.Release();
    WorldLines.Release();
    SingleQuadA.Release();
    SingleQuadD.Release();
    SingleQuadC.Release();
    GLuint t[2] = {BlackTexture, WhiteTexture};
    glDeleteTextures(2, t);
    // The names are zeroed so that a deleted texture is not used again; glDeleteTextures ignores
    // 0, so repeating this step does no harm.
    BlackTexture = WhiteTexture = 0;
}

void C3DAPIBASE::FreeVideo() {
    MiscFree();
    VertexBufferContainer.Release();
    ReleaseLightmaps();
    Textures->delAll();
}

// The full shutdown: it clears DeviceObjectsCreated, so a second call returns at once and the next
// start goes through Misc again. The context must still be current.
void C3DAPIBASE::CloseVideo() {
    if (!DeviceObjectsCreated) return;
    // The window is selected before the surfaces are deleted, so that none of them is the active
    // target when it goes.
    SetParams(9, SURFACE_WINDOW);
    FreeVideo();
    for (int k = 0; k < SECONDARY_SURFACES; k++) cleanRenderTexture(k);
    BoundEffect = nullptr;
    DeviceObjectsCreated = 0;
    SecondaryActive = -1;
}

// Leaves DeviceObjectsCreated set and the internal objects in place, so the next start takes the
// Restore path instead of building them anew.
void C3DAPIBASE::DeInitVideo() {
    Textures->delAll();
    VertexBufferContainer.Release();
}

int C3DAPIBASE::FreeAllTextures() {
    Textures->delAll();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Frame.

bool C3DAPIBASE::BEGIN() {
    for (int32_t& c : Counters) c = 0;
    // Work queued before the frame is sent out first; otherwise it would be drawn with the depth
    // settings made below.
    pushLines();
    Flush();
    States.set(81, 259);
    glDepthFunc(GL_LEQUAL);
    BoundEffect = nullptr;
    EffectZBuffer = EffectZWrite = 508;
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask as well: with writes off, a depth clear later in the frame
    // would change nothing.
    glDepthMask(GL_TRUE);
    // The cache follows GL, so that a later request to switch depth off is not skipped.
    DepthTestOn = DepthWriteOn = 1;
    return true;
}

void C3DAPIBASE::END() {
    // Must come before the switch of target, so that pending quads land in the surface they were
    // queued for.
    Flush();
    if (SecondaryActive != -1) {
        // Selecting the window also binds its frame buffer and viewport: drawing after the
        // frame must not land in the secondary surface.
        if (RenderTextures) glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, WindowWidth, WindowHeight);
        SecondaryActive = -1;
        surfaceMatrices(WindowWidth, WindowHeight, true);
    }
}

// The rate comes from one interval, swap included, and is not averaged: 0.020 s gives 20 ms and an
// FPS of 50. Without a swap callback only the timing is done.
void C3DAPIBASE::FlipDoubleBuffer() {
    if (SwapBufferC) SwapBufferC();
    double t = getLIB3DTime();
    float ms = (float)((t - lib3d_prevdt) * 1000.0);
    lib3d_prevdt = t;
    FPS = 1000.0f / ms;
}

// ---------------------------------------------------------------------------------------------
// Clears.

void C3DAPIBASE::ClearVideoAndZBuffer(float r, float g, float b, float a) {
    if (StencilAvailable) {
        glClearStencil(0);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glStencilMask(0xFFFFFFFF);
    } else {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void C3DAPIBASE::ClearVideoAndZBuffer() { ClearVideoAndZBuffer(0.0f, 0.0f, 0.0f, 0.0f); }

void C3DAPIBASE::ClearVideoAndZBuffer(float r, float g, float b) { ClearVideoAndZBuffer(r, g, b, 0.0f); }

void C3DAPIBASE::ClearZBuffer() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// Returns this object so that calls can be chained; without a stencil it does nothing else.
C3DAPIBASE* C3DAPIBASE::ClearStencilBuffer() {
    if (StencilAvailable) {
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilMask(0xFFFFFFFF);
    }
    return this;
}

bool C3DAPIBASE::CheckDevice(int code) {
    switch (code) {
    case 1: return StencilAvailable != 0;
    case 2: return G_Multitexture != 0;
    case 3: return RenderTextures != 0;
    case 4: return G_Dot3 != 0;
    case 5: return G_PS != 0;
    case 6: {
        // The side must exceed 256: 8192 gives true, while 256 itself and -666 give false.
        int s = States.getState(68);
        return s != -666 && s > 256;
    }
    default: return false;
    }
}

// Returns the value just stored, not the previous one.
int C3DAPIBASE::SetFlag(int selector) {
    GroupSelector = selector;
    return selector;
}

// ---------------------------------------------------------------------------------------------
// Time, log and utilities.

double getLIB3DTime() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Drops the time passed so far, so that a long pause does not count in the next measurement.
void TimeInitFPS() { lib3d_prevdt = getLIB3DTime(); }

// Returns milliseconds since the last measurement, not a rate, and starts the next interval.
float TimeGetFPS() {
    double t = getLIB3DTime();
    float ms = (float)((t - lib3d_prevdt) * 1000.0);
    lib3d_prevdt = t;
    return ms;
}

void LIB3DLog(const char* text) {
    // The first call of a run empties the file and later ones append. Opening and closing it for
    // each line hands the text to the system at once, so it survives a crash of the program.
    FILE* f = std::fopen(logfilelib3D, LIB3Dfirst ? "w" : "a");
    if (f) {
        std::fprintf(f, "%s\n", text ? text : "");
        std::fclose(f);
    }
    // Cleared even when the file could not be opened, so a later successful call appends.
    LIB3Dfirst = 0;
}

// The text "pos" with the vector 1, 2, 3 gives "pos:1.000000,2.000000,3.000000".
void LIB3DLog(const char* text, CVector v) {
    char line[1024];  // longer texts are cut to the line
    std::snprintf(line, sizeof(line), "%s:%f,%f,%f", text ? text : "", v.x, v.y, v.z);
    LIB3DLog(line);
}

void LIB3DLog(const char* text, int value) {
    char line[1024];
    std::snprintf(line, sizeof(line), "%s:%d", text ? text : "", value);
    LIB3DLog(line);
}

// Relies on glGetString giving null when no context is current.
bool GLContextCurrent() { return glGetString(GL_VERSION) != nullptr; }

// Compares whole words separated by spaces, where a plain substring search would accept prefixes:
// GL_EXT_texture (14 characters) does not match GL_EXT_texture3D (16).
bool CheckExtension(const char* name, const char* list) {
    if (!name || !list) return false;
    size_t L = std::strlen(name);
    const char* p = list;
    while (*p) {
        const char* end = std::strchr(p, ' ');
        size_t n = end ? (size_t)(end - p) : std::strlen(p);
        if (n == L && std::strncmp(p, name, L) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

// Tests by opening for reading, so a file that exists but may not be read counts as absent, as
// does a null path.
int FichierExistant(const char* path) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

// Rounds up to a power of two: 100 gives 128, 64 stays 64, and 1 or less gives 1. The bound in the
// loop keeps the shift from overflowing.
int Exposantde2(int n) {
    // 2^30 is the largest power of two an int holds; larger requests get it.
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// Counts the processors online at the moment of the call; a failure of sysconf comes through as
// -1.
int getNumCores() { return (int)sysconf(_SC_NPROCESSORS_ONLN); }

