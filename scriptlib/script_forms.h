// Form built-ins: the creation of 2D forms in Formes (scriptlib/form.h) with the current shape
// parameters, their union, subtraction and concatenation, access to any form and point by group
// and form number, the selection of two forms (SelectedCF and OldCF); and the triangle area,
// circumscribed circle and greedy Delaunay triangulation of script points.
//
// Group and form numbers are clamped to the list (0 or less the first, past the end the last).
// Point numbers outside 0 to nb - 1 and counts outside 0 to 4096 are refused: nothing is read or
// written and the answer is 0. Main thread.
#pragma once

#include <cstdint>

class CVector;
class Variable;

extern int SELECTED_CLF;  // group of the form last picked with the pointer (-1 none)
extern int PARAM_DEF;     // points of a new circle or spiral
extern int PARAM_MISC;    // turns of a new spiral
extern float PARAM_RAYON; // radius, half-size or side of a new shape

int script_form_param_get_def(Variable* a);
int script_form_param_set_def(Variable* a);
int script_form_param_get_misc(Variable* a);
int script_form_param_set_misc(Variable* a);
int script_form_param_get_rayon(Variable* a);
int script_form_param_set_rayon(Variable* a);
int script_form_create_circle(Variable* a);
int script_form_create_quad(Variable* a);
int script_form_create_spiral(Variable* a);
int script_form_create_tri(Variable* a);
int script_form_create_copy(Variable* a);  // the copy keeps the selected form's tag
int script_form_subdivise(Variable* a);
int script_form_func7(Variable* a);  // formNewForms
int script_form_func6(Variable* a);  // formNewFormFromIndex
int script_forms_add(Variable* a);
int script_forms_merge(Variable* a);
int script_forms_subtract(Variable* a);
int script_form_tag(Variable* a);
int script_form_invert(Variable* a);
int script_form_scale(Variable* a);
int script_form_rotate(Variable* a);
int script_form_delete(Variable* a);
int script_form_nb_clforms(Variable* a);
int script_form_nb_forms_in_clform(Variable* a);
int script_form_func1(Variable* a);  // formDelPointFromIndex
int script_form_func2(Variable* a);  // formGetPointFromIndex
int script_form_func3(Variable* a);  // formSetPointFromIndex
int script_form_func4(Variable* a);  // formSetNumberOfPointsFromIndex: new points zero, length 1.0
int script_form_func5(Variable* a);  // formSetTagFormFromIndex
int script_form_select(Variable* a);
int script_selected_cf_num(Variable* a);
int script_form_selget_nb(Variable* a);
int script_form_selget_point(Variable* a);
float script_form_selget_len(Variable* a);
int script_form_selset_point(Variable* a);
int script_form_selset_len(Variable* a);
int script_form_oldget_nb(Variable* a);
int script_form_oldget_point(Variable* a);
float script_form_oldget_len(Variable* a);

// The form editor's state that formsReset clears (the editor itself is not built yet) and the
// profile tables of the sweeps.
extern float decalx, decaly, Zoom;
extern int selected_vertex, SelectedNormal;
extern uint8_t EDIT_FORM, FORM_MOVING, EDIT_NORMALS;
extern float HEIGHTS[64], HEIGHTS2[64];
// The image name scripts keep with the forms; the backup stores its first 1024 bytes.
extern char str_image_filename[4096];

// The backup of every group in "forms.dat" of the user data folder (parentdir), written through a
// temporary file and a rename; 0. formsRestore appends the file's groups after those there: a file
// that ends early, holds bytes past its groups or a count outside 0 to 4096 is refused whole
// (nothing changes); 0. formsReset empties the groups and resets the editor state and parameters.
int script_form_backup(Variable* a);
int script_form_restore(Variable* a);
int script_form_reset(Variable* a);
int script_form_clear(Variable* a);          // formClear: the selected form empty and open at (0, 0)
int script_set_form_image_file(Variable* a); // setFormImageFile(name): at most 4095 bytes kept
int script_get_form_image_file(Variable* a); // getFormImageFile(name): into the string's storage

// The centre of the circle through A, B and C and its squared radius; for three points on one
// line there is none: centre is left as given and r2 is 0.
void squareCircumCenter(CVector& A, CVector& B, CVector& C, CVector& centre, float& r2);
float script_aire_tri(Variable* a);
float script_circum_center(Variable* a);
// delaunayTrianglesFromPoints(nb, points, indices): -1 when a variable is missing or holds fewer
// than nb points; never writes past the indices array.
int script_delaunay(Variable* a);
