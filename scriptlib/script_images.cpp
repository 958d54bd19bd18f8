/*
 * Gives scripts their pixel work: a table of images held in memory, the texture and bump slots of
 * a scene, and textures made straight on the render device. A load into a slot reads its bytes on
 * the main thread, decodes them on a worker thread and waits in a queue until the main thread
 * copies the result into the slot. Most writes to a slot change its memory and set an update mark;
 * UPDATEMEGAZOB collects the finished loads and then uploads the marked slots, so many writes
 * between two calls cost one upload. FREE_IMAGES waits for the queued loads before it frees the
 * images, and needs their scenes still alive.
 */
#include "scriptlib/script_images.h"

#include "core/files.h"
#include "core/framestate.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "image/tga.h"
#include "media/soundbank.h"
#include "render/3d_api_base.h"
#include "scene/imagekernels.h"
#include "scene/scriptpaths.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_details.h"
#include "textures/slotops.h"
#include "scriptlib/scriptargs.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>

// A slot is empty when its data is null; the size and grey fields may still hold the values of an
// image freed earlier, so readers of pixels test data first.
IMAGE_DATAS images[SCRIPT_IMAGES];
// A request that UPDATEMEGAZOB carries out at its next call: -666 reorders the textures, 0 or more
// is passed to DeleteDuplicates, and -1 means nothing is asked.
int OP_TEXTURES = -1;

