// The handwriting samples compiled in: 13 variants of each of the 73 symbols, drawn from the
// stroke fonts and saved as sample headers (redrawn by ai/tools/recognitionsamples.cpp).
#include "ai/alphanum.h"

namespace {

// The sample headers declare plain arrays; kept here, apart from the digit samples' names.
#include "ai/samples/alphanum/fileheader.h"

RecgSample table[ALPHANUM_SAMPLES];

void registerkey(int key, const int* basedata, const float (*vects)[4])
{
    if (key < 0 || key >= ALPHANUM_SAMPLES) return;
    table[key].affect = basedata[0];
    table[key].count = basedata[1];
    table[key].segments = vects;
}

bool registerAll()
{
#include "ai/samples/alphanum/fileheaderproc.h"
    return true;
}

}  // namespace

const RecgSample& AlphaNumSampleAt(int index)
{
    static const bool registered = registerAll();
    (void)registered;
    static const RecgSample none;
    return index >= 0 && index < ALPHANUM_SAMPLES ? table[index] : none;
}
