// The compiler's tables: lines, registers, constants, bindings and the life cycle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "shader/tests/shadertest.h"

using shader_test::lines;
using shader_test::make_vp;

// AddInst ends a line with a semicolon when terminate_statements is set, except after control
// lines and, in family 1, a closing brace. oDiffuse, diff, formula and x = elsewhere contain if,
// for or else inside other words and must still get theirs.
TEST(ShaderTables, AddInst) {
    auto vp = make_vp();
    CList<Code> l;
    vp->terminate_statements = 1;
    vp->target_family = 1;
    for (const char* s : {"if (a<b)", "}", "r0 = r1", "oDiffuse = r0", "diff = r0", "formula = 1.0", "else",
                          "for (int a0=0;a0<4;a0++)", "while (a<b)", "x = elsewhere"})
        vp->AddInst(&l, s);
    EXPECT_EQ(lines(l), (std::vector<std::string>{"if (a<b)", "}", "r0 = r1;", "oDiffuse = r0;", "diff = r0;",
                                                  "formula = 1.0;", "else", "for (int a0=0;a0<4;a0++)",
                                                  "while (a<b)", "x = elsewhere;"}));
    l.Free();
    // With family 0 a closing brace gets a semicolon as well. AddInst2 and AddInst00 add the text
    // as given even while terminate_statements is 1.
    vp->target_family = 0;
    vp->AddInst(&l, "}");
    vp->AddInst(&l, "r0 = r1");
    vp->AddInst2(&l, "r0 = r1");
    vp->AddInst00(&l, "r0 = r1");
    vp->terminate_statements = 0;
    vp->AddInst(&l, "r0 = r1");
    EXPECT_EQ(lines(l), (std::vector<std::string>{"};", "r0 = r1;", "r0 = r1", "r0 = r1", "r0 = r1"}));
    // A line of 255 characters has no room for its ";": a fault of the statement, never a longer line.
    l.Free();
    vp->terminate_statements = 1;
    std::string long_line(255, 'x');
    vp->AddInst(&l, long_line.c_str());
    EXPECT_TRUE(vp->syntax_error);
    EXPECT_EQ(lines(l)[0], long_line);
    vp->AddInst2(&l, std::string(300, 'y').c_str());
    EXPECT_EQ(lines(l)[1].size(), 255u);
}

TEST(ShaderTables, Registers) {
    auto vp = make_vp();
    for (int r : vp->used_registers) EXPECT_EQ(r, 0);
    vp->variable_registers[0] = 1;
    // 666 marks a temporary that close_temp_register leaves alone, where a plain 1 can be freed.
    vp->temporary_registers[1] = 666;
    // Slot 0 is held by a variable and slot 1 by a temporary, so the first number free in both
    // tables is 2. new_register below passes over variables but not temporaries, and so gives 2
    // again.
    EXPECT_EQ(vp->new_temp_register(), 2);
    EXPECT_EQ(vp->new_temp_register(), 3);
    EXPECT_EQ(vp->new_register(), 2);  // a register taken by the statement may become a variable's
    vp->temporary_registers[4] = 1;
    vp->close_temp_register();
    EXPECT_EQ(vp->temporary_registers[1], 666);
    EXPECT_EQ(vp->temporary_registers[3], 0);
    EXPECT_EQ(vp->temporary_registers[4], 0);
    vp->temporary_registers[5] = 1;
    // The argument becomes the mark below which temporaries are kept, so slot 5 survives a mark of
    // 40 and is freed by a mark of 0.
    vp->close_temp_register(40);
    EXPECT_EQ(vp->statement_register_mark, 40);
    EXPECT_EQ(vp->temporary_registers[5], 1);
    vp->close_temp_register(0);
    EXPECT_EQ(vp->temporary_registers[5], 0);
    EXPECT_EQ(vp->temporary_registers[1], 666);
    // Thirty-two taken variables leave nothing for either allocator; both answer -1, which must
    // not be used as an index.
    for (int i = 0; i < 32; i++) vp->variable_registers[i] = 1;
    EXPECT_EQ(vp->new_register(), -1);
    EXPECT_EQ(vp->new_temp_register(), -1);
    EXPECT_EQ(vp->Translate("range"), &vp->register_entry);
    EXPECT_EQ(vp->Translate("r5"), &vp->register_entry);
    EXPECT_EQ(vp->Translate("x"), nullptr);
    vp->clear_registers();
    EXPECT_EQ(vp->variable_registers[7], 0);
    EXPECT_EQ(vp->used_registers[2], 1);  // used registers stay
}

