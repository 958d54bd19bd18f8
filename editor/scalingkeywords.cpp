// The whole-scene scaling keywords (editor/scalingkeywords.h).
#include "editor/scalingkeywords.h"

#include "core/framestate.h"
#include "editor/keywordline.h"
#include "editor/meshkeywords.h"
#include "mesh/object3d.h"
#include "scene/scaling.h"

#include <cmath>
#include <cstdio>

namespace scalingrows {

using namespace keywords;

// Whether word i holds a number that is not finite ("nan", "inf", "1e99"): "%f" would read it.
bool notFinite(const KeywordLine& line, int i)
{
    float v = 0;
    // A word that holds no number makes sscanf return 0 or EOF, so it is not refused here and the
    // keyword goes on with the stored factor.
    return std::sscanf(line[i], "%f", &v) == 1 && !std::isfinite(v);
}

bool mapper(const KeywordLine& line)
{
    // Tested before read stores anything, so a refused line leaves SCALING_FACTOR at its last
    // value too.
    if (notFinite(line, 1)) return true;
    line.read(1, SCALING_FACTOR);
    const float f = SCALING_FACTOR;
    auto scale = [f](int, CObject3D* o) {
        o->Modified = 1;
        for (int v = 0; v < o->nVertices; v++) {
            // Multiplied in place, so factors accumulate: running the line twice with 2 gives four
            // times the coordinates.
            o->Vertices[v].Map.x *= f;
            o->Vertices[v].Map.y *= f;
        }
    };
    if (TOGGLE_SELECTION) {
        eachSelected(scale);
    } else {
        int n = 0;
        CObject3D** l = list(n);
        // A slot of the list may be null, and scale dereferences its object at once.
        for (int i = 0; i < n; i++)
            if (l[i]) scale(i, l[i]);
    }
    return true;
}

bool fullScene(const KeywordLine& line)
{
    // All four factors are tested before the first read: a bad fz in word 5 would otherwise leave
    // new x and y factors stored for later lines.
    for (int w = 2; w <= 5; w++)
        if (notFinite(line, w)) return true;
    line.read(2, SCALING_FACTOR);
    line.read(3, SCALING_FACTORX);
    line.read(4, SCALING_FACTORY);
    line.read(5, SCALING_FACTORZ);
    line.read(7, tag_preserve2);
    line.read(8, tag_preserve3);
    FullSceneScaling(SCALING_FACTOR, SCALING_FACTORX, SCALING_FACTORY, SCALING_FACTORZ, tag_preserve2, tag_preserve3,
                     SCALING_SCENE_AXES | SCALING_ANIMATED_ONLY);
    return true;
}

const KeywordRow ROWS[] = {
    {{"MAPPERFULLSCENESCALING"}, mapper},
    {{"FULLSCENESCALING"}, fullScene},
};

}  // namespace scalingrows

bool ScalingKeywords(const char* const* words, int count) { return RunKeywordRows(scalingrows::ROWS, words, count); }
