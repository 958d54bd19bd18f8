// The script editor's text model against the language itself: the type and control words of a
// script the compiler accepts colour as classes 1 and 2, every row of the scene scripts' built-in
// table colours as a function (11) or a variable (10) and has its help entry, a word neither
// knows is plain; and the editor's start gives it the table, the callbacks and the help list.
#include "gui/edit.h"

#include "cmake/test_paths.h"
#include "core/framestate.h"
#include "editor/scriptcompile.h"
#include "editor/scripttexts.h"
// The script reader names a member TEST, which is gtest's macro here.
#pragma push_macro("TEST")
#undef TEST
#include "script/program.h"
#pragma pop_macro("TEST")
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
    std::string t;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return t;
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) t.append(b, n);
    std::fclose(f);
    return t;
}

bool wordAt(const std::string& l, size_t at, const std::string& w) {
    auto ident = [](char c) { return std::isalnum((unsigned char)c) || c == '_'; };
    return l.compare(at, w.size(), w) == 0 && (at == 0 || !ident(l[at - 1])) &&
           (at + w.size() >= l.size() || !ident(l[at + w.size()]));
}

TEST(TextEditorLanguage, TypeAndControlWordsOfACompiledScript) {
    const std::string text = readFile(std::string(kestomar_source_dir) + "/gui/tests/data/scripts/words.kss");
    ASSERT_FALSE(text.empty());
    Program* p = new Program();
    EXPECT_TRUE(CompileSceneScript(p, text).empty());
    p->Release();
    delete p;
    InitTranslate();
    auto e = std::make_unique<Edit>();
    e->vars = Translate;
    Edit::ConvertInner();
    e->setText(text.c_str());
    struct Group {
        std::vector<std::string> words;
        int cls;
    } groups[] = {
        {{"void", "parallel", "int", "float", "char", "string", "vector", "pixel", "quaternion", "matrix", "auto"}, 1},
        {{"for", "while", "switch", "sizeof", "break", "if", "else", "return", "struct", "case"}, 2},
    };
    for (const Group& g : groups)
        for (const std::string& w : g.words) {
            int seen = 0;
            for (int i = 0; i < e->nblines; i++) {
                const std::string l = e->getLine(i);
                for (size_t at = l.find(w); at != std::string::npos; at = l.find(w, at + 1)) {
                    if (!wordAt(l, at, w)) continue;
                    seen++;
                    for (size_t k = 0; k < w.size(); k++) EXPECT_EQ(e->def(l.c_str(), (int)(at + k)), g.cls) << w << " in " << l;
                }
            }
            EXPECT_GT(seen, 0) << w << " is not in the script";
        }
}

TEST(TextEditorLanguage, EveryBuiltInRowColoursAndHasItsHelp) {
    InitTranslate();
    auto e = std::make_unique<Edit>();
    e->vars = Translate;
    Edit::ConvertInner();
    e->Seer();
    e->setText("");
    auto help = [&](const std::string& name) -> const HelpEntry* {
        for (const HelpEntry& h : e->help)
            if (h.name == name) return &h;
        return nullptr;
    };
    int variables = 0, procedures = 0;
    for (int r = 1; r < TRANSLATE_PROCEDURES_END; r++) {
        if (r == TRANSLATE_VARIABLES_END || !Translate[r].text) continue;
        const bool procedure = r > TRANSLATE_VARIABLES_END;
        std::string name = Translate[r].text;
        if (procedure) {
            // The word that ends at the prototype's last '(' (up to a blank, tab, '*' or '=').
            size_t open = name.rfind('('), a = open;
            ASSERT_NE(open, std::string::npos) << name;
            while (a > 0 && !std::strchr(" \t*=", name[a - 1])) a--;
            name = name.substr(a, name.find('(', a) - a);
            procedures++;
        } else {
            variables++;
        }
        // A row named like a language word ("sizeof") colours as that word.
        static const char* const WORDS[] = {"sizeof", "abs"};
        bool word = false;
        for (const char* w : WORDS) word = word || name == w;
        if (!word) {
            const int want = procedure || e->TypeVars(name.c_str()) == 2 ? 11 : 10;
            EXPECT_EQ(e->def(name.c_str(), 0), want) << name;
        }
        const HelpEntry* h = help(name);
        ASSERT_NE(h, nullptr) << name;
        if (procedure) {
            std::vector<char> shown(std::strlen(Translate[r].text) + 1);
            underscore(shown.data(), Translate[r].text);
            bool found = false;
            for (const HelpEntry& x : e->help) found = found || (x.name == name && x.text == shown.data());
            EXPECT_TRUE(found) << Translate[r].text;
        } else {
            EXPECT_EQ(h->text, name);
        }
    }
    EXPECT_GT(variables, 100);
    EXPECT_GT(procedures, 3000);
    EXPECT_EQ(e->nbhelpbuiltin, 1 + variables + procedures + 26 + 32);  // row 0 too
    for (const char* plain : {"zzqqxx", "myCounter", "Frobnicate"}) EXPECT_EQ(e->def(plain, 0), 0) << plain;
}

TEST(TextEditorLanguage, TheEditorStartGivesTheTableAndCallbacks) {
    // The data folder's Fonts with the editor's typeface.
    char saved[sizeof parentdir];
    std::memcpy(saved, parentdir, sizeof saved);
    mkdir("Fonts", 0700);
    symlink("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "Fonts/DejaVuSansMono.ttf");
    std::snprintf(parentdir, sizeof parentdir, ".");
    TextEditorInit();
    std::memcpy(parentdir, saved, sizeof saved);
    EXPECT_EQ(TextEditor.vars, Translate);
    EXPECT_EQ(TextEditor.func, &EditScriptAnimationClose);
    EXPECT_EQ(TextEditor.hotfunc, &EditScriptAnimationCloseHot);
    EXPECT_EQ(TextEditor.mainScript, &GetScriptFromMainScene);
    EXPECT_GT(TextEditor.nbhelpbuiltin, 3000);
    EXPECT_STREQ(innerfn[0], "acos");
    EXPECT_STREQ(innerfn[31], "strcpyofs");
    // The font: DejaVu Sans Mono, measured (no render device here).
    EXPECT_FALSE(TextEditor.font.Empty());
    EXPECT_GT(TextEditor.numwidth, 0);
}

}  // namespace
