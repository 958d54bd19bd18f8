/*
 * Defines the variables that scripts know by name, and the table that ties each name to the
 * address of its variable. A row carries a type tag and one filled pointer, integer or float, so
 * whoever reads through it gets the value of that moment, not a copy made at start. Some of these
 * variables are plain constants in use, others are rewritten while a script runs, such as the
 * search and recursion counters. A last group of render settings is defined here without a row in
 * the table.
 */
#include "scriptlib/script_vars.h"

#include "animation/anim.h"
#include "core/framestate.h"
#include "scene/zor.h"

// This literal gives the float just below the one nearest to pi, so results can differ in the last
// digits from code that uses another pi constant.
float VAR_PI_VALUE = 3.1415925f;
float VAR_X = 0.0f;
float VAR_Y = 0.0f;
float VAR_Z = 0.0f;
// Two rows, NURB and FXYZ, point at this one float, so a write under either name is seen under
// both.
float VAR_F = 0.0f;
// These values are not declared const because the rows hold plain int32_t pointers; a const here
// would no longer convert to the parameter of entier. From iLESS to iDISABLE the numbers run from
// 256 to 265 without a gap.
int32_t iWRITEOFF = 17;
int32_t iLESS = 256;
int32_t iGREATER = 257;
int32_t iALWAYS = 258;
int32_t iLESSEQUAL = 259;
int32_t iGREATEREQUAL = 260;
int32_t iEQUAL = 261;
int32_t iNOTEQUAL = 262;
int32_t iNEVER = 263;
int32_t iENABLE = 264;
int32_t iDISABLE = 265;
int32_t iBOTH = 21;
int32_t iSTENCIL = 19;
int32_t iRENDER = 20;
int32_t iBOTH_WRITE_Z = 70;
int32_t ia1 = 26;
// Has the same value as iALWAYS, and both are listed in the table under the name ALWAYS. While the
// two stay equal, it does not matter which of the rows a search by name finds; changing just one
// would make the result depend on the row order.
int32_t ia2 = 258;
int32_t ia3 = 28;
int32_t ia4 = 29;
int32_t ia5 = 90;
int32_t ia6 = 30;
int32_t ia7 = 31;
int32_t ia8 = 25;
int32_t ia9 = 91;
int32_t ia10 = 22;
int32_t ia11 = 32;
int32_t ia12 = 24;
int32_t ia13 = 78;
int32_t ia14 = 23;
int32_t ia15 = 33;
// The numbers are unique only within a group: LIST and SET are both 1, SLIDER and LENGTH both 3. A
// value therefore has a meaning only together with the argument position it is passed in.
int32_t LIST = 1;
int32_t CHECK = 2;
int32_t SLIDER = 3;
int32_t BUTTON = 4;
int32_t SET = 1;
int32_t SETNAME = 2;
int32_t LENGTH = 3;
int32_t GETSTATE = 4;
int32_t SETTEXT = 5;
int32_t GETINT = 6;
int32_t SETINT = 7;
int32_t GETCHECK = 8;
int32_t SETCHECK = 9;
int32_t SETSLIDER = 10;
int32_t GETSLIDER = 11;
int32_t FILL = 12;
int32_t FILLDIR = 13;
int32_t FILLFILES = 14;
int32_t FILLTEXT = 15;
int32_t SELECTED = 16;
int32_t LISTPOS = 17;
int32_t DRAWINTERFACE = 18;
int32_t EDIT = 20;
int32_t FREEITEM = 21;
int32_t GETTEXT = 22;
// These three are the negative codes that TextKeyCode resolves against an animation: start, last
// frame and half of the last frame. With a last frame of 200, KEY_START gives 0, KEY_END 200 and
// KEY_MID 100. Keys that are not negative stand for themselves, so the codes must stay below zero.
int32_t VAR_K1 = -100;
int32_t VAR_K2 = -101;
int32_t VAR_K3 = -102;
// The key numbers fill 0 to 33 with no gap and no duplicate, but not in the order of declaration:
// VAR_ESCAPE is 32, and 33 is VAR_ALTGR, defined at the end of the integers. VAR_WHEEL is -1 and
// so lies outside that range.
int32_t VAR_GAUCHE = 0;
int32_t VAR_DROIT = 1;
int32_t VAR_UP = 2;
int32_t VAR_DOWN = 3;
int32_t VAR_SPACE = 4;
int32_t VAR_ESCAPE = 32;
int32_t VAR_RETURN = 5;
int32_t VAR_LSHIFT = 6;
int32_t VAR_RSHIFT = 7;
int32_t VAR_INSERT = 24;
int32_t VAR_BACK = 25;
int32_t VAR_HOME = 26;
int32_t VAR_DELETE = 27;
int32_t VAR_END = 28;
int32_t VAR_PGUP = 29;
int32_t VAR_PGDOWN = 30;
int32_t VAR_TAB = 31;
int32_t VAR_F1 = 8;
int32_t VAR_F2 = 9;
int32_t VAR_F3 = 10;
int32_t VAR_F4 = 11;
int32_t VAR_F5 = 12;
int32_t VAR_F6 = 13;
int32_t VAR_F7 = 14;
int32_t VAR_F8 = 15;
int32_t VAR_F9 = 16;
int32_t VAR_F0 = 17;
int32_t VAR_LCONTROL = 22;
int32_t VAR_RCONTROL = 23;
int32_t VAR_FK1 = 18;
int32_t VAR_FK2 = 19;
int32_t VAR_FK3 = 20;
int32_t VAR_FK4 = 21;
int32_t VAR_WHEEL = -1;
int32_t VAR_MODULE = -666;
int32_t VAR_ON = 1;
int32_t VAR_OFF = 0;
// Also listed as WATERBUMP, so a new value here changes both script names.
int32_t VAR_MULTIPLE = 2;
int32_t NITER_ENVPHYSIC = 1;
int32_t PARAM_ANIM_DRAWENV = 1;
int32_t PARAM_ANIM_CAMERA = 2;
int32_t PARAM_ANIM_SHOWINFOS = 3;
int32_t PARAM_ANIM_SHOWGRID = 4;
int32_t PARAM_ANIM_EXECUTESCRIPT = 5;
int32_t PARAM_ANIM_SINGLE = 6;
int32_t PARAM_ANIM_LIGHTS = 7;
int32_t PARAM_ANIM_OBJINFOS = 8;
int32_t VAR_TEXTURE_WHITE = 1023;
int32_t VAR_TEXTURE_LIGHT = 1022;
// fn_rec_alphabeta writes these three before it calls the script's functions. The number is the
// index of the move, from 0. A deeper node overwrites them, which is why the search sets them
// again before it reports a best move; a script function should read them at its start rather than
// expect them to survive a nested search.
int32_t ALPHABETA_DEPTH = 0;
int32_t ALPHABETA_COLOR = 0;
int32_t ALPHABETA_NUM = 0;
// Written by script_rec_call before each turn: the terminating function and the step function of
// one turn see the same depth, starting at 0.
int32_t RECURSIVE_DEPTH = 0;
float INTERSECT_UP = 1.0f;
float INTERSECT_DOWN = 100.0f;
int32_t FILE_READ = 2;
int32_t FILE_WRITE = 1;
int32_t BASIC_FONT = -1;
int32_t NOISE = 999;
// The numbers do not follow the order of declaration: tex_nt1 and tex_bump1 are 14 and 15, after
// the run of tex_tex0 to tex_tex7. Within that run the value is 6 plus the index, so TEXTURE_3 is
// 9.
int32_t tex_nt2 = 2;
int32_t tex_nt = 1;
int32_t tex_nt1 = 14;
int32_t tex_nl = 3;
int32_t tex_nlv = 4;
int32_t tex_bump = 5;
int32_t tex_bump1 = 15;
int32_t tex_displace = 16;
int32_t tex_horizon = 17;
int32_t tex_tex0 = 6;
int32_t tex_tex1 = 7;
int32_t tex_tex2 = 8;
int32_t tex_tex3 = 9;
int32_t tex_tex4 = 10;
int32_t tex_tex5 = 11;
int32_t tex_tex6 = 12;
int32_t tex_tex7 = 13;
int32_t TEXTURE = 19;
int32_t sPRIMARY = 13;
// The values rise by one with the index, 50037 plus n: SECONDARY1 is 50038 and SECONDARY21 is
// 50058. sPRIMARY stands outside this run.
int32_t sSECONDARY1 = 50038;
int32_t sSECONDARY2 = 50039;
int32_t sSECONDARY3 = 50040;
int32_t sSECONDARY4 = 50041;
int32_t sSECONDARY5 = 50042;
int32_t sSECONDARY6 = 50043;
int32_t sSECONDARY7 = 50044;
int32_t sSECONDARY8 = 50045;
int32_t sSECONDARY9 = 50046;
int32_t sSECONDARY10 = 50047;
int32_t sSECONDARY11 = 50048;
int32_t sSECONDARY12 = 50049;
int32_t sSECONDARY13 = 50050;
int32_t sSECONDARY14 = 50051;
int32_t sSECONDARY15 = 50052;
int32_t sSECONDARY16 = 50053;
int32_t sSECONDARY17 = 50054;
int32_t sSECONDARY18 = 50055;
int32_t sSECONDARY19 = 50056;
int32_t sSECONDARY20 = 50057;
int32_t sSECONDARY21 = 50058;
int32_t VAR_NB_WORLD = 0;
int32_t VAR_NB_ADDED = 0;
int32_t VAR_BLENDON = 1;
int32_t VAR_BLENDOFF = 0;
int32_t VAR_BLENDADD = 104;
int32_t VAR_BLENDHIGH = 18;
int32_t VAR_BLENDCOLOR = 62;
int32_t VAR_MESH = 5;
int32_t VAR_FULLMESH = 6;
// The shape numbers run from 0 to 6 across these seven variables: the box is 0, the cylinders 1 to
// 3, the sphere 4 and the two mesh kinds 5 and 6.
int32_t VAR_BOX = 0;
int32_t VAR_SPHERE = 4;
int32_t VAR_CYL_X = 1;
int32_t VAR_CYL_Y = 2;
int32_t VAR_CYL_Z = 3;
int32_t VAR_GL = 1;
int32_t VAR_DAYLIGHT = -666;
int32_t QHIGH = 2;
int32_t QMEDIUM = 1;
int32_t QLOW = 0;
int32_t varSCALERENDER = 2;
// The same number as VAR_MODULE and VAR_DAYLIGHT, so these three cannot be told apart by value
// alone.
int32_t varMAINSCENE = -666;
int32_t varACTUALSCENE = -1;
int32_t EVENT_ID = 0;
int32_t EVENT_SUB = 0;
int32_t VAR_ALTGR = 33;

