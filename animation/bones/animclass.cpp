#include "animation/bones/animclass.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <sys/mman.h>

namespace {

// The tracks of one kind: the camera tracks are one array each, the slot tracks 8192 arrays.
template <class F>
void EachKind(anim_class* a, F f) {
    f(0, &a->zoomKeys, 1);
    f(1, &a->cameraKeys, 1);
    f(2, &a->targetKeys, 1);
    f(3, &a->decalKeys, 1);
    f(4, a->positionKeys, ANIM_SLOTS);
    f(5, a->rotationKeys, ANIM_SLOTS);
    f(6, a->positionAddedKeys, ANIM_SLOTS);
    f(7, a->rotationAddedKeys, ANIM_SLOTS);
    f(8, a->quaternionAddedKeys, ANIM_SLOTS);
    f(9, a->poseKeys, ANIM_SLOTS);
    f(10, a->morphKeys, ANIM_SLOTS);
}

}  // namespace

void ANIM_AllocateTracks(anim_class* a, int n) {
    // Mapped pages read as zero and take memory when first written: a record of 100 objects
    // among 8192 slots costs what its 100 objects' keys hold. (calloc would clear memory that
    // malloc had reused.)
    EachKind(a, [a, n](int kind, auto* tracks, int count) {
        using T = typename std::remove_pointer<typename std::remove_pointer<decltype(tracks)>::type>::type;
        const size_t bytes = sizeof(T) * (size_t)n * (size_t)count;
        void* block = bytes ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : nullptr;
        if (bytes && block == MAP_FAILED) {
            for (int k = 0; k < kind; k++) munmap(a->trackBlocks[k], a->trackBlockBytes[k]);
            for (int k = 0; k < ANIM_TRACK_KINDS; k++) a->trackBlocks[k] = nullptr;
            throw std::bad_alloc();
        }
        a->trackBlocks[kind] = block;
        a->trackBlockBytes[kind] = bytes;
        for (int i = 0; i < count; i++) tracks[i] = bytes ? (T*)block + (size_t)i * n : nullptr;
    });
}

void ANIM_ReleaseTracks(anim_class* a) {
    EachKind(a, [a](int kind, auto* tracks, int count) {
        const char* block = (const char*)a->trackBlocks[kind];
        const size_t bytes = block ? a->trackBlockBytes[kind] : 0;
        for (int i = 0; i < count; i++) {
            const char* p = (const char*)tracks[i];
            if (p && !(p >= block && p < block + bytes)) delete[] tracks[i];
        }
        // One store of the whole pointer array, which the sanitizers check as one range.
        std::memset((void*)tracks, 0, sizeof *tracks * (size_t)count);
        if (block) munmap(a->trackBlocks[kind], bytes);
        a->trackBlocks[kind] = nullptr;
        a->trackBlockBytes[kind] = 0;
    });
}

void ANIM_MoveTracks(anim_class* to, anim_class* from) {
    to->zoomKeys = from->zoomKeys;
    to->cameraKeys = from->cameraKeys;
    to->targetKeys = from->targetKeys;
    to->decalKeys = from->decalKeys;
    for (int i = 0; i < ANIM_SLOTS; i++) {
        to->positionKeys[i] = from->positionKeys[i];
        to->rotationKeys[i] = from->rotationKeys[i];
        to->positionAddedKeys[i] = from->positionAddedKeys[i];
        to->rotationAddedKeys[i] = from->rotationAddedKeys[i];
        to->quaternionAddedKeys[i] = from->quaternionAddedKeys[i];
        to->poseKeys[i] = from->poseKeys[i];
        to->morphKeys[i] = from->morphKeys[i];
    }
    for (int k = 0; k < ANIM_TRACK_KINDS; k++) {
        to->trackBlocks[k] = from->trackBlocks[k];
        to->trackBlockBytes[k] = from->trackBlockBytes[k];
        from->trackBlocks[k] = nullptr;
        from->trackBlockBytes[k] = 0;
    }
    EachKind(from, [](int, auto* tracks, int count) {
        for (int i = 0; i < count; i++) tracks[i] = nullptr;
    });
}
