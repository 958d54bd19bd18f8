// Generation parameters and the creation position.
#include "modelling/genparams.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <chrono>
#include <cmath>
#include <thread>

ParamGen PGDefault = {8, 4, 4, 4, 8, 0, 0, 0, 2};
ParamGen PGActif = PGDefault;
ParamGen PGEdit = PGDefault;

int InitPG(ParamGen* gen)
{
    *gen = ParamGen{8, 4, 4, 4, 8, 0, 0, 0, 2};
    return 8;
}
CVector LOCAL_CREATE_OBJECT = {0, 0, 0};
int RETURNOFTHEREVENANT = 1;
void (*GeneratedC)() = nullptr;
bool (*ReadEventsBridge)() = nullptr;

bool WaitDialogAnswer()
{
    while (RETURNOFTHEREVENANT == 0) {
        if (!ReadEventsBridge || !ReadEventsBridge()) {
            RETURNOFTHEREVENANT = 2;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

CVector CreationOffset(CVector d)
{
    return vmake((float)(int)(10 * d.x) * 0.1f, (float)(int)(10 * d.y) * 0.1f, (float)(int)(10 * d.z) * 0.1f);
}

void WaitGenerationDialog()
{
    if (!GeneratedC) {
        RETURNOFTHEREVENANT = 1;  // no dialog: a Cancel, nothing copied
        return;
    }
    RETURNOFTHEREVENANT = 0;
    GeneratedC();
    WaitDialogAnswer();
}

namespace {

// The position next to o by the placement mode (null: none to anchor on, the origin); its world
// bounds are refreshed first when refresh is set.
CVector placement(CObject3D* o, bool refresh)
{
    if (o && refresh) {
        o->Calculate();
        float* b = o->Rare->BoxMinMax;
        b[0] = b[2] = b[4] = 10000.0f;
        b[1] = b[3] = b[5] = -10000.0f;
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Calc;
            b[0] = std::fmin(b[0], p.x);
            b[1] = std::fmax(b[1], p.x);
            b[2] = std::fmin(b[2], p.y);
            b[3] = std::fmax(b[3], p.y);
            b[4] = std::fmin(b[4], p.z);
            b[5] = std::fmax(b[5], p.z);
        }
    }
    CVector a = vmake(0, 0, 0);
    if (o) {
        const float h = (float)(PGEdit.dy / 2);
        switch (PGEdit.application) {
        case 0: a = o->Coo; break;
        case 1: a = vmake(o->Coo.x, o->Rare->BoxMinMax[3] - h, o->Coo.z); break;
        case 2: a = vmake(o->Coo.x, o->Rare->BoxMinMax[2] + h, o->Coo.z); break;
        default: break;
        }
    }
    return a;
}

// The creation position next to o: the generation dialog first when it asks, then the placement,
// then the creation offset.
CVector processGenerate(CObject3D* o, bool refresh)
{
    if (o && refresh) placement(o, true);
    if (PGEdit.ask) WaitGenerationDialog();
    return vadd(LOCAL_CREATE_OBJECT, placement(o, false));
}

// The object at the current index of a list; null when the list is empty or the index lies
// outside it.
CObject3D* at(CObject3D** list, int count)
{
    const int i = Scene.CurrentWorldObject;
    return count > 0 && i >= 0 && i < count && i < SCENE_OBJECTS ? list[i] : nullptr;
}

}  // namespace

CVector ProcessGenerateParametersWorld()
{
    const int i = Scene.CurrentWorldObject;
    CObject3D* o = Scene.NbWorldObjects > 0 && i >= 0 && i < Scene.NbWorldObjects && i < SCENE_OBJECTS
                       ? Scene.WorldObjects[i]
                       : nullptr;
    return processGenerate(o, TOGGLE_ADDED == 0);
}

CVector ProcessGenerateParametersAdded()
{
    const int i = Scene.CurrentWorldObject;
    CObject3D* o = Scene.NbAddedObjects > 0 && i >= 0 && i < Scene.NbAddedObjects && i < SCENE_OBJECTS && TOGGLE_ADDED == 1
                       ? Scene.AddedObjects[i]
                       : nullptr;
    return processGenerate(o, true);
}

CVector ProcessGenerateParameters()
{
    return TOGGLE_ADDED ? ProcessGenerateParametersAdded() : ProcessGenerateParametersWorld();
}

CVector ProcessGenerateParametersSWorld() { return placement(at(Scene.WorldObjects, Scene.NbWorldObjects), true); }

CVector ProcessGenerateParametersSAdded() { return placement(at(Scene.AddedObjects, Scene.NbAddedObjects), true); }

CVector ProcessGenerateParametersS()
{
    return TOGGLE_ADDED ? ProcessGenerateParametersSAdded() : ProcessGenerateParametersSWorld();
}