namespace {

// The longest path a script's image or texture file may have.
constexpr size_t IMAGE_PATH_MAX = 1023;

// One load into a texture or bump slot: the worker decodes `data` into `image` and sets `done`
// last; the main thread reads the image only after it saw `done`.
struct ImageLoadJob {
    int kind = 0;    // 0 texture slot, 1 bump slot from a grey height map, 2 bump from a normal map
    int slot = 0;
    int format = 0;  // 0 PNG, 1 JPEG 2000
    // The texture scene at the moment the load started, so a later script_set_texture_scene does
    // not redirect it. The pointer is not owned: the scene must live until handOver has run.
    ZOR* scene = nullptr;
    // The job holds its own copy of the file bytes, so the worker never reads script memory that
    // may change or go away meanwhile.
    std::string data;
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    std::atomic<int> done{0};
    std::thread worker;
};

// The loads in the order they started (main thread only).
std::deque<std::unique_ptr<ImageLoadJob>> loads;

// The loader thread of a job: its file's bytes decoded into its image; `done` is set last.
void threadloadimage(ImageLoadJob* job) {
    // Starts empty: when a decoder leaves it untouched, data stays null and handOver changes no
    // slot.
    IMAGE_DATAS img = {nullptr, 0, 0, 0, 0};
    if (job->format == 0)
        _READ_PNG_FROM_MEM(job->data.data(), (int)job->data.size(), &img, 0, 0);
    else
        READ_JPEG2000((unsigned char*)job->data.data(), (unsigned int)job->data.size(), &img, 0);
    job->image = img;
    // The release store pairs with the acquire load in collectLoads: a thread that sees 1 also
    // sees the image written just before.
    job->done.store(1, std::memory_order_release);
}

// The finished result of job handed to its slot (main thread).
void handOver(ImageLoadJob& job) {
    // Blocks when the worker still runs, which startLoad and a waiting collectLoads rely on. The
    // join is also needed before the job is destroyed, since destroying a joinable std::thread
    // ends the program.
    if (job.worker.joinable()) job.worker.join();
    IMAGE_DATAS& img = job.image;
    ZOR* z = job.scene;
    bool taken = false;
    if (z && img.data && job.slot >= 0 && job.slot < SCENE_TEXTURES) {
        if (job.kind == 0) {
            InfoTexture& t = z->Textures[job.slot];
            // The slot may have been freed or resized while the worker decoded, so it is tested
            // again here. Nothing is scaled: a 256 x 256 image for a 512 x 512 slot is dropped, as
            // is a grey one.
            if (t.used && !img.Grey && img.X == t.width && img.Y == t.height && img.X > 0 && img.Y > 0) {
                if (!t.pixels) t.pixels = (unsigned char*)malloc((size_t)img.X * img.Y * 4);
                if (t.pixels) {
                    std::memcpy(t.pixels, img.data, (size_t)img.X * img.Y * 4);
                    z->TextureUpdate[job.slot].store(1, std::memory_order_release);
                }
            }
        } else {
            InfoTexture& b = z->Bumps[job.slot];
            if (b.used && img.X == b.width && img.Y == b.height) {
                if (job.kind == 1 && img.Grey) {
                    // The height map is turned into a new normal map that the slot then owns; the
                    // decoded grey image is freed at the end, and the slot's own heights in pixels
                    // stay as they were.
                    unsigned char* normals = getnormalmapfromheightfield(img.data, img.X, img.Y);
                    if (normals) {
                        free(b.normalMap);
                        b.normalMap = normals;
                        z->BumpUpdate[job.slot].store(1, std::memory_order_release);
                    }
                } else if (job.kind == 2 && !img.Grey) {
                    // Here the decoded buffer itself becomes the slot's normal map, so taken keeps
                    // it from being freed below.
                    free(b.normalMap);
                    b.normalMap = img.data;
                    taken = true;
                    z->BumpUpdate[job.slot].store(1, std::memory_order_release);
                }
            }
        }
    }
    if (!taken) free(img.data);
    img.data = nullptr;
}

// Hands over every finished load, oldest first, and forgets it.
void collectLoads(bool wait) {
    for (auto it = loads.begin(); it != loads.end();) {
        ImageLoadJob& job = **it;
        // A load still running is stepped over and does not hold back later ones: with A running
        // and B done, B is handed over and A stays queued. With wait set the test is skipped and
        // the join in handOver does the waiting.
        if (!wait && !job.done.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        handOver(job);
        it = loads.erase(it);
    }
}

// The slot functions work on the scene picked by script_set_texture_scene, while
// script_get_texture_width and script_get_texture_height ask the running program's scene through
// runScene. Both fall back to the main scene when none is set.
ZOR& texScene() { return ActualTextureScene ? *ActualTextureScene : Scene; }
ZOR& runScene() { return ActualScene ? *ActualScene : Scene; }

bool imageSlotOk(int nt) { return nt >= 0 && nt < SCENE_TEXTURES; }
// Null for a number outside the table, which the callers test before they touch the image.
IMAGE_DATAS* imageAt(int n) { return n >= 0 && n < SCRIPT_IMAGES ? &images[n] : nullptr; }


// The bytes the pixels take, one each for grey and four for colour: 3 x 2 gives 6 or 24. The cast
// comes first so the product is worked out in size_t and not in int.
size_t imageBytes(const IMAGE_DATAS& im) {
    if (im.X <= 0 || im.Y <= 0) return 0;
    return (size_t)im.X * im.Y * (im.Grey ? 1 : 4);
}

// Clears just the pixels and their pointer; X, Y and Grey are left, which lets
// script_copy_to_image set them before it calls this. Calling it on an empty slot does nothing.
void freeImageSlot(IMAGE_DATAS& im) {
    free(im.data);
    im.data = nullptr;
}

// Decodes bytes by the extension into im (empty when the extension is none of ours).
void decodeInto(IMAGE_DATAS& im, const char* ext, const char* data, size_t size) {
    // Expects im to be freed already, as its data pointer is overwritten. The names are compared
    // with their case: script_load_image_mem passes the script's own text, so "png" in small
    // letters decodes nothing there.
    IMAGE_DATAS d = {nullptr, 0, 0, 0, 0};
    if (std::strcmp(ext, "PNG") == 0) {
        _READ_PNG_FROM_MEM(data, (int)size, &d, 0, 0);
    } else if (std::strcmp(ext, "TGA") == 0) {
        READ_TGA_FROM_MEM(data, (int)size, &d, 0);
    } else if (std::strcmp(ext, "JP2") == 0 || std::strcmp(ext, "J2K") == 0) {
        READ_JPEG2000((unsigned char*)data, (unsigned int)size, &d, 0);
    } else {
        return;
    }
    im = d;
}

// The scene-folder path of a script's file name; false when it is longer than the limit.
bool composePath(const char* name, std::string* path) {
    // A name that starts with '/' is taken as it stands, any other gets the scene folder in front.
    // The limit counts the whole path, folder included.
    if (!name) return false;
    *path = name[0] == '/' ? std::string(name) : std::string(the_name_of_the_bisounours) + name;
    return path->size() <= IMAGE_PATH_MAX;
}

// The bytes of a script's file: from the scene's inside files, else through the path guard.
// 1 read, 0 missing or unreadable, -1 refused (the guard raised its error).
int fileBytes(const char* fn, const char* name, std::string* bytes, std::string* path) {
    // An inside file wins over one on disk with the same name, and path is then left unset. One
    // without data still counts as read and gives empty bytes.
    if (ZORFile* f = name && ActualScene ? ActualScene->LoadingInsideFile(name) : nullptr) {
        bytes->assign(f->data ? f->data : "", f->data && f->size > 0 ? (size_t)f->size : 0);
        return 1;
    }
    if (!composePath(name, path)) return 0;
    // Cleared first, so that an EACCES seen after the failed read comes from this read and not
    // from some earlier call.
    errno = 0;
    if (ScriptReadFile(fn, *path, bytes)) return 1;
    return errno == EACCES ? -1 : 0;
}

// Slots load from PNG and JPEG 2000 alone; TGA, which decodeInto accepts for the image table,
// gives -1 here.
int formatOf(const char* ext) {
    if (std::strcmp(ext, "PNG") == 0) return 0;
    if (std::strcmp(ext, "JP2") == 0 || std::strcmp(ext, "J2K") == 0) return 1;
    return -1;
}

// Starts the decoding of bytes into a slot; a load of the same slot still running is waited for
// first, so that loads of one slot hand over in the order they started.
void startLoad(int kind, int slot, int format, std::string&& bytes) {
    for (auto it = loads.begin(); it != loads.end();) {
        ImageLoadJob& job = **it;
        // Kinds 1 and 2 both write bump slots and so count as the same target: a normal map for
        // bump 5 waits for a height map still loading into bump 5, but not for a load into texture
        // 5.
        if (job.slot == slot && (job.kind == 0) == (kind == 0)) {
            handOver(job);
            it = loads.erase(it);
        } else {
            ++it;
        }
    }
    auto job = std::make_unique<ImageLoadJob>();
    job->kind = kind;
    job->slot = slot;
    job->format = format;
    job->scene = &texScene();
    job->data = std::move(bytes);
    // The worker gets the plain pointer. Moving the unique_ptr into the queue does not move the
    // job itself, so the address holds until the entry is erased, which happens after the join.
    ImageLoadJob* raw = job.get();
    job->worker = std::thread(threadloadimage, raw);
    loads.push_back(std::move(job));
}

bool slotInUse(int kind, int nt) {
    if (!imageSlotOk(nt)) return false;
    ZOR& z = texScene();
    return (kind == 0 ? z.Textures[nt] : z.Bumps[nt]).used != 0;
}

// Returns 0 whether or not a load was started; the pixels arrive at a later collectLoads. Slot and
// format are tested before the file is read, so a wrong one costs no disk access.
int loadFromFile(const char* fn, Variable* a, int kind) {
    const int nt = ScriptWhole(a[0]);
    if (!slotInUse(kind, nt) || !a[1].text) return 0;
    const int format = formatOf(getExt(a[1].text));
    if (format < 0) return 0;
    std::string bytes, path;
    if (fileBytes(fn, a[1].text, &bytes, &path) != 1) return 0;
    startLoad(kind, nt, format, std::move(bytes));
    return 0;
}

int loadFromMemory(Variable* a, int kind) {
    // a[2] names the variable that holds the bytes, a[1] gives their format as text such as "PNG",
    // and a[3] their count. A name that finds no variable is the one case that gives -1.
    Variable* v = ScriptNamedVariable(a[2]);
    if (!v) return -1;
    const int nt = ScriptWhole(a[0]);
    const int len = ScriptWhole(a[3]);
    if (!slotInUse(kind, nt) || v->type != VAR_STRING || len <= 0 || !a[1].text) return 0;
    const unsigned char* p = ScriptStringBuffer(v, (size_t)len);
    const int format = formatOf(a[1].text);
    if (!p || format < 0) return 0;
    // The bytes are copied into a string of the job's own, so the script may reuse its buffer at
    // once.
    startLoad(kind, nt, format, std::string((const char*)p, (size_t)len));
    return 0;
}

// ------------------------------------------------------------------ texel access

// The slot's pixels when they are the full-size ones of its width x height; null otherwise.
unsigned char* texels(InfoTexture& t) {
    return t.used && t.pixels && t.fullSize && t.width > 0 && t.height > 0 ? t.pixels : nullptr;
}

int peek(Variable* a, int channel) {
    const int nt = ScriptWhole(a[0]), x = ScriptWhole(a[1]), y = ScriptWhole(a[2]);
    if (!imageSlotOk(nt)) return 0;
    InfoTexture& t = texScene().Textures[nt];
    const unsigned char* p = texels(t);
    if (!p || x < 0 || y < 0 || x >= t.width || y >= t.height) return 0;
    // Rows follow each other without padding, four bytes to a texel. In a texture 4 wide, channel
    // 2 of x = 1, y = 2 is byte (2 * 4 + 1) * 4 + 2 = 38.
    return p[((size_t)y * t.width + x) * 4 + channel];
}

// The texel of a write, its buffer made when the slot has none; null when none is written.
unsigned char* pokeTarget(Variable* a, int* nt) {
    *nt = ScriptWhole(a[0]);
    const int x = ScriptWhole(a[1]), y = ScriptWhole(a[2]);
    if (!imageSlotOk(*nt)) return nullptr;
    InfoTexture& t = texScene().Textures[*nt];
    if (!t.used || t.width <= 0 || t.height <= 0 || x < 0 || y < 0 || x >= t.width || y >= t.height) return nullptr;
    if (!t.pixels) {
        // The new buffer is all zero, so texels not yet written are black with alpha 0. Setting
        // fullSize lets texels() accept it for later reads.
        t.pixels = (unsigned char*)calloc((size_t)t.width * t.height, 4);
        if (!t.pixels) return nullptr;
        t.fullSize = 1;
    }
    // Pixels that are not full size do not fit the offset below, which is worked out from the
    // slot's width and height.
    if (!t.fullSize) return nullptr;
    return t.pixels + ((size_t)y * t.width + x) * 4;
}

int poke(Variable* a, int channel) {
    int nt;
    unsigned char* p = pokeTarget(a, &nt);
    if (!p) return 0;
    // The cast keeps the low eight bits and does not clamp: 256 stores 0 and -1 stores 255.
    p[channel] = (unsigned char)ScriptWhole(a[3]);
    texScene().TextureUpdate[nt].store(1, std::memory_order_release);
    return 0;
}

int flood(Variable* a, bool bump) {
    const int nt = ScriptWhole(a[0]), w = ScriptWhole(a[2]), h = ScriptWhole(a[3]);
    if (!imageSlotOk(nt)) return 0;
    ZOR& z = texScene();
    InfoTexture& t = bump ? z.Bumps[nt] : z.Textures[nt];
    unsigned char* dst = bump ? (t.used && t.pixels && t.width > 0 ? t.pixels : nullptr) : texels(t);
    // The script's size must match the slot's exactly; otherwise nothing is copied and no mark is
    // set.
    if (!dst || w != t.width || h != t.height) return 0;
    const size_t n = (size_t)w * h * (bump ? 1 : 4);
    const unsigned char* src = ScriptStringBuffer(ScriptNamedVariable(a[1]), n);
    if (!src) return 0;
    std::memcpy(dst, src, n);
    (bump ? z.BumpUpdate : z.TextureUpdate)[nt].store(1, std::memory_order_release);
    return 0;
}

int floodImage(Variable* a, bool bump) {
    const int nt = ScriptWhole(a[0]);
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[1]));
    // A bump slot takes a grey image alone and a texture slot a colour one, so that px below is
    // the pixel size of both sides.
    if (!imageSlotOk(nt) || !im || !im->data || im->X <= 0 || im->Y <= 0 || (im->Grey != 0) != bump) return 0;
    ZOR& z = texScene();
    InfoTexture& t = bump ? z.Bumps[nt] : z.Textures[nt];
    if (!t.used || t.width < 0 || t.height < 0) return 0;
    const int W = t.width, H = t.height, px = bump ? 1 : 4;
    if (W > 0 && H > 0) {
        if (!t.pixels) t.pixels = (unsigned char*)calloc((size_t)W * H, px);
        if (!t.pixels) return 0;
        for (int i = 0; i < H; i++)
            for (int k = 0; k < W; k++) {
                // Picks the nearest source pixel by whole-number scaling: an image 2 wide in a
                // slot 4 wide gives columns 0, 0, 1, 1. As i < H and k < W, the source row and
                // column stay inside the image.
                const size_t from = (size_t)im->X * (((size_t)im->Y * i) / H) + ((size_t)k * im->X) / W;
                std::memcpy(t.pixels + ((size_t)i * W + k) * px, im->data + from * px, px);
            }
    }
    (bump ? z.BumpUpdate : z.TextureUpdate)[nt].store(1, std::memory_order_release);
    return 0;
}

