// Clone-data files.
#include "scriptlib/clonedata.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "animation/bones/tree.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_files.h"

namespace {

// Saves the scene's clone table as one block of raw bytes and rebuilds it from such a block.
// Writing collects the fields in an Out buffer before a single write; reading loads the rest of
// the file into memory and takes fields through an In cursor that refuses to pass the end. Both
// functions must list the same fields in the same order and widths, since the format has no tags.
// Function pointers travel as indices relative to the function being executed.
constexpr int CLONE_RECORD_BYTES = 280;

// Gives -1 for no tree and 0 for a tree without a root; the writer stores the two as different
// pivot counts.
int treeEntries(ZOR* z, int wo)
{
    if (wo < 0 || wo >= z->NbWorldObjects || wo >= SCENE_OBJECTS || !z->WorldTrees || !z->WorldTrees[wo]) return -1;
    CTree* t = z->WorldTrees[wo];
    int count = 0;
    if (t->Root) t->GetNbEntries(t->Root, &count);
    return count;
}

struct Out {
    std::string s;
    template <class T>
    void put(const T& v) { s.append((const char*)&v, sizeof v); }
    // Overload resolution prefers this non-template, so a vector goes out as its three components
    // and not as a raw copy of the object.
    void put(const CVector& v) { put(v.x), put(v.y), put(v.z); }
};

struct In {
    const char* p;
    size_t n, at = 0;
    bool take(void* d, size_t k)
    {
        // at never exceeds n, so the subtraction can't wrap, whereas at + k could. A refused take
        // copies nothing and leaves at where it was.
        if (k > n - at) return false;
        memcpy(d, p + at, k);
        at += k;
        return true;
    }
    template <class T>
    bool get(T& v) { return take(&v, sizeof v); }
    bool get(CVector& v) { return get(v.x) && get(v.y) && get(v.z); }
};

// A pointer means nothing in another run, so a function is stored as its index seen from f; -1
// stands for none, and functionOf turns it back into null.
int32_t indexOf(Fonction* f, Fonction* g) { return g && f ? f->QuelleFonctionFromPtr(g) : -1; }

Fonction* functionOf(Fonction* f, int32_t k)
{
    if (!f || k < 0) return nullptr;
    Fonction* g = f->FonctionAt(k);
    return g;
}

}  // namespace

int script_file_write_clones_data(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return ScriptRuntimeError("fileWriteClonesData", "Problem accessing file.");
    ZOR* z = ActualScene;
    Fonction* fn = function_in_execution;
    Out o;
    // Clamped to 0..SCENE_CLONES so that the loop stays inside the table; without a scene the file
    // gets a count of 0.
    const int count = z ? (z->NbClones < 0 ? 0 : z->NbClones > SCENE_CLONES ? SCENE_CLONES : z->NbClones) : 0;
    o.put((int32_t)count);
    for (int i = 0; i < count; i++) {
        const InfoClone& c = z->Clones[i];
        o.put(c.Position), o.put(c.Rotation), o.put(c.Scale), o.put(c.TagPosition);
        o.put(c.TagDirty), o.put(c.Drawn), o.put(c.WO), o.put(c.Type), o.put(c.Shadow);
        o.put(c.Key1), o.put(c.Key2), o.put(c.T1), o.put(c.SndKey1), o.put(c.SndKey2), o.put(c.T2), o.put(c.T);
        o.put(c.TwoAnims), o.put(c.PivotMode), o.put(c.OnGround), o.put(c.ShaderNumber), o.put(c.ShadowedShaderNumber);
        for (Fonction* g : {c.ShaderFunction, c.ShadowedShaderFunction, c.PreShader, c.PreShaderShadows, c.GenerateFunction,
                            c.MethodFunction})
            o.put(indexOf(fn, g));
        o.s.append((const char*)c.WorldMatrix.m, sizeof c.WorldMatrix.m);
        const int n = c.Pivots ? treeEntries(z, c.WO) : -1;
        o.put((int32_t)(n < 0 ? -1 : n));
        for (int k = 0; k < n; k++) o.s.append((const char*)c.Pivots[k].m, sizeof c.Pivots[k].m);
        o.put(c.Tag), o.put(c.DeformableData[0]), o.put(c.DeformableData[1]);
        o.put(c.Visible), o.put(c.NearVisible), o.put(c.DrawEnviro), o.put(c.ExteriorPending), o.put(c.OnlyShadow);
        o.put((int32_t)c.DrawStatus);
        o.s.append((const char*)&c.VSParams, 16);
        o.s.append((const char*)&c.PSParams, 16);
        o.s.append((const char*)c.Values, 16);
        o.s.append((const char*)c.FloatValues, 16);
        o.put((int32_t)c.Param), o.put((int32_t)c.OptimizedOcclusion), o.put(c.OcclusionRadius), o.put(c.OcclusionOffset);
        o.put(c.Height);
    }
    return WARPfwrite(o.s.data(), (long)o.s.size(), f) ? 1 : -1;
}

