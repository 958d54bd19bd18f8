/*
 * Keeps a list of bank scenes and previews their objects one at a time. Loading a bank gives each
 * used texture slot a small placeholder, then worker threads decode the real textures while
 * step(), called repeatedly on the main thread, starts further jobs and uploads finished ones. A
 * job's state carries the hand-over: 0 may be started, 666 is running, 1 is decoded and waiting,
 * -1 is unused or already collected. Each bank has its own texture containers, so work on them on
 * the render device is bracketed by install() and uninstall().
 */
#include "gui/bankadded.h"

#include "animation/bones/animclass.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/matrix.h"
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/textures.h"
#include "render/vertexbuffer.h"
#include "scene/banks.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

CList<BANK*> BankFolder;
int BankFolderIndex = -1;

namespace {

constexpr int PREVIEW_SURFACE = 50039;
// The bank scene's load: objects and lights kept, textures left packed for the bank's own jobs
// (the scene's own deferred workers are not started), the first passes of its bumps only.
constexpr unsigned BANK_LOAD = SCENE_LOAD_KEEP_RESOURCES | SCENE_LOAD_STOP_AFTER_BUMPS | SCENE_LOAD_KEEP_LIGHTS |
                               SCENE_LOAD_DEFERRED | SCENE_LOAD_NO_DEFERRED_START;

// Shared by the banks: opaque white for the colour, and one constant level for the bump so that it
// has no relief.
unsigned char white16[16 * 16 * 4];
unsigned char flat16[16 * 16];

void placeholders() {
    std::memset(white16, 255, sizeof white16);
    std::memset(flat16, 128, sizeof flat16);
}

// Only sets entries, so the caller clears the array first; faces with a texture number outside the
// slots are ignored.
void markFaces(const CObject3D* o, bool* marked) {
    for (int f = 0; f < o->nFaces; f++) {
        const int n = o->Faces[f].nT;
        if (n >= 0 && n < BANK_TEXTURE_SLOTS) marked[n] = true;
    }
}

// Starts the jobs of every slot the object's faces use that is not decoded yet.
void requestObject(BANK& b, int i) {
    ZOR& z = *b.scene;
    if (i < 0 || i >= z.NbWorldObjects || i >= 8192 || !z.WorldObjects[i]) return;
    bool marked[BANK_TEXTURE_SLOTS] = {};
    markFaces(z.WorldObjects[i], marked);
    // Set even if start() refuses some slots, so draw() asks only once for each object.
    b.requested[i] = 1;
    for (int s = 0; s < BANK_TEXTURE_SLOTS; s++)
        if (marked[s] && !z.Unpacked[s]) b.start(s);
}

}  // namespace

void threadunpack(BankJob* job) {
    // The frame-time reset that a successful decode asks for is the collector's (main thread).
    job->decoded.store(job->scene->UnpackTexture(job->slot), std::memory_order_relaxed);
    // The release pairs with the acquire in step(): whoever reads 1 also sees the decoded flag and
    // the pixels written before it. A failed decode reports 1 as well, so its slot is still
    // collected.
    job->state.store(1, std::memory_order_release);
}

BANK::~BANK() { free(); }

// Cuts the name at its first dot and returns what followed: "a.b.c" leaves "a" and returns "b.c",
// a pointer into name itself. A second call finds no dot and returns an empty string.
const char* BANK::set() {
    char* dot = std::strchr(name, '.');
    if (!dot) return "";
    *dot = 0;
    return dot + 1;
}

void BANK::install() {
    C3DAPIBASE& R = Render;
    // Draws still queued must go out with the containers they were issued under, before the
    // switch.
    R.Flush();
    R.SetTextureContainer(textures);
    R.SetLightmapContainer(lightmaps);
    R.LightmapList = &texture_list;
}

// Goes back to the device's own containers, not to whatever was set before install(), so the pairs
// cannot be nested between banks.
void BANK::uninstall() {
    C3DAPIBASE& R = Render;
    R.Flush();
    R.SetTextureContainer(R.OwnTextures);
    R.SetLightmapContainer(R.OwnLightmaps);
    R.LightmapList = &R.OwnLightmapList;
}

