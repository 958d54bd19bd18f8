#include "scene/scenecopy.h"

#include "scene/loadstate.h"
#include "scene/zor.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

// The members copied by value, and those each scene keeps in place.
#define SCENE_VALUE_MEMBERS(X)                                                                             \
    X(LightWalkVisited) X(OwnedEffects) X(EffectBorrowers) X(EffectLenders) X(WorldShown) X(AddedShown)    \
    X(WorldFrame) X(AddedFrame) X(LightPassLog) X(LightPassDone) X(AddedSortList) X(ReflectionPlanes)      \
    X(LightGroups[0]) X(LightGroups[1]) X(LightGroups[2]) X(CarriedLights) X(DynamicPassLog) X(QuickLights) \
    X(ShadowMapSizeVarName) X(loadError)
#define SCENE_KEPT_MEMBERS(X) X(WorldLightmaps)

const char* const SCENE_COPY_SPECIAL_MEMBERS[] = {
#define NAME(m) #m,
    SCENE_VALUE_MEMBERS(NAME) SCENE_KEPT_MEMBERS(NAME)
#undef NAME
    "CompressionThreads", "TextureUpdate", "BumpUpdate", "CompressionPending", "LZBusy", "WalkOwner",
    "AddedSortBusy", nullptr};

namespace {

template <class T>
void destroy(T& member) {
    member.~T();
}

// The storage of one member taken out of a scene before its bytes are overwritten.
template <class T>
struct Aside {
    T value;
    explicit Aside(T& member) : value(std::move(member)) {}
};

}  // namespace

namespace {

// dst is raw storage: it takes src's bytes, then its own copies of the value members and threads
// never started; the kept members are built by the caller.
void copyBytes(ZOR& dst, ZOR& src) {
    std::memcpy(static_cast<void*>(&dst), static_cast<const void*>(&src), sizeof(ZOR));
    // The copied bytes of these members are the source's: built again as the destination's own.
#define VALUE(m) new (&dst.m) std::decay_t<decltype(dst.m)>(src.m);
    SCENE_VALUE_MEMBERS(VALUE)
#undef VALUE
    // Joined threads hold no handle: their bytes are those of a thread never started.
    for (std::thread& t : dst.CompressionThreads) new (&t) std::thread();
    // The registry points into the scene's own slot table.
    const char* from = reinterpret_cast<const char*>(&src);
    char* to = reinterpret_cast<char*>(&dst);
    for (CVertexBuffer**& r : dst.effectRegistry) {
        const char* p = reinterpret_cast<const char*>(r);
        if (p >= from && p < from + sizeof(ZOR)) r = reinterpret_cast<CVertexBuffer**>(to + (p - from));
    }
}

}  // namespace

void CopySceneState(ZOR& dst, ZOR& src) {
    if (&dst == &src) return;
    // A running compression thread would be owned twice; a texture decoder writes into the slots.
    JoinDeferredWorkers(src);
    src.WaitThreads();
    dst.WaitThreads();
    // The destination's own values go at the end of this call (each copy owns its lists); its
    // kept members come back.
#define TAKE(m) Aside<std::decay_t<decltype(dst.m)>> old_##m##_(dst.m);
    TAKE(LightWalkVisited) TAKE(OwnedEffects) TAKE(EffectBorrowers) TAKE(EffectLenders) TAKE(WorldShown)
    TAKE(AddedShown) TAKE(WorldFrame) TAKE(AddedFrame) TAKE(LightPassLog) TAKE(LightPassDone) TAKE(AddedSortList)
    TAKE(ReflectionPlanes) TAKE(CarriedLights) TAKE(DynamicPassLog) TAKE(QuickLights) TAKE(ShadowMapSizeVarName)
    TAKE(loadError) TAKE(WorldLightmaps)
#undef TAKE
    Aside<std::vector<LightGroupNode>> oldGroups[3] = {Aside<std::vector<LightGroupNode>>(dst.LightGroups[0]),
                                                       Aside<std::vector<LightGroupNode>>(dst.LightGroups[1]),
                                                       Aside<std::vector<LightGroupNode>>(dst.LightGroups[2])};
    // Moved from, they own nothing: their bytes may be overwritten once they are ended.
#define DROP(m) destroy(dst.m);
    SCENE_VALUE_MEMBERS(DROP) SCENE_KEPT_MEMBERS(DROP)
#undef DROP
    copyBytes(dst, src);
    new (&dst.WorldLightmaps) std::vector<ObjectLightmaps>(std::move(old_WorldLightmaps_.value));
}

void ReplaceSceneWithCopy(ZOR& dst, ZOR& src) {
    if (&dst == &src) return;
    JoinDeferredWorkers(src);
    src.WaitThreads();
    dst.~ZOR();
    copyBytes(dst, src);
    new (&dst.WorldLightmaps) std::vector<ObjectLightmaps>();
}

void CopySceneIntoStorage(ZOR& storage, ZOR& src) {
    JoinDeferredWorkers(src);
    src.WaitThreads();
    copyBytes(storage, src);
    new (&storage.WorldLightmaps) std::vector<ObjectLightmaps>();
}

bool SceneSharesContent(const ZOR& a, const ZOR& b) {
    return &a == &b || (a.TableCount > 0 && a.TableCount == b.TableCount && a.TableBlocks[0] == b.TableBlocks[0]);
}

void DestroySharedSceneCopy(ZOR& z) {
    z.WaitThreads();
#define DROP(m) destroy(z.m);
    SCENE_VALUE_MEMBERS(DROP) SCENE_KEPT_MEMBERS(DROP)
#undef DROP
}
