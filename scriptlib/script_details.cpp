#include "scriptlib/script_details.h"

#include "core/framestate.h"
#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/secondary.h"
#include "scene/stream/lzcompress.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/runservices.h"
#include "scriptlib/scriptargs.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int DETAIL_LIST = decltype(CObject3D::DetailTextureList)::Size;  // room of an object's list
enum DetailFormat { DETAIL_PNG, DETAIL_JP2, DETAIL_HEIGHTS };

// One decode of a slot's half: the compressed bytes copied on the main thread (the slot may be
// freed or replaced meanwhile); the worker writes `image` and sets `done` last.
struct DetailJob {
    ZOR* scene = nullptr;
    int slot = 0;
    bool bump = false;
    int format = DETAIL_PNG;
    int alpha = 255;                // what an image without alpha gets
    int width = 0, height = 0;      // of the packed heights
    std::string data;
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    std::atomic<int> done{0};
    std::thread worker;
};

// The decodes in the order they started (main thread only).
std::deque<std::unique_ptr<DetailJob>> jobs;

// The decode of a job's copy into its image; `done` is set last.
void decodeCopy(DetailJob* job) {
    IMAGE_DATAS im = {nullptr, 0, 0, 0, 0};
    if (job->format == DETAIL_PNG) {
        // The opacity goes with this decode, never through the process-wide value another decode
        // may be setting at the same time.
        _READ_PNG_FROM_MEM(job->data.data(), (int)job->data.size(), &im, 6, job->alpha);
    } else if (job->format == DETAIL_JP2) {
        READ_JPEG2000((unsigned char*)job->data.data(), (unsigned int)job->data.size(), &im, 6, job->alpha);
    } else {
        Inflate rec = {2, (int)job->data.size(), (uint32_t)job->width * (uint32_t)job->height, job->data.data()};
        im.data = (unsigned char*)DeflateDatas(&rec);
        im.X = job->width;
        im.Y = job->height;
        im.Grey = 1;
    }
    job->image = im;
    job->done.store(1, std::memory_order_release);
}
// The workers of a texture's decode (its PNG or JPEG 2000 copy) and of a bump map's (its packed
// heights or JPEG 2000 copy).
void DYN_thread(DetailJob* job) { decodeCopy(job); }
void DYN_threadBump(DetailJob* job) { decodeCopy(job); }

// Whether z is still a scene of this run: the main one or a secondary scene's.
bool liveScene(const ZOR* z) {
    if (z == &Scene) return true;
    for (const SecondaryScene* s : SCENES)
        if (s && s->Scene == z) return true;
    return SCENEMODULE && SCENEMODULE->Scene == z;
}

// The pixels of a finished job given to its slot, whose state becomes 1 (a failed decode too).
void handOver(DetailJob& job) {
    if (job.worker.joinable()) job.worker.join();
    IMAGE_DATAS& im = job.image;
    if (liveScene(job.scene)) {
        ZOR& z = *job.scene;
        InfoTexture& t = job.bump ? z.Bumps[job.slot] : z.Textures[job.slot];
        const bool fits = im.data && im.X > 0 && im.Y > 0 && (im.Grey != 0) == job.bump;
        if (t.used && fits && !t.pixels) {
            t.pixels = im.data;
            t.width = im.X;
            t.height = im.Y;
            im.data = nullptr;
        }
        (job.bump ? z.BumpDetailState : z.TextureDetailState)[job.slot] = 1;
    }
    free(im.data);
    im.data = nullptr;
}

