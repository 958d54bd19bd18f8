// Form built-ins: the creation of 2D forms in Formes (scriptlib/form.h) with the current shape
// parameters, their union, subtraction and concatenation, access to any form and point by group
// and form number, the selection of two forms (SelectedCF and OldCF); and the triangle area,
// circumscribed circle and greedy Delaunay triangulation of script points.
//
// Group and form numbers are clamped to the list (0 or less the first, past the end the last).
// Point numbers outside 0 to nb - 1 and counts outside 0 to 4096 are refused: nothing is read or
// written and the answer is 0. Main thread.
#pragma once

#include "core/vector.h"

#include <cstdint>

class CForm;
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

// The form editor's state: the view (the plane point (-decalx, -decaly) at the centre, seen from
// Zoom away), the point picked and its form point, the selected point and the one whose length
// is edited, the modes, the drawing options and the selected form's colour.
extern float decalx, decaly, Zoom;
extern CVector2 Pointed, Ref;
extern int selected_vertex, SelectedNormal;
extern uint8_t EDIT_FORM, FORM_MOVING, EDIT_NORMALS;
extern int DRAWPOINTSFORMS, DRAWNORMALSFORMS, DRAWPOINTSFORMS2;
extern float FORMS_R, FORMS_G, FORMS_B;

// The plane point under the pointer into Pointed; the number of the point nearest to it in form
// (in every form when null), which becomes SelectedCF with its group in SELECTED_CLF and the
// point in Ref; -1 when none is nearer than the square root of 100000.
int GetFormCloser(CForm* form);
// A point marker: the outline of the square of side 0.2 about p.
void FormDrawPoint(CVector p, float r, float g, float b);

// The form editor's built-ins. The drawing ones draw through the render device with the forms
// view loaded (nothing without a device); formShaperEdit is one frame of editing from the frame's
// pointer, button and arrow keys (Bouton[0], TabKeys 256 and 257), consuming what it uses: a
// press draws a point, closes the form, or starts a drag, in the frame it starts.
int script_forms_setview(Variable* a);
int script_form_drawgrid(Variable* a);
int script_forms_draw(Variable* a);
int script_form_draw(Variable* a);
int script_form_drawoption1(Variable* a);  // formsDrawNormals
int script_form_drawoption2(Variable* a);  // formsDrawPoints
int script_form_drawoption3(Variable* a);  // formsDrawCrosses
int script_form_shaper_editor(Variable* a);
int script_edit_normals(Variable* a);
int script_form_startedit(Variable* a);
int script_form_endedit(Variable* a);
int script_form_endeditclose(Variable* a);
int script_forms_editadd(Variable* a);
int script_form_translate(Variable* a);
int script_form_getvertex(Variable* a);
int script_form_get_coo(Variable* a);
int script_form_get_pointed(Variable* a);
int script_form_getcloser(Variable* a);

// The profiles of the sweeps: heights and scales along the path (64 entries, wrapping), their
// factors, periods and the scale's base.
extern float HEIGHTS[64], HEIGHTS2[64];
extern float AMPLITUDE, PERIOD, AMPLITUDE2, PERIOD2, BASE2;
float f_mod(float t);  // t into [0, 64] (0 for a value that is not finite)
float getHeightValue(float u);
float getHeightValue2(float u);
void SetAmplitude(float v);
void SetAmplitude2(float v);
void SetBase2(float v);
void SetPeriod(float v);
void SetPeriod2(float v);

// Forms into world objects of the edited scene (a form point (x, y) at the scene point (x, h, y)):
// the selected form swept along the old form, the selected form extruded from y -1 to 1, every
// form extruded at its offset into one object. Each answers the new object's number, or -1 without
// its forms, for a sweep path of fewer than two distinct points, when the mesh would pass the
// builder's 150,000 vertices or 50,000 faces, when no face is made or the world list is full
// (nothing added). formsUploadShape copies the selected form into the shaping outline SHAPING.
int script_forms_uploadobjectrev(Variable* a);
int script_forms_uploadobjectextrude(Variable* a);
int script_forms_uploadobjectextrudeall(Variable* a);
int script_forms_uploadshape(Variable* a);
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
// The greedy triangulation itself: the triangles of passes over every triple of the nb points,
// each writing the smallest counter-clockwise triangle of area 0.01 or more (the first in loop
// order among equals) whose circle (its squared radius shrunk by DELAUNAY_CIRCLE, rounding's
// margin) holds no point, that repeats no directed edge and overlaps no triangle written; at most
// `slots` triangles into out (three indices each); their count.
constexpr float DELAUNAY_CIRCLE = 0.9999f;
int DelaunayTriangles(const CVector* P, int nb, int* out, long slots);
// The x-y interiors of triangles t and u (three point numbers into P each) overlap: an edge of
// one crosses an edge of the other, or a corner of one lies inside the other.
bool TrianglesOverlap(const CVector* P, const int* t, const int* u);
