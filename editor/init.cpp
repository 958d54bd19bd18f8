#include "editor/init.h"
#include "editor/scenefilecommands.h"
#include "editor/litarrows.h"
#include "editor/tool_alphalasso.h"
#include "editor/macrolog.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/panels.h"
#include "editor/viewhelpers.h"
#include "editor/viewframe.h"
#include "procedural/metaballs.h"
#include "editor/toolbarstate.h"
#include "editor/scriptcompile.h"
#include "editor/undo.h"
#include "editor/presets.h"
#include "editor/scripttexts.h"
#include "gui/edit.h"
#include "editor/toolwindows.h"
#include "editor/messages.h"
#include "editor/onglet.h"
#include "editor/selection.h"
#include "fx/thunder.h"
#include "mesh/object3d.h"
#include "modelling/replicate.h"
#include "modelling/shaping.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/textureloader.h"
#include "scene/texturefill.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "media/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

char RepertoireBACKUP[1024] = "", RepertoireCAPTURES[1024] = "", RepertoireZORTemporaire[1024] = "";
char zor_file_directory[1024] = "";
char backup_current_path[1024] = "", PreviousNameOfZOR[1024] = "", NameOfZOR[1024] = "";
char filename_shader[4096] = "";
int filename_shader_pos = 0;
float SAVE_FRONT_VALUE = 0, SAVE_BACK_VALUE = 0;
int base_zor_variable = 0, CREATED = 0, SCENE_CALCULATED = 0;  // DONOTSTARTUP_DEFERINGINLOADING: scene/scenetextures.cpp
char string_function[1024] = "", string_miscfunction[1024] = "";
CVertexBuffer* vbArrow = nullptr;
CObject3D* objArrow = nullptr;
int SECONDARY7_W = 0, SECONDARY7_H = 0;
int ResizeWidthHeightSecondarySurfaceBase[32][2];
int lastWO = -1, lastsWO = -1;
char* Text_script = nullptr;

namespace {

// The sky dome: the sky picture mixed with a night colour by KOEF.x, stars where a value noise of
// the position passes 0.92 above the horizon, a glow on the horizon by KOEF.y.
const char SKY_EFFECT[] = R"FX([VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	TEXTURE Tex;
	TEXTURE Noise;
	MATRIX MODEL;
	PSVECTOR KOEF;
	PSCONST psone=1.0,1.0,1.0,1.0;
[TECHNIQUE]
	Model3
[PASS0]
	[POSITION]
		oPos = iPos *4 MODEL;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
		oTexture0.z = 1.0-abs(iNorm.y);
	[MAPPING1]
		oTexture1.xyz = iPos.xyz;
	[SHADER]
		t = coord(Tex0);
		p = coord(Tex1);
		light = sample(0,t.xy);
		s.x = 0.3 * light.r + 0.6 * light.g + 0.1 * light.b;
		s.x = s.x * s.x;
		s.x = s.x * s.x;
		night = 0.43 * s.xxxx;
		Out = mix(light,night,KOEF.xxxx);
		s.y = mix(0.0,light.b,KOEF.x);
		s.y = s.y * t.z;
		n.x = random(p);
		if (p.y<0.0) s.y = 0.0;
		d.x = abs(light.g - light.b);
		if (d.x<0.15) s.y = 0.0;
		if (n.x<0.92) s.y = 0.0;
		Out.rgb = Out.rgb + s.yyy;
		s.z = t.z * KOEF.y;
		Out.r = Out.r + 0.4 * s.z;
		Out.g = Out.g + 0.08 * s.z;
		Out.a = 1.0;
	[PSFUNCTIONS]
		float random(vec4 x)
		{
			q = floor(x);
			f = x - q;
			h = f * f;
			g = h * f;
			h = 3.0 * h;
			g = 2.0 * g;
			f = h - g;
			uv.xy = q.xy + f.xy;
			uv.x = uv.x + 41.0 * q.z + 20.5;
			uv.y = uv.y + 19.0 * q.z + 0.5;
			uv.xy = uv.xy / 256.0;
			a = sample(1,uv.xy);
			a = 2.0 * a;
			a = a - psone;
			r.x = mix(a.y,a.x,f.z);
			r.x = r.x * 1.12;
			r.x;
		};
	[RENDER_STATE]
		Blend False
		SrcBlend SrcAlpha
		DstBlend InvSrcAlpha
		Texture[0] Tex
		TextureCoordinate[0] TexCoo0
		Texture[1] Noise
		Mip[1] Point
		Mag[1] Point
		Min[1] Point
[END]
)FX";

// Frees a helper mesh whole: its faces and vertices, then the object (whose destructor frees its
// physics body's trees).
void freeMesh(CObject3D*& o) {
    if (!o) return;
    o->Free();
    delete o;
    o = nullptr;
}

// The smallest of 1024, 1536, ..., 6144 strictly above v; 1024 when v reaches 6144.
int surfaceStep(float v) {
    for (int s = 1024; s <= 6144; s += 512)
        if ((float)s > v) return s;
    return 1024;
}

