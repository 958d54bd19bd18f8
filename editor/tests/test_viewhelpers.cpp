// The view's filters and small helpers: the draw flags from the category switches and the impostor
// filters, the height cut, the date stamp and its text helpers, Euler and the NaN test.
#include "editor/viewhelpers.h"

#include "editor/framekeys.h"
#include "editor/picking.h"
#include "editor/tests/memoryscene.h"
#include "editor/viewframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct Switches {
    int worlds, clouds, added, splats;
};
struct RestoreSwitches {
    ~RestoreSwitches() {
        DRAW_UPDATEFRAME_WORLDOBJECTS = DRAW_UPDATEFRAME_POINTCLOUDS = DRAW_UPDATEFRAME_ADDITIONNALS =
            DRAW_UPDATEFRAME_SPLATS = 1;
        TAG_DONTDRAWIMP = 0;
        Scene.ShowAddedCopies = 1;
        memoryscene::Clear();
    }
};

CObject3D* cloud() {
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0), 0, "cloud");
    delete[] o->Faces;
    o->Faces = nullptr;
    o->nFaces = 0;
    return o;
}

}  // namespace

// Objects: world mesh, world cloud, added mesh (kind 0), splat (88), splat (99), an added copy
// (of added object 0) and a splat copy (of added object 1). The flags are 0 before each row so every 1 is written.
TEST(ViewFilters, DrawFlagsFollowTheSwitchesAndTheImpostorFilters) {
    RestoreSwitches restore;
    memoryscene::Clear();
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    memoryscene::World(cloud());
    memoryscene::Added(memoryscene::Box(vmake(3, 0, 0)));
    memoryscene::Added(memoryscene::Box(vmake(6, 0, 0), 88));
    memoryscene::Added(memoryscene::Box(vmake(9, 0, 0), 99));
    memoryscene::Added(memoryscene::Box(vmake(12, 0, 0)));
    memoryscene::Added(memoryscene::Box(vmake(15, 0, 0), 88));
    Scene.AddedObjects[3]->AddedReference = 0;
    Scene.AddedObjects[4]->AddedReference = 1;
    struct Row {
        const char* what;
        Switches s;
        int showCopies, dontDrawImp;
        const char* world;  // flags of the two world objects
        const char* added;  // flags of the five added objects
    } rows[] = {
        {"all on", {1, 1, 1, 1}, 1, 0, "11", "11111"},
        {"all off", {0, 0, 0, 0}, 1, 0, "00", "00000"},
        {"meshes only", {1, 0, 1, 0}, 1, 0, "10", "10010"},
        {"clouds and splats only", {0, 1, 0, 1}, 1, 0, "01", "01101"},
        {"copies hidden by the scene option", {1, 1, 1, 1}, 0, 0, "11", "11100"},
        {"copies hidden: splats alone keep theirs", {1, 1, 0, 1}, 0, 0, "11", "01101"},
        {"TAG_DONTDRAWIMP hides every copy", {1, 1, 0, 1}, 1, 1, "11", "01100"},
        {"TAG_DONTDRAWIMP with all on", {1, 1, 1, 1}, 1, 1, "11", "11100"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DRAW_UPDATEFRAME_WORLDOBJECTS = r.s.worlds;
        DRAW_UPDATEFRAME_POINTCLOUDS = r.s.clouds;
        DRAW_UPDATEFRAME_ADDITIONNALS = r.s.added;
        DRAW_UPDATEFRAME_SPLATS = r.s.splats;
        Scene.ShowAddedCopies = (unsigned char)r.showCopies;
        TAG_DONTDRAWIMP = r.dontDrawImp;
        for (int i = 0; i < Scene.NbWorldObjects; i++) Scene.WorldObjects[i]->Status5 = 0;
        for (int i = 0; i < Scene.NbAddedObjects; i++) Scene.AddedObjects[i]->Status5 = 0;
        Tag2SetDownDrawArtefact(nullptr);
        std::string world, added;
        for (int i = 0; i < Scene.NbWorldObjects; i++) world += char('0' + Scene.WorldObjects[i]->Status5);
        for (int i = 0; i < Scene.NbAddedObjects; i++) added += char('0' + Scene.AddedObjects[i]->Status5);
        EXPECT_EQ(world, r.world);
        EXPECT_EQ(added, r.added);
    }
}

TEST(ViewFilters, TheHeightCutLeavesObjectsWhollyOnItsSide) {
    CObject3D o;
    o.Rare->BoxMinMax[2] = 1.0f;  // ymin
    o.Rare->BoxMinMax[3] = 3.0f;  // ymax
    struct Row {
        int cut;
        float y;
        bool cutAway;
    } rows[] = {
        {0, -100, false}, {0, 100, false},  // off: whatever the bounds
        {1, 0.5f, true},  {1, 1.0f, false}, {1, 2.0f, false},  // above the cut only when its bottom is
        {-1, 3.5f, true}, {-1, 3.0f, false}, {-1, 2.0f, false},
    };
    for (const Row& r : rows) {
        TAG_DONTDRAW = r.cut;
        TAG_DONTDRAW_Y = r.y;
        EXPECT_EQ(DontDraw(&o), r.cutAway) << r.cut << " " << r.y;
    }
    // Added objects by their position alone (its bounds would cut the first row's).
    CObject3D a;
    struct Added {
        int cut;
        float y, at;
        bool cutAway;
    } added[] = {{0, 2, 3, false}, {1, 2, 3, true}, {1, 2, 2, false}, {-1, 2, 1, true}, {-1, 2, 2, false}, {-1, 2, 3, false}};
    for (const Added& r : added) {
        TAG_DONTDRAW = r.cut;
        TAG_DONTDRAW_Y = r.y;
        a.Coo = vmake(0, r.at, 0);
        a.Rare->BoxMinMax[2] = a.Rare->BoxMinMax[3] = 100;
        EXPECT_EQ(DontDrawAdd(&a), r.cutAway) << r.cut << " " << r.at;
    }
    TAG_DONTDRAW = 0;
    TAG_DONTDRAW_Y = 0;
}

TEST(ViewHelpers, TwoDigitTextsAndMonthNumbers) {
    struct Z {
        int v;
        const char* text;
    } zeros[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {12, "12"}, {31, "31"}, {123, "123"}};
    for (const Z& c : zeros) EXPECT_STREQ(zero(c.v), c.text);
    EXPECT_EQ(zero(3), str_tmp);
    struct M {
        const char* name;
        const char* number;
    } months[] = {{"Jan", "01"}, {"Feb", "02"}, {"Sep", "09"}, {"Dec", "12"}, {"feb", "00"},
                  {"empty", "00"}, {"", "00"}, {"January", "00"}, {nullptr, "00"}};
    for (const M& c : months) EXPECT_STREQ(month_number(c.name), c.number) << (c.name ? c.name : "null");
    EXPECT_EQ(month_number("Mar"), str_tmp2);
}

TEST(ViewHelpers, TheDateStampOfStartUp) {
    // Local times (the stamp reads ctime's local text): the first of a month keeps its zero.
    struct Row {
        int year, month, mday, hour, min, sec;
        const char* stamp;
    } rows[] = {
        {2009, 2, 1, 9, 5, 0, "01_Mar_09_05_00"},
        {2026, 11, 15, 16, 55, 55, "15_Dec_16_55_55"},
        {2030, 0, 31, 0, 0, 1, "31_Jan_00_00_01"},
    };
    for (const Row& r : rows) {
        std::tm t = {};
        t.tm_year = r.year - 1900;
        t.tm_mon = r.month;
        t.tm_mday = r.mday;
        t.tm_hour = r.hour;
        t.tm_min = r.min;
        t.tm_sec = r.sec;
        t.tm_isdst = -1;
        convertStringDate(std::mktime(&t));
        EXPECT_STREQ(stringDate, r.stamp);
        EXPECT_EQ(number, r.mday);
        EXPECT_EQ(std::atoi(year), r.year);
    }
    convertStringDate();
    EXPECT_EQ(std::strlen(stringDate), std::strlen("15_Dec_16_55_55"));
    EXPECT_EQ(std::strchr(stringDate, ':'), nullptr);
}

TEST(ViewHelpers, EulerComposesAboutTheThreeAxes) {
    const CQuaternion id = Euler(0, 0, 0);
    EXPECT_FLOAT_EQ(id.w, 1);
    EXPECT_FLOAT_EQ(id.x, 0);
    EXPECT_FLOAT_EQ(id.y, 0);
    EXPECT_FLOAT_EQ(id.z, 0);
    const float h = (float)std::sqrt(0.5);
    struct Row {
        float x, y, z;
        CQuaternion q;
    } rows[] = {
        {(float)M_PI / 2, 0, 0, {h, h, 0, 0}},
        {0, (float)M_PI / 2, 0, {h, 0, h, 0}},
        {0, 0, (float)M_PI, {0, 0, 0, 1}},
        // qx . qy for two quarter turns: (1/2)(1, 1, 1, 1); reversed order would give z = -1/2.
        {(float)M_PI / 2, (float)M_PI / 2, 0, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Row& r : rows) {
        const CQuaternion q = Euler(r.x, r.y, r.z);
        EXPECT_NEAR(q.w, r.q.w, 1e-6);
        EXPECT_NEAR(q.x, r.q.x, 1e-6);
        EXPECT_NEAR(q.y, r.q.y, 1e-6);
        EXPECT_NEAR(q.z, r.q.z, 1e-6);
    }
}

TEST(ViewHelpers, NanTest) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(nanishouille(inf));
    EXPECT_FALSE(nanishouille(-inf));
    EXPECT_FALSE(nanishouille(0.0f));
    EXPECT_FALSE(nanishouille(std::numeric_limits<float>::max()));
    EXPECT_FALSE(nanishouille(std::numeric_limits<float>::denorm_min()));
    // Every NaN: quiet and signalling, both signs, the lowest and highest payloads.
    for (uint32_t bits : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFF800001u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x7FA00000u}) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        EXPECT_TRUE(nanishouille(f)) << std::hex << bits;
    }
}
