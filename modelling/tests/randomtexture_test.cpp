// The noise picture: red from the table, green shifted by the offsets, blue and alpha 0, the backup.
#include "modelling/randomtexture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const unsigned char* texel(int r, int c) { return ptr_rand + 4 * (r * RANDOM_TEXTURE_SIDE + c); }

}  // namespace

TEST(RandomTexture, ChannelsOffsetsAndBackup) {
    PRIME1 = 41;
    PRIME2 = 19;
    RandomTexture();
    EXPECT_EQ(texel(19, 41)[1], texel(0, 0)[0]);
    EXPECT_EQ(texel(0, 0)[1], texel(237, 215)[0]);
    long sum = 0;
    for (int i = 0; i < RANDOM_TEXTURE_SIDE * RANDOM_TEXTURE_SIDE; i++) {
        EXPECT_EQ(ptr_rand[4 * i + 2], 0);
        EXPECT_EQ(ptr_rand[4 * i + 3], 0);
        sum += ptr_rand[4 * i];
    }
    EXPECT_NEAR(sum / 65536.0, 127.5, 2.0);  // bytes spread over 0 to 255
    EXPECT_EQ(std::memcmp(ptr_rand, ptr_rand_backup, sizeof ptr_rand), 0);
    // New offsets rebuild the green channel and the backup.
    PRIME1 = 3;
    PRIME2 = 5;
    RandomTexture();
    EXPECT_EQ(texel(5, 3)[1], texel(0, 0)[0]);
    EXPECT_EQ(std::memcmp(ptr_rand, ptr_rand_backup, sizeof ptr_rand), 0);
    PRIME1 = 41;
    PRIME2 = 19;
    RandomTexture();
}