TEST(ShaderTables, Constants) {
    auto vp = make_vp();
    // Kind 1 takes 4 slots and kind 2 takes one. M fills 0 to 3, V is 4, and the array of 3 fills
    // 5 to 16, which gives 17 slots in total.
    EXPECT_TRUE(vp->new_constant(strdup("M"), 1));
    EXPECT_TRUE(vp->new_constant(strdup("V"), 2));
    EXPECT_TRUE(vp->new_constant(strdup("A"), 1, 3));
    EXPECT_TRUE(vp->is_constant("A"));
    EXPECT_EQ(vp->last_constant_index, 5);
    EXPECT_EQ(vp->last_constant_width, 4);
    EXPECT_TRUE(vp->is_constant("V"));
    EXPECT_EQ(vp->last_constant_index, 4);
    // The element count sits above the low 16 bits and the kind below: 3 * 65536 + 1 = 196609.
    EXPECT_EQ(vp->constant_kinds[5], 3 * 65536 + 1);
    EXPECT_EQ(vp->constant_slot_count, 17);
    // An undeclared name changes nothing and answers the previous lookup.
    EXPECT_EQ(vp->set_translate_constant("nothing", strdup("1,2,3,4")), 4);
    EXPECT_EQ(vp->constant_values[4], nullptr);
    // Same names: vertex constants find the first, pixel constants the last.
    EXPECT_TRUE(vp->new_constant(strdup("V"), 2));
    vp->is_constant("V");
    EXPECT_EQ(vp->last_constant_index, 4);
    vp->new_ps_constant(strdup("P"));
    vp->new_ps_matrix(strdup("P"));
    // Both lookups land on the second P, index 1; the width depends on the question, 1 when asked
    // as a constant and 4 as a matrix.
    EXPECT_TRUE(vp->is_ps_constant("P"));
    EXPECT_EQ(vp->last_constant_index, 1);
    EXPECT_EQ(vp->last_constant_width, 1);
    EXPECT_TRUE(vp->is_ps_matrix("P"));
    EXPECT_EQ(vp->last_constant_width, 4);
    EXPECT_EQ(vp->set_translate_ps_constant("P", strdup("0,0,0,0")), 1);
    vp->new_psvector(strdup("W"));
    vp->new_psvector(strdup("W"));
    EXPECT_EQ(vp->is_psvector("W"), 0);
    EXPECT_EQ(vp->is_psmatrix("W"), -1);
    // Beyond the 2,048 slots nothing is written.
    EXPECT_FALSE(vp->new_constant(strdup("big"), 2, 2048));
    EXPECT_TRUE(vp->syntax_error);
    // The second V made it 18 slots, and 18 + 2048 passes the limit; the refusal leaves the count
    // as it was.
    EXPECT_EQ(vp->constant_slot_count, 18);
}

TEST(ShaderTables, ValueCoef) {
    struct Case {
        const char* defines;
        bool coef;
    } cases[] = {
        {"VECTOR value_coef;", true},
        {"PSVECTOR value_coef;", true},
        {"VECTOR value_coef; VECTOR Range;", false},
        {"VECTOR value_coef; PSVECTOR Range;", false},
        {"CONST value_coef = 1,1,1,1;", false},
        {"VECTOR other;", false},
    };
    // True needs value_coef declared as a VECTOR or PSVECTOR and no Range of either sort; a CONST
    // of that name doesn't count.
    for (const Case& c : cases) {
        auto vp = make_vp();
        std::string src = std::string("[DEFINES]\n") + c.defines + "\n[TECHNIQUE]\n";
        ASSERT_TRUE(vp->read_effect(src.c_str(), 0x43801));
        EXPECT_EQ(vp->isValueCoef(), c.coef) << c.defines;
    }
}

