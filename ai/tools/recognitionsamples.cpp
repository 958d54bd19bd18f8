// Redraws the recognisers' compiled-in samples from the stroke fonts:
//   recognition_samples FONT_FOLDER OUT_FOLDER
// writes OUT_FOLDER/digits and OUT_FOLDER/alphanum (each its two collecting headers and numbs/).
// The samples are kept in the repository (ai/samples); run this only to redraw them.
#include "ai/samplefonts.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: recognition_samples FONT_FOLDER OUT_FOLDER\n");
        return 2;
    }
    std::string why;
    const std::string out = argv[2];
    mkdir(out.c_str(), 0755);
    if (!WriteDigitSamples(argv[1], out + "/digits", &why) || !WriteAlphaNumSamples(argv[1], out + "/alphanum", &why)) {
        std::fprintf(stderr, "recognition_samples: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
