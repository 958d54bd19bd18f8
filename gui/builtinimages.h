// Images built into the program as whole PNG files in byte arrays, named after their family and
// file name ("+" written "plus", "-" written "moins": Icons1_add_data, Graphics_tb_zoommoins_data):
// the panel icons in three styles ("Icons1", "Icons2", "Icons3", 45 images of 32 x 32 RGBA each),
// the tool-window graphics ("Graphics"), the toolbar's buttons in three sets ("icons_base",
// "icons_select", "icons_gray": toolbaricon0.png, itoolbaricon0.png, gtoolbaricon0.png ... 44,
// 24 x 24 RGBA) and the toolkit's skin images. The pictures are drawn by
// scripts/draw-builtin-images; cmake/embed.py compiles them in.
#pragma once

struct BuiltinImage {
    const char* family;
    const char* name;
    const unsigned char* data;
    int size;
};

// Every family image in family order ("Icons1", "Icons2", "Icons3", "Graphics", "icons_base",
// "icons_select", "icons_gray"), names in byte order within a family; ended by an entry whose
// family is null.
extern const BuiltinImage BUILTIN_IMAGES[];

// The PNG file `name` of `family` (both compared exactly, case included): its first byte into
// *bytes and its length as the result. A miss leaves *bytes unchanged and answers 0, so callers
// test the result for > 0 before they use the bytes.
int file_family_manager(const char* family, const char* name, const unsigned char** bytes);

// The toolkit's skin images (RGBA PNG files), with their lengths: the selection (20 x 20), the
// on-screen keyboard's key (96 x 96) and the 16 x 16 icons of model, scene, bank, other engine,
// picture, shader and sound files, of any other file and of folders.
extern const unsigned char image_select_hpp[], image_key_hpp[], image_bmp_3d_hpp[], image_bmp_zor_hpp[],
    image_bmp_bank_hpp[], image_bmp_other_hpp[], image_bmp_pic_hpp[], image_bmp_shd_hpp[], image_bmp_sound_hpp[],
    image_fichiers_hpp[], image_repertoires_hpp[];
extern const int image_select_hpp_size, image_key_hpp_size, image_bmp_3d_hpp_size, image_bmp_zor_hpp_size,
    image_bmp_bank_hpp_size, image_bmp_other_hpp_size, image_bmp_pic_hpp_size, image_bmp_shd_hpp_size,
    image_bmp_sound_hpp_size, image_fichiers_hpp_size, image_repertoires_hpp_size;
