// The table behind a set of compiled-in sample headers: each header's registration line
// ("registerkey(k,basedata_k,vects_k);") puts key k's affect and segments in, once, on first use.
#pragma once

#include "ai/recognition.h"

// Key's entry of keys (n of them; a key out of range is ignored). Out of line: the handwriting
// table's 949 registrations inlined were one function whose stores the optimiser walked again
// and again, most of that source's compile.
void RecgPutSample(RecgSample* keys, int n, int key, const int* basedata, const float (*vects)[4]);

template <int N>
struct RecgSampleTable {
    RecgSample keys[N];
    void put(int key, const int* basedata, const float (*vects)[4]) { RecgPutSample(keys, N, key, basedata, vects); }
    const RecgSample& at(int key) const
    {
        static const RecgSample none;
        return key >= 0 && key < N ? keys[key] : none;
    }
};