// getDataTexture and the like: the copy between a slot's full-size pixels and a script buffer,
// both checked against their storage.
int dataCopy(Variable* a, bool bump, bool toSlot) {
    const int nt = ScriptWhole(a[0]), w = ScriptWhole(a[2]), h = ScriptWhole(a[3]);
    if (!imageSlotOk(nt) || w <= 0 || h <= 0) return 0;
    ZOR& z = texScene();
    InfoTexture& t = bump ? z.Bumps[nt] : z.Textures[nt];
    unsigned char* pixels = bump ? (t.used && t.pixels && t.width > 0 ? t.pixels : nullptr) : texels(t);
    const size_t n = (size_t)w * h * (bump ? 1 : 4);
    // The size need not match the slot, it must just fit in it. The bytes are copied as one run
    // from the start, so rows line up when w is the slot's width.
    if (!pixels || n > (size_t)t.width * t.height * (bump ? 1 : 4)) return 0;
    unsigned char* buffer = ScriptStringBuffer(ScriptNamedVariable(a[1]), n);
    if (!buffer) return 0;
    if (toSlot)
        std::memcpy(pixels, buffer, n);
    else
        std::memcpy(buffer, pixels, n);
    return 0;
}

int libTexture(Variable* a, bool mipmaps) {
    const int nt = ScriptWhole(a[0]), w = ScriptWhole(a[2]), h = ScriptWhole(a[3]);
    C3DAPIBASE& R = Render;
    // nt is a texture number of the device, not a scene slot. The old texture goes first, so a bad
    // size or buffer leaves the number without a texture.
    if (R.IsActiveTexture(nt)) R.FreeTexture(nt);
    if (!mipmaps) R.SetParams(7, 16);
    if (nt >= 0 && w > 0 && h > 0) {
        const unsigned char* p = ScriptStringBuffer(ScriptNamedVariable(a[1]), (size_t)w * h * 4);
        if (p) R.CreateTexture(nt, w, h, p, w, h, 1);
    }
    // Put back even when no texture was made, so that later creations do not run under the setting
    // made above.
    if (!mipmaps) R.SetParams(7, 15);
    return 0;
}

