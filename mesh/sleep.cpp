// Sleeping and packing: a mesh gives back its memory as an image (three presence flags, its
// own object record, then the records of Child, Child2 and SubObject when present), kept either
// in a temporary file or in one memory block, and is read back on waking.
//
// The image is written and checked before the object's data is released, and a wake-up that
// cannot read the image back leaves the image where it was (file or block) and the object
// asleep, so no failure turns a mesh into an empty one.
#include "mesh/object3d.h"

#include "scene/stream/datacontainer.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

std::atomic<int> ID_TEMPORARY_FILES{-1};
char TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK[1024] = "";

namespace {

// The next file number of this process. It never goes back, not even when the protocol is
// switched off and on again: an object whose wake failed still holds its number and its file.
std::atomic<int> NextTemporaryNumber{0};

}  // namespace

void InitTemporaryFilesProtocol() { ID_TEMPORARY_FILES = NextTemporaryNumber.load(); }

void FreeTemporaryFilesProtocol() { ID_TEMPORARY_FILES = -1; }

bool TemporaryFilesProtocol() {
    return ID_TEMPORARY_FILES >= 0 && TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK[0] != 0;
}

// One image packed by the sleep worker. block is the plain image (head -1, R), replaced by the
// packed one when the worker is done; state 0 queued, 1 being packed, 2 done; both under the
// worker's lock, the image read by the worker only while state is 1.
struct SleepPacking {
    char* block = nullptr;
    int state = 0;
    std::atomic<bool> stop{false};
};

namespace {

// One worker packs the images in the order they were slept.
struct SleepWorker {
    std::mutex m;
    std::condition_variable work, done;
    std::deque<SleepPacking*> queue;
    std::thread thread;
    bool ending = false;

    void run() {
        std::unique_lock<std::mutex> l(m);
        for (;;) {
            work.wait(l, [this] { return ending || !queue.empty(); });
            if (ending) return;  // what is queued stays plain
            SleepPacking* p = queue.front();
            queue.pop_front();
            p->state = 1;
            const char* image = p->block;
            l.unlock();
            int32_t R;
            std::memcpy(&R, image + 4, 4);
            char* packed = PackFrameFast(image + 8, (unsigned)R, p->stop);
            l.lock();
            if (packed) {
                std::free(p->block);
                p->block = packed;
            }
            p->state = 2;
            done.notify_all();
        }
    }
};

// Never destroyed: objects asleep in the program's globals may be released after the static
// destructors ran; only the thread is joined then.
SleepWorker* Worker = nullptr;
std::mutex WorkerStart;

SleepWorker* sleepWorker() {
    std::lock_guard<std::mutex> l(WorkerStart);
    if (!Worker) {
        SleepWorker* w = new SleepWorker;
        try {
            w->thread = std::thread([w] {
                // Packing is background work: the thread that slept the object keeps its processor.
                setpriority(PRIO_PROCESS, (id_t)gettid(), 19);
                w->run();
            });
        } catch (const std::system_error&) {
            delete w;  // no thread to be had: the images stay plain
            return nullptr;
        }
        Worker = w;
    }
    return Worker;
}

struct WorkerJoin {
    ~WorkerJoin() {
        std::lock_guard<std::mutex> s(WorkerStart);
        if (!Worker) return;
        {
            std::lock_guard<std::mutex> l(Worker->m);
            Worker->ending = true;
        }
        Worker->work.notify_all();
        Worker->done.notify_all();
        Worker->thread.join();
    }
} JoinAtExit;

}  // namespace

int CObject3D::sleepLater() {
    if (TemporaryFilesProtocol()) return sleep();
    if (nFaces <= 0) return 0;
    const int total = pack();
    if (total < 0 || !Block) return total;
    SleepWorker* w = sleepWorker();
    if (!w) return total;
    std::lock_guard<std::mutex> l(w->m);
    if (w->ending) return total;  // the program ends: the image stays plain
    SleepPacking* p = new SleepPacking;
    p->block = static_cast<char*>(Block);
    Block = nullptr;
    Packing = p;
    w->queue.push_back(p);
    w->work.notify_one();
    return total;
}

