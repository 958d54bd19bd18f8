// The view after a model comes into the editor, through `kestomar macro run`: a scene loaded (the
// libcgal-demo camel converted by `model convert`) and a model imported into an empty scene (the
// assimp-testmodels duck) are framed whole, as Viewing > Fit Scene frames them: the camel stood
// 10 units away, a speck in the middle of the view, and the imported duck stayed as far as the
// empty scene's view was.
#include "platform/tests/cli_test_util.h"

#include "image/image.h"
#include "image/png.h"
#include "mesh/tests/cgalmeshes.h"
#include "platform/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using cli_test::run;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    explicit Picture(const std::string& file) {
        IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
        READ_PNG(file.c_str(), &image, 0);
        if (!image.data) return;
        w = image.X;
        h = image.Y;
        rgba.assign(image.data, image.data + 4 * (size_t)w * h);
        std::free(image.data);
    }
};

// The height of the current object's yellow selection box in the view (left of the panel
// column, below the files bar) as a share of the view's height; 0 when none is drawn.
double BoxHeight(const Picture& a) {
    int top = a.h, bottom = -1;
    for (int y = 30; y < a.h; y++)
        for (int x = 0; x < a.w * 3 / 4; x++) {
            const unsigned char* p = &a.rgba[4 * ((size_t)y * a.w + x)];
            if (p[0] > 180 && p[1] > 180 && p[2] < 90) top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return bottom < 0 ? 0 : (double)(bottom - top) / (a.h - 30);
}

// `macro run SCENE` of the lines with the pointer over the view, and its last frame's shot.
Picture Shot(const std::string& scene, const std::string& lines, const std::string& name) {
    cli_test::write_text((name + ".mac").c_str(), "@mouse 400 400\n" + lines + "@frame 3\n");
    std::string out, err;
    EXPECT_EQ(run({"macro", "run", scene, name + ".mac", "--shot", name + ".png"}, &out, &err), 0) << out << err;
    return Picture(name + ".png");
}

TEST(CliViewFraming, ALoadedSceneAndAnImportIntoAnEmptySceneAreFramed) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    DialogHooks();  // the import browser answers the macro's path
    const std::string camel = cgalmesh::Folder() + "camel.off";
    const std::string duck = "/usr/share/assimp/models/Collada/duck.dae";
    std::string out, err;
    ASSERT_EQ(run({"model", "convert", camel, "camel.zor"}, &out, &err), 0) << err;
    const double loaded = BoxHeight(Shot("camel.zor", "", "loaded"));
    const double imported = BoxHeight(Shot("-", "@answer " + duck + "\n@command 40121\n", "imported"));
    // Framed: the model's box takes a good share of the view's height.
    EXPECT_GT(loaded, 0.4) << loaded;
    EXPECT_GT(imported, 0.4) << imported;
}

}  // namespace