int saveBuffer(const char* fn, Variable* a, bool grey, bool tga) {
    const int w = ScriptWhole(a[2]), h = ScriptWhole(a[3]);
    if (w <= 0 || h <= 0 || !a[1].text) return 0;
    const size_t n = (size_t)w * h * (grey ? 1 : 4);
    // The buffer argument is the bytes themselves: its record's storage bounds what is read.
    if (a[1].length >= 0 && (size_t)a[1].length < n) return 0;
    std::string path, folder, last;
    if (!composePath(a[0].text, &path)) return 0;
    const ScriptPathVerdict v = ScriptPathCheck(path, &folder, &last, SCRIPT_WRITES);
    // A refusal returns -1, but the message is raised here for the denied verdict alone.
    if (v != SCRIPT_PATH_GRANTED) {
        if (v == SCRIPT_PATH_DENIED) ScriptRuntimeError(fn, ScriptAccessDenied(path).c_str());
        return -1;
    }
    // The name is built from the folder and last part that the check gave back. The root is
    // special-cased: "/" and "a.png" give "/a.png", not "//a.png".
    const std::string final = (folder == "/" ? "" : folder) + "/" + last;
    // The record borrows the script's bytes for the time of the save and must not be freed.
    IMAGE_DATAS im = {(unsigned char*)a[1].text, w, h, grey ? 0 : 1, grey ? 1 : 0};
    if (tga)
        SAVE_TGA(final.c_str(), &im);
    else
        SAVE_PNG(final.c_str(), &im, 2);
    return 0;
}

}  // namespace

// Counts finished loads too, until collectLoads or startLoad has handed them over.
int ScriptImageLoadsPending() { return (int)loads.size(); }