void CObject3D::settlePacking(bool stop) {
    SleepPacking* p = Packing;
    if (!p) return;
    SleepWorker* w = Worker;
    {
        std::unique_lock<std::mutex> l(w->m);
        // The plain image wakes at least as fast as the packed one.
        if (stop) p->stop = true;
        // A worker that ended leaves its queue as it was.
        w->done.wait(l, [p, w] { return p->state == 2 || (p->state == 0 && (p->stop || w->ending)); });
        if (p->state == 0) w->queue.erase(std::find(w->queue.begin(), w->queue.end(), p));
    }
    Block = p->block;
    delete p;
    Packing = nullptr;
}

int CObject3D::sleep() {
    if (nFaces <= 0) return 0;
    Asleep = 1;
    return SetForm(1);
}

int CObject3D::pack() {
    Asleep = 1;
    return SetForm(2);
}

int CObject3D::awake() {
    if (Asleep != 1) return 0;
    Asleep = 0;
    return SetForm(0);
}

namespace {

void build_image(CObject3D* o, CDataContainer& c) {
    c.storeInt(o->Child ? 1 : 0);
    c.storeInt(o->Child2 ? 1 : 0);
    c.storeInt(o->SubObject ? 1 : 0);
    o->store(&c);
    if (o->Child) o->Child->store(&c);
    if (o->Child2) o->Child2->store(&c);
    if (o->SubObject) o->SubObject->store(&c);
}

// The bytes build_image stores.
int64_t image_size(CObject3D* o) {
    int64_t n = 12 + o->storedSize();
    for (CObject3D* p : {o->Child, o->Child2, o->SubObject})
        if (p) n += p->storedSize();
    return n;
}

// Reads the image into o, which holds no arrays. On failure everything read is released again
// and false is returned.
bool read_image(CObject3D* o, CDataReader& r) {
    if (r.size - r.cursor < 12) return false;
    int flags[3];
    for (int& f : flags) f = r.readInt();
    if (!o->read(&r)) return false;
    CObject3D* parts[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; i++) {
        if (!flags[i]) continue;
        parts[i] = new CObject3D;
        if (!parts[i]->read(&r)) {
            for (CObject3D* p : parts) {
                if (!p) continue;
                p->Free();
                delete p;
            }
            // Back to the released state the object was slept in, its stored image untouched.
            void* block = o->Block;
            o->Block = nullptr;
            o->Free();
            o->Block = block;
            return false;
        }
    }
    o->Child = parts[0];
    o->Child2 = parts[1];
    o->SubObject = parts[2];
    return true;
}

bool temp_path(int n, char* out, size_t size) {
    int len = std::snprintf(out, size, "%sfile_%d.temp", TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK, n);
    return len > 0 && (size_t)len < size;
}

// Reads the file back; true only when it holds exactly the bytes.
bool verify_file(const char* path, const char* data, int length) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<char> back((size_t)length + 1);
    size_t got = std::fread(back.data(), 1, back.size(), f);
    std::fclose(f);
    return got == (size_t)length && std::memcmp(back.data(), data, (size_t)length) == 0;
}

// Creates the file of the next free number, never one that exists (another process sharing the
// folder may own it), and writes the bytes into it. Returns the number, or -1 when no file could
// be written (nothing is left behind).
int create_numbered(char* path, size_t size, const char* data, int length) {
    for (int tries = 0; tries < 100000; tries++) {
        int n = NextTemporaryNumber.fetch_add(1);
        if (n < 0) return -1;  // the numbers are exhausted
        // The global shows the next number while the protocol is on.
        int cur = ID_TEMPORARY_FILES.load();
        while (cur >= 0 && cur <= n && !ID_TEMPORARY_FILES.compare_exchange_weak(cur, n + 1)) {
        }
        if (!temp_path(n, path, size)) return -1;
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        FILE* f = fdopen(fd, "wb");
        if (!f) {
            close(fd);
            std::remove(path);
            return -1;
        }
        bool ok = std::fwrite(data, 1, (size_t)length, f) == (size_t)length;
        ok = (std::fclose(f) == 0) && ok;
        if (!ok || !verify_file(path, data, length)) {
            std::remove(path);
            return -1;
        }
        return n;
    }
    return -1;
}