void folder(char* out, const char* format, const char* base) {
    std::snprintf(out, 1024, format, base);
    mkdir(out, 0700);
}

}  // namespace

void SecondarySurfaceSizes(int width, int height, int sizes[21][2]) {
    for (int k = 0; k < 21; k++) {
        int s = k == 0 ? 128 : k == 1 ? 256 : k == 2 ? 128 : k <= 5 ? 1024 : k == 7 ? (width >= 2049 ? 1024 : 512)
              : k == 8 ? 2048 : k <= 12 ? 1024 : k <= 16 ? 512 : 128;
        sizes[k][0] = sizes[k][1] = s;
    }
    sizes[6][0] = surfaceStep((float)width * 1.2222222f);
    sizes[6][1] = surfaceStep((float)height);
}

bool MAIN_INIT() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;

    // 1-2: virtual objects; the raw texture cache folder in the user data folder.
    ResetVirtualObjects();
    char raw[1024];
    std::snprintf(raw, sizeof raw, "%.1000s/RAW", parentdir);
    mkdir(raw, 0700);
    std::snprintf(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, sizeof TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES,
                  "%.1000s/RAW/", parentdir);

    // 3: start values.
    SAVE_FRONT_VALUE = FRONT;
    SAVE_BACK_VALUE = BACK;
    saveSIZE_RIGHT_WINDOW = SIZE_RIGHT_WINDOW;
    InitPresets();
    SCRIPT_PROG_USE_BYTECODE = 1;

    // 4: scene defaults, part one.
    z.shadowMethod = z.shadowMethodInterior = z.shadowMethodDynamic = 2;
    FreeAlphaLassoCopies();
    DONOTSTARTUP_DEFERINGINLOADING = 0;
    z.SceneBaseMatrix.Id();
    z.PointCloudTexture = 1029;
    base_zor_variable = 1;

    // 5: script buffers and texts.
    for (char*& text : z.ScriptTexts) {
        if (!text) text = (char*)std::malloc(SCRIPT_TEXT_SIZE);
        if (text) text[0] = 0;
    }
    for (char* text : Text_script_anim_stack) text[0] = 0;
    std::snprintf(backup_current_path, sizeof backup_current_path, "%s", current_path);
    PreviousNameOfZOR[0] = NameOfZOR[0] = 0;
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", ExecutablePath);
    GET_EQUALIZER = 1;
    std::snprintf(string_function, sizeof string_function, "x*x + y*y + z*z");
    std::snprintf(string_miscfunction, sizeof string_miscfunction,
                  "float func(float x,float y,float z)%c%c{%c%c\treturn 1.0;%c%c}%c%c", 13, 10, 13, 10, 13, 10, 13, 10);

    // 6: clones and tool defaults.
    z.resetClones();
    R.SetParams(22, 1);
    convertStringDate();

    // 7: work folders, panels, focal length.
    folder(RepertoireBACKUP, "%.1000s/bak", ExecutablePath);
    folder(RepertoireCAPTURES, "%.1000s/captures", ExecutablePath);
    std::snprintf(RepertoireZORTemporaire, sizeof RepertoireZORTemporaire, "%s", ExecutablePath);
    InitUserOptions();
    R.SetParams(7, 11);
    R.Focal = 0.4f * (float)WX;
    Decalage.Init(0, 0, 0);

    // 8: secondary surfaces and the video.
    R.SetParams(8, 50058);
    int sizes[21][2];
    SecondarySurfaceSizes(WX, WY, sizes);
    for (int k = 0; k < 21; k++) R.SetTileSecondary(SURFACE_SECONDARY + k, sizes[k][0], sizes[k][1]);
    R.SetSecondaryAsTemporary(50044);
    R.SetParams(20, 448);
    R.SetParams(28, 81);
    if (R.InitVideoWindowed(WX, WY, 3) == -1) return false;
    R.SetParams(7, 80);
    R.SetParams(16, 64);
    R.SetParams(19, 69);
    R.SetParams(24, 88);
    R.SetParams(24, 95);
    R.InitViewport();

    // 9: the scene emptied (counts first, so the reset frees nothing never made).
    z.NbWorldObjects = z.NbAddedObjects = 0;
    z.CurrentWorldObject = z.PreviousWorldObject = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) z.Textures[s].used = z.Bumps[s].used = 0;
    z.RenderDevice = &R;
    z.ResetWorldObjectsAndTextures();
    z.CurrentWorldObject = z.PreviousWorldObject = -1;

    // 10: lighting and effects.
    z.InitLightmaps();
    z.SetEnviroPrecalc(z.EnviroTexture);
    z.init_shaders();
    z.SetParams(18);
    z.SetParams(16);
    InitShadersSelection();
    z.ViewDistance = 10.0f;
    z.SetParams(3);
    z.SetParams(6);
    z.SetShadowVolumeLength(SHADOW_LENGTH_VALUE);
    MAIN_INIT_SCENE_TEXTURES();

    // 11: the panel column's font; the panel fonts are made by InitRenderUserOptions, which the
    // start runs after this (nothing between measures or draws them: made here too, they were
    // made twice a start).
    InitPanelFont();
    // The column's width before the first frame: the view of that frame is sized from it, and
    // the column's own start would otherwise widen it a frame later.
    RESIZERMENU();

    // 12: the sky dome.
    CObject3D* dome = new CObject3D;
    dome->OpenSphere2(500.0f, 32, 0);
    dome->CalculateNormals(-1);
    for (int i = 0; i < dome->nVertices; i++) dome->Vertices[i].Diffuse.Init(1, 1, 1, 1);
    delete vbEnv;
    vbEnv = new CVertexBuffer;
    vbEnv->CreateFrom2(dome, 2097293);
    // Compiled at the dome's first draw (a play's sky, a background picture): an editing start
    // never draws it. A text that does not compile is reported in the render log then.
    vbEnv->DeferVertexProgram(SKY_EFFECT);
    vbEnv->setVector4("KOEF", CVector4{0, 0, 0, 0});
    vbEnv->setTexture("Noise", 999);
    freeMesh(dome);

    // 13: view angles and the arrow.
    z.ViewAngleA = 512;
    z.ViewAngleB = -128;
    InitArrowMesh();

    // 14-15: tools and the script editor.
    InitShaping();
    METABALLS.Init();
    LoadGfxMapperMania();
    TextEditorInit();
    ResetScriptsEditor(0);
    TextEditor.zero();
    TextEditor.setText(Text_script_anim);
    TextEditor.clearUndo();
    CREATED = 1;
    GenereThunderBolt();

    // 16-17: scene defaults, part two; the animation stopped.
    z.ZFar = R.Far;
    z.SetParams(18);
    if (ChangePanelScriptOptions) ChangePanelScriptOptions(SCRIPT_CHECK_START);
    if (StopScriptAnim) StopScriptAnim(1);
    AnimScript(0);
    ANIM = 0;
    z.PlayState = 0;
    ANIM_DT = 0;
    ANIM_KillReset();

    // 18-19: undo, names, the scene cleaned of everything.
    ResetSceneRecords();
    z.CleanWorldObjects = z.CleanAddedObjects = z.CleanLights = z.CleanVegetals = z.CleanTextures = 1;
    z.Clean();

    // 20: the replicate box.
    freeMesh(ReplicateAdded);
    ReplicateAdded = new CObject3D;
    ReplicateAdded->Cube2(2, 2, 2);
    ReplicateAdded->SetRefTexture();
    z.CleanWorldObjects = z.CleanAddedObjects = z.CleanLights = z.CleanVegetals = z.CleanTextures = 1;

    // 21-22: textures and editor state.
    R.ReleaseLightmaps();
    InitTextureZero(0, 128);
    z.CurrentWorldObject = z.PreviousWorldObject = -1;
    lastWO = lastsWO = -1;
    if (TOGGLE_SHOWTEXTURES) NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
    z.SuperRenderMode = 0;
    RESETANIM();
    VEGETAL_SELECTED = -1;
    GEOMETRY_BLENDING = GEOMETRY_TAPING = 0;
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    ResetToolBarAndFunctions();
    setParticulesEngine();
    VECTOR_MULTI.y = 10.0f;

    // 23: the scene's effects.
    z.shaders_init();
    SECONDARY7_W = R.SecondaryWidth[6];
    SECONDARY7_H = R.SecondaryHeight[6];

    // 24: the first scene tab.
    InitSceneOnglet(0);
    SaveSceneOnglet(0);
    NUM_SCN_ONGLETS = 0;
    NUM_SCN_ONGLETS_ACTIVE = 0;
    NUMBER_OF_FILESBAR = 1;  // the tab bar holds the first tab

    // 26-28: shader file, colours, surface sizes.
    std::snprintf(filename_shader, sizeof filename_shader, "%.1000s/shader.shd", current_path);
    filename_shader_pos = (int)std::strlen(filename_shader);
    DEFAULTCOLOR = LOADCOLOR = SceneLightingValues(z);
    for (int k = 0; k < 32; k++) {
        bool surface = k < R.NumberOfSecondary && k < SECONDARY_SURFACES;
        ResizeWidthHeightSecondarySurfaceBase[k][0] = surface ? R.SecondaryWidth[k] : 0;
        ResizeWidthHeightSecondarySurfaceBase[k][1] = surface ? R.SecondaryHeight[k] : 0;
    }
    return true;
}

void MAIN_KILL() {
    KillShadersSelection();
    // The buffers and effects made above belong to this window's context: freed in it, so that
    // a later start (another window in the same process) does not free their names in its own.
    delete vbEnv;
    vbEnv = nullptr;
    delete vbArrow;
    vbArrow = nullptr;
    if (objArrow) objArrow->Free();
    delete objArrow;
    objArrow = nullptr;
    // The panels InitUserOptions appends: a later start makes them again.
    Panels.Free();
    command_panel = nullptr;
    Render.CloseVideo();
}
