// The scripts' metaballs: attracting and subtracting balls and tubes of the one field META
// (procedural/metaballs.h), kept only when they reach into the envelope sphere (CentreENV,
// RadiusENV: the square of its radius), polygonised into META's own mesh and buffer, drawn each
// frame or copied into the scene as an added object. Strengths and levels are scaled by 1000 on
// the way in. Past 4,096 balls or tubes further adds are ignored. Main thread.
#pragma once

class CMetaballs;
class Variable;

extern float RadiusENV;  // 10 at start
extern int METABALL_ENVMAP;  // the mode of the last calculation: 1 environment mapping

// Back to the start state: no primitives, no mesh, the envelope at the origin.
void ResetMetaballs();

int script_reset_metaball(Variable* a);
int script_add_metaball(Variable* a);
int script_sub_metaball(Variable* a);
int script_add_metaballv(Variable* a);
int script_sub_metaballv(Variable* a);
int script_add_metaball_tube(Variable* a);
int script_sub_metaball_tube(Variable* a);
int script_calculate_metaball(Variable* a);
int script_draw_metaball(Variable* a);
int script_draw_metaball_env(Variable* a);
int script_free_metaball(Variable* a);
int script_upload_metaball(Variable* a);
float script_potentiel_metaball(Variable* a);
int script_gradiant_metaball(Variable* a);