// ------------------------------------------------------------------ run start, stop and frames

void INIT_IMAGES() {
    // Frees nothing: the slots must own no pixels at this point, or their memory is lost.
    for (IMAGE_DATAS& im : images) im.data = nullptr;
}

void FREE_IMAGES() {
    // Comes first so that no worker is left running. The results are still written into the scenes
    // of their jobs, so those must exist.
    collectLoads(true);
    ScriptDetailsJoin();
    for (IMAGE_DATAS& im : images) freeImageSlot(im);
}

namespace {

// The marked slots of scene z uploaded: textures from their pixels, bump maps from their heights
// (or their prepared normal map); freeCopies: the bump slot's compressed copies go.
void uploadMarked(ZOR& z, bool freeCopies) {
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        // The exchange clears the mark before the upload, so a mark set during it is kept for the
        // next call instead of being wiped.
        if (z.TextureUpdate[i].exchange(0, std::memory_order_acq_rel) == 1) z.UpdateTextureFromRaw(i);
        if (z.BumpUpdate[i].exchange(0, std::memory_order_acq_rel) == 1) {
            InfoTexture& b = z.Bumps[i];
            z.CreateBumpMap(i, b.pixels, b.width, b.height);
            if (freeCopies) {
                free(b.png);
                free(b.jp2);
                b.png = b.jp2 = nullptr;
                b.pngSize = b.jp2Size = 0;
            }
        }
    }
}

}  // namespace

void UPDATEMEGAZOB() {
    if (OP_TEXTURES == -666) {
        // Reset before the work is done, so one request runs once.
        OP_TEXTURES = -1;
        ReorderingTextures();
    }
    if (OP_TEXTURES >= 0) {
        const int n = OP_TEXTURES;
        OP_TEXTURES = -1;
        DeleteDuplicates(n);
    }
    // Must come before the uploads: handOver sets the marks that uploadMarked looks for, so a
    // finished load is uploaded in this same call.
    collectLoads(false);
    C3DAPIBASE* device = Scene.RenderDevice ? Scene.RenderDevice : &Render;
    bool switched = false;
    for (int s = 0; s < SECONDARY_SCENES; s++) {
        SecondaryScene* sc = SCENES[s];
        if (!sc || !sc->Scene) continue;
        // The device is pointed at this scene's containers before its slots are uploaded, or at
        // the device's own where the scene has none.
        device->SetTextureContainer(sc->TextureContainer ? sc->TextureContainer : device->OwnTextures);
        device->SetLightmapContainer(sc->LightmapContainer ? sc->LightmapContainer : device->OwnLightmaps);
        switched = true;
        uploadMarked(*sc->Scene, true);
    }
    if (SCENEMODULE && SCENEMODULE->Scene) {
        device->SetTextureContainer(SCENEMODULE->TextureContainer ? SCENEMODULE->TextureContainer : device->OwnTextures);
        device->SetLightmapContainer(SCENEMODULE->LightmapContainer ? SCENEMODULE->LightmapContainer : device->OwnLightmaps);
        switched = true;
        // Unlike the other scenes, the module's bump slots keep their compressed copies.
        uploadMarked(*SCENEMODULE->Scene, false);
    }
    // The device's own containers are put back before the main scene is uploaded, and stay set for
    // what follows.
    if (switched) {
        device->SetTextureContainer(device->OwnTextures);
        device->SetLightmapContainer(device->OwnLightmaps);
    }
    uploadMarked(Scene, true);
}

// ------------------------------------------------------------------ images

int script_load_image(Variable* a) {
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    const char* name = a[1].text;
    if (!im || !name) return 0;
    // Freed before the file is looked for, so a failed load leaves the slot empty rather than with
    // the former picture.
    freeImageSlot(*im);
    const std::string ext = getExt(name);
    if (ZORFile* f = ActualScene ? ActualScene->LoadingInsideFile(name) : nullptr) {
        if (f->data && f->size > 0) decodeInto(*im, ext.c_str(), f->data, (size_t)f->size);
        return 0;
    }
    std::string path;
    // The name is not null here, so a false can only mean that the path is too long.
    if (!composePath(name, &path)) {
        if (!SCRIPT_RUNTIME_ERROR.load()) {
            char message[160];
            std::snprintf(message, sizeof message, "Error file name longer than %d characters.", (int)IMAGE_PATH_MAX);
            ScriptRuntimeError("loadImage", message);
        }
        return -1;
    }
    std::string bytes;
    errno = 0;
    if (!ScriptReadFile("loadImage", path, &bytes)) {
        // On EACCES the guard has already raised its error. If some other error is pending, that
        // one is kept and 0 returned; otherwise the file counts as missing.
        if (errno == EACCES) return -1;
        if (SCRIPT_RUNTIME_ERROR.load()) return 0;
        FileNotFoundError("loadImage", path.c_str());
        return -1;
    }
    decodeInto(*im, ext.c_str(), bytes.data(), bytes.size());
    return 0;
}

int script_load_image_mem(Variable* a) {
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    Variable* v = ScriptNamedVariable(a[2]);
    if (!v) return -1;
    if (!im) return 0;
    // The slot is emptied before length and format are tested, so a length of 0 or less just
    // clears the image.
    freeImageSlot(*im);
    const int len = ScriptWhole(a[3]);
    const unsigned char* p = len > 0 ? ScriptStringBuffer(v, (size_t)len) : nullptr;
    if (!p || !a[1].text) return 0;
    decodeInto(*im, a[1].text, (const char*)p, (size_t)len);
    return 0;
}