bool BANK::start(int slot) {
    if (!scene || slot < 0 || slot >= BANK_TEXTURE_SLOTS) return false;
    BankJob& j = jobs[slot];
    if (j.state.load(std::memory_order_acquire) != 0) return false;
    // Assigning to a std::thread that is still joinable terminates the program.
    if (j.worker.joinable()) j.worker.join();
    j.scene = scene;
    j.slot = slot;
    // Stored before the thread exists; afterwards it could overwrite the worker's 1 and the result
    // would never be collected.
    j.state.store(666, std::memory_order_release);
    running.fetch_add(1, std::memory_order_relaxed);
    j.worker = std::thread(threadunpack, &j);
    return true;
}

// Waits only: finished jobs stay at state 1 and still count in running until step() collects them.
void BANK::join() {
    for (BankJob& j : jobs)
        if (j.worker.joinable()) j.worker.join();
}

// Call it on a bank that holds nothing, as after free(), because the scene and container pointers
// are simply overwritten.
bool BANK::load() {
    placeholders();
    leaving = 0;
    next_unpack = 0;
    textures = new CTextureAPIContainer;
    textures->init(&Render);
    lightmaps = new CTextureAPIContainer;
    lightmaps->init(&Render);
    // Installed before the scene loads, so the textures it creates land in the bank's containers.
    install();
    scene = new ZOR;
    std::memset(requested, 0, sizeof requested);
    ZOR& z = *scene;
    z.RenderDevice = &Render;
    z.AnimContainer = &anim_container_by_default_bank;
    z.ResetWorldObjectsAndTextures();
    z.SetEnviroPrecalc(z.EnviroTexture);
    for (int code : {18, 16, 3, 6, 27}) z.SetParams(code);
    z.SetShadowVolumeLength(Scene.ShadowVolumeLength);
    // The setting taken over from the edited scene: its shadow method, which decides the depth of
    // the shadow-map records the load keeps.
    z.shadowMethod = Scene.shadowMethod;
    const unsigned flags = BANK_LOAD | (z.shadowMethod == 1 ? SCENE_LOAD_SHADOW_LEVEL2 : 0u);
    if (!z.Load(path, flags)) {
        std::fprintf(stderr, "kestomar: the bank '%s' does not load: %s\n", path, z.loadError.c_str());
        uninstall();
        free();
        return false;
    }
    // Tracks the load put in this container, which the banks share, are dropped at once; the
    // preview draws without them.
    if (anim_container_by_default_bank.active) {
        ANIM_ReleaseTracks(&anim_container_by_default_bank);
        std::memset(&anim_container_by_default_bank, 0, sizeof anim_container_by_default_bank);
    }
    texture_count = 0;
    C3DAPIBASE& R = Render;
    for (int s = 0; s < BANK_TEXTURE_SLOTS; s++) {
        // start() accepts only state 0, so unused slots stay refused, and used ones open up once
        // their placeholder exists.
        jobs[s].state.store(-1, std::memory_order_relaxed);
        if (!z.Textures[s].used) continue;
        // Packs the used slots: with 0, 3 and 7 in use, texture_slots begins 0, 3, 7 and
        // texture_count is 3.
        texture_slots[texture_count++] = s;
        R.FreeTexture(s);
        R.CreateTexture(s, 16, 16, white16, 16, 16, 0);
        z.CreateBumpMap(s, flat16, 16, 16);
        jobs[s].state.store(0, std::memory_order_relaxed);
    }
    running.store(0, std::memory_order_relaxed);
    // The textures of the first two objects, decoded before the bank opens.
    for (int i = 0; i < 2; i++) requestObject(*this, i);
    // Waited for by joining them (no polling); their results are collected by the first step.
    join();
    LEVELEDIT_TIME_DT = 1.0f;
    uninstall();
    loaded = 1;
    return true;
}

void BANK::free() {
    // The workers read the scene through their job, so they must end before it is deleted.
    join();
    for (BankJob& j : jobs) j.state.store(-1, std::memory_order_relaxed);
    running.store(0, std::memory_order_relaxed);
    if (scene || textures || lightmaps) {
        // The scene is cleaned with the bank's containers current, then the device gets its own
        // back before these are deleted, so it keeps no pointer to them.
        if (textures) install();
        if (scene) {
            scene->Clean();
            delete scene;
            scene = nullptr;
        }
        uninstall();
        if (textures) {
            textures->delAll();
            delete textures;
        }
        if (lightmaps) {
            lightmaps->delAll();
            delete lightmaps;
        }
        textures = lightmaps = nullptr;
        texture_list.Free();
    }
    loaded = 0;
    selected_texture = selected_object = -1;
    angle = object_scroll = object_speed = texture_scroll = texture_speed = 0;
    texture_count = 0;
}

