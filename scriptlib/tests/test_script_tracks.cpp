// The bone and morph tracks that scripts set up in the text-line records: the reset, the segments
// appended in order, and the refusals of record numbers and segments outside the records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/zor.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"

GTEST_TEST(ScriptTracks, BonesAndMorphSegments) {
    InitTranslate();
    ZOR* scene = ActualScene;
    ActualScene = nullptr;  // no scene: no object of that name
    auto p = std::make_unique<Program>();
    const std::string source =
        "int r[8];\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nint k;\nr[0] = resetBonesAnim(3, \"arm\", 0.5);\n"
        "r[1] = setBonesAnim(3, 0, 10, 20, 30, 1);\nr[2] = setBonesAnim(3, 10, 20, 30, 40, 0);\n"
        "r[3] = resetMorphAnim(127, \"face\", 2.0);\nr[4] = resetBonesAnim(128, \"arm\", 1.0);\nr[5] = setMorphAnim(-1, 0, 1, 2, 3, 1);\n"
        "for (k = 0; k < 64; k++)\n{\nsetMorphAnim(127, k, k, k, k, 1);\n}\nr[6] = setMorphAnim(127, 1, 1, 1, 1, 1);\n}\n"
        "void CLOSE()\n{\n}\n";
    ASSERT_TRUE(CompileSceneScript(p.get(), source).empty());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(RunSceneScript(p.get(), 1));
    testing::internal::GetCapturedStdout();
    const Variable& r = p->globals[p->FindGlobal("r")];
    const int expected[7] = {0, 0, 0, 0, -1, -1, -1};
    for (int i = 0; i < 7; i++) EXPECT_EQ(r.intData[i], expected[i]) << i;
    const ScriptTextAnim& bones = list_text[3];
    EXPECT_EQ(bones.flags, 64);
    EXPECT_EQ(bones.object, -1);
    EXPECT_FLOAT_EQ(bones.positionSpeed, 0.5f);
    EXPECT_EQ(bones.segments, 2);
    EXPECT_EQ(bones.listKey1[1], 10);
    EXPECT_EQ(bones.listKey2[1], 20);
    EXPECT_EQ(bones.zoomKey1[1], 30);
    EXPECT_EQ(bones.zoomKey2[1], 40);
    EXPECT_FLOAT_EQ(bones.zoom1[0], 1.0f);
    EXPECT_FLOAT_EQ(bones.zoom1[1], -1.0f);
    EXPECT_EQ(bones.listKey1[2], -1);  // the list ends after the segments set
    const ScriptTextAnim& morph = list_text[127];
    EXPECT_EQ(morph.flags, 128);
    EXPECT_EQ(morph.segments, 64);
    EXPECT_EQ(morph.listKey1[63], 63);
    ActualScene = scene;
}
