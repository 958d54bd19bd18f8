// Generation parameters and the creation position.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "mesh/vecops.h"
#include "modelling/genparams.h"
#include "scene/zor.h"

using namespace mfix;

TEST(GenerationParameters, Defaults)
{
    ParamGen g = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(InitPG(&g), 8);
    const int32_t got[9] = {g.num, g.dx, g.dy, g.dz, g.p, g.style, g.application, g.ask, g.dq};
    const int32_t want[9] = {8, 4, 4, 4, 8, 0, 0, 0, 2};
    for (int k = 0; k < 9; k++) EXPECT_EQ(got[k], want[k]) << k;
}

TEST(CreationPosition, AnchorsAndOffsets)
{
    const CVector off = CreationOffset(vmake(0.19f, -0.05f, 2.0f));
    EXPECT_NEAR(off.x, 0.1f, 1e-6f);
    EXPECT_EQ(off.y, 0.0f);
    EXPECT_NEAR(off.z, 2.0f, 1e-6f);
    const CVector neg = CreationOffset(vmake(1.37f, -1.37f, 0));
    EXPECT_NEAR(neg.x, 1.3f, 1e-6f);
    EXPECT_NEAR(neg.y, -1.3f, 1e-6f);

    TOGGLE_ADDED = 0;
    LOCAL_CREATE_OBJECT = vmake(1, 2, 3);
    PGEdit = PGDefault;
    Scene.NbWorldObjects = 0;
    for (int mode = 0; mode < 4; mode++) {
        PGEdit.application = mode;
        CVector p = ProcessGenerateParameters();
        EXPECT_EQ(vdist2(p, LOCAL_CREATE_OBJECT), 0.0f) << "empty scene";
    }

    CObject3D* o = cube(2);
    o->Coo.Init(5, 7, 9);
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    struct Case {
        int index, application, dy;
        CVector anchor;
    };
    // The cube spans y 6..8 in the world.
    for (const Case& c : std::vector<Case>{{0, 0, 4, vmake(5, 7, 9)},
                                           {0, 1, 5, vmake(5, 8 - 2, 9)},
                                           {0, 1, -5, vmake(5, 8 + 2, 9)},
                                           {0, 2, 5, vmake(5, 6 + 2, 9)},
                                           {0, 3, 5, vmake(0, 0, 0)},
                                           {-1, 0, 4, vmake(0, 0, 0)},
                                           {1, 0, 4, vmake(0, 0, 0)}}) {
        Scene.CurrentWorldObject = c.index;
        PGEdit.application = c.application;
        PGEdit.dy = c.dy;
        const CVector p = ProcessGenerateParameters();
        EXPECT_LT(vdist2(p, vadd(LOCAL_CREATE_OBJECT, c.anchor)), 1e-10f) << c.index << " " << c.application << " " << c.dy;
    }
    // Far below: the largest y keeps its start value.
    o->Coo.Init(0, -20000, 0);
    Scene.CurrentWorldObject = 0;
    PGEdit.application = 0;
    ProcessGenerateParameters();
    EXPECT_EQ(o->Rare->BoxMinMax[3], -10000.0f);
    // Asking without a dialog ends at once as a Cancel: the accepted sizes stay.
    PGEdit.ask = 1;
    const ParamGen before = PGActif;
    ProcessGenerateParameters();
    EXPECT_EQ(RETURNOFTHEREVENANT, 1);
    EXPECT_EQ(std::memcmp(&before, &PGActif, sizeof before), 0);
    PGEdit = PGDefault;
    LOCAL_CREATE_OBJECT = vmake(0, 0, 0);
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    release(o);
}

// The modal wait ends with the dialog's answer, and as a Cancel when the program is asked to
// quit meanwhile (or nothing pumps the events): closing the window never leaves it waiting.
namespace {
int pumped = 0, answerAt = 0, quitAt = 0;
bool pump()
{
    pumped++;
    if (pumped == answerAt) RETURNOFTHEREVENANT = 1;
    return pumped != quitAt;
}
}  // namespace

TEST(DialogWait, EndsWithTheAnswerOrTheQuit)
{
    bool (*kept)() = ReadEventsBridge;
    const struct {
        bool (*bridge)();
        int answerAt, quitAt;
        bool answered;
        int pumps, result;
    } cases[] = {
        {pump, 3, 0, true, 3, 1},        // answered on the third pump
        {pump, 0, 2, false, 2, 2},       // the window closed first: a Cancel
        {nullptr, 0, 0, false, 0, 2},    // no pump: a Cancel at once
    };
    for (const auto& c : cases) {
        ReadEventsBridge = c.bridge;
        pumped = 0, answerAt = c.answerAt, quitAt = c.quitAt;
        RETURNOFTHEREVENANT = 0;
        EXPECT_EQ(WaitDialogAnswer(), c.answered) << c.answerAt << " " << c.quitAt;
        EXPECT_EQ(pumped, c.pumps);
        EXPECT_EQ(RETURNOFTHEREVENANT, c.result);
    }
    RETURNOFTHEREVENANT = 1;
    EXPECT_TRUE(WaitDialogAnswer());  // already closed: no pump
    ReadEventsBridge = kept;
}
