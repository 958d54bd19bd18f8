// The emitters: the fields they write, the slot each family chooses on a full system, and the
// records scattered over an image.
#include "core/random.h"
#include "fx/particles.h"

#include <gtest/gtest.h>

#include <vector>

// On a full system addfire replaces the record with the least life left. Equal lives go to the
// lower index, and a record takes part only below 10000: 9999 is overwritten, 10000 is not.
TEST(ParticleEmitters, ShortestLivedSlot) {
    struct Case {
        float life0, life1;
        int written;  // index overwritten, -1 none
    } cases[] = {{50, 50, 0}, {80, 50, 1}, {10000, 20000, -1}, {9999, 20000, 0}};
    for (const Case& c : cases) {
        particules s(2);
        s.addfire(0, 0, 0, 1, 1, 1, 0);
        s.addfire(1, 0, 0, 1, 1, 1, 0);
        // Emission sets life itself, so the case's values go in afterwards.
        s.items[0].life = c.life0;
        s.items[1].life = c.life1;
        // Texture 5 marks the new record, as the first two carry 0.
        s.addfire(9, 0, 0, 1, 1, 1, 5);
        EXPECT_EQ(s.count, 2);
        for (int i = 0; i < 2; i++) EXPECT_EQ(s.items[i].texture == 5, i == c.written) << c.life0 << " " << i;
    }
}

// With the system full, addfiredt replaces only a record of nearly the same lapse. Against a new
// lapse of 2, differences of 0.05 are accepted and 0.2 is refused.
TEST(ParticleEmitters, SameLapseSlot) {
    struct Case {
        float lapse;
        bool written;
    } cases[] = {{1, false}, {2.05f, true}, {1.95f, true}, {2.2f, false}};
    for (const Case& c : cases) {
        particules s(1);
        s.addfiredt(0, 0, 0, 1, 1, 1, c.lapse, 0);
        s.addfiredt(0, 0, 0, 1, 1, 1, 2, 7);
        EXPECT_EQ(s.items[0].texture == 7, c.written) << c.lapse;
    }
}

TEST(ParticleEmitters, FieldsOfEachKind) {
    particules s(8);
    // Set before the first emission, because records copy the default alpha and the start point
    // when they are written.
    s.defaultAlpha = 0.5f;
    s.start = {3, 4, 5};
    s.addpart(1, 2, 3, 1, 0.5f, 0.2f, 0.1f, 0.2f, 0.3f, 10, 9);
    const particule& p = s.items[0];
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.radius, 4.0f);  // the system's default radius, not R
    // Size is 0.4 of the radius: 0.4 x 4 here, and 0.4 x 6 = 2.4 for the cloud below.
    EXPECT_FLOAT_EQ(p.size, 1.6f);
    EXPECT_EQ(p.alpha, 0.5f);
    EXPECT_EQ(p.vel.z, 0.3f);
    // The end colour fades each channel differently: 1, 0.5 and 0.2 are multiplied by 0.4, 0.1 and
    // 0.05.
    EXPECT_FLOAT_EQ(p.colorEnd.x, 0.4f);
    EXPECT_FLOAT_EQ(p.colorEnd.y, 0.05f);
    EXPECT_FLOAT_EQ(p.colorEnd.z, 0.01f);
    EXPECT_EQ(p.prevPos2.z, 3.0f);
    EXPECT_EQ(p.mapU, 1);

    s.addfiredtblend(0, 0, 0, 1, 1, 1, 1.5f, 0);
    EXPECT_EQ(s.items[1].kind, 8);
    EXPECT_EQ(s.items[1].life, 300.0f);
    EXPECT_EQ(s.items[1].origin.y, 4.0f);

    s.addClouds(0, 0, 0, 0.2f, 0.3f, 0.4f, 6, 0);
    const particule& c = s.items[2];
    EXPECT_EQ(c.kind, 5);
    EXPECT_EQ(c.mapU, 0);
    EXPECT_FLOAT_EQ(c.size, 2.4f);
    // A cloud's given colour goes to color, while colorStart is 1 in red.
    EXPECT_EQ(c.colorStart.x, 1.0f);
    EXPECT_EQ(c.color.x, 0.2f);

    s.addgroovyG(0, 0, 0, 3, 4, 0, 1, 1, 1, 2, 0, 1);
    // Speed is the length of the initial velocity (3, 4, 0).
    EXPECT_EQ(s.items[3].speed, 5.0f);
    EXPECT_EQ(s.items[3].initVel.y, 4.0f);
    EXPECT_EQ(s.items[3].wide, 1);
    EXPECT_LT(s.items[3].life, 200.0f);

    s.addGrass(0, 0, 0, 1, 1, 1, 0);
    EXPECT_EQ(s.items[4].radius, 1.7f);
    EXPECT_EQ(s.items[4].mapV, 0);

    s.addpartrand(0, 0, 0, 1, 1, 1, 0, 0, 0, 2.5f, 1, 0);
    EXPECT_EQ(s.items[5].jitter, 2.5f);
    EXPECT_EQ(s.items[5].kind, 11);
}

