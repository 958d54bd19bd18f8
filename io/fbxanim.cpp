// FBX animation: keys of older "Takes" sections, and the pass that turns the curve nodes bound to
// limbs into the limbs' key lists (one slot per curve node and channel kind).
#include "io/fbxbinary.h"

#include <cstring>

bool FBXBinary::ReadTake(Stream& f, const FBXnode& child) {
    const int m = GetModel(takeModel);
    // Only translation keys of models with a mesh are read.
    if (m < 0 || takeKind != 2 || takeCount < 1 || takeFull) return f.Seek(child.endOffset);
    std::vector<ANM>& keys = models[m].Slot(takeAxis, takeCount - 1).keys;
    for (uint32_t k = 0; k < child.propertyCount; k++) {
        char type;
        if (!f.Read(&type, 1)) return false;
        switch (type) {
        case 'L': {
            int64_t t;
            if (!f.Read(&t, 8)) return false;
            keys.push_back({(float)t, 0.0f});
            break;
        }
        case 'D': case 'F': {
            double d = 0;
            float v = 0;
            if (type == 'D' ? !f.Read(&d, 8) : !f.Read(&v, 4)) return false;
            if (type == 'D') v = (float)d;
            if (!keys.empty()) keys.back().value = v;  // a value before the first time is dropped
            break;
        }
        default:
            if (!SkipProperty(f, type)) return false;
            break;
        }
    }
    return f.Seek(child.endOffset);
}

void FBXBinary::AnimationPass() {
    for (const auto& node : curveNodes) {
        const int limb = GetLimbById(node->target);
        if (limb < 0 || node->target < 0) continue;
        FBXModel& m = models[limb];
        // Channel kinds 1 translation, 2 rotation, 3 scaling; their lists start at TX, RX, SX
        // and their slot counts are kept scaling, rotation, translation.
        int first, counter;
        switch (node->kind) {
        case 1: first = 0; counter = 2; break;
        case 2: first = 3; counter = 1; break;
        case 3: first = 6; counter = 0; break;
        default: continue;
        }
        if (m.curveCount[counter] >= FBX_SLOTS) continue;
        const int slot = m.curveCount[counter]++;
        for (int axis = 0; axis < 3; axis++) {
            const FBXCurve* c = node->curve[axis] >= 0 ? CurveFromId(node->curve[axis]) : nullptr;
            if (!c) continue;
            FBXChannelSlot& s = m.Slot(first + axis, slot);
            s.defaultValue = c->defaultValue;
            LOGFLOAT(m.name, c->defaultValue);
            // Times without a value are dropped.
            const size_t n = std::min(c->times.size(), c->values.size());
            for (size_t k = 0; k < n; k++) s.keys.push_back({(float)c->times[k], c->values[k]});
            if (n) LOGFLOAT2("FBX last key", s.keys.back().time, s.keys.back().value);
        }
    }
}