bool read_file(const char* path, CDataReader& r) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && size < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) ok = r.get(f, (int)size) == (int)size;
    std::fclose(f);
    return ok;
}

}  // namespace

int CObject3D::SetForm(int form) {
    settlePacking();
    const bool sleeping = form == 1 || form == 2;
    // An object already stored, in either store, has no arrays left: storing it again would
    // make an empty image and release the real one.
    if (sleeping && (TempId >= 0 || Block)) return -1;
    if (TemporaryFilesProtocol()) {
        if (sleeping) {
            CDataContainer c;
            build_image(this, c);
            int length = c.getLength();
            char* data = c.getData();
            char path[2048];
            int n = create_numbered(path, sizeof path, data, length);
            if (n < 0) {
                std::fprintf(stderr, "mesh: could not store object '%.128s' in a temporary file; it stays in memory\n", Name);
                Asleep = 0;
                return -1;
            }
            TempId = n;
            Free();
            return length;
        }
        if (TempId < 0) {
            // Stored in memory while the protocol was off: it stays asleep until the store it
            // is in is the current one again.
            if (Block) Asleep = 1;
            return -1;
        }
        char path[2048];
        CDataReader r;
        r.setRaw();
        if (!temp_path(TempId, path, sizeof path) || !read_file(path, r) || !read_image(this, r)) {
            std::fprintf(stderr, "mesh: could not wake object '%.128s' from its temporary file\n", Name);
            Asleep = 1;
            return -1;
        }
        TempId = -1;
        std::remove(path);
        return -1;
    }

    if (sleeping) {
        CDataContainer c;
        char* block = nullptr;
        int total = -1;
        const int64_t size = image_size(this);
        if (form == 1) {
            if (size < 0x7FFFFFFF) c.reserve((int)size);
            build_image(this, c);
            const int R = c.getLength();
            c.compressFast();
            int P = c.getLZLength();
            char* packed = c.getLZData();
            if (P >= 0 && packed) {
                total = P + 8;
                block = static_cast<char*>(std::malloc((size_t)total));
                if (block) {
                    std::memcpy(block, &P, 4);
                    std::memcpy(block + 4, &R, 4);
                    std::memcpy(block + 8, packed, (size_t)P);
                }
            }
        } else {
            // The head and the image stored into one block that becomes the object's: joining a
            // chain of 4096-byte blocks and copying it took as long as storing.
            if (size < 0x7FFFFFFF - 8) c.reserve((int)size + 8);
            c.storeInt(-1);
            c.storeInt(0);
            build_image(this, c);
            total = c.getLength();
            const int32_t R = total - 8;
            block = c.takeData();
            if (!block) {
                block = static_cast<char*>(std::malloc((size_t)total));
                if (block) c.copyData(block);
            }
            if (block) std::memcpy(block + 4, &R, 4);
        }
        if (!block) {
            std::fprintf(stderr, "mesh: could not pack object '%.128s'; it stays in memory\n", Name);
            Asleep = 0;
            return -1;
        }
        Free();
        Block = block;
        return total;
    }

    if (!Block) {
        if (TempId >= 0) Asleep = 1;  // in a temporary file: wakes when the protocol is on again
        return -1;
    }
    const char* block = static_cast<const char*>(Block);
    int32_t P, R;
    std::memcpy(&P, block, 4);
    std::memcpy(&R, block + 4, 4);
    CDataReader r;
    bool ok;
    const bool plain = P == -1;
    if (plain) {
        // The plain image is read where it lies (a copy of a large one took as long as reading
        // it), the block lent to the reader and taken back unless the object woke.
        ok = R >= 0 && R <= 0x7FFFFFFF - 8;
        r.data = const_cast<char*>(block);
        r.size = ok ? R + 8 : 0;
        r.cursor = 8;
    } else {
        r.setNormal();
        ok = r.getLZ(block) >= 0;
    }
    const bool woke = ok && read_image(this, r);
    if (plain) r.data = nullptr;
    if (!woke) {
        std::fprintf(stderr, "mesh: could not wake object '%.128s' from its memory block\n", Name);
        Asleep = 1;
        return -1;
    }
    std::free(Block);
    Block = nullptr;
    return -1;
}
