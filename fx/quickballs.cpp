/*
 * Stores the spheres that scripts add in a fixed array with a running count, and grows a box round
 * their centres as they arrive. A reset only rewinds the count, so old entries stay in memory
 * until overwritten. The splat image is computed on the CPU, through a texture source registered
 * when the texture is absent.
 */
#include "fx/quickballs.h"

#include "core/zerotable.h"
#include "render/3d_api_base.h"

#include <cmath>
#include <cstdlib>
#include <memory>

ZeroedArray<float[QUICKBALLS_MAX][4]> QuickBalls;
int nQuickBalls = 0;
CVector QB_VolumMin = {0, 0, 0}, QB_VolumMax = {0, 0, 0};
CVector CST_QUICKBALLS = {0, 0, 0};
float SCALE_QUICKBALLS = 1.0f;
int texture_sprite_quickballs = -1;
float QUICKBALLS_f = 0.15f, QUICKBALLS_a = 1.0f;
unsigned char QUICKBALLS_DrawSilhouette = 1, ENVIRONMENT_QUICKBALLS = 0;
int DiffuseQuickBalls = 0;

int quickballAdd(float x, float y, float z, float R) {
    if (nQuickBalls >= QUICKBALLS_MAX) return -1;
    float* b = QuickBalls[nQuickBalls++];
    b[0] = x;
    b[1] = y;
    b[2] = z;
    b[3] = R;
    QB_VolumMin = {std::fmin(QB_VolumMin.x, x), std::fmin(QB_VolumMin.y, y), std::fmin(QB_VolumMin.z, z)};
    QB_VolumMax = {std::fmax(QB_VolumMax.x, x), std::fmax(QB_VolumMax.y, y), std::fmax(QB_VolumMax.z, z)};
    return 0;
}

// The bounds are reset inside out, so the first ball stored afterwards sets both: a centre x of 5
// gives fmin(100000, 5) and fmax(-100000, 5), both 5.
void quickballReset() {
    CST_QUICKBALLS = {0.0075f, 0.35f, 0.0f};
    nQuickBalls = 0;
    QB_VolumMin = {100000, 100000, 100000};
    QB_VolumMax = {-100000, -100000, -100000};
}

void quickballResetAndMore(float value) {
    CST_QUICKBALLS = {0.0075f, 0.35f, value};
    nQuickBalls = 0;
}

void quickballSplat(unsigned char* rgba) {
    const int N = QUICKBALLS_SPLAT_SIZE;
    for (int j = 0; j < N; j++)
        for (int i = 0; i < N; i++) {
            const float x = (float)(i - 255) * 0.003921569f, y = (float)(j - 255) * 0.003921569f;
            // Capping the distance at 1 keeps the brightness from rising again past the rim, so
            // the corners stay black. At d = 0.5, f is 1 - 0.7071 = 0.2929, and 255 times its cube
            // truncates to 6.
            const float d = std::fmin(std::sqrt(x * x + y * y), 1.0f);
            const float f = 1.0f + std::sin(-d * 1.5707964f);
            unsigned char* p = rgba + 4 * ((long)j * N + i);
            p[0] = p[1] = p[2] = (unsigned char)(int)(255.0f * f * f * f);
            p[3] = 255;
        }
}

namespace {

// The splat's texels, made when a draw first binds the texture: most plays draw no quick balls.
class SplatPixels : public CTextureSource {
public:
    unsigned char* pixels(int) const override {
        unsigned char* rgba = (unsigned char*)std::malloc((size_t)QUICKBALLS_SPLAT_SIZE * QUICKBALLS_SPLAT_SIZE * 4);
        if (rgba) quickballSplat(rgba);
        return rgba;
    }
};

}  // namespace

void UPDATE_QUICKBALLS() {
    if (Render.IsActiveTexture(QUICKBALLS_SPLAT)) return;
    Render.CreateTextureLater(QUICKBALLS_SPLAT, QUICKBALLS_SPLAT_SIZE, QUICKBALLS_SPLAT_SIZE, std::make_shared<SplatPixels>(),
                              0, QUICKBALLS_SPLAT_SIZE, QUICKBALLS_SPLAT_SIZE, 0);
}