int script_file_read_clones_data(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return ScriptRuntimeError("fileReadClonesData", "Problem accessing file.");
    ZOR* z = ActualScene;
    if (!z) return -1;
    Fonction* fn = function_in_execution;
    const long start = WARPftell(f);
    const long left = f->size - start;
    std::string bytes(left > 0 ? (size_t)left : 0, '\0');
    if (left > 0) WARPfread(&bytes[0], 1, left, f);
    In in{bytes.data(), bytes.size()};
    z->resetClones();
    int32_t count;
    if (!in.get(count)) return -1;
    // Refuses a bad count before any record is filled: 10 clones, for instance, need at least 2800
    // bytes in the block.
    if (count < 0 || count > SCENE_CLONES || (int64_t)count * CLONE_RECORD_BYTES > (int64_t)bytes.size()) return -1;
    int read = 0;
    bool ok = true;
    for (int i = 0; i < count && ok; i++) {
        z->resetClone(i);
        InfoClone& c = z->Clones[i];
        ok = in.get(c.Position) && in.get(c.Rotation) && in.get(c.Scale) && in.get(c.TagPosition) && in.get(c.TagDirty) &&
             in.get(c.Drawn) && in.get(c.WO) && in.get(c.Type) && in.get(c.Shadow) && in.get(c.Key1) && in.get(c.Key2) &&
             in.get(c.T1) && in.get(c.SndKey1) && in.get(c.SndKey2) && in.get(c.T2) && in.get(c.T) && in.get(c.TwoAnims) &&
             in.get(c.PivotMode) && in.get(c.OnGround) && in.get(c.ShaderNumber) && in.get(c.ShadowedShaderNumber);
        Fonction** fns[6] = {&c.ShaderFunction, &c.ShadowedShaderFunction, &c.PreShader, &c.PreShaderShadows,
                             &c.GenerateFunction, &c.MethodFunction};
        for (Fonction** g : fns) {
            // Starts at -1 for each pointer, so once a read has failed the remaining ones become
            // null.
            int32_t k = -1;
            ok = ok && in.get(k);
            *g = functionOf(fn, k);
        }
        ok = ok && in.take(c.WorldMatrix.m, sizeof c.WorldMatrix.m);
        int32_t n = -1;
        ok = ok && in.get(n);
        if (ok && n >= 0) {
            // Checked before allocating: a count of 3 needs 192 bytes left. The 64-bit product
            // keeps a huge count from wrapping and passing the test.
            if ((int64_t)n * 64 > (int64_t)(in.n - in.at)) {
                ok = false;
                break;
            }
            // At least as many as the drawing reads for the clone's object.
            const int room = n > treeEntries(z, c.WO) ? n : treeEntries(z, c.WO);
            delete[] c.Pivots;
            // With 3 matrices in the file and 5 tree entries, 5 are allocated and set to identity,
            // then the first 3 are overwritten.
            c.Pivots = new CMatrix[(size_t)(room > 0 ? room : 1)];
            for (int k = 0; k < room; k++) c.Pivots[k].Id();
            for (int k = 0; k < n && ok; k++) ok = in.take(c.Pivots[k].m, sizeof c.Pivots[k].m);
        }
        // The writer put these three as int32_t, so they are read at that width and only then
        // assigned to the members.
        int32_t drawStatus = 0, param = 0, occlusion = 0;
        ok = ok && in.get(c.Tag) && in.get(c.DeformableData[0]) && in.get(c.DeformableData[1]) && in.get(c.Visible) &&
             in.get(c.NearVisible) && in.get(c.DrawEnviro) && in.get(c.ExteriorPending) && in.get(c.OnlyShadow) &&
             in.get(drawStatus) && in.take(&c.VSParams, 16) && in.take(&c.PSParams, 16) && in.take(c.Values, 16) &&
             in.take(c.FloatValues, 16) && in.get(param) && in.get(occlusion) && in.get(c.OcclusionRadius) &&
             in.get(c.OcclusionOffset) && in.get(c.Height);
        c.DrawStatus = drawStatus;
        c.Param = param;
        c.OptimizedOcclusion = occlusion;
        // The file holds no physics pointer, so a loaded clone starts with none.
        c.Physics = nullptr;
        // A source that names no object of its kind: a free record.
        const int objects = c.Type <= 1 ? z->NbWorldObjects : z->NbAddedObjects;
        // Types 0 and 1 index world objects, 2 and 3 added ones: type 2 with WO 7 among 5 added
        // objects becomes -1. Such a record still counts as read.
        if (c.WO < -1 || c.WO >= objects || c.Type < 0 || c.Type > 3) c.WO = -1;
        if (ok) read++;
    }
    // A record that failed halfway is not counted, so it lies past the used part of the table.
    z->NbClones = read;
    // The whole rest of the file was loaded, but in.at counts only the bytes consumed, so a script
    // can go on reading its own data after the clones.
    WARPfseek(f, start + (long)in.at);
    return ok ? read : -1;
}
