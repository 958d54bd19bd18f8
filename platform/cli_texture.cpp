// `kestomar texture`: the texture tools on one stored object and images (atlas, baking).
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "core/messages.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "scene/texturefill.h"
#include "scene/zor.h"
#include "textures/atlas.h"
#include "textures/bake.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const TEXTURE_USAGE =
    "usage: kestomar texture atlas MESH OUT TEX.png...\n       kestomar texture bake MESH FORMULA SIZE OUT\n";

int texture_atlas(int argc, char** argv)
{
    // The images start at argv[4], and the caller guarantees at least one. The limit below keeps
    // one texture slot of the scene unused by them.
    const int images = argc - 4;
    if (images > SCENE_TEXTURES - 1) {
        std::fprintf(stderr, "kestomar texture atlas: at most %d images\n", SCENE_TEXTURES - 1);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar texture atlas");
    if (!o) return 1;
    Scene.Clean();
    int status = 0;
    for (int k = 0; k < images && status == 0; k++) {
        IMAGE_DATAS im;
        if (!cli_read_image(argv[4 + k], &im)) {
            status = 1;
            break;
        }
        // A refused image only sets the status; control still reaches the free below, which
        // releases the pixels in every case where the read succeeded.
        if (im.Grey) {
            std::fprintf(stderr, "kestomar texture atlas: '%s' is a grey image; give a colour one\n", argv[4 + k]);
            status = 1;
        } else if (LoadTextureIM(k, &im, 100, 0, 0, 0, 0) != 0) {
            std::fprintf(stderr, "kestomar texture atlas: '%s' cannot be a texture\n", argv[4 + k]);
            status = 1;
        }
        std::free(im.data);
    }
    if (status == 0) {
        // PackTexturesToSingle takes no arguments and works on the scene, so the object has to be
        // placed there as the current one first.
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        MessagesToStderr quiet;
        const int slot = PackTexturesToSingle();
        int packed = 0;
        // Only slots that hold one of the given images are counted, so the figure cannot exceed
        // the number of images.
        for (int t = 0; t < SCENE_TEXTURES; t++) packed += PTTS_tex[t] && t < images;
        const std::string out = argv[3];
        if (slot < 0) {
            status = 1;
        } else {
            const InfoTexture& a = Scene.Textures[slot];
            if (!cli_write_record(o, (out + ".rec").c_str(), "kestomar texture atlas") ||
                !cli_write_png_atomically(IMAGE_DATAS{a.pixels, a.width, a.height, 1, 0}, (out + ".png").c_str(),
                                          "kestomar texture atlas"))
                status = 1;
            else
                std::printf("textures %d\natlas %d %d\n", packed, a.width, a.height);
        }
        // The object is detached before Scene.Clean, because it is still ours and is released
        // separately by ReleaseObject below.
        Scene.WorldObjects[0] = nullptr;
        Scene.NbWorldObjects = 0;
        Scene.CurrentWorldObject = -1;
    }
    Scene.Clean();
    ReleaseObject(o);
    return status;
}

int texture_bake(char** argv)
{
    const char* command = "kestomar texture bake";
    char* end = nullptr;
    const long size = std::strtol(argv[4], &end, 10);
    // No digits at all leaves end at the start of the text, and trailing characters leave *end
    // non-zero; "512px" is refused as well as "".
    if (end == argv[4] || *end != 0 || size < 16 || size > 4096) {
        std::fprintf(stderr, "%s: the size '%s' is not a whole number from 16 to 4096\n", command, argv[4]);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], command);
    if (!o) return 1;
    Scene.Clean();
    // Starts as failure and becomes 0 only after all three files are written, so each way out of
    // the checks below reports 1.
    int status = 1;
    {
        MessagesToStderr quiet;
        ProcessTextureProcedural(o, argv[3], (int)size);
    }
    // The baked texture is found through the first face, whose nT is taken as the slot of both the
    // colour and the bump image. An object without faces gives -1 and fails the test below.
    const int slot = o->nFaces > 0 ? o->Faces[0].nT : -1;
    if (slot >= 0 && slot < SCENE_TEXTURES && Scene.Textures[slot].pixels && Scene.Bumps[slot].pixels) {
        int groups = 0;
        // The number of groups is the highest face tag, so faces tagged 1, 3 and 2 give 3.
        for (int f = 0; f < o->nFaces; f++) groups = std::max(groups, o->Faces[f].tag);
        const InfoTexture& t = Scene.Textures[slot];
        const InfoTexture& b = Scene.Bumps[slot];
        const std::string out = argv[5];
        // The files are written in turn and the chain stops at the first failure; those already
        // written stay on disk.
        if (cli_write_record(o, (out + ".rec").c_str(), command) &&
            cli_write_png_atomically(IMAGE_DATAS{t.pixels, t.width, t.height, 1, 0}, (out + ".png").c_str(), command) &&
            cli_write_png_atomically(IMAGE_DATAS{b.pixels, b.width, b.height, 0, 1}, (out + "-bump.png").c_str(), command)) {
            std::printf("groups %d\natlas %d %d\n", groups, t.width, t.height);
            status = 0;
        }
    }
    Scene.Clean();
    ReleaseObject(o);
    return status;
}

}  // namespace

// Atlas accepts any number of images from one up, while bake needs exactly its four arguments;
// texture_bake therefore reads argv up to index 5 without a count of its own.
int cli_texture(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "atlas") == 0) return texture_atlas(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "bake") == 0) return texture_bake(argv);
    std::fputs(TEXTURE_USAGE, stderr);
    return 2;
}
