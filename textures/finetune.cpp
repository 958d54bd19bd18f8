/*
 * Multiplies texture bytes by a light colour and uploads the result, either for one slot or for
 * all slots that exterior objects use. Both bakes go through Bake and differ only in which colours
 * they pass. The pixels are overwritten, so a repeated bake compounds, and RestoreColors brings
 * back the scene's colours but not the textures.
 */
#include "textures/finetune.h"

#include "mesh/object3d.h"
#include "scene/zor.h"
#include "textures/slotreload.h"

#include <vector>

CRGBA AMBIENT_save = {0, 0, 0, 1}, AMBIENT_SND_save = {0, 0, 0, 1}, DAYLIGHT_save = {1, 1, 1, 1};

namespace {

CRGBA Daylight()
{
    CRGBA c;
    return c.Init(Scene.DaylightColor[0], Scene.DaylightColor[1], Scene.DaylightColor[2], 1.0f);
}

// Works in place, truncating: a byte of 201 with gain 0.5 becomes 100.
void ApplyFormula(InfoTexture& t, const CRGBA& floor, const CRGBA& gain)
{
    if (!t.pixels || t.width <= 0 || t.height <= 0) return;
    const size_t n = (size_t)t.width * t.height;
    for (size_t p = 0; p < n; p++)
        for (int k = 0; k < 3; k++) {
            unsigned char& v = t.pixels[4 * p + k];
            int out = (int)((float)v * gain[k]);
            if ((float)out < floor[k]) out = (int)floor[k];
            v = (unsigned char)out;  // stored as a byte, as the formula gives
        }
}

bool Bake(const CRGBA& floor, const CRGBA& gain)
{
    // Slots are collected first because faces share them; applying a gain of 0.5 twice would leave
    // a quarter. Interior objects that share a flagged slot change with it.
    std::vector<char> flagged(SCENE_TEXTURES, 0);
    bool exterior = false;
    auto flag = [&](const CObject3D* o) {
        exterior = true;
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].nT >= 0 && o->Faces[f].nT < SCENE_TEXTURES) flagged[o->Faces[f].nT] = 1;
    };
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i] && Scene.WorldObjects[i]->Status == 2) flag(Scene.WorldObjects[i]);
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects[i] && Scene.AddedObjects[i]->Status2 == 2) flag(Scene.AddedObjects[i]);
    if (!exterior) return false;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (flagged[s] && Scene.Textures[s].used) {
            ApplyFormula(Scene.Textures[s], floor, gain);
            ReloadTexture11(s);
        }
    // This must follow the pixel loop: FineTuneTexturesLight passes Scene.Ambient by reference as
    // the floor.
    Scene.Ambient.Init(0.1f, 0.1f, 0.1f, 1.0f);
    Scene.DaylightColor[0] = 1.0f;
    Scene.DaylightColor[1] = 1.0f;
    Scene.DaylightColor[2] = 0.9f;
    return true;
}

}  // namespace

void BackupColors()
{
    AMBIENT_save = Scene.Ambient;
    AMBIENT_SND_save = Scene.AmbientSecond;
    DAYLIGHT_save = Daylight();
}

void RestoreColors()
{
    Scene.Ambient = AMBIENT_save;
    Scene.AmbientSecond = AMBIENT_SND_save;
    for (int k = 0; k < 3; k++) Scene.DaylightColor[k] = DAYLIGHT_save[k];
}

bool FineTuneTexturesLight() { return Bake(Scene.Ambient, Daylight()); }

// Before any BackupColors call the saved black floor and white gain leave the pixels as they are.
bool FineTuneTexturesBackup() { return Bake(AMBIENT_save, DAYLIGHT_save); }

void FinetuneTex(int n, CRGBA floor, CRGBA gain)
{
    if (n < 0 || n >= SCENE_TEXTURES || !Scene.Textures[n].used) return;
    ApplyFormula(Scene.Textures[n], floor, gain);
    ReloadTexture11(n);
}