// Hands over the finished decodes (all of them, waiting, with wait), oldest first.
void collect(bool wait) {
    for (auto it = jobs.begin(); it != jobs.end();) {
        if (!wait && !(*it)->done.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        handOver(**it);
        it = jobs.erase(it);
    }
}

// Starts the decode of one half of a slot, its state -1. A half without a compressed copy decodes
// to nothing and is still reported decoded.
void startDecode(ZOR* z, int slot, bool bump) {
    // A decode of the same half still running is finished first: one worker per half.
    for (auto it = jobs.begin(); it != jobs.end();) {
        DetailJob& j = **it;
        if (j.scene == z && j.slot == slot && j.bump == bump) {
            handOver(j);
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
    const InfoTexture& t = bump ? z->Bumps[slot] : z->Textures[slot];
    auto job = std::make_unique<DetailJob>();
    job->scene = z;
    job->slot = slot;
    job->bump = bump;
    job->alpha = t.opacity * 255 / 100;
    if (t.jp2 && t.jp2Size > 0) {
        job->format = DETAIL_JP2;
        job->data.assign((const char*)t.jp2, (size_t)t.jp2Size);
    } else if (t.png && t.pngSize > 0) {
        // A bump slot keeps its heights packed, not as a PNG.
        job->format = bump ? DETAIL_HEIGHTS : DETAIL_PNG;
        job->data.assign((const char*)t.png, (size_t)t.pngSize);
        job->width = t.width;
        job->height = t.height;
    } else {
        job->format = DETAIL_HEIGHTS;  // nothing to decode: an empty result
    }
    (bump ? z->BumpDetailState : z->TextureDetailState)[slot] = -1;
    DetailJob* raw = job.get();
    raw->worker = std::thread(raw->bump ? DYN_threadBump : DYN_thread, raw);
    jobs.push_back(std::move(job));
}

bool streamable(const ZOR* z, int slot) { return slot >= 0 && slot < SCENE_TEXTURES && (z->Textures[slot].status & 1); }

// A half raised: at once from pixels in memory, else through a decode.
void raiseTexture(ZOR* z, int slot) {
    if (z->Textures[slot].pixels) z->SetTextureTo(slot, 1);
    else startDecode(z, slot, false);
}
void raiseBump(ZOR* z, int slot) {
    if (z->Bumps[slot].pixels) z->SetBumpTo(slot, 1);
    else startDecode(z, slot, true);
}

// The object's list: the streamable slots its faces use, in increasing order; it stops at its
// room (256).
void buildList(const ZOR* z, CObject3D* o) {
    bool used[SCENE_TEXTURES] = {};
    for (int f = 0; f < o->nFaces && o->Faces; f++) {
        const int n = o->Faces[f].nT;
        if (n >= 0 && n < SCENE_TEXTURES) used[n] = true;
    }
    int count = 0;
    for (int s = 0; s < SCENE_TEXTURES && count < DETAIL_LIST; s++)
        if (used[s] && streamable(z, s)) o->DetailTextureList[count++] = (short)s;
    o->DetailTextureCount = count;
}
// The part of a list that can be read: a count damaged past the room reads as full.
int listed(const CObject3D* o) {
    return o->DetailTextureCount < DETAIL_LIST ? o->DetailTextureCount : DETAIL_LIST;
}

CObject3D* addedAt(ZOR& z, int n) {
    return n >= 0 && n < z.NbAddedObjects && n < SCENE_OBJECTS && z.AddedObjects ? z.AddedObjects[n] : nullptr;
}

// The distance pass over objects at the positions given: marks of the slots they list, 1 near,
// 0 far unless a near object lists the slot too; then each marked slot raised or lowered.
template <typename EACH>
int distancePass(ZOR* z, CVector p, float r, EACH each) {
    signed char marks[SCENE_TEXTURES];
    for (signed char& m : marks) m = -1;
    each([&](int object, CVector position) {
        const CObject3D* o = z->AddedObjects[object];
        const int count = listed(o);
        if (count <= 0) return;
        const bool near = vdist2(position, p) < r * r;
        for (int k = 0; k < count; k++) {
            const int s = o->DetailTextureList[k];
            if (s < 0 || s >= SCENE_TEXTURES) continue;
            signed char& m = marks[s];
            if (near) m = 1;
            else if (m == -1) m = 0;
        }
    });
    int sum = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (marks[s] >= 0) sum += TextureDynamicallyTexturesDetails(z, s, marks[s], true, true);
    return sum;
}

bool slotInUse(const InfoTexture* slots, int nt) { return nt >= 0 && nt < SCENE_TEXTURES && slots[nt].used; }

}  // namespace

int ObjectDynamicallyTexturesDetails(ZOR* z, int n, int state) {
    collect(false);
    CObject3D* o = addedAt(*z, n);
    if (!o) return 0;
    if (o->DetailTextureCount < 0) buildList(z, o);
    bool changed = false;
    const int count = listed(o);
    for (int k = 0; k < count; k++) {
        const int s = o->DetailTextureList[k];
        if (!streamable(z, s)) continue;
        if (state == 1) {
            if (z->Textures[s].fullSize) continue;
            if (z->TextureDetailState[s] == 0) {
                raiseTexture(z, s);
                changed = true;
            }
            if (z->BumpDetailState[s] == 0 && z->Bumps[s].used) {
                raiseBump(z, s);
                changed = true;
            }
        } else if (z->Textures[s].fullSize && z->TextureDetailState[s] == 0 && z->BumpDetailState[s] == 0) {
            z->SetTextureTo(s, 0);
            z->SetBumpTo(s, 0);
            changed = true;
        }
    }
    return changed ? 1 : 0;
}

int TextureDynamicallyTexturesDetails(ZOR* z, int s, int state, bool texture, bool bump) {
    collect(false);
    if (!streamable(z, s)) return 0;
    InfoTexture& t = z->Textures[s];
    InfoTexture& b = z->Bumps[s];
    int result = 0;
    if (state == 1) {
        if (!t.fullSize && z->TextureDetailState[s] == 0 && texture) {
            raiseTexture(z, s);
            result = 1;
        }
        if (!b.fullSize && z->BumpDetailState[s] == 0 && bump && b.used) {
            raiseBump(z, s);
            return 1;
        }
        return result;
    }
    if (t.fullSize && z->TextureDetailState[s] == 0) {
        result = 1;
        if (texture) z->SetTextureTo(s, 0);
    }
    // A bump slot not in use has no half to report.
    if (b.used && b.fullSize && z->BumpDetailState[s] == 0) {
        result = 1;
        if (bump) z->SetBumpTo(s, 0);
    }
    return result;
}

void ScriptDetailsJoin() { collect(true); }

int ScriptDetailsPending() { return (int)jobs.size(); }

void ResetNbTexsScene(ZOR* z) {
    collect(false);
    for (int i = 0; i < z->NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (CObject3D* o = addedAt(*z, i)) buildList(z, o);
    for (int s = 0; s < SCENE_TEXTURES; s++) z->TextureDetail[s] = z->TextureDetailState[s] = z->BumpDetailState[s] = 0;
}

int script_reset_added_textures_details(Variable*) {
    ResetNbTexsScene(&ScriptRunScene());
    return 0;
}

int script_poll_added_textures_details(Variable*) {
    ZOR& z = ScriptRunScene();
    collect(false);
    bool raised = false;
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        if (!z.Textures[s].used) continue;
        if (z.TextureDetailState[s] == 1) {
            z.TextureDetailState[s] = 0;
            z.SetTextureTo(s, 1);
            raised = true;
        }
        if (z.BumpDetailState[s] == 1) {
            z.BumpDetailState[s] = 0;
            z.SetBumpTo(s, 1);
            raised = true;
        }
    }
    return raised ? 1 : 0;
}

int script_set_added_textures_details(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int n = ScriptWhole(a[0]);
    if (!addedAt(z, n)) {
        if (!SCRIPT_RUNTIME_ERROR.load()) ScriptRuntimeError("setAddedTexturesDetails", "Number of -Additionnals- is overpassed.");
        return 0;
    }
    return ObjectDynamicallyTexturesDetails(&z, n, ScriptWhole(a[1]));
}

int script_set_textures_details(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int nt = ScriptWhole(a[0]);
    if (!slotInUse(z.Textures, nt)) return 0;
    return TextureDynamicallyTexturesDetails(&z, nt, ScriptWhole(a[1]), true, true);
}

int script_set_texture_bump_details(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int nt = ScriptWhole(a[0]);
    const bool texture = ScriptWhole(a[2]) != 0, bump = ScriptWhole(a[3]) != 0;
    if ((!texture && !bump) || !slotInUse(z.Textures, nt)) return 0;
    return TextureDynamicallyTexturesDetails(&z, nt, ScriptWhole(a[1]), texture, bump);
}

int script_get_texture_details(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int nt = ScriptWhole(a[0]);
    return slotInUse(z.Textures, nt) ? z.Textures[nt].fullSize : -1;
}

int script_get_bump_details(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int nt = ScriptWhole(a[0]);
    return slotInUse(z.Bumps, nt) ? z.Bumps[nt].fullSize : -1;
}

int script_process_added_textures_details(Variable* a) {
    ZOR& z = ScriptRunScene();
    collect(false);
    return distancePass(&z, ScriptReadVector(a[0]), ScriptNumber(a[1]), [&](auto visit) {
        for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
            const CObject3D* o = addedAt(z, i);
            if (o && z.AddedVisible && z.AddedVisible[i]) visit(i, o->MatrixObj.Translation());
        }
    });
}

int script_process_clones_textures_details(Variable* a) {
    ZOR& z = ScriptRunScene();
    collect(false);
    return distancePass(&z, ScriptReadVector(a[0]), ScriptNumber(a[1]), [&](auto visit) {
        for (int i = 0; i < z.CloneCount(); i++) {
            const InfoClone& c = z.Clones[i];
            if (c.Type != 2) continue;
            if (addedAt(z, c.WO)) visit(c.WO, c.Position);
        }
    });
}