void BANK::step() {
    if (!loaded || !scene) return;
    // At most one background job starts per step. running falls on collection, not when a thread
    // ends, so uncollected results hold back new jobs.
    if (next_unpack < BANK_TEXTURE_SLOTS && !leaving &&
        running.load(std::memory_order_relaxed) <= BANK_BACKGROUND_JOBS) {
        start(next_unpack);
        // Advances even when start() refuses, passing over unused slots and those an object
        // already requested.
        next_unpack++;
    }
    C3DAPIBASE& R = Render;
    bool installed = false;
    for (int s = 0; s < BANK_TEXTURE_SLOTS; s++) {
        BankJob& j = jobs[s];
        if (j.state.load(std::memory_order_acquire) != 1) continue;
        if (j.worker.joinable()) j.worker.join();
        // Collected for good: the slot is not decoded again until the bank is reloaded.
        j.state.store(-1, std::memory_order_relaxed);
        running.fetch_sub(1, std::memory_order_relaxed);
        if (j.decoded.load(std::memory_order_relaxed)) LEVELEDIT_TIME_DT = 1.0f;
        // The switch flushes the device, so it is made once, and only in a step that has something
        // to upload.
        if (!installed) {
            install();
            installed = true;
        }
        const InfoTexture& t = scene->Textures[s];
        // Without pixels the white placeholder stays in place.
        if (t.pixels && t.width > 0 && t.height > 0) {
            R.FreeTexture(s);
            R.CreateTexture(s, t.width, t.height, t.pixels, t.width, t.height, 1);
        }
        const InfoTexture& b = scene->Bumps[s];
        if (b.used && b.pixels && b.width > 0 && b.height > 0)
            scene->CreateBumpMap(s, b.pixels, b.width, b.height);
        else
            scene->CreateBumpMap(s, flat16, 16, 16);
    }
    if (installed) uninstall();
    // Left with jobs running: freed (once they are joined) and loaded again when it comes back.
    if (leaving && running.load(std::memory_order_relaxed) > 0) leaving = loaded = 0;
}

