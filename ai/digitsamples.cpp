// The 72 digit samples compiled in, drawn from the stroke fonts and saved as sample headers
// (redrawn by ai/tools/recognitionsamples.cpp): key k shows the digit of its affect.
#include "ai/recognition.h"
#include "ai/sampletable.h"

namespace {

// The sample headers declare plain arrays; kept here, apart from the handwriting samples' names.
#include "ai/samples/digits/fileheader.h"

constexpr int KEYS = 72;

const RecgSampleTable<KEYS>& samples()
{
    static const RecgSampleTable<KEYS> table = [] {
        RecgSampleTable<KEYS> t;
#define registerkey(k, b, v) t.put(k, b, v)
#include "ai/samples/digits/fileheaderproc.h"
#undef registerkey
        return t;
    }();
    return table;
}

}  // namespace

const RecgSample& DigitSampleAt(int key) { return samples().at(key); }

int patternSetNumbers()
{
    CVector s[RECG_SEGMENTS], e[RECG_SEGMENTS];
    for (int k = 0; k < KEYS; k++) {
        // One key: its affect, then the histogram of its segments, scaled independently.
        const RecgSample& d = DigitSampleAt(k);
        const int n = d.count < RECG_SEGMENTS ? d.count : RECG_SEGMENTS;
        for (int i = 0; i < n; i++) {
            s[i].Init(d.segments[i][0], d.segments[i][1], 0.0f);
            e[i].Init(d.segments[i][2], d.segments[i][3], 0.0f);
        }
        recgaffect[k] = (int16_t)d.affect;
        processrecg(recgshapes[k], s, e, n, NBRECG, 0);
    }
    alphanumrecg = 0;
    return KEYS;
}
