// Object banks: scene files of the user data folder's "Banks" folder listed in
// "Banks/banklist.txt", each loaded into a scene and texture containers of its own, its textures
// decoded on worker threads so that the browser stays responsive, its objects shown as rotating
// previews. The bank browser (editor/bankbrowser.h) shows one bank at a time.
//
// Threads: one decoding job per texture slot (threadunpack). The main thread fills the job and
// sets its atomic state to 666 before it starts the worker; the worker decodes only its slot of
// its bank's scene, then stores 1 (release); the main thread acquires 1 before it reads the slot,
// joins the worker and collects the job (-1). Each bank counts its own running jobs, and a bank is
// freed only after every one of its jobs has been joined.
#pragma once

#include "core/list.h"
#include "render/3d_api_base.h"

#include <atomic>
#include <thread>

class ZOR;
class CTextureAPIContainer;

constexpr int BANK_TEXTURE_SLOTS = 448;
// Jobs counted as running past which the background decoding starts no new one.
constexpr int BANK_BACKGROUND_JOBS = 3;

// One decoding job: -1 no texture or collected, 0 not started, 666 running, 1 finished.
struct BankJob {
    ZOR* scene = nullptr;
    int slot = 0;
    std::atomic<int> state{-1};
    std::atomic<int> decoded{0};  // UnpackTexture's answer, published with the state
    std::thread worker;
};

class BANK {
public:
    char path[2048] = "";
    char name[2048] = "";
    int loaded = 0;
    ZOR* scene = nullptr;
    CTextureAPIContainer* textures = nullptr;
    CTextureAPIContainer* lightmaps = nullptr;
    CList<CLightmap> texture_list;  // the lightmap list the render device uses for this bank
    float angle = 0, object_scroll = 0, object_speed = 0, texture_scroll = 0, texture_speed = 0;
    int texture_count = 0;
    int texture_slots[BANK_TEXTURE_SLOTS] = {};
    int selected_texture = -1, selected_object = -1;
    unsigned char requested[8192] = {};
    int next_unpack = 0;
    BankJob jobs[BANK_TEXTURE_SLOTS];
    int leaving = 0, fresh = 1;
    std::atomic<int> running{0};  // this bank's jobs counted as running

    BANK() = default;
    ~BANK();
    BANK(const BANK&) = delete;
    BANK& operator=(const BANK&) = delete;

    // Cuts name at its first '.' and returns the text after it (the extension; "" without one).
    const char* set();
    // Loads the scene (textures left packed), makes white placeholders for every used slot and
    // decodes the textures of world objects 0 and 1 before it returns; false when the file does
    // not load (the bank stays unloaded).
    bool load();
    // Joins every job, then empties and deletes the scene and the containers.
    void free();
    // The per-frame decoding of the current bank: one new job a frame while at most three run,
    // finished jobs collected (their placeholders replaced by the decoded textures), a bank left
    // with jobs running marked to be loaded again.
    void step();
    // The rotating preview of world object `object` into secondary surface 50039.
    void draw(int object);
    // Starts the job of a slot (state 0 only); true when it started.
    bool start(int slot);
    // Waits for and joins every job started (the bank's jobs all ended).
    void join();
    // The bank's containers and lightmap list installed in the render device, and the device's own
    // again.
    void install();
    static void uninstall();
};

// The bank list, in file order (owned), and the index of the current bank (-1 until a list with
// an entry was read).
extern CList<BANK*> BankFolder;
extern int BankFolderIndex;
// Reads "%s/Banks/banklist.txt" of ExecutablePath: one bank per line, every tab, line feed,
// carriage return and blank removed, empty lines skipped; lines read up to 1,023 characters (a
// longer line is read to its end, kept to its first 1,023). False when the file cannot be read.
bool loadBankFolder();
// The bank list emptied (every bank freed).
void freeBankFolder();
// The worker of a job.
void threadunpack(BankJob* job);
// -1 when the entry cannot be examined, 1 a directory, 0 otherwise.
int isDirUnix(const char* entry);
