// The editor utilities' costs against their plainest peers.
//
// A snippet pasted into a 2 MB script (the script editor's Edit::Paste of the snippet table: the
// undo snapshot, the bytes placed at the caret at the text's start, the changed lines read again
// and the tables brought up to them) against a memmove of the same 2 MB (the editor's text, from
// the same state) by the snippet's length and the snippet's copy; a five-part snippet (into the
// entries, the functions and the declarations) the same way, against one such memmove; the
// whole-text analysis (what
// setText and formatText run) timed alone beside them, and a caret move without a change. Goal:
// within 2x of the memmove.
//
// The rebuild of 50 objects at scale 7 ("O.E.F. 7", command 304 over a selection) on the command
// worker (RunCommand: the worker started, the main thread waiting and pumping, the progress
// posted) against the same command inline (ExecuteFunc on the calling thread) and against the bare
// OEF_Function over the same 50 objects. The frame's undo record and the macro line are switched
// off in all (their cost is the same on both paths). The CPU column is the process's, the worker
// thread's included. Goal: the worker within 1.05x of inline. All rows run under the program's
// heap settings, as its main sets them: under the C library's own, the worker thread's heap gave
// back and took again about 21k pages (80 MB) per command, which the program never pays, and
// which made the worker 1.1x inline. The faults column counts the pages a command made fresh.
#include "bench/commandbench.h"
#include "editor/commands.h"
#include "editor/snippets.h"
#include "gui/edit.h"
#include "gui/tests/bigscript.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The program's heap settings (its main sets them), under which both paths run.
[[maybe_unused]] const bool HEAP_SET = (KeepFreedMemory(), true);

// About 2 MB of script, with the entries the snippets' parts go into at its end.
const std::string& bigScript()
{
    static const std::string t = [] {
        std::string s = BigScript(112000);
        s += "void OPEN()\n{\n}\n\nvoid LOOP()\n{\n}\n\nvoid CLOSE()\n{\n}\n";
        return s;
    }();
    return t;
}

// The state both rows start from, outside the timing: the text put back and read whole with the
// caret at its start, as the editor reads a text where its caret stands, then copied once more
// into the editor's buffer (the same bytes, so the reading holds). The whole reading takes tens of
// milliseconds, in which the other work of a loaded machine and the reading's own tables evict the
// text from the shared cache; the copy brings its end back as a fresh copy of any buffer does. The
// peer starts from the same state: a memmove of the text after the reading costs about twice the
// same memmove of a buffer only copied.
void reset(Edit& e, const std::string& t)
{
    std::memcpy(e.text, t.data(), t.size() + 1);
    e.len = (int)t.size();
    e.clearUndo();
    e.postext = 0;
    e.formatText();
    std::memcpy(e.text, t.data(), t.size() + 1);
}

// The snippet pasted at the start of the text.
void paste(benchmark::State& state, int id)
{
    const Snippet* s = FindSnippet(id);
    auto e = std::make_unique<Edit>();
    const std::string& t = bigScript();
    e->setText(t.c_str());
    size_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset(*e, t);
        state.ResumeTiming();
        e->Paste(const_cast<const char**>(s->pieces), s->title);
        state.PauseTiming();
        added = (size_t)e->len - t.size();
        state.ResumeTiming();
    }
    state.counters["bytes"] = (double)t.size();
    state.counters["added"] = (double)added;
}

