// The table behind a set of compiled-in sample headers: each header's registration line
// ("registerkey(k,basedata_k,vects_k);") puts key k's affect and segments in, once, on first use.
#pragma once

#include "ai/recognition.h"

template <int N>
struct RecgSampleTable {
    RecgSample keys[N];
    void put(int key, const int* basedata, const float (*vects)[4])
    {
        if (key < 0 || key >= N) return;
        keys[key].affect = basedata[0];
        keys[key].count = basedata[1];
        keys[key].segments = vects;
    }
    const RecgSample& at(int key) const
    {
        static const RecgSample none;
        return key >= 0 && key < N ? keys[key] : none;
    }
};
