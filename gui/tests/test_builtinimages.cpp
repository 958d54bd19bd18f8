// The images built into the program: lookups by family and name, and what each file holds.
#include "gui/builtinimages.h"

#include "image/image.h"
#include "image/png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the built-in pictures from two sides: through file_family_manager, which answers a byte
// count and sets a pointer, and through the image arrays declared by the header. Each picture
// found is tested twice, by header, which reads the raw PNG fields, and by decodes, which runs the
// program's own PNG reader over the bytes. The tables give the names to ask for and the values
// expected. Misses are tested for what they leave alone as well as for their answer of 0. No test
// needs a render context.
const char* const ICONS[] = {"add.png", "addm.png", "anim.png", "apply.png", "arc.png", "bump.png", "center.png",
                             "cone.png", "cube.png", "cube_i.png", "cube_s.png", "cylindre.png", "detach.png",
                             "disk.png", "dup.png", "flatten.png", "four.png", "grid.png", "half.png", "invert.png",
                             "linear.png", "linearmesh.png", "merge.png", "one.png", "optim.png", "prism.png",
                             "round.png", "rxyz.png", "size+.png", "size-.png", "sphere.png", "split.png",
                             "stairs.png", "sub.png", "subm.png", "tesselate.png", "tex.png", "three.png",
                             "tore.png", "tunnel.png", "turningstairs.png", "two.png", "xyz.png", "zoom+.png",
                             "zoom-.png"};

// colourType is the PNG header's code: 2 is RGB without alpha, 6 is RGB with alpha.
struct Graphic {
    const char* name;
    int width, height, colourType;
};
const Graphic GRAPHICS[] = {{"iconic.png", 512, 16, 2},      {"tb_detach.png", 25, 22, 6}, {"tb_down.png", 25, 22, 6},
                            {"tb_left.png", 25, 22, 6},      {"tb_planar.png", 25, 22, 6}, {"tb_right.png", 25, 22, 6},
                            {"tb_selected.png", 25, 22, 2},  {"tb_up.png", 25, 22, 6},     {"tb_zoom+.png", 25, 22, 6},
                            {"tb_zoom-.png", 25, 22, 6}};

// Width, height and colour type from the PNG header.
void header(const unsigned char* p, int* w, int* h, int* type) {
    // PNG integers are big-endian: bytes 0, 0, 2, 0 give 2 << 8 = 512. The top byte is widened to
    // unsigned before its shift, as 24 places could overflow an int. The offsets below follow from
    // the fixed PNG start: 8 bytes of signature, 4 of chunk length and 4 of chunk type put the
    // width at 16, the height at 20 and, after the bit depth at 24, the colour type at 25. So p
    // needs at least 26 readable bytes.
    auto be = [](const unsigned char* q) { return (int)((uint32_t)q[0] << 24 | q[1] << 16 | q[2] << 8 | q[3]); };
    *w = be(p + 16);
    *h = be(p + 20);
    *type = p[25];
}

// The picture decodes whole at its size.
void decodes(const unsigned char* p, int n, int w, int h, const std::string& what) {
    // The data pointer starts null so that the free below has a valid argument even if the reader
    // sets nothing.
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    // EXPECT rather than ASSERT: a failure must not return before the pixels are freed.
    EXPECT_EQ(_READ_PNG_FROM_MEM((const char*)p, n, &image, 0, 255), 1) << what;
    EXPECT_EQ(image.X, w) << what;
    EXPECT_EQ(image.Y, h) << what;
    std::free(image.data);
}

}  // namespace