int script_free_image(Variable* a) {
    if (IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]))) freeImageSlot(*im);
    return 0;
}

int script_value_image_w(Variable* a) {
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    return im ? im->X : 0;
}
int script_value_image_h(Variable* a) {
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    return im ? im->Y : 0;
}

namespace {
int imagePixel(Variable* a, int channel, bool grey) {
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    const int x = ScriptWhole(a[1]), y = ScriptWhole(a[2]);
    // The reader must suit the image: the colour functions give 0 on a grey image and
    // script_get_image_gray gives 0 on a colour one.
    if (!im || !im->data || x < 0 || y < 0 || x >= im->X || y >= im->Y || (im->Grey != 0) != grey) return 0;
    const size_t i = (size_t)y * im->X + x;
    return grey ? im->data[i] : im->data[i * 4 + channel];
}
}  // namespace

int script_get_image_r(Variable* a) { return imagePixel(a, 0, false); }
int script_get_image_g(Variable* a) { return imagePixel(a, 1, false); }
int script_get_image_b(Variable* a) { return imagePixel(a, 2, false); }
int script_get_image_a(Variable* a) { return imagePixel(a, 3, false); }
int script_get_image_gray(Variable* a) { return imagePixel(a, 0, true); }

int script_type_image(Variable* a) {
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    // 0 for a grey image and 1 for colour; a number outside the table gives 1 as well.
    return im && im->Grey == 1 ? 0 : 1;
}

int script_copy_image(Variable* a) {
    Variable* v = ScriptNamedVariable(a[1]);
    if (!v || v->type != VAR_STRING || !v->text) return -1;
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    // An empty slot has nothing to copy.
    if (!im || !im->data) return 0;
    const size_t n = imageBytes(*im);
    // The script's buffer must hold the whole image, so a 16 x 16 colour image needs 1024 bytes;
    // when no buffer is given back the result is -1 and nothing is copied.
    unsigned char* dst = ScriptStringBuffer(v, n);
    if (!dst) return -1;
    std::memcpy(dst, im->data, n);
    return 0;
}

int script_copy_to_image(Variable* a) {
    Variable* v = ScriptNamedVariable(a[1]);
    if (!v) return -1;
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    const int w = ScriptWhole(a[2]), h = ScriptWhole(a[3]), bw = ScriptWhole(a[4]);
    if (!im || w <= 0 || h <= 0) return 0;
    // Size and kind are set before imageBytes is called, as it reads them from the slot: 16 x 16
    // gives 256 bytes with bw set and 1024 without.
    im->X = w;
    im->Y = h;
    im->Grey = bw ? 1 : 0;
    freeImageSlot(*im);
    const size_t n = imageBytes(*im);
    im->data = (unsigned char*)malloc(n);
    if (!im->data) return 0;
    const unsigned char* src = ScriptStringBuffer(v, n);
    if (!src) return -1;
    std::memcpy(im->data, src, n);
    return 0;
}

int script_save_image(Variable* a) {
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    if (!im || !im->data || im->X <= 0 || im->Y <= 0 || !a[1].text) return 0;
    std::string path, folder, last;
    if (!composePath(a[1].text, &path)) return 0;
    const ScriptPathVerdict v = ScriptPathCheck(path, &folder, &last, SCRIPT_WRITES);
    if (v != SCRIPT_PATH_GRANTED) {
        if (v == SCRIPT_PATH_DENIED) ScriptRuntimeError("saveImage", ScriptAccessDenied(path).c_str());
        return -1;
    }
    SAVE_PNG(((folder == "/" ? "" : folder) + "/" + last).c_str(), im, 2);
    return 0;
}

int script_save_png(Variable* a) { return saveBuffer("savePNG", a, false, false); }
int script_save_gray_png(Variable* a) { return saveBuffer("saveGrayPNG", a, true, false); }
int script_save_tga(Variable* a) { return saveBuffer("saveTGA", a, false, true); }

int script_texture_image(Variable* a) {
    IMAGE_DATAS* im = imageAt(ScriptWhole(a[0]));
    const int nt = ScriptWhole(a[1]);
    C3DAPIBASE& R = Render;
    // The old device texture goes first, so an empty image or a number outside the table leaves nt
    // without a texture.
    if (R.IsActiveTexture(nt)) R.FreeTexture(nt);
    // A grey image has one byte a pixel where the texture reads four: it is widened first.
    if (!im || !im->data || im->X <= 0 || im->Y <= 0 || nt < 0) return 0;
    if (!im->Grey) {
        R.CreateTexture(nt, im->X, im->Y, im->data, im->X, im->Y, 1);
        return 0;
    }
    const size_t n = (size_t)im->X * im->Y;
    unsigned char* rgba = (unsigned char*)malloc(n * 4);
    if (!rgba) return 0;
    for (size_t i = 0; i < n; i++) {
        // The grey value is repeated in the three colours with full alpha: 90 becomes 90, 90, 90,
        // 255.
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = im->data[i];
        rgba[4 * i + 3] = 255;
    }
    R.CreateTexture(nt, im->X, im->Y, rgba, im->X, im->Y, 1);
    free(rgba);
    return 0;
}