// The peer: the editor's text, from the same state, moved up by the snippet's length and the
// snippet copied in front.
void memmovePeer(benchmark::State& state, int id)
{
    const Snippet* s = FindSnippet(id);
    std::string piece;
    for (const char* p : s->pieces)
        if (p) piece += p;
    auto e = std::make_unique<Edit>();
    const std::string& t = bigScript();
    e->setText(t.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        reset(*e, t);
        state.ResumeTiming();
        std::memmove(e->text + piece.size(), e->text, t.size() + 1);
        std::memcpy(e->text, piece.data(), piece.size());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = (double)t.size();
}

// The whole-text analysis alone (setText, formatText), which a change through the editing
// primitives no longer runs.
void Analysis(benchmark::State& state)
{
    auto e = std::make_unique<Edit>();
    e->setText(bigScript().c_str());
    for (auto _ : state) {
        e->formatText();
        benchmark::DoNotOptimize(e->nbfn);
    }
    state.counters["lines"] = e->nblines;
}

// A caret move without a change (a click, the page keys, a find), which ran the whole-text
// analysis above before: the caret's line, column and function found again alone.
void CaretMove(benchmark::State& state)
{
    auto e = std::make_unique<Edit>();
    e->setText(bigScript().c_str());
    const int at[2] = {e->len / 3, 2 * e->len / 3};
    int k = 0;
    for (auto _ : state) {
        e->postext = at[k ^= 1];
        e->caretMoved();
        benchmark::DoNotOptimize(e->line);
    }
    state.counters["lines"] = e->nblines;
}

void Paste_OnePart(benchmark::State& s) { paste(s, 15316); }          // "# init sound system" at the caret
void Memmove_OnePart(benchmark::State& s) { memmovePeer(s, 15316); }
void Paste_FiveParts(benchmark::State& s) { paste(s, 16421); }        // "HIGHLIGHT": slots 0, 1, 3, 4, 5
void Memmove_FiveParts(benchmark::State& s) { memmovePeer(s, 16421); }

// ---------------------------------------------------------------- the rebuild of 50 objects
constexpr int OBJECTS = 50;

// A bumpy ball of about 2,000 faces, each of the 50 a little different.
CObject3D* ball(int k)
{
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f + 0.01f * k, 32);
    for (int v = 0; v < o->nVertices; v++) {
        CVector& p = o->Vertices[v].Stok;
        const float bump = 1.0f + 0.05f * std::sin(7.0f * p.x + k) * std::cos(5.0f * p.y);
        p.x *= bump, p.y *= bump, p.z *= bump;
    }
    o->CalculateNormals(-1);
    o->Coo = vmake(3.0f * (k % 10), 0, 3.0f * (k / 10));
    o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "ball%d", k);
    return o;
}

const std::vector<CObject3D*>& sources()
{
    static const std::vector<CObject3D*> s = [] {
        std::vector<CObject3D*> v;
        for (int k = 0; k < OBJECTS; k++) v.push_back(ball(k));
        return v;
    }();
    return s;
}

// Fresh copies of the 50 objects as the selected world objects (the ones there before released).
void placeSelection()
{
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i]) ReleaseObject(Scene.WorldObjects[i]);
    for (int i = 0; i < OBJECTS; i++) {
        Scene.WorldObjects[i] = sources()[(size_t)i]->Duplicate2();
        WorldObjectSelected[i] = 1;
    }
    Scene.NbWorldObjects = OBJECTS;
    Scene.CurrentWorldObject = 0;
}

void clearSelection()
{
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        if (Scene.WorldObjects[i]) ReleaseObject(Scene.WorldObjects[i]);
        Scene.WorldObjects[i] = nullptr;
        WorldObjectSelected[i] = 0;
    }
    Scene.NbWorldObjects = 0;
    TOGGLE_SELECTION = 0;
}

// The process's page faults so far (those served without reading a file).
long pageFaults()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void rebuild(benchmark::State& state, bool worker)
{
    commandbench::Quiet();
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        placeSelection();
        TOGGLE_SELECTION = 1;
        state.ResumeTiming();
        const long before = pageFaults();
        if (worker)
            RunCommand(666, 304, 0);
        else
            ExecuteFunc(666, 304, 0);
        faults += pageFaults() - before;
    }
    state.counters["faults"] = (double)faults / (double)state.iterations();
    state.counters["faces"] = (double)Scene.WorldObjects[0]->nFaces;
    clearSelection();
}

void Rebuild50_Worker(benchmark::State& s) { rebuild(s, true); }
void Rebuild50_Inline(benchmark::State& s) { rebuild(s, false); }

// The bare operation over copies of the same objects.
void Rebuild50_Bare(benchmark::State& state)
{
    std::vector<CObject3D*> copies((size_t)OBJECTS);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < OBJECTS; i++) copies[(size_t)i] = sources()[(size_t)i]->Duplicate2();
        state.ResumeTiming();
        // Each result replaces its object as the command's replacement does.
        for (int i = 0; i < OBJECTS; i++) {
            CObject3D* r = OEF_Function(copies[(size_t)i], 7.0f);
            if (r) std::swap(r, copies[(size_t)i]);
            ReleaseObject(r);
        }
        state.PauseTiming();
        for (CObject3D* c : copies) ReleaseObject(c);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(Analysis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CaretMove)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Paste_OnePart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memmove_OnePart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Paste_FiveParts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memmove_FiveParts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rebuild50_Worker)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(Rebuild50_Inline)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(Rebuild50_Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
