// The dialog launchers: the exports refused on an empty scene and otherwise opening their browser
// with the format set, the movie rendering opened anyway, 581 setting the format alone, the
// colour, generator, scaling and about dialogs, the undo history emptied for the metaball dialog,
// the script's debug check while it plays and the compile closing the open editor.
#include "editor/tests/meshcommandtests.h"

#include "animation/keyframes.h"
#include "core/log.h"
#include "editor/dialogbridges.h"
#include "editor/options.h"
#include "editor/scriptcompile.h"
#include "gui/edit.h"
#include "io/exportfile.h"
#include "modelling/genparams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

std::vector<std::string> opened;

// The bridges a launcher opens, each recording its name (and its number).
struct Bridges {
    void (*e0)() = Export0C, (*e1)() = Export1C, (*e2)() = Export2C, (*video)() = SaveVideoC, (*meta)() = MetaC;
    void (*colour)(int) = SetColorC;
    void (*xyz)() = ScalingXYZC, (*mapping)() = ScalingMappingC, (*about)() = AboutC, (*meshes)() = ListMeshesC;
    void (*displace)() = DisplaceC, (*equation)() = EquationC, (*green)() = GreenC, (*generated)() = GeneratedC;
    Bridges()
    {
        Export0C = [] { opened.push_back("Export0C"); };
        Export1C = [] { opened.push_back("Export1C"); };
        Export2C = [] { opened.push_back("Export2C"); };
        SaveVideoC = [] { opened.push_back("SaveVideoC"); };
        MetaC = [] { opened.push_back("MetaC"); };
        SetColorC = [](int n) { opened.push_back("SetColorC " + std::to_string(n)); };
        ScalingXYZC = [] { opened.push_back("ScalingXYZC"); };
        ScalingMappingC = [] { opened.push_back("ScalingMappingC"); };
        AboutC = [] { opened.push_back("AboutC"); };
        ListMeshesC = [] { opened.push_back("ListMeshesC"); };
        DisplaceC = [] { opened.push_back("DisplaceC"); };
        EquationC = [] { opened.push_back("EquationC"); };
        GreenC = [] { opened.push_back("GreenC"); };
        GeneratedC = [] { opened.push_back("GeneratedC"); };
    }
    ~Bridges()
    {
        Export0C = e0, Export1C = e1, Export2C = e2, SaveVideoC = video, MetaC = meta, SetColorC = colour;
        ScalingXYZC = xyz, ScalingMappingC = mapping, AboutC = about, ListMeshesC = meshes;
        DisplaceC = displace, EquationC = equation, GreenC = green, GeneratedC = generated;
    }
};

struct DialogLaunchers : MeshCommandTest {
    Bridges bridges;
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        opened.clear();
        export_file_format = -1;
    }
    void TearDown() override
    {
        ANIM = 0;
        edscript = 0;
        SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 0;
        command_act = -1;
        export_file_format = 0;
        MeshCommandTest::TearDown();
    }
};

// Every export: on an empty scene the refusal and no browser (the format untouched); with an
// object the format set and its browser opened.
TEST_F(DialogLaunchers, ExportsByFormat)
{
    const struct {
        int id, format;
        const char* browser;
    } cases[] = {
        {40161, 0, "Export0C"}, {494, 3, "Export0C"},  {502, 4, "Export2C"},  {508, 5, "Export2C"},
        {510, 6, "Export2C"},   {565, 10, "Export2C"}, {574, 11, "Export2C"}, {575, 12, "Export2C"},
        {578, 13, "Export2C"},  {579, 14, "Export2C"}, {588, 16, "Export2C"}, {633, 20, "Export2C"},
        {634, 21, "Export2C"},  {649, 22, "Export1C"}, {673, 23, "Export1C"}, {689, 24, "Export0C"},
        {524, 27, "Export2C"},
    };
    for (const auto& c : cases) {
        opened.clear();
        export_file_format = -1;
        run(c.id);
        EXPECT_EQ(std::string(str_Attention), NOTHING) << c.id;
        EXPECT_TRUE(opened.empty()) << c.id;
        EXPECT_EQ(export_file_format, -1) << c.id;
    }
    // An added object alone is enough.
    Added(Ball());
    for (const auto& c : cases) {
        opened.clear();
        run(c.id);
        EXPECT_EQ(std::string(str_Attention), "") << c.id;
        EXPECT_EQ(opened, std::vector<std::string>{c.browser}) << c.id;
        EXPECT_EQ(export_file_format, c.format) << c.id;
    }
}