int script_sizeof(Variable* a) {
    Variable* v = ScriptNamedVariable(a[0]);
    if (!v) return -1;
    switch (v->type) {
        case VAR_INT:
        case VAR_FLOAT: return 4;
        case VAR_INT_ARRAY:
        // Elements of four bytes, where a second dimension of 0 or 1 counts as one row: length 10
        // with dim2 3 gives 120, and a negative length gives 0.
        case VAR_FLOAT_ARRAY: return 4 * (v->length > 0 ? v->length : 0) * (v->dim2 > 1 ? v->dim2 : 1);
        case VAR_BLOCK: return v->length > 0 ? v->length : 0;
        case VAR_STRING:
            if (!v->text) return 0;
            // A string without a known length is measured up to its end, the closing zero
            // included: "abc" gives 4.
            return v->length >= 0 ? v->length : (int)std::strlen(v->text) + 1;
        default: return 0;
    }
}

int script_load_image_texture(Variable* a) { return loadFromFile("loadImageTexture", a, 0); }
int script_load_image_texture_mem(Variable* a) { return loadFromMemory(a, 0); }
int script_load_image_bump(Variable* a) { return loadFromFile("loadImageBump", a, 1); }
int script_load_image_bump_mem(Variable* a) { return loadFromMemory(a, 1); }
int script_load_image_normals(Variable* a) { return loadFromFile("loadImageNormals", a, 2); }
int script_load_image_normals_mem(Variable* a) { return loadFromMemory(a, 2); }

// ------------------------------------------------------------------ scene textures

int script_set_texture_scene(Variable* a) {
    const int scn = ScriptWhole(a[0]);
    // -666 picks the main scene, -1 the running program's own, and 0 or more a secondary scene. A
    // number whose scene does not exist leaves the choice as it was.
    if (scn == -666)
        ActualTextureScene = &Scene;
    else if (scn == -1)
        ActualTextureScene = ActualScene ? ActualScene : &Scene;
    else if (scn >= 0 && scn < SECONDARY_SCENES && SCENES[scn] && SCENES[scn]->Scene)
        ActualTextureScene = SCENES[scn]->Scene;
    return 0;
}

int script_peek_r(Variable* a) { return peek(a, 0); }
int script_peek_g(Variable* a) { return peek(a, 1); }
int script_peek_b(Variable* a) { return peek(a, 2); }
int script_peek_a(Variable* a) { return peek(a, 3); }

int script_peek_bump(Variable* a) {
    const int nt = ScriptWhole(a[0]), x = ScriptWhole(a[1]), y = ScriptWhole(a[2]);
    if (!imageSlotOk(nt)) return 0;
    InfoTexture& b = texScene().Bumps[nt];
    if (!b.used || !b.pixels || x < 0 || y < 0 || x >= b.width || y >= b.height) return 0;
    return b.pixels[(size_t)y * b.width + x];
}

int script_poke_r(Variable* a) { return poke(a, 0); }
int script_poke_g(Variable* a) { return poke(a, 1); }
int script_poke_b(Variable* a) { return poke(a, 2); }
int script_poke_a(Variable* a) { return poke(a, 3); }

int script_poke_rgba(Variable* a) {
    int nt;
    unsigned char* p = pokeTarget(a, &nt);
    if (!p) return 0;
    // The four values are a[3] to a[6], stored in the order red, green, blue, alpha under a single
    // update mark.
    for (int c = 0; c < 4; c++) p[c] = (unsigned char)ScriptWhole(a[3 + c]);
    texScene().TextureUpdate[nt].store(1, std::memory_order_release);
    return 0;
}

int script_poke_rgb(Variable* a) {
    int nt;
    unsigned char* p = pokeTarget(a, &nt);
    if (!p) return 0;
    // Alpha is left as it was, which is 0 in a buffer that pokeTarget has just made.
    for (int c = 0; c < 3; c++) p[c] = (unsigned char)ScriptWhole(a[3 + c]);
    texScene().TextureUpdate[nt].store(1, std::memory_order_release);
    return 0;
}

int script_poke_bump(Variable* a) {
    const int nt = ScriptWhole(a[0]), x = ScriptWhole(a[1]), y = ScriptWhole(a[2]);
    if (!imageSlotOk(nt)) return 0;
    ZOR& z = texScene();
    InfoTexture& b = z.Bumps[nt];
    // A bump slot without heights has nothing to write into.
    if (!b.used || !b.pixels || x < 0 || y < 0 || x >= b.width || y >= b.height) return 0;
    b.pixels[(size_t)y * b.width + x] = (unsigned char)ScriptWhole(a[3]);
    z.BumpUpdate[nt].store(1, std::memory_order_release);
    return 0;
}

int script_resize_texture(Variable* a) {
    const int nt = ScriptWhole(a[0]), w = ScriptWhole(a[1]), h = ScriptWhole(a[2]);
    if (!imageSlotOk(nt) || w <= 0 || h <= 0) return 0;
    ZOR& z = texScene();
    InfoTexture& t = z.Textures[nt];
    if (!t.used) return 0;
    // The old picture is dropped, not scaled: the slot becomes w x h of zero bytes. If memory runs
    // out, its size becomes 0 x 0 so that it still agrees with the missing buffer.
    free(t.pixels);
    t.pixels = (unsigned char*)calloc((size_t)w * h, 4);
    t.width = t.pixels ? w : 0;
    t.height = t.pixels ? h : 0;
    t.fullSize = 1;
    // The compressed copies hold the picture from before the resize, so they go together with
    // their sizes.
    free(t.jp2);
    free(t.png);
    t.jp2 = t.png = nullptr;
    t.jp2Size = t.pngSize = 0;
    // Uploaded at once, without waiting for a mark and the next UPDATEMEGAZOB.
    z.UpdateTextureFromRaw(nt);
    return 0;
}