TEST(ParticleEmitters, FullSystems) {
    particules s(3);
    // The x positions 0, 1 and 2 identify the records, so a later 9 can only come from a new
    // emission.
    for (int i = 0; i < 3; i++) s.addgroovy((float)i, 0, 0, 1, 1, 1, 2, 0);
    std::vector<float> before = {s.items[0].pos.x, s.items[1].pos.x, s.items[2].pos.x};
    s.addClouds(9, 9, 9, 1, 1, 1, 2, 4);
    s.addGrass(9, 9, 9, 1, 1, 1, 4);
    // Clouds and grass are dropped when no slot is free.
    for (int i = 0; i < 3; i++) EXPECT_EQ(s.items[i].pos.x, before[i]);
    // A groove emission overwrites one random record.
    s.addgroovy(9, 0, 0, 1, 1, 1, 2, 0);
    int changed = 0;
    for (int i = 0; i < 3; i++) changed += s.items[i].pos.x == 9.0f;
    EXPECT_EQ(changed, 1);
    // With capacity 0 there is no record to replace, so both emitters must return before choosing
    // one.
    particules none(0);
    none.addgroovy2(0, 0, 0, 1, 1, 1, 1, 0);
    none.addfire(0, 0, 0, 1, 1, 1, 0);
    EXPECT_EQ(none.count, 0);
}

// The record count is the sum of alpha times density, cut to a whole number at the end: two pixels
// at 127.5 give 255, not 2 x 127.
TEST(ParticleEmitters, RecordsFromPixels) {
    struct Case {
        int w;
        unsigned char alpha;
        float density;
        int records;
    } cases[] = {{1, 255, 0.5f, 127}, {2, 255, 0.5f, 255}, {4, 0, 1.0f, 0}, {3, 2, 1.0f, 6}};
    for (const Case& c : cases) {
        std::vector<unsigned char> image(4 * c.w);
        for (int k = 0; k < c.w; k++) {
            image[4 * k] = 255;
            image[4 * k + 3] = c.alpha;
        }
        // Restarts the random position, so that pos_RAND afterwards shows the three draws spent on
        // each record.
        initrandom();
        // Larger than the largest case, so capacity does not limit the counts.
        particules s(1000);
        EXPECT_EQ(s.addFromPixels(image.data(), c.w, 1, 10, 2, c.density, 1, 3, false), c.records);
        EXPECT_EQ(s.count, c.records);
        EXPECT_EQ(pos_RAND, 3 * c.records);
        for (int i = 0; i < s.count; i++) {
            EXPECT_EQ(s.items[i].kind, 3);
            EXPECT_EQ(s.items[i].color.x, 1.0f);
            EXPECT_EQ(s.items[i].radius, 2.0f);
        }
    }
    particules s(4);
    EXPECT_EQ(s.addFromPixels(nullptr, 4, 4, 1, 1, 1, 1, 0, true), 0);
}