// ".MOVIE Rendering" opens its browser on an empty scene; 581 sets the format and nothing else.
TEST_F(DialogLaunchers, MovieRenderingAndTheFormatAlone)
{
    run(612);
    EXPECT_EQ(opened, std::vector<std::string>{"SaveVideoC"});
    EXPECT_EQ(export_file_format, 17);
    EXPECT_EQ(std::string(str_Attention), "");
    opened.clear();
    run(581);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(export_file_format, 15);
    EXPECT_EQ(std::string(str_Attention), "");
}

// The dialogs without a condition, the scalings with objects only, the plant generator's line.
TEST_F(DialogLaunchers, OtherDialogs)
{
    const struct {
        int id;
        const char* dialog;
    } cases[] = {
        {40171, "SetColorC 1"}, {647, "SetColorC 2"}, {40178, "SetColorC 3"}, {40207, "SetColorC 4"},
        {668, "DisplaceC"},     {700, "EquationC"},   {40098, "GeneratedC"},  {40206, "GreenC"},
        {492, "ListMeshesC"},   {686, "AboutC"},
    };
    for (const auto& c : cases) {
        opened.clear();
        run(c.id);
        EXPECT_EQ(opened, std::vector<std::string>{c.dialog}) << c.id;
    }
    EXPECT_EQ(logged("ADD VEGETAL"), 1);
    opened.clear();
    run(287);
    run(289);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    World(Ball());
    run(287);
    run(289);
    EXPECT_EQ(opened, (std::vector<std::string>{"ScalingXYZC", "ScalingMappingC"}));
    // The advice switch and the action codes the frame has nothing for.
    LEVELEDIT_MORE_ADVISES = 1;
    run(555);
    EXPECT_EQ(LEVELEDIT_MORE_ADVISES, 0);
    for (auto [id, code] : {std::pair<int, int>{635, 35}, {340, 44}, {595, 37}}) {
        command_act = -1;
        run(id);
        EXPECT_EQ(command_act, code) << id;
    }
}

// 346: the undo history emptied, then the metaball dialog.
TEST_F(DialogLaunchers, MetaballsEmptyTheUndoHistory)
{
    World(Ball());
    Scene.CurrentWorldObject = 0;
    run(40168);  // "Scale 3/4": an undoable command
    ASSERT_GT(nb_Undo, 0);
    run(346);
    EXPECT_EQ(nb_Undo, 0);
    for (const Modification& m : Undo) EXPECT_EQ(m.type, -1);
    EXPECT_EQ(opened, std::vector<std::string>{"MetaC"});
}

// "Debug" while the script plays: its message, no check; "Compile" with the editor open applies
// the editor's text and closes it without a message of its own; closed, it compiles and says in
// which mode.
TEST_F(DialogLaunchers, DebugAndCompile)
{
    static std::vector<std::string> infos;
    infos.clear();
    POK_INFO = [](const char* t) { infos.push_back(t); };
    ANIM = 1;
    run(601);
    EXPECT_EQ(std::string(str_Attention), "You can not access to this function when animation is playing.");
    EXPECT_TRUE(infos.empty());
    ANIM = 0;
    TextEditor.zero();
    TextEditor.setText("void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
    edscript = 1;
    run(601);
    EXPECT_EQ(infos, std::vector<std::string>{"No error found."});
    SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 1;
    infos.clear();
    run(616);
    EXPECT_EQ(edscript, 0);
    EXPECT_EQ(ALPHA_COUNTER_TEXTEDITOR, -NUM_ALPHA_COUNTER_TEXTEDITOR);
    EXPECT_EQ(std::string(Text_script_anim), TextEditor.text);
    EXPECT_EQ(std::string(str_Attention), "");
    for (const std::string& t : infos) EXPECT_EQ(t.find("**Debug**"), std::string::npos) << t;
    run(616);
    EXPECT_EQ(std::string(str_Attention), "Animation Script has been compiled in **Debug** mode.");
    SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG = 0;
    run(616);
    EXPECT_EQ(std::string(str_Attention), "Animation Script has been compiled.");
}

}  // namespace
