// The scripts' images and texel access. A run keeps 64 decoded images of its own (`images`),
// loaded from files (through the scripts' path guard, scene/scriptpaths.h), from files stored in
// the scene or from script strings, read, copied, saved as PNG or TGA and turned into render
// textures. The texture built-ins read and write the pixels of the texture and bump slots of
// ActualTextureScene; a write marks the slot (TextureUpdate, BumpUpdate) and UPDATEMEGAZOB, once
// a frame on the main thread, uploads every marked slot of every scene.
//
// The loads into texture and bump slots decode on worker threads of their own; a worker only
// decodes, and announces its result by an atomic done flag; UPDATEMEGAZOB hands the finished
// results over to their slots on the main thread, in the order the loads started. A new load of a
// slot first waits for the one still running on that slot; FREE_IMAGES joins every loader. Main
// thread, but for the workers' decoding.
#pragma once

#include "image/image.h"

class Variable;

constexpr int SCRIPT_IMAGES = 64;
extern IMAGE_DATAS images[SCRIPT_IMAGES];
// The deferred operation on the edited scene's texture table: -1 none, -666 compact the table,
// n >= 0 merge the textures identical to texture n. The editor's commands post it; UPDATEMEGAZOB
// carries it out.
extern int OP_TEXTURES;

// The loaders still running or not handed over.
int ScriptImageLoadsPending();

// Built-ins of the images.
int script_load_image(Variable* a);
int script_load_image_mem(Variable* a);
int script_free_image(Variable* a);
int script_value_image_w(Variable* a);
int script_value_image_h(Variable* a);
int script_get_image_r(Variable* a);
int script_get_image_g(Variable* a);
int script_get_image_b(Variable* a);
int script_get_image_a(Variable* a);
int script_get_image_gray(Variable* a);
int script_type_image(Variable* a);
int script_copy_image(Variable* a);
int script_copy_to_image(Variable* a);
int script_save_image(Variable* a);
int script_save_png(Variable* a);
int script_save_gray_png(Variable* a);
int script_save_tga(Variable* a);
int script_texture_image(Variable* a);
int script_sizeof(Variable* a);
int script_load_image_texture(Variable* a);
int script_load_image_texture_mem(Variable* a);
int script_load_image_bump(Variable* a);
int script_load_image_bump_mem(Variable* a);
int script_load_image_normals(Variable* a);
int script_load_image_normals_mem(Variable* a);

// Built-ins of the scene textures.
int script_set_texture_scene(Variable* a);
int script_peek_r(Variable* a);
int script_peek_g(Variable* a);
int script_peek_b(Variable* a);
int script_peek_a(Variable* a);
int script_peek_bump(Variable* a);
int script_poke_r(Variable* a);
int script_poke_g(Variable* a);
int script_poke_b(Variable* a);
int script_poke_a(Variable* a);
int script_poke_rgba(Variable* a);
int script_poke_rgb(Variable* a);
int script_poke_bump(Variable* a);
int script_resize_texture(Variable* a);
int script_free_ressource_texture(Variable* a);
int script_flood_texture(Variable* a);
int script_flood_bump(Variable* a);
int script_flood_texture_image(Variable* a);
int script_flood_bump_image(Variable* a);
int script_update_texture_with(Variable* a);
int script_update_bump_with(Variable* a);
int script_is_texture_used(Variable* a);
int script_is_bump_used(Variable* a);
int script_get_texture_x(Variable* a);
int script_get_texture_y(Variable* a);
int script_get_texture_width(Variable* a);
int script_get_texture_height(Variable* a);
int script_get_bump_x(Variable* a);
int script_get_bump_y(Variable* a);
int script_init_texture(Variable* a);
int script_init_bump(Variable* a);
int script_get_data_texture(Variable* a);
int script_get_data_bump(Variable* a);
int script_set_data_texture(Variable* a);
int script_set_data_bump(Variable* a);
int script_free_texture(Variable* a);
int script_free_bump(Variable* a);
int script_init_lib_texture(Variable* a);
int script_init_lib_texture_no_mipmap(Variable* a);
int script_kill_lib_texture(Variable* a);