TEST(BuiltinImages, EveryNameAskedIsPresentWithItsSizeAndType) {
    for (const char* family : {"Icons1", "Icons2", "Icons3"})
        for (const char* name : ICONS) {
            const unsigned char* bytes = nullptr;
            const int n = file_family_manager(family, name, &bytes);
            // ASSERT stops the test here on a miss, since bytes would still be null and header
            // would read through it.
            ASSERT_GT(n, 0) << family << " " << name;
            int w, h, type;
            header(bytes, &w, &h, &type);
            EXPECT_EQ(w, 32) << family << name;
            EXPECT_EQ(h, 32) << family << name;
            EXPECT_EQ(type, 6) << family << name;
            decodes(bytes, n, 32, 32, std::string(family) + name);
        }
    for (const Graphic& g : GRAPHICS) {
        const unsigned char* bytes = nullptr;
        const int n = file_family_manager("Graphics", g.name, &bytes);
        ASSERT_GT(n, 0) << g.name;
        int w, h, type;
        header(bytes, &w, &h, &type);
        EXPECT_EQ(w, g.width) << g.name;
        EXPECT_EQ(h, g.height) << g.name;
        EXPECT_EQ(type, g.colourType) << g.name;
        decodes(bytes, n, g.width, g.height, g.name);
    }
    // The arrays named after family and file.
    extern const unsigned char Icons1_add_data[], Icons2_zoomplus_data[], Graphics_tb_zoommoins_data[];
    const unsigned char* bytes = nullptr;
    file_family_manager("Icons2", "zoom+.png", &bytes);
    // Compares addresses, not contents: the lookup must hand out the built-in array itself, so
    // callers have nothing to free. In the array names '+' is spelled "plus" and '-' "moins".
    EXPECT_EQ(bytes, Icons2_zoomplus_data);
    file_family_manager("Graphics", "tb_zoom-.png", &bytes);
    EXPECT_EQ(bytes, Graphics_tb_zoommoins_data);
    file_family_manager("Icons1", "add.png", &bytes);
    EXPECT_EQ(bytes, Icons1_add_data);
}

TEST(BuiltinImages, StylesDifferAndMissesAnswerNothing) {
    const unsigned char *a = nullptr, *b = nullptr;
    const int na = file_family_manager("Icons2", "cube.png", &a), nb = file_family_manager("Icons3", "cube.png", &b);
    ASSERT_GT(na, 0);
    ASSERT_GT(nb, 0);
    // memcmp runs only when the sizes are equal, so na bytes never reach past the end of b.
    EXPECT_TRUE(na != nb || std::memcmp(a, b, (size_t)na) != 0);
    struct Miss {
        const char *family, *name;
    };
    // Matching is exact: wrong case, a name from another family, a missing extension and one extra
    // trailing character must each miss.
    const Miss misses[] = {{"icons1", "cube.png"}, {"ICONS1", "cube.png"}, {"Graphics", "add.png"},
                           {"Icons1", "tb_up.png"}, {"Icons4", "add.png"},  {"Icons1", "Add.png"},
                           {"Icons1", "add"},      {"", ""},               {"Graphics", "tb_zoom-.pngx"}};
    for (const Miss& m : misses) {
        // A non-null marker, so that a miss which cleared the pointer would show as well as one
        // which set it.
        const unsigned char* untouched = (const unsigned char*)"kept";
        const unsigned char* p = untouched;
        EXPECT_EQ(file_family_manager(m.family, m.name, &p), 0) << m.family << " " << m.name;
        EXPECT_EQ(p, untouched);
    }
    EXPECT_EQ(file_family_manager(nullptr, "add.png", &a), 0);
    EXPECT_EQ(file_family_manager("Icons1", nullptr, &a), 0);
}

TEST(BuiltinImages, SkinImages) {
    struct Skin {
        const unsigned char* data;
        int size, side;
    };
    // These are reached by their arrays, without a lookup; side is both the width and the height.
    const Skin skins[] = {{image_select_hpp, image_select_hpp_size, 20},
                          {image_key_hpp, image_key_hpp_size, 96},
                          {image_bmp_3d_hpp, image_bmp_3d_hpp_size, 16},
                          {image_bmp_zor_hpp, image_bmp_zor_hpp_size, 16},
                          {image_bmp_bank_hpp, image_bmp_bank_hpp_size, 16},
                          {image_bmp_other_hpp, image_bmp_other_hpp_size, 16},
                          {image_bmp_pic_hpp, image_bmp_pic_hpp_size, 16},
                          {image_bmp_shd_hpp, image_bmp_shd_hpp_size, 16},
                          {image_bmp_sound_hpp, image_bmp_sound_hpp_size, 16},
                          {image_fichiers_hpp, image_fichiers_hpp_size, 16},
                          {image_repertoires_hpp, image_repertoires_hpp_size, 16}};
    for (const Skin& s : skins) {
        int w, h, type;
        header(s.data, &w, &h, &type);
        EXPECT_EQ(type, 6);
        decodes(s.data, s.size, s.side, s.side, std::to_string(s.side));
    }
}