TEST(ShaderTables, BindingsAndHexadecimal) {
    auto vp = make_vp();
    // Flags have to be set before setIO, which picks the bindings by them. Further down,
    // depth_technique adds one output, Depth, and takes the count from 22 to 23.
    vp->high_level_flag = 1;
    vp->setIO(1);
    EXPECT_EQ(vp->input_alias_count, 13);
    EXPECT_EQ(vp->output_alias_count, 22);
    EXPECT_STREQ(vp->is_input("iTexture3")->target, "MultiTexCoord3");
    EXPECT_STREQ(vp->is_output("oTexture5")->target, "gl_TexCoord[5]");
    EXPECT_STREQ(vp->is_output("Tex5")->target, "gl_TexCoord[5]");
    EXPECT_EQ(vp->is_output("Depth"), nullptr);
    vp = make_vp();
    vp->high_level_flag = 1;
    vp->depth_technique = 1;
    vp->setIO(1);
    EXPECT_EQ(vp->output_alias_count, 23);
    EXPECT_STREQ(vp->is_output("Depth")->target, "gl_FragDepth");
    // ARB programs: five texture sets, no iTexture3.
    vp = make_vp();
    vp->setIO(1);
    EXPECT_EQ(vp->is_input("iTexture3"), nullptr);
    EXPECT_STREQ(vp->is_output("Tex4")->target, "fragment.texcoord[4]");
    EXPECT_EQ(vp->is_output("oTexture5"), nullptr);
    // Assembly: iPos2 and iWeights share v1; HLSL with the high-level flag binds Address alone.
    vp = make_vp();
    vp->setIO(2);
    EXPECT_STREQ(vp->is_input("iPos2")->target, "v1");
    EXPECT_STREQ(vp->is_input("iWeights")->target, "v1");
    vp = make_vp();
    vp->hlsl_flag = vp->high_level_flag = 1;
    vp->setIO(2);
    EXPECT_EQ(vp->input_alias_count, 1);
    EXPECT_EQ(vp->pixel_input_alias_count, 11);
    // A binding table holds 32 pairs; a 33rd is refused.
    vp = make_vp();
    for (int i = 0; i < 33; i++) vp->new_input_register("n", "t");
    EXPECT_EQ(vp->input_alias_count, 32);
    EXPECT_TRUE(vp->syntax_error);

    // A lower-case letter gives 0 and not its value, so hexadecimal digits have to be in capitals.
    EXPECT_EQ(char_hexa('a'), 0);
    EXPECT_EQ(char_hexa('F'), 15);
    EXPECT_EQ(hexa_char(10), 'A');
    EXPECT_STREQ(str_convert_dec_to_hex(10), "0x0A");
    EXPECT_STREQ(str_convert_dec_to_hex(255), "0xFF");
    // Two digits hold the low byte, so 256 wraps to 00 and 300 gives 300 - 256 = 44, which is 2C.
    EXPECT_STREQ(str_convert_dec_to_hex(256), "0x00");
    EXPECT_STREQ(str_convert_dec_to_hex(300), "0x2C");
}

TEST(ShaderTables, LibraryTexts) {
    char fsr[32], bumpy[32];
    // The two setters keep their values outside any program object, so they persist from one test
    // to the next in the same process.
    FSRCASSampleSharp(555.0f);
    SampleBumpy(666.0f);
    GetLibraryTexts(fsr, bumpy);
    EXPECT_STREQ(fsr, "555.00000000");
    EXPECT_STREQ(bumpy, "0.05");
    // 555 is accepted but 555.5 falls back to the text 0.0025; an accepted value is printed with
    // eight decimals.
    FSRCASSampleSharp(555.5f);
    SampleBumpy(0.25f);
    GetLibraryTexts(fsr, bumpy);
    EXPECT_STREQ(fsr, "0.0025");
    EXPECT_STREQ(bumpy, "0.25000000");
    FSRCASSampleSharp(0.2f);
    GetLibraryTexts(fsr, bumpy);
    EXPECT_STREQ(fsr, "0.20000000");
    // Both values bring back the default texts, which also leaves the shared state at its defaults
    // for later tests.
    FSRCASSampleSharp(666.0f);
    SampleBumpy(666.0f);
    // A read copies the texts as they are when it starts.
    auto vp = make_vp();
    ASSERT_TRUE(vp->read_effect("[TECHNIQUE]\n", 0x43801));
    EXPECT_STREQ(vp->fsr_sharpness_text, "0.0025");
    EXPECT_STREQ(vp->bumpy_text, "0.05");
}

TEST(ShaderTables, ResetReleasesEverything) {
    auto vp = make_vp();
    const char* src =
        "[DEFINES] TEXTURE T; MATRIX M; PSCONST K = 1,2,3,4; PSVECTOR V;\n"
        "[TECHNIQUE]\n[SHADER] Out = Diffuse;\n[PSFUNCTIONS]\nvec4 f(vec2 m)\n{\n m;\n};\n"
        "[MACROS] m(a){a;}\n";
    ASSERT_TRUE(vp->read_effect(src, 0x43801));
    vp->reset(2);
    EXPECT_EQ(vp->animation_kind, 2);
    EXPECT_EQ(vp->constant_slot_count, 0);
    EXPECT_EQ(vp->texture_count, 0);
    EXPECT_EQ(vp->texture_names[0], nullptr);
    EXPECT_EQ(vp->macros.count, 0);
    EXPECT_EQ(vp->vertex_global_lines.count, 0);
    EXPECT_EQ(vp->sections[VP_SECTION_SHADER][0][0], nullptr);
    // A second read after reset gives the first read's lines again.
    auto again = make_vp(2);
    // The object that was reset reads beside one that has read nothing, so global lines left
    // behind by reset would show as a difference.
    ASSERT_TRUE(vp->read_effect(src, 0x43801));
    ASSERT_TRUE(again->read_effect(src, 0x43801));
    EXPECT_EQ(lines(vp->vertex_global_lines), lines(again->vertex_global_lines));
    EXPECT_EQ(lines(vp->pixel_global_lines), lines(again->pixel_global_lines));
}
