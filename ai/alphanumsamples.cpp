// The handwriting samples compiled in: 13 variants of each of the 73 symbols, drawn from the
// stroke fonts and saved as sample headers (redrawn by ai/tools/recognitionsamples.cpp).
#include "ai/alphanum.h"
#include "ai/sampletable.h"

namespace {

// The sample headers declare plain arrays; kept here, apart from the digit samples' names.
#include "ai/samples/alphanum/fileheader.h"

const RecgSampleTable<ALPHANUM_SAMPLES>& samples()
{
    static const RecgSampleTable<ALPHANUM_SAMPLES> table = [] {
        RecgSampleTable<ALPHANUM_SAMPLES> t;
#define registerkey(k, b, v) t.put(k, b, v)
#include "ai/samples/alphanum/fileheaderproc.h"
#undef registerkey
        return t;
    }();
    return table;
}

}  // namespace

const RecgSample& AlphaNumSampleAt(int index) { return samples().at(index); }