namespace {

// Fills the integer pointer and leaves the float pointer null; flottant does the reverse. The tag
// and the filled pointer must agree, and building rows only through these two helpers ensures it.
// A variable of the wrong type does not compile.
constexpr TranslationVars entier(const char* name, int32_t* value) {
    return {Entier, name, value, nullptr, nullptr, nullptr, nullptr};
}
constexpr TranslationVars flottant(const char* name, float* value) {
    return {Flottant, name, nullptr, value, nullptr, nullptr, nullptr};
}

}  // namespace

// The row's name is what counts for scripts, and it may differ from the variable's: POSITION is
// LISTPOS, LEVELORTHO is NITER_ENVPHYSIC. Rows such as KEY, GLOW and TIME_DT point into state
// defined elsewhere, which must outlive the table. TIME_DT reads 1 right after a search, since
// script_alphabeta_call resets it. Too many rows for VARIABLE_ROW_COUNT fail to compile, but too
// few leave rows with a null name at the end, so the count has to change with the list.
const TranslationVars VARIABLE_ROWS[VARIABLE_ROW_COUNT] = {
    flottant("PI", &VAR_PI_VALUE),
    flottant("TIME_DT", &LEVELEDIT_TIME_DT),
    flottant("X", &VAR_X),
    flottant("Y", &VAR_Y),
    flottant("Z", &VAR_Z),
    flottant("NURB", &VAR_F),
    flottant("FXYZ", &VAR_F),
    entier("WRITEOFF", &iWRITEOFF),
    entier("LESS", &iLESS),
    entier("GREATER", &iGREATER),
    entier("ALWAYS", &iALWAYS),
    entier("LESSEQUAL", &iLESSEQUAL),
    entier("GREATEREQUAL", &iGREATEREQUAL),
    entier("EQUAL", &iEQUAL),
    entier("NOTEQUAL", &iNOTEQUAL),
    entier("NEVER", &iNEVER),
    entier("ENABLE", &iENABLE),
    entier("DISABLE", &iDISABLE),
    entier("BOTH", &iBOTH),
    entier("STENCIL", &iSTENCIL),
    entier("RENDER", &iRENDER),
    entier("BOTH_WRITE_Z", &iBOTH_WRITE_Z),
    entier("EQUAL_ONE", &ia1),
    entier("ALWAYS", &ia2),
    entier("NOT_ONE", &ia3),
    entier("NOT_ZERO", &ia4),
    entier("NOT_ZERO_REPLACE", &ia5),
    entier("LESSEQUAL_ONE", &ia6),
    entier("GREATEREQUAL_ONE", &ia7),
    entier("EQUAL_ZERO", &ia8),
    entier("EQUAL_ZERO_REPLACE", &ia9),
    entier("INCREMENT", &ia10),
    entier("INCREMENTSAT", &ia11),
    entier("SET_ONE", &ia12),
    entier("SET_ZERO", &ia13),
    entier("DECREMENT", &ia14),
    entier("DECREMENTSAT", &ia15),
    entier("LIST", &LIST),
    entier("CHECK", &CHECK),
    entier("SLIDER", &SLIDER),
    entier("BUTTON", &BUTTON),
    entier("SET", &SET),
    entier("SETNAME", &SETNAME),
    entier("LENGTH", &LENGTH),
    entier("GETSTATE", &GETSTATE),
    entier("SETTEXT", &SETTEXT),
    entier("GETINT", &GETINT),
    entier("SETINT", &SETINT),
    entier("GETCHECK", &GETCHECK),
    entier("SETCHECK", &SETCHECK),
    entier("SETSLIDER", &SETSLIDER),
    entier("GETSLIDER", &GETSLIDER),
    entier("FILL", &FILL),
    entier("FILLDIR", &FILLDIR),
    entier("FILLFILES", &FILLFILES),
    entier("FILLTEXT", &FILLTEXT),
    entier("SELECTED", &SELECTED),
    entier("POSITION", &LISTPOS),
    entier("DRAW", &DRAWINTERFACE),
    entier("EDIT", &EDIT),
    entier("FREE", &FREEITEM),
    entier("GETTEXT", &GETTEXT),
    entier("KEY_START", &VAR_K1),
    entier("KEY_END", &VAR_K2),
    entier("KEY_MID", &VAR_K3),
    entier("LEFT", &VAR_GAUCHE),
    entier("RIGHT", &VAR_DROIT),
    entier("UP", &VAR_UP),
    entier("DOWN", &VAR_DOWN),
    entier("SPACE", &VAR_SPACE),
    entier("ESCAPE", &VAR_ESCAPE),
    entier("RETURN", &VAR_RETURN),
    entier("LSHIFT", &VAR_LSHIFT),
    entier("RSHIFT", &VAR_RSHIFT),
    entier("INSERT", &VAR_INSERT),
    entier("BACK", &VAR_BACK),
    entier("HOME", &VAR_HOME),
    entier("DELETE", &VAR_DELETE),
    entier("END", &VAR_END),
    entier("PAGEUP", &VAR_PGUP),
    entier("PAGEDOWN", &VAR_PGDOWN),
    entier("TAB", &VAR_TAB),
    entier("F1", &VAR_F1),
    entier("F2", &VAR_F2),
    entier("F3", &VAR_F3),
    entier("F4", &VAR_F4),
    entier("F5", &VAR_F5),
    entier("F6", &VAR_F6),
    entier("F7", &VAR_F7),
    entier("F8", &VAR_F8),
    entier("F9", &VAR_F9),
    entier("F0", &VAR_F0),
    entier("LCTRL", &VAR_LCONTROL),
    entier("RCTRL", &VAR_RCONTROL),
    entier("FUNCTION0", &VAR_FK1),
    entier("FUNCTION1", &VAR_FK2),
    entier("FUNCTION2", &VAR_FK3),
    entier("FUNCTION4", &VAR_FK4),
    entier("WHEEL", &VAR_WHEEL),
    entier("MODULE", &VAR_MODULE),
    entier("ON", &VAR_ON),
    entier("OFF", &VAR_OFF),
    entier("MULTIPLE", &VAR_MULTIPLE),
    entier("KEY", &Anim.key),
    entier("SPEED", &Anim.speed),
    entier("NBFRAMES", &Anim.nbFrames),
    entier("PARAMETER1", &PARAMETER_1),
    entier("PARAMETER2", &PARAMETER_2),
    entier("PARAMETER3", &PARAMETER_3),
    entier("PARAMETER4", &PARAMETER_4),
    entier("LEVELORTHO", &NITER_ENVPHYSIC),
    entier("DRAWENV", &PARAM_ANIM_DRAWENV),
    entier("CAMERA", &PARAM_ANIM_CAMERA),
    entier("SHOWINFOS", &PARAM_ANIM_SHOWINFOS),
    entier("SHOWGRID", &PARAM_ANIM_SHOWGRID),
    entier("EXECUTESCRIPT", &PARAM_ANIM_EXECUTESCRIPT),
    entier("SINGLE", &PARAM_ANIM_SINGLE),
    entier("LIGHTS", &PARAM_ANIM_LIGHTS),
    entier("OBJINFOS", &PARAM_ANIM_OBJINFOS),
    entier("HIGHLIGHT", &LEVEL_HIGHLIGHT),
    entier("GLOW", &Scene.Glow),
    entier("TEXTURE_WHITE", &VAR_TEXTURE_WHITE),
    entier("TEXTURE_LIGHT", &VAR_TEXTURE_LIGHT),
    entier("ALPHABETA_DEPTH", &ALPHABETA_DEPTH),
    entier("ALPHABETA_COLOR", &ALPHABETA_COLOR),
    entier("ALPHABETA_NUMBER", &ALPHABETA_NUM),
    entier("REC_DEPTH", &RECURSIVE_DEPTH),
    flottant("TEST_UP", &INTERSECT_UP),
    flottant("TEST_DOWN", &INTERSECT_DOWN),
    entier("READ", &FILE_READ),
    entier("WRITE", &FILE_WRITE),
    entier("BASIC", &BASIC_FONT),
    entier("NOISE", &NOISE),
    entier("TEXTURE_NT2", &tex_nt2),
    entier("TEXTURE_NT", &tex_nt),
    entier("TEXTURE_NTPLUSONE", &tex_nt1),
    entier("TEXTURE_NL", &tex_nl),
    entier("TEXTURE_NLV", &tex_nlv),
    entier("TEXTURE_BUMP", &tex_bump),
    entier("TEXTURE_BUMPPLUSONE", &tex_bump1),
    entier("TEXTURE_DISPLACE", &tex_displace),
    entier("TEXTURE_HORIZON", &tex_horizon),
    entier("TEXTURE_0", &tex_tex0),
    entier("TEXTURE_1", &tex_tex1),
    entier("TEXTURE_2", &tex_tex2),
    entier("TEXTURE_3", &tex_tex3),
    entier("TEXTURE_4", &tex_tex4),
    entier("TEXTURE_5", &tex_tex5),
    entier("TEXTURE_6", &tex_tex6),
    entier("TEXTURE_7", &tex_tex7),
    entier("TEXTURE", &TEXTURE),
    entier("PRIMARY", &sPRIMARY),
    entier("SECONDARY1", &sSECONDARY1),
    entier("SECONDARY2", &sSECONDARY2),
    entier("SECONDARY3", &sSECONDARY3),
    entier("SECONDARY4", &sSECONDARY4),
    entier("SECONDARY5", &sSECONDARY5),
    entier("SECONDARY6", &sSECONDARY6),
    entier("SECONDARY7", &sSECONDARY7),
    entier("SECONDARY8", &sSECONDARY8),
    entier("SECONDARY9", &sSECONDARY9),
    entier("SECONDARY10", &sSECONDARY10),
    entier("SECONDARY11", &sSECONDARY11),
    entier("SECONDARY12", &sSECONDARY12),
    entier("SECONDARY13", &sSECONDARY13),
    entier("SECONDARY14", &sSECONDARY14),
    entier("SECONDARY15", &sSECONDARY15),
    entier("SECONDARY16", &sSECONDARY16),
    entier("SECONDARY17", &sSECONDARY17),
    entier("SECONDARY18", &sSECONDARY18),
    entier("SECONDARY19", &sSECONDARY19),
    entier("SECONDARY20", &sSECONDARY20),
    entier("SECONDARY21", &sSECONDARY21),
    entier("NBWO", &VAR_NB_WORLD),
    entier("NBWOADDED", &VAR_NB_ADDED),
    entier("BLEND_ON", &VAR_BLENDON),
    entier("BLEND_OFF", &VAR_BLENDOFF),
    entier("BLEND_ADD", &VAR_BLENDADD),
    entier("BLEND_HIGH", &VAR_BLENDHIGH),
    entier("BLEND_COLOR", &VAR_BLENDCOLOR),
    entier("MESH", &VAR_MESH),
    entier("FULLMESH", &VAR_FULLMESH),
    entier("BOX", &VAR_BOX),
    entier("SPHERE", &VAR_SPHERE),
    entier("CYLINDER_X", &VAR_CYL_X),
    entier("CYLINDER_Y", &VAR_CYL_Y),
    entier("CYLINDER_Z", &VAR_CYL_Z),
    entier("OPENGL", &VAR_GL),
    entier("DAYLIGHT", &VAR_DAYLIGHT),
    entier("HIGHQUALITY", &QHIGH),
    entier("MEDIUMQUALITY", &QMEDIUM),
    entier("LOWQUALITY", &QLOW),
    entier("SCALERENDER", &varSCALERENDER),
    entier("MAINSCENE", &varMAINSCENE),
    entier("ACTUALSCENE", &varACTUALSCENE),
    entier("MESSAGE_ID", &EVENT_ID),
    entier("MESSAGE_OPTION", &EVENT_SUB),
    entier("WATERBUMP", &VAR_MULTIPLE),
    entier("ALTGR", &VAR_ALTGR),
};

// From here on no variable has a row above, so the table gives scripts no name for them. These are
// their values until other code changes them.
int FOG_set = 0, BROUILLARD_NB = 20;
float FOG_zfar1 = 0, FOG_zfar2 = 50.0f;
int FOG_nt = 0;
int R_FOG = 100, G_FOG = 100, B_FOG = 100;
float FOG_alpha = 1.0f;
int MEGA_GLOW = -1, MEGA_GLOW_FOCUS = -1;
float GLOW_PARAM_VALUE_MISC_K = 48.0f, GLOW_PARAM_VALUE_MISC = 0.1f;
unsigned char SHADOWS_GLOW_ACTIVATED = 0;
int SHADOWS_GLOW = 0;
int TEXTURESHIFT = 0;
int LOWRENDERBOOL = 0;
float SHADOW_LENGTH_VALUE = 15.0f;
CMatrix Mobj;
// Null until other code assigns a buffer; nothing here creates or frees one.
CVertexBuffer* vbEnv = nullptr;