int script_free_ressource_texture(Variable* a) {
    const int nt = ScriptWhole(a[0]);
    // Frees nothing: it gives the same answer as script_is_texture_used.
    return imageSlotOk(nt) && texScene().Textures[nt].used ? 1 : 0;
}

int script_flood_texture(Variable* a) { return flood(a, false); }
int script_flood_bump(Variable* a) { return flood(a, true); }
int script_flood_texture_image(Variable* a) { return floodImage(a, false); }
int script_flood_bump_image(Variable* a) { return floodImage(a, true); }

int script_update_texture_with(Variable* a) {
    const int nt = ScriptWhole(a[0]);
    // Needed after script_set_data_texture, which writes the pixels without marking the slot.
    if (imageSlotOk(nt)) texScene().TextureUpdate[nt].store(1, std::memory_order_release);
    return 0;
}
int script_update_bump_with(Variable* a) {
    const int nt = ScriptWhole(a[0]);
    if (imageSlotOk(nt)) texScene().BumpUpdate[nt].store(1, std::memory_order_release);
    return 0;
}

int script_is_texture_used(Variable* a) {
    const int nt = ScriptWhole(a[0]);
    return imageSlotOk(nt) && texScene().Textures[nt].used ? 1 : 0;
}
int script_is_bump_used(Variable* a) {
    const int nt = ScriptWhole(a[0]);
    return imageSlotOk(nt) && texScene().Bumps[nt].used ? 1 : 0;
}

namespace {
int side(ZOR& z, int nt, bool bump, bool height) {
    if (!imageSlotOk(nt)) return 0;
    const InfoTexture& t = bump ? z.Bumps[nt] : z.Textures[nt];
    // An unused slot reports 0 even if its record still holds a size.
    return t.used ? (height ? t.height : t.width) : 0;
}
}  // namespace

int script_get_texture_x(Variable* a) { return side(texScene(), ScriptWhole(a[0]), false, false); }
int script_get_texture_y(Variable* a) { return side(texScene(), ScriptWhole(a[0]), false, true); }
int script_get_texture_width(Variable* a) { return side(runScene(), ScriptWhole(a[0]), false, false); }
int script_get_texture_height(Variable* a) { return side(runScene(), ScriptWhole(a[0]), false, true); }
int script_get_bump_x(Variable* a) { return side(texScene(), ScriptWhole(a[0]), true, false); }
int script_get_bump_y(Variable* a) { return side(texScene(), ScriptWhole(a[0]), true, true); }

int script_init_texture(Variable* a) {
    const int nt = ScriptWhole(a[0]), w = ScriptWhole(a[2]), h = ScriptWhole(a[3]);
    // At the limit the buffer is 16384 * 16384 * 4 = 1073741824 bytes, which still fits an int.
    // Unlike the flood functions this does not ask for a slot already in use.
    if (!imageSlotOk(nt) || w <= 0 || h <= 0 || w > 16384 || h > 16384) return 0;
    const unsigned char* p = ScriptStringBuffer(ScriptNamedVariable(a[1]), (size_t)w * h * 4);
    if (p) texScene().InitTexture(nt, p, w, h);
    return 0;
}

int script_init_bump(Variable* a) {
    const int nt = ScriptWhole(a[0]), w = ScriptWhole(a[2]), h = ScriptWhole(a[3]);
    if (!imageSlotOk(nt) || w <= 0 || h <= 0 || w > 16384 || h > 16384) return 0;
    // One height byte a pixel, a quarter of what script_init_texture asks for at the same size.
    const unsigned char* p = ScriptStringBuffer(ScriptNamedVariable(a[1]), (size_t)w * h);
    if (p) texScene().InitBump(nt, p, w, h);
    return 0;
}

int script_get_data_texture(Variable* a) { return dataCopy(a, false, false); }
int script_get_data_bump(Variable* a) { return dataCopy(a, true, false); }
int script_set_data_texture(Variable* a) { return dataCopy(a, false, true); }
int script_set_data_bump(Variable* a) { return dataCopy(a, true, true); }

int script_free_texture(Variable* a) {
    const int nt = ScriptWhole(a[0]);
    if (imageSlotOk(nt)) texScene().EraseTexture(nt);
    return 0;
}
int script_free_bump(Variable* a) {
    const int nt = ScriptWhole(a[0]);
    if (imageSlotOk(nt)) texScene().EraseBump(nt);
    return 0;
}

int script_init_lib_texture(Variable* a) { return libTexture(a, true); }
int script_init_lib_texture_no_mipmap(Variable* a) { return libTexture(a, false); }

int script_kill_lib_texture(Variable* a) {
    const int nt = ScriptWhole(a[0]);
    // Acts on the device's texture number, so scene slots and their pixels are untouched.
    if (Render.IsActiveTexture(nt)) Render.FreeTexture(nt);
    return 0;
}
