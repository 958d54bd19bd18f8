// Replaying recorded lines through the macro interpreter against running the commands that
// recorded them through RunCommand (the undo snapshot and the line recording off): 1,001 lines in
// blocks of seven (FACES DEL, TPOSX, RPOSY, SCALE MUL 0.75, TESSELATE, OPTIMIZE, LINEAR) on a
// fresh cube each block. Goal: the replay within 1.1x of the commands.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/str.h"
#include "editor/commands.h"
#include "editor/scriptcommand.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Step {
    int id;
    const char* line;
};
const Step BLOCK[] = {
    {40152, "FACES DEL"}, {40045, "TPOSX"},    {40064, "RPOSY"}, {40168, "SCALE MUL 0.75"},
    {40151, "TESSELATE"}, {40085, "OPTIMIZE"}, {40153, "LINEAR"},
};
constexpr int BLOCKS = 143;

// The scene of one block: one cube, current, its first face tagged.
void freshCube()
{
    ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        z.WorldObjects[i]->Free();
        delete z.WorldObjects[i];
        z.WorldObjects[i] = nullptr;
    }
    CObject3D* o = new CObject3D;
    o->Cube(2, 2, 2);
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    o->Faces[0].tag2 = 1;
    z.WorldObjects[0] = o;
    z.NbWorldObjects = 1;
    z.CurrentWorldObject = 0;
    z.PreviousWorldObject = -1;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    z.VertexSelection = z.FaceSelectionMode = 0;
}

struct QuietFrame {
    void (*undo)(int, int) = backup_undo;
    QuietFrame() { backup_undo = [](int, int) {}; }
    ~QuietFrame()
    {
        backup_undo = undo;
        freshCube();
    }
};

void BM_ReplayRecordedLines(benchmark::State& state)
{
    QuietFrame quiet;
    std::vector<char> line(MACRO_LINE_SIZE);
    long known = 0;
    for (auto _ : state)
        for (int b = 0; b < BLOCKS; b++) {
            freshCube();
            for (const Step& s : BLOCK) {
                std::strcpy(line.data(), s.line);
                known += script_command(line.data(), &Scene);
            }
        }
    benchmark::DoNotOptimize(known);
    state.SetItemsProcessed(state.iterations() * BLOCKS * (long)(sizeof BLOCK / sizeof BLOCK[0]));
}
BENCHMARK(BM_ReplayRecordedLines)->Unit(benchmark::kMillisecond);

void BM_RunTheCommands(benchmark::State& state)
{
    QuietFrame quiet;
    for (auto _ : state)
        for (int b = 0; b < BLOCKS; b++) {
            freshCube();
            for (const Step& s : BLOCK) RunCommand(666, s.id, 0);
        }
    state.SetItemsProcessed(state.iterations() * BLOCKS * (long)(sizeof BLOCK / sizeof BLOCK[0]));
}
BENCHMARK(BM_RunTheCommands)->Unit(benchmark::kMillisecond);

}  // namespace