// Needs a bank whose scene is set. Textures not yet collected show as placeholders.
void BANK::draw(int object) {
    ZOR& z = *scene;
    if (object < 0 || object >= z.NbWorldObjects || object >= 8192 || !z.WorldObjects[object]) return;
    CObject3D* o = z.WorldObjects[object];
    C3DAPIBASE& R = Render;
    // Built on the first draw and kept; the radius computed here also sets the camera distance
    // below.
    if (!z.WorldBonesVB[object]) {
        o->Radius = o->CalculateRadius();
        o->CalculateNormals(-1);
        z.WorldBonesVB[object] = R.CreateMultiGroupFrom(o, 0xA0008D);
    }
    R.SetParams(9, PREVIEW_SURFACE);
    R.SetParams(8, 37);
    R.SetViewport(0, 0, R.GetWidth(), R.GetHeight());
    R.ClearVideoAndZBuffer();
    R.SetProjection();
    R.SetParams(1, 0);
    // Drawn before install(), while texture numbers still refer to the device's own container.
    R.SetTexture(1089);
    R.Quad(0, 0, (float)R.GetWidth(), (float)R.GetHeight(), 0, 0, 1, 1, 1, 1, 1);
    R.Flush();
    R.ClearZBuffer();  // the background leaves the object's depths free
    R.SetParams(1, 1);
    install();
    if (!requested[object] && !leaving) requestObject(*this, object);
    // The camera from the vertex box (min from 1000, max from -1000).
    CVector mn = vmake(1000, 1000, 1000), mx = vmake(-1000, -1000, -1000);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        mn = vmake(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx = vmake(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
    }
    // With no vertices the box would stay inverted, from 1000 down to -1000, so its sizes are
    // replaced by zeros.
    const bool empty = o->nVertices == 0;
    const float dx = mx.x - mn.x, dz = mx.z - mn.z;
    const float d = empty ? 0.0f : std::max(2.0f, std::sqrt(dx * dx + dz * dz));
    const float h = empty ? 0.0f : mx.y - mn.y;
    const float c = empty ? 0.0f : mx.y - h / 2;
    // For a box of 3 by 4 with height 2, top at 2 and radius 3: d = 5, h = 2, c = 1 and D = 2 + 1
    // + 5 = 8. As 2 is not under 0.2 * 5, the eye is at (0, 0.5, 4), looking at (0, 1, 0).
    const float D = 2.0f / 3.0f * o->Radius + h / 2 + d;
    const bool flat = d > 0.5f && h < 0.2f * d;
    const CVector eye = flat ? vmake(0, c - 3.2f, D / 6) : vmake(0, c - 0.5f, D / 2), at = vmake(0, c, 0);
    CMatrix view;
    view.Id();
    view.View(eye, vsub(at, eye), 0);
    R.SetViewport(0, 0, R.GetWidth(), R.GetHeight());
    // A field of view of its own: the window's focal length would narrow it to the surface's size.
    R.SetProjectionFov(45.0f, 1.0f);
    R.LoadViewMatrix(view);
    CMatrix world;
    world.Id();
    // Each object starts at its own angle, in degrees: object 100 at about 97.4, plus the bank's
    // current angle.
    world.RotationDegre(0, (float)object * 0.9738937616f + angle, 0);
    R.LoadWorldMatrix(world);
    // A bank scene is a passive store without effects of its own: the edited scene's stands in.
    CVertexBuffer* effect = z.EffectSlots[effect_BUMPWO_D_AMB];
    if (!effect) effect = Scene.EffectSlots[effect_BUMPWO_D_AMB];
    // If neither scene has the effect, the object is drawn with none set.
    if (effect) {
        CMatrix id;
        id.Id();
        effect->setMatrix("REFLEC", id);
        effect->setMatrixViewProj("VIEWPROJ");
        effect->setMatrix("WORLD", world);
        effect->setVector4("LightDir", CVector4{0.70710677f, -0.70710677f, 0, 0});
        effect->setVector4("Color", CVector4{1, 1, 1, 1});
        effect->setVector4("Ambient", CVector4{0.5f, 0.5f, 0.5f, 1});
    }
    R.SetParams(21, 264);
    R.SetParams(21, 16);
    R.SetParams(21, 257);
    R.SetParams(6, 1);
    R.SetParams(1, 1);
    R.SetParams(4, 0);
    R.SetVertexBuffer(z.WorldBonesVB[object]);
    R.SetEffect(effect);
    R.DrawVertexBuffer();
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(21, 265);
    R.SetEffect(nullptr);
    R.SetParams(9, 13);
    uninstall();
}

// Appends to BankFolder, so calling it again without freeBankFolder() lists the banks twice. An
// empty list still returns true, with the index left alone.
bool loadBankFolder() {
    char path[1100];
    std::snprintf(path, sizeof path, "%.1000s/Banks/banklist.txt", ExecutablePath);
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "kestomar: no bank list '%s'\n", path);
        return false;
    }
    char line[1024];
    int n = 0;
    bool more = true;
    while (more) {
        n = 0;
        // An int, so that EOF differs from every byte. Blanks are dropped anywhere in the line:
        // "my bank.dat" is read as "mybank.dat".
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n')
            if (c != '\t' && c != '\r' && c != ' ' && n < (int)sizeof line - 1) line[n++] = (char)c;
        // Tested after the line is read, so a last line without a newline is still added.
        more = c != EOF;
        line[n] = 0;
        if (!n) continue;
        BANK* b = new BANK;
        std::snprintf(b->path, sizeof b->path, "%.1000s/Banks/%s", ExecutablePath, line);
        std::snprintf(b->name, sizeof b->name, "%s", line);
        BankFolder.Add(b);
    }
    std::fclose(f);
    if (BankFolder.count > 0) {
        BankFolderIndex = 0;
        // Only the displayed name loses its extension; path was built from the full line.
        for (CElement<BANK*>* e = BankFolder.first; e; e = e->next) e->data->set();
    }
    return true;
}

void freeBankFolder() {
    // Deleting a bank joins its workers and releases its textures through the device, which must
    // still exist.
    for (CElement<BANK*>* e = BankFolder.first; e; e = e->next) delete e->data;
    BankFolder.Free();
    BankFolderIndex = -1;
}

// Gives 1 for a directory, 0 for another kind of entry and -1 if stat fails; stat follows links,
// so a link to a directory gives 1.
int isDirUnix(const char* entry) {
    struct stat st;
    if (stat(entry, &st) != 0) return -1;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}
