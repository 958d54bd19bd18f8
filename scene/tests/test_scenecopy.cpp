// The by-value copy of a scene the editor's tabs keep: pointers shared, lists and texts copied,
// the effect registry following the copy, and every member of a type that manages its own
// storage handled by name.
#include "scene/scenecopy.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <regex>
#include <set>
#include <sstream>
#include <string>

extern const char* const kestomar_source_dir;

namespace {

// Every data member of class ZOR whose type comes from the standard library (not a function,
// not an atomic value copied by its bytes) is listed by the copy.
TEST(SceneCopy, HandlesEveryLibraryTypedMember) {
    std::ifstream in(std::string(kestomar_source_dir) + "/scene/zor.h");
    ASSERT_TRUE(in.good());
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t start = text.find("\nclass ZOR {");
    ASSERT_NE(start, std::string::npos);
    const size_t end = text.find("\n};", start);
    std::set<std::string> listed;
    for (const char* const* n = SCENE_COPY_SPECIAL_MEMBERS; *n; n++) listed.insert(std::string(*n).substr(0, std::string(*n).find('[')));
    std::istringstream body(text.substr(start, end - start));
    const std::regex member(R"(^\s+(?:mutable\s+)?std::[^(;]*?\s+\**(\w+)(\[[^\]]*\])?\s*(=[^;]*)?;)");
    const std::regex more(R"(,\s*\**(\w+))");
    std::string line;
    int found = 0;
    while (std::getline(body, line)) {
        std::smatch m;
        if (line.find('(') != std::string::npos && line.find('(') < line.find(';')) continue;
        if (!std::regex_search(line, m, member)) continue;
        found++;
        EXPECT_TRUE(listed.count(m[1].str())) << "scene/zor.h member " << m[1].str() << " is not handled by the copy";
        const std::string decl = line.substr(0, line.find(';'));
        for (std::sregex_iterator i(decl.begin(), decl.end(), more), e; i != e; ++i)
            if (decl.find('<') == std::string::npos || (*i).position() > (long)decl.rfind('>')) {
                EXPECT_TRUE(listed.count((*i)[1].str())) << (*i)[1].str();
            }
    }
    EXPECT_GT(found, 15);
}

TEST(SceneCopy, SharesPointersCopiesListsAndFollowsItsRegistry) {
    std::unique_ptr<ZOR> src(new ZOR);
    src->loadError = std::string(300, 'e');  // beyond the short-text buffer
    src->ShadowMapSizeVarName = "short";
    src->WorldShown.assign(10, 1);
    src->RegisterShaders();
    src->NbWorldObjects = 3;
    alignas(ZOR) static unsigned char storage[sizeof(ZOR)];
    ZOR* dst = new (storage) ZOR;
    ReplaceSceneWithCopy(*dst, *src);
    EXPECT_TRUE(SceneSharesContent(*dst, *src));
    EXPECT_EQ(dst->WorldObjects, src->WorldObjects);
    EXPECT_EQ(dst->NbWorldObjects, 3);
    EXPECT_EQ(dst->loadError, src->loadError);
    EXPECT_EQ(dst->ShadowMapSizeVarName, "short");
    EXPECT_NE(dst->WorldShown.data(), src->WorldShown.data());
    src->loadError = "changed";
    src->ShadowMapSizeVarName = "other";
    EXPECT_EQ(dst->loadError, std::string(300, 'e'));
    EXPECT_EQ(dst->ShadowMapSizeVarName, "short");
    for (int n = 0; n < 128; n++) {
        if (!src->effectRegistry[n]) continue;
        EXPECT_EQ(dst->effectRegistry[n] - dst->EffectSlots, src->effectRegistry[n] - src->EffectSlots) << n;
    }
    // A second copy over a sharing one forgets, never frees, what it held.
    src->WorldShown.assign(4, 0);
    CopySceneState(*dst, *src);
    EXPECT_EQ(dst->WorldShown.size(), 4u);
    EXPECT_EQ(dst->loadError, "changed");
    DestroySharedSceneCopy(*dst);
}

}  // namespace
