// The built-in content of the script and shader editors' commands (editor/snippets.h): the snippet
// tables, the built-in scene scripts and the shader declarations put on the clipboard. The texts
// are this program's own; a test compiles every built-in script and checks every length.
#include "editor/snippets.h"

namespace {

// Each row is an id, a script name, an optional heading that may be null, and six text slots, null
// where the row has nothing for that slot. Going by the contents, the slots are plain statements,
// setup calls, per-frame code, release calls, functions, and declarations. Position is the only
// thing that tells the slots apart, so a dropped nullptr still compiles and moves the later texts
// one slot forward. Adjacent literals join without a separator, so each script line carries its
// own \n and a comma ends a slot. Ids are unique but not in ascending order: 15303 comes after
// 16440.
const Snippet SNIPPETS[] = {
    {15300, "script_quick1", nullptr,
     {nullptr,
      "setParam(CAMERA,OFF);\n"
      "setParam(DRAW_ADDED,ON);\n"
      "setParam(DRAW_WORLD,ON);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15301, "script_quick2", nullptr,
     {nullptr,
      "setParam(CAMERA,OFF);\n"
      "setParam(DRAW_ADDED,OFF);\n"
      "setParam(DRAW_WORLD,ON);\n"
      "setParam(SHADOWS,ON);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15302, "script_quick3", nullptr,
     {nullptr,
      "# set physic processing precision\n"
      "setPhysicPrecision(4);\n"
      "# gravity along -y\n"
      "setPhysicGravity(0.0,-9.81,0.0);\n",
      "# one step of the simulation each frame\n"
      "physicProcess();\n",
      nullptr,
      nullptr,
      nullptr}},
    {15304, "script_quick51", nullptr,
     {"createShader(0,\"shader.shd\");\n"
      "setWorldShaderContextAmbient(0,0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15305, "script_quick52", nullptr,
     {"createShader(0,\"shader.shd\");\n"
      "setWorldShaderContextLight(0,0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15307, "script_quick54", nullptr,
     {"createShader(0,\"shader.shd\");\n"
      "setAddedShaderContextAmbient(0,0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15308, "script_quick55", nullptr,
     {"createShader(0,\"shader.shd\");\n"
      "setAddedShaderContextLight(0,0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15309, "script_quick56", nullptr,
     {"createShader(0,\"shader.shd\");\n"
      "setMaterialShaderContextLightAndAmbient(0,0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15311, "script_quick7", nullptr,
     {"setCloneWOAsAdditionnal(n,added);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15312, "script_quick8", nullptr,
     {"setCloneWO(n,world);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15313, "script_quick9", nullptr,
     {"setCloneWOAddedAsMorph(n,added);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15314, "script_quick10", "ALPHA BETA FUNC",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# best score of a position searched depth moves ahead\n"
      "int alphabeta(int depth,int alpha,int beta,int maximize)\n"
      "{\n"
      "\tint score;\n"
      "\tint m;\n"
      "\tif (depth==0) return evaluate();\n"
      "\tif (maximize==1)\n"
      "\t{\n"
      "\t\tfor (m=0;m<moves();m++)\n"
      "\t\t{\n"
      "\t\t\tplay(m);\n"
      "\t\t\tscore=alphabeta(depth-1,alpha,beta,0);\n"
      "\t\t\tunplay(m);\n"
      "\t\t\tif (score>alpha) alpha=score;\n"
      "\t\t\tif (alpha>=beta) return alpha;\n"
      "\t\t}\n"
      "\t\treturn alpha;\n"
      "\t}\n"
      "\tfor (m=0;m<moves();m++)\n"
      "\t{\n"
      "\t\tplay(m);\n"
      "\t\tscore=alphabeta(depth-1,alpha,beta,1);\n"
      "\t\tunplay(m);\n"
      "\t\tif (score<beta) beta=score;\n"
      "\t\tif (alpha>=beta) return beta;\n"
      "\t}\n"
      "\treturn beta;\n"
      "}\n",
      nullptr}},
    {15316, "script_quick12", nullptr,
     {"# init sound system\n"
      "initSound();\n"
      "loadSound(0,\"sound.wav\");\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15323, "script_quickshd1", nullptr,
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      "int shader_proc()\n"
      "{\n"
      "\tsetWorldViewProj(0,\"WVP\");\n"
      "\tsetVectorXYZ(0,\"COL\",1.0,1.0,1.0);\n"
      "\treturn 0;\n"
      "}\n",
      nullptr}},
    {15326, "script_quickDD2", nullptr,
     {"drawWorldSetWO(n);\n"
      "drawWorld(n);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15327, "script_quickDD3", nullptr,
     {"drawAddedSetWOTree(n);\n"
      "drawAdded(n);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15328, "script_quickDD4", nullptr,
     {"drawAddedSetWO(n);\n"
      "drawAdded(n);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15508, "script_quicktoggle8", nullptr,
     {"toggleAddedAnim(n,OFF);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15516, "script_quicktoggle2", nullptr,
     {"toggleAddedVisible(n,ON);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15665, "script_quick_fx1", "BLOODY SUNDAY",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# BLOODY STUFF version 1.1\n"
      "# red drops over the screen, stronger as the hits come\n"
      "float blood_level;\n"
      "int blood_drops;\n"}},
    {15667, "script_quick_fx3", "PLASMA EFFECT",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# PLASMA version 1.1\n"
      "# a plasma of three sines drawn on a quad\n"
      "float plasma_time;\n"
      "float plasma_speed;\n"}},
    {15668, "script_quick_fx4", "FIRED PLACE",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# FIRED version 1.1\n"
      "# flames rising from the floor of the scene\n"
      "float fire_height;\n"
      "int fire_particles;\n"}},
    {15700, "script_quickkeys", nullptr,
     {nullptr,
      nullptr,
      "if (Pad(RIGHT))\n"
      "{\n"
      "\t# turn right\n"
      "}\n"
      "if (Pad(LEFT))\n"
      "{\n"
      "\t# turn left\n"
      "}\n"
      "if (Pad(UP))\n"
      "{\n"
      "\t# forwards\n"
      "}\n"
      "if (Pad(DOWN))\n"
      "{\n"
      "\t# backwards\n"
      "}\n",
      nullptr,
      nullptr,
      nullptr}},
    {15719, "script_quick_new4", "ANIMATED WATER",
     {nullptr,
      "# water and env\n"
      "setWaterEffect(ON);\n"
      "setWaterEffectLevel(0.0);\n"
      "setWaterEffectSpeed(0.1,0.0,0.1);\n"
      "setEnvMap(ON);\n",
      nullptr,
      nullptr,
      nullptr,
      "# the water surface's height\n"
      "float water_level;\n"}},
    {15730, "script_quick_door", "DOORS",
     {nullptr,
      "int n;\n"
      "for (n=0;n<NB_DOORS;n++) doors[n].state=0;\n",
      nullptr,
      nullptr,
      "# Open/Close Doors\n"
      "void doors_process()\n"
      "{\n"
      "\tint n;\n"
      "\tfor (n=0;n<NB_DOORS;n++)\n"
      "\t{\n"
      "\t\tif (doors[n].state==1) doors[n].angle=doors[n].angle+2.0;\n"
      "\t\tif (doors[n].state==0) doors[n].angle=doors[n].angle-2.0;\n"
      "\t\tif (doors[n].angle>90.0) doors[n].angle=90.0;\n"
      "\t\tif (doors[n].angle<0.0) doors[n].angle=0.0;\n"
      "\t}\n"
      "}\n",
      "struct Door\n"
      "{\n"
      "\tint added;\n"
      "\tint state;\n"
      "\tfloat angle;\n"
      "};\n"
      "#define NB_DOORS 8\n"
      "struct Door doors[NB_DOORS];\n"}},
    {15731, "script_quick_object", "INTERACTIONS",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# return 1 if close and 666 if acting on\n"
      "int object_close(int n,float radius)\n"
      "{\n"
      "\tvector p;\n"
      "\tvector c;\n"
      "\tgetAddedPosition(n,p);\n"
      "\tgetCamera(c);\n"
      "\tif (distance(p,c)>radius) return 0;\n"
      "\tif (Pad(SPACE)) return 666;\n"
      "\treturn 1;\n"
      "}\n",
      nullptr}},
    {15763, "script_quick_sound2", nullptr,
     {nullptr,
      "initSound();\n"
      "loadMusic(0,\"music.mod\");\n"
      "playMusic(0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16213, "script_quick_omf", nullptr,
     {"void object_interaction(int n,vector pos,vector rot)\n"
      "{\n"
      "\t# called for the added object n with its position and rotation\n"
      "}\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16422, "script_quick_sprite", nullptr,
     {"vector v; # position in world scene of the object\n"
      "getAddedPosition(n,v);\n"
      "setSpritePosition(n,v);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16439, "script_quick_snd1", nullptr,
     {nullptr,
      "secondarySceneLoad(0,\"scene.zor\");\n",
      nullptr,
      "secondarySceneFree(0);\n",
      nullptr,
      "# the secondary scene 0 is drawn with the main one\n"}},
    {16440, "script_quick_snd2", nullptr,
     {nullptr,
      "secondarySceneLoadFromScript(0,\"scene.zor\",2);\n",
      nullptr,
      "secondarySceneFree(0);\n",
      nullptr,
      "# the secondary scene 0, loaded by the script in mode 2\n"}},
    {15303, "script_quick4", "DYNAMIC LIGHTS",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# the dynamic lights of the scene, moved each frame\n"
      "void dynamic_lights()\n"
      "{\n"
      "\tvector pos;\n"
      "\tvector color;\n"
      "\tpos.x=0.0;\n"
      "\tpos.y=4.0;\n"
      "\tpos.z=0.0;\n"
      "\tcolor.x=1.0;\n"
      "\tcolor.y=0.8;\n"
      "\tcolor.z=0.6;\n"
      "\tsetDynamicLight(0,pos,color,0.5);\n"
      "}\n",
      nullptr}},
    {15306, "script_quick53", nullptr,
     {"createShader(1,\"shadow.shd\");\n"
      "setWorldShaderContextLightShadowOne(0,1);\n"
      "setAddedShaderContextLightShadowOne(0,1);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15310, "script_quick6", nullptr,
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      "int shader_proc_world()\n"
      "{\n"
      "\t# the shader parameters of world object 0\n"
      "\tsetWorldViewProj(0,\"WVP\");\n"
      "\treturn 0;\n"
      "}\n",
      nullptr}},
    {15315, "script_quick11", "A STAR",
     {nullptr,
      "# A* path finding over the navigation mesh\n"
      "astarInit();\n"
      "astarSetStart(0.0,0.0,0.0);\n"
      "astarSetEnd(10.0,0.0,10.0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15324, "script_quickshd2", nullptr,
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      "float shader_value;\n"
      "int shader_proc_fourty()\n"
      "{\n"
      "\tsetWorldViewProj(0,\"WVP\");\n"
      "\tsetFloat(0,\"VALUE\",shader_value);\n"
      "\treturn 0;\n"
      "}\n",
      nullptr}},
    {15325, "script_quickDD1", nullptr,
     {"drawAddedSetWO(n);\n"
      "drawAdded(n);\n"
      "# the added object n drawn on its own\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15329, "script_quickDD5", nullptr,
     {"drawWorldSetWO(n);\n"
      "drawWorldAnimMatrix(n);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15330, "script_quickDD6", nullptr,
     {"drawAddedSetWOTree(n);\n"
      "drawAddedTree(n);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15505, "script_quicktoggle5", nullptr,
     {"toggleWorldVisible(n,OFF);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15506, "script_quicktoggle6", nullptr,
     {"toggleAddedVisible(n,OFF);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15507, "script_quicktoggle7", nullptr,
     {"toggleWorldAnim(n,OFF);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15515, "script_quicktoggle1", nullptr,
     {"toggleWorldVisible(n,ON);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15517, "script_quicktoggle3", nullptr,
     {"toggleWorldAnim(n,ON);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15518, "script_quicktoggle4", nullptr,
     {"toggleAddedAnim(n,ON);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15633, "script_quick_new1", "QUICKBALL PARTICLES",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# metaball particles rising and falling back\n"
      "void quickball_particles()\n"
      "{\n"
      "\tint n;\n"
      "\tfor (n=0;n<16;n++) metaballSetPosition(n,sin(n*0.4),n*0.25,cos(n*0.4));\n"
      "\tmetaballUpdate();\n"
      "}\n",
      nullptr}},
    {15634, "script_quick_new2", "LIGHT PARTICLES",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# particles that carry dynamic lights\n"
      "void light_particles()\n"
      "{\n"
      "\tint n;\n"
      "\tvector pos;\n"
      "\tvector color;\n"
      "\tcolor.x=1.0;\n"
      "\tcolor.y=0.5;\n"
      "\tcolor.z=0.2;\n"
      "\tfor (n=0;n<4;n++)\n"
      "\t{\n"
      "\t\tpos.x=n*2.0;\n"
      "\t\tpos.y=1.0;\n"
      "\t\tpos.z=0.0;\n"
      "\t\tsetDynamicLight(n,pos,color,0.8);\n"
      "\t}\n"
      "}\n",
      nullptr}},
    {15635, "script_quick_new3", "DOF",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# depth of field: the focus distance and the blur\n"
      "float dof_focus;\n"
      "float dof_blur;\n"}},
    {15666, "script_quick_fx2", "WATER FALLS",
     {nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      "# waterfalls: particles falling from an added object\n"
      "float falls_speed;\n"
      "int falls_count;\n"}},
    {15701, "script_quicktags", nullptr,
     {"# the collided tags set back, then read\n"
      "int t;\n"
      "resetTags();\n"
      "for (t=0;t<16;t++)\n"
      "{\n"
      "\tif (getTag(t)) print(t);\n"
      "}\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15702, "script_quickfade", nullptr,
     {"# fade with alpha blending\n"
      "setAlphaBlending(ON);\n"
      "fade=fade+0.01;\n"
      "if (fade>1.0) fade=1.0;\n"
      "drawQuad(0.0,0.0,1.0,1.0,fade);\n"
      "setAlphaBlending(OFF);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15762, "script_quick_sound1", nullptr,
     {nullptr,
      "initSound();\n"
      "loadSound(0,\"sound1.wav\");\n"
      "loadSound(1,\"sound2.wav\");\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15764, "script_quick_sound3", nullptr,
     {"initSound();\n"
      "loadOGG(\"music.ogg\");\n"
      "playOGG();\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {15765, "script_quick_sound4", nullptr,
     {nullptr,
      nullptr,
      nullptr,
      "stopOGG();\n"
      "stopAllSounds();\n"
      "freeSound();\n",
      nullptr,
      nullptr}},
    {16036, "script_quick_fx5", "FOGGY",
     {nullptr,
      "# mist: the fog's start, end and colour\n"
      "setFog(ON);\n",
      "fog_phase=fog_phase+0.01;\n",
      "setFog(OFF);\n",
      nullptr,
      "float fog_phase;\n"}},
    {16083, "script_quick_gamma", "LUMINOSITY - CONTRAST",
     {nullptr,
      "# the gamma shader on the whole screen\n"
      "createShaderQuads(2,\"gamma.shd\");\n",
      "setQuadShader(2);\n"
      "setFloat(2,\"LUM\",luminosity);\n"
      "setFloat(2,\"CONTRAST\",contrast);\n",
      "resetQuadShader();\n"
      "freeShader(2);\n",
      nullptr,
      "float luminosity;\n"
      "float contrast;\n"}},
    {16211, "script_quick_video", nullptr,
     {nullptr,
      "# video playback: the movie into texture 0\n"
      "videoLoad(0,\"video.movie\");\n",
      "videoPlay(0);\n",
      "videoFree(0);\n",
      nullptr,
      nullptr}},
    {16212, "script_quick_gif", nullptr,
     {nullptr,
      "# GIF playback: the animation into texture 0\n"
      "gifLoad(0,\"anim.gif\");\n",
      "gifPlay(0);\n",
      "gifFree(0);\n",
      nullptr,
      nullptr}},
    {16239, "script_quickfog", "VOLUMETRIX FOG",
     {nullptr,
      "# volumetric fog: a layer from the ground to height 2\n"
      "setVolumetricFog(ON);\n"
      "setVolumetricFogHeight(0.0,2.0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16283, "script_quick_cam1", nullptr,
     {"# camera focus on the added object n\n"
      "cameraAdded(n);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16284, "script_quick_cam2", nullptr,
     {"# camera focus on a point\n"
      "focusXYZ(0.0,1.0,0.0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16285, "script_quick_cam3", nullptr,
     {"# camera position by its angles and distance\n"
      "cameraPosition(0.0,30.0,10.0,0.0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16286, "script_quick_cam4", nullptr,
     {"# camera tracking a point\n"
      "followClone(0.0,1.0,0.0);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16421, "script_quick_high", "HIGHLIGHT",
     {"# highlight after the scene drawing\n"
      "drawHighlight();\n",
      "initHighlight();\n",
      nullptr,
      "freeHighlight();\n",
      "void drawHighlight()\n"
      "{\n"
      "\tsetAlphaBlending(ON);\n"
      "\tsetAlphaBlending(OFF);\n"
      "}\n",
      "float highlight_level;\n"}},
    {16438, "script_quick_sprite_manage", "SPRITE OBJECTS",
     {"# sprite objects: each added object named SPRITE faces the camera\n"
      "int s;\n"
      "for (s=0;s<getNbAdded();s++) spriteFaceCamera(s);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16441, "script_quick_snd3", nullptr,
     {nullptr,
      "secondarySceneLoadingWithBasicTextures(0,\"scene.zor\");\n",
      nullptr,
      "secondarySceneFree(0);\n",
      nullptr,
      "# the secondary scene 0 shares the textures of the main scene\n"}},
    {16494, "script_quick_height", nullptr,
     {"# physics from a height map: a ground made of the bump map of texture 0\n"
      "physicHeightMap(0,64,64,0.1);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16495, "script_quick_bees", nullptr,
     {"# bees: each one flies to a flower and back to the hive\n"
      "int b;\n"
      "for (b=0;b<8;b++) beeStep(b);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
    {16496, "script_quick_fishes", nullptr,
     {"# fishes: a shoal that keeps together and flees the camera\n"
      "int f;\n"
      "for (f=0;f<16;f++) fishStep(f);\n",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr}},
};

// Each row is an id, a script name, a title and one whole script. Every text repeats its title in
// the first comment and in the #name line, so a title is changed in three places. Every script
// defines OPEN, LOOP and CLOSE, with its globals above them. Steps are counted per LOOP call: with
// speed 0.25, four calls with UP held add 1.0 to pos.z, and the ShaderToy script's time grows by
// 1.0 in 60 calls. The form 1 - state flips between 0 and 1 only because OPEN starts the variable
// at 0. The Module, Additionnals, Dialog and Network scripts leave the CAMERA parameter alone.
const BuiltInScript SCRIPTS[] = {
    {15101, "script_written1", "FPS auto script",
     "# FPS auto script\n"
     "#name FPS auto script\n"
     "float speed;\n"
     "float turn;\n"
     "vector pos;\n"
     "int frame;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tsetParam(CAMERA,OFF);\n"
     "\tspeed = 0.25;\n"
     "\tturn = 0.0;\n"
     "\tframe = 0;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tif (Pad(UP)) pos.z = pos.z + speed;\n"
     "\tif (Pad(DOWN)) pos.z = pos.z - speed;\n"
     "\tif (Pad(LEFT)) turn = turn - 2.0;\n"
     "\tif (Pad(RIGHT)) turn = turn + 2.0;\n"
     "\tframe = frame + 1;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "}\n"},
    {15102, "script_written2", "Simple Physic auto script",
     "# Simple Physic auto script\n"
     "#name Simple Physic auto script\n"
     "int steps;\n"
     "float gravity;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tsetParam(CAMERA,OFF);\n"
     "\tgravity = -9.81;\n"
     "\tsteps = 0;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tsteps = steps + 1;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "}\n"},
    {15103, "script_written3", "ShaderToy style auto script",
     "# ShaderToy style auto script\n"
     "#name ShaderToy style auto script\n"
     "float time;\n"
     "float speed;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tsetParam(CAMERA,OFF);\n"
     "\ttime = 0.0;\n"
     "\tspeed = 1.0 / 60.0;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\ttime = time + speed;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "}\n"},
    {15104, "script_written4", "Alpha-Beta auto script",
     "# Alpha-Beta auto script\n"
     "#name Alpha-Beta auto script\n"
     "int depth;\n"
     "int best;\n"
     "\n"
     "int search(int d,int alpha,int beta)\n"
     "{\n"
     "\tif (d <= 0) return 0;\n"
     "\treturn alpha + beta;\n"
     "}\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tsetParam(CAMERA,OFF);\n"
     "\tdepth = 4;\n"
     "\tbest = 0;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tbest = search(depth, -1000, 1000);\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "}\n"},
    {15105, "script_written5", "Module auto script",
     "# Module auto script\n"
     "#name Module auto script\n"
     "int state;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tstate = 0;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tif (Pad(SPACE)) state = 1 - state;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "\tstate = 0;\n"
     "}\n"},
    {15106, "script_written6", "FPS with VR auto script",
     "# FPS with VR auto script\n"
     "#name FPS with VR auto script\n"
     "float speed;\n"
     "float turn;\n"
     "vector pos;\n"
     "int frame;\n"
     "int vr;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tsetParam(CAMERA,OFF);\n"
     "\tspeed = 0.25;\n"
     "\tturn = 0.0;\n"
     "\tframe = 0;\n"
     "\tvr = 1;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tif (Pad(UP)) pos.z = pos.z + speed;\n"
     "\tif (Pad(DOWN)) pos.z = pos.z - speed;\n"
     "\tif (Pad(LEFT)) turn = turn - 2.0;\n"
     "\tif (Pad(RIGHT)) turn = turn + 2.0;\n"
     "\tframe = frame + 1;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "\tvr = 0;\n"
     "}\n"},
    {15107, "script_written7", "FPS with networking auto script",
     "# FPS with networking auto script\n"
     "#name FPS with networking auto script\n"
     "float speed;\n"
     "float turn;\n"
     "vector pos;\n"
     "int frame;\n"
     "int players;\n"
     "int connected;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tsetParam(CAMERA,OFF);\n"
     "\tspeed = 0.25;\n"
     "\tturn = 0.0;\n"
     "\tframe = 0;\n"
     "\tplayers = 1;\n"
     "\tconnected = 0;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tif (Pad(UP)) pos.z = pos.z + speed;\n"
     "\tif (Pad(DOWN)) pos.z = pos.z - speed;\n"
     "\tif (Pad(LEFT)) turn = turn - 2.0;\n"
     "\tif (Pad(RIGHT)) turn = turn + 2.0;\n"
     "\tframe = frame + 1;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "\tconnected = 0;\n"
     "}\n"},
    {15108, "script_written8", "Open World auto script",
     "# Open World auto script\n"
     "#name Open World auto script\n"
     "float speed;\n"
     "float turn;\n"
     "vector pos;\n"
     "int frame;\n"
     "float far;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tsetParam(CAMERA,OFF);\n"
     "\tspeed = 0.25;\n"
     "\tturn = 0.0;\n"
     "\tframe = 0;\n"
     "\tfar = 1000.0;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tif (Pad(UP)) pos.z = pos.z + speed;\n"
     "\tif (Pad(DOWN)) pos.z = pos.z - speed;\n"
     "\tif (Pad(LEFT)) turn = turn - 2.0;\n"
     "\tif (Pad(RIGHT)) turn = turn + 2.0;\n"
     "\tframe = frame + 1;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "}\n"},
    {16367, "script_written9", "Additionnals class auto script",
     "# Additionnals class auto script\n"
     "#name Additionnals class auto script\n"
     "struct Additionnal\n"
     "{\n"
     "\tint added;\n"
     "\tint state;\n"
     "\tfloat value;\n"
     "};\n"
     "\n"
     "struct Additionnal items[64];\n"
     "int nitems;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tint n;\n"
     "\tnitems = 0;\n"
     "\tfor (n = 0; n < 64; n++)\n"
     "\t{\n"
     "\t\titems[n].added = n;\n"
     "\t\titems[n].state = 0;\n"
     "\t\titems[n].value = 0.0;\n"
     "\t}\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tint n;\n"
     "\tfor (n = 0; n < nitems; n++) items[n].value = items[n].value + 1.0;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "\tnitems = 0;\n"
     "}\n"},
    {16368, "script_writtenA", "Dialog Load/Save class auto script",
     "# Dialog Load/Save class auto script\n"
     "#name Dialog Load/Save class auto script\n"
     "int dialog_open;\n"
     "int dialog_mode;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tdialog_open = 0;\n"
     "\tdialog_mode = 0;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tif (Pad(SPACE)) dialog_open = 1 - dialog_open;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "\tdialog_open = 0;\n"
     "}\n"},
    {16423, "script_writtenB", "Network class auto script",
     "# Network class auto script\n"
     "#name Network class auto script\n"
     "struct Player\n"
     "{\n"
     "\tint id;\n"
     "\tvector pos;\n"
     "};\n"
     "\n"
     "struct Player players[16];\n"
     "int nplayers;\n"
     "\n"
     "void OPEN()\n"
     "{\n"
     "\tnplayers = 0;\n"
     "}\n"
     "\n"
     "void LOOP()\n"
     "{\n"
     "\tint n;\n"
     "\tfor (n = 0; n < nplayers; n++) players[n].id = n;\n"
     "}\n"
     "\n"
     "void CLOSE()\n"
     "{\n"
     "\tnplayers = 0;\n"
     "}\n"},
};

// The number in each row is the text's length in characters without the terminating zero, and the
// dashed comment lines at the end bring the text up to it. For script_quads the code ends after
// 418 characters and a dashed line of 50 gives 468, so an edit above must be balanced there or in
// the number. Escapes are doubled because the text is script code that itself builds shader
// source: \\n here is \n inside the script's string. The first statement of each init function
// assigns and the others append. Rows 16817 and 16828 both fill a buffer called script_reshade,
// through differently named init functions.
const ClipboardShader CLIPS[] = {
    {15728, "script_quads", 468,
     "\t# Shader Quads\n"
     "\tchar script_quads[16384];\n"
     "\n"
     "\tvoid init_script_quads()\n"
     "\t{\n"
     "\t\tscript_quads = \"[DEFINES]\\n\";\n"
     "\t\tscript_quads = script_quads + \"\\tTEXTURE TEX0;\\n\";\n"
     "\t\tscript_quads = script_quads + \"[TECHNIQUE] Quads\\n\";\n"
     "\t\tscript_quads = script_quads + \"[PASS0]\\n\";\n"
     "\t\tscript_quads = script_quads + \"\\t[SHADER]\\n\";\n"
     "\t\tscript_quads = script_quads + \"\\t\\tOut = sample(TEX0, iT0);\\n\";\n"
     "\t\tscript_quads = script_quads + \"[END]\\n\";\n"
     "\t}\n"
     "\t# ----------------------------------------------\n"},
    {16477, "script_quads_shadows", 2169,
     "\t# Shader Quads with shadows\n"
     "\tchar script_quads_shadows[16384];\n"
     "\n"
     "\tvoid init_script_quads_shadows()\n"
     "\t{\n"
     "\t\tscript_quads_shadows = \"[DEFINES]\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\tMATRIX WVP;\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\tMATRIX LIGHTVIEW;\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\tTEXTURE TEX0;\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\tTEXTURE SHADOWMAP;\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\tPSVECTOR AMBIENT;\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"[TECHNIQUE] QuadsShadows\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"[PASS0]\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t[POSITION]\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t\\toPos = iPos *4 WVP;\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t\\toT1 = iPos *4 LIGHTVIEW;\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t[SHADER]\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t\\tcol = sample(TEX0, iT0);\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t\\tdepth = sample(SHADOWMAP, iT1);\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t\\tlit = step(iT1.z, depth.x + 0.002);\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t\\tOut.rgb = col.rgb * (AMBIENT.xyz + lit * (1.0 - AMBIENT.xyz));\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t\\tOut.a = col.a;\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t[RENDER_STATE]\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"\\t\\tBlend False\\n\";\n"
     "\t\tscript_quads_shadows = script_quads_shadows + \"[END]\\n\";\n"
     "\t}\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ----------------------------------------------------------------------------------\n"},
    {16817, "script_reshade", 4574,
     "\t# Shader ReShade\n"
     "\tchar script_reshade[16384];\n"
     "\n"
     "\tvoid init_script_reshade()\n"
     "\t{\n"
     "\t\tscript_reshade = \"[DEFINES]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\tTEXTURE SCREEN;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\tPSVECTOR TEXEL;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\tPSVECTOR LEVELS;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"[TECHNIQUE] ReShade\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"[PASS0]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[POSITION]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\toPos = iPos;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[SHADER]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tc = sample(SCREEN, iT0);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tn = sample(SCREEN, iT0 + TEXEL.xy);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\ts = sample(SCREEN, iT0 - TEXEL.xy);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tsharp = c.rgb * 2.0 - (n.rgb + s.rgb) * 0.5;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tluma = dot(sharp, vector(0.299, 0.587, 0.114));\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tOut.rgb = lerp(vector(luma, luma, luma), sharp, LEVELS.x);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tOut.rgb = Out.rgb * LEVELS.y + LEVELS.z;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tOut.a = 1.0;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[RENDER_STATE]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tBlend False\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tZBuffer False\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"[PASS1]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[POSITION]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\toPos = iPos;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[SHADER]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tc = sample(SCREEN, iT0);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\td = iT0 - vector(0.5, 0.5, 0.0);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tv = 1.0 - dot(d, d) * LEVELS.w;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tOut.rgb = c.rgb * v;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tOut.a = 1.0;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[RENDER_STATE]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tBlend False\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"[PASS2]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[POSITION]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\toPos = iPos;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[SHADER]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tc = sample(SCREEN, iT0);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tg = frac(sin(dot(iT0, vector(12.9898, 78.233, 0.0))) * 43758.5453);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tOut.rgb = c.rgb + (g - 0.5) * TEXEL.z;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tOut.a = 1.0;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[RENDER_STATE]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tBlend False\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"[END]\\n\";\n"
     "\t}\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ----------------------------------------------------------------------------------------\n"},
    {16828, "script_reshade_occlusion", 2901,
     "\t# Shader ReShade\n"
     "\tchar script_reshade[16384];\n"
     "\n"
     "\tvoid init_script_reshade_occlusion()\n"
     "\t{\n"
     "\t\tscript_reshade = \"[DEFINES]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\tTEXTURE SCREEN;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\tTEXTURE DEPTH;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\tPSVECTOR TEXEL;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\tPSVECTOR LEVELS;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"[TECHNIQUE] ReShadeOcclusion\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"[PASS0]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[POSITION]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\toPos = iPos;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[SHADER]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tc = sample(SCREEN, iT0);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\td = sample(DEPTH, iT0);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tao = d.x - sample(DEPTH, iT0 + TEXEL.xy).x;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tao = ao + d.x - sample(DEPTH, iT0 - TEXEL.xy).x;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tao = saturate(1.0 - ao * LEVELS.w);\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tOut.rgb = c.rgb * ao;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tOut.a = 1.0;\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t[RENDER_STATE]\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"\\t\\tBlend False\\n\";\n"
     "\t\tscript_reshade = script_reshade + \"[END]\\n\";\n"
     "\t}\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# ------------------------------------------------------------------------------------------------\n"
     "\t# --------------------------------------------------------------\n"},
    {16762, "script_reflection", 1208,
     "\t# Shader Reflection\n"
     "\tchar script_reflection[16384];\n"
     "\n"
     "\tvoid init_script_reflection()\n"
     "\t{\n"
     "\t\tscript_reflection = \"[VERTEXFORMAT]\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\tXYZ | NORMAL | TEX0\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"[DEFINES]\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\tMATRIX WVP;\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\tTEXTURE TEX0;\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\tTEXTURE REFLECTION;\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"[TECHNIQUE] Reflection\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"[PASS0]\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\t[POSITION]\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\t\\toPos = iPos *4 WVP;\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\t\\toT1 = iNorm;\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\t[SHADER]\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\t\\tcol = sample(TEX0, iT0);\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\t\\tref = sample(REFLECTION, iT1);\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\t\\tOut.rgb = lerp(col.rgb, ref.rgb, 0.4);\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"\\t\\tOut.a = 1.0;\\n\";\n"
     "\t\tscript_reflection = script_reflection + \"[END]\\n\";\n"
     "\t}\n"
     "\t# ---------\n"},
    {16476, "script_quads_xyz", 662,
     "\t# Shader XYZ Quads\n"
     "\tchar script_quads_xyz[16384];\n"
     "\n"
     "\tvoid init_script_quads_xyz()\n"
     "\t{\n"
     "\t\tscript_quads_xyz = \"[VERTEXFORMAT]\\n\";\n"
     "\t\tscript_quads_xyz = script_quads_xyz + \"\\tXYZ\\n\";\n"
     "\t\tscript_quads_xyz = script_quads_xyz + \"[DEFINES]\\n\";\n"
     "\t\tscript_quads_xyz = script_quads_xyz + \"\\tPSVECTOR COLOR;\\n\";\n"
     "\t\tscript_quads_xyz = script_quads_xyz + \"[TECHNIQUE] QuadsXYZ\\n\";\n"
     "\t\tscript_quads_xyz = script_quads_xyz + \"[PASS0]\\n\";\n"
     "\t\tscript_quads_xyz = script_quads_xyz + \"\\t[SHADER]\\n\";\n"
     "\t\tscript_quads_xyz = script_quads_xyz + \"\\t\\tOut = COLOR;\\n\";\n"
     "\t\tscript_quads_xyz = script_quads_xyz + \"[END]\\n\";\n"
     "\t}\n"
     "\t# ------------------------------------------------------------------------\n"},
};

// Shared lookup behind the three Find functions. Taking the table as a reference to an array lets
// the compiler deduce both the row type and N, so a table can gain rows without a count being
// updated here; a plain pointer argument would not match. T needs only a member id that compares
// with an int. The scan is linear and relies on no ordering, which the snippet and clipboard
// tables do not have. If an id were entered twice, the first row would win and the later one could
// be reached only by walking the whole table.
template <typename T, size_t N>
const T* find(const T (&rows)[N], int id) {
    // The loop variable must stay a reference: the address returned below is then that of the row
    // inside the static table and remains valid for the whole run. With a copy, it would point to
    // a local that is gone on return.
    for (const T& r : rows)
        if (r.id == id) return &r;
    // An id without a row is an ordinary outcome, reported as null, so callers test the result
    // before reading it. The id ranges have gaps: 15317, for example, lies between snippet ids
    // 15316 and 15323 but belongs to no row, so the scan passes every row and ends here.
    return nullptr;
}

}  // namespace

// Looks only at the snippet table. The ids of the three tables do not overlap, so at most one of
// the three Find functions answers for a given id, and a null here leaves the other two to be
// tried. For example 15303 is found here, past the higher id 16440, while 15101 gives null because
// it belongs to a built-in script.
const Snippet* FindSnippet(int id) { return find(SNIPPETS, id); }
// Searches the whole scripts only. 15104 matches at the fourth row and gives the Alpha-Beta
// script, while 15314, the alpha-beta function kept as a snippet, gives null here. The result
// points to the table's own constant row, so a caller that wants to edit the text works on its own
// copy.
const BuiltInScript* FindBuiltInScript(int id) { return find(SCRIPTS, id); }
// Searches the clipboard declarations only. 16476 is the last row although its id is lower than
// those of the four rows before it, so it is found after six comparisons; a binary search on this
// table would need the rows sorted first. The row found carries its length beside its text, and
// the two belong together.
const ClipboardShader* FindClipboardShader(int id) { return find(CLIPS, id); }

// Gives the whole table for walking, where FindSnippet gives one row. The row count comes back
// through the reference, whose earlier value is overwritten without being read, and valid indexes
// run from 0 to count - 1. Rows come in table order, which is not id order, so a caller that wants
// them sorted has to sort pointers or indexes of its own. A walker also has to expect null
// headings and null slots, which nearly every row has.
const Snippet* Snippets(int& count) {
    // The division gives the number of rows only because SNIPPETS is a true array here, with its
    // size known to the compiler. On the pointer that the caller receives, the same expression
    // would give a meaningless number, which is why the count is handed over separately. The cast
    // turns the unsigned size_t into the int of the interface.
    count = (int)(sizeof SNIPPETS / sizeof SNIPPETS[0]);
    // The array converts to a pointer to its first row. The storage is static and constant, so the
    // caller neither frees nor changes it and may keep the pointer for as long as the program
    // runs.
    return SNIPPETS;
}
// The same contract as Snippets, for the complete scripts: count is set on every call, and the
// pointer is never null because the table has rows. It lets a caller go through every script
// without knowing any id, for instance to compile each one in turn.
const BuiltInScript* BuiltInScripts(int& count) {
    // Computed from the table itself, so a new row is counted without a change here. With the
    // present rows, 15101 to 15108 plus 16367, 16368 and 16423, the result is 11.
    count = (int)(sizeof SCRIPTS / sizeof SCRIPTS[0]);
    // Points to the same rows that FindBuiltInScript returns, so an address obtained by id can be
    // compared with one obtained by walking the table.
    return SCRIPTS;
}
// The same contract again, for the clipboard declarations. Going through all the rows is how the
// stated lengths can be compared with the real ones: for each index below count, the number in the
// row should equal strlen of its text.
const ClipboardShader* ClipboardShaders(int& count) {
    // Gives 6 for the present rows. It counts table entries and not characters; the text length is
    // the number stored in each row.
    count = (int)(sizeof CLIPS / sizeof CLIPS[0]);
    // The rows stay owned by this table. Since their texts are string literals, pointers taken
    // from a row are as long-lived as the row itself.
    return CLIPS;
}
