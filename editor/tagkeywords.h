// The macro language's tagging keywords and the reflectors.
//
// TagMappingKeywords, in chain order: BORDERING, MAPXINF05, MAPXSUP05, MAPYINF05, MAPYSUP05 (a
// face with one corner past half the mapping range tagged), COOXPOS ... COOZNEG (a face wholly on
// that side of the coordinate plane, as the commands that record them tag), NORMXPOS ... NORMZNEG
// and NORM VERTICAL (the face normal's rule of the commands), TRUNCATE a b, SET MAPPING FACES,
// SET MAPPING VERTICES, MAPPING UNWARP LINEAR, MAPPING UNWARP [n], MAPCOORD ORGANIC|SPHERE X|Y|Z,
// DISPATCHMAP [n], RECURS MAPPING, CLEAR TAG FACES, CLEAR TAG VERTICES.
//
// FaceTagKeywords, in chain order: FACES SETTEXREF n, SETTAG15 seed and SETTAG110 seed (the
// command's random tagging from that table position; a seed outside 0 to 65535 reduced modulo
// 65,536), SETTAGNORMALRADIUS, SETTAGALPHA, FACES SETTAGTEX n, FACES SETWATERREFLECT t a, FACES
// SETREFLECT t a, FACES SETREF, FACES TEXTURE GROUND n, FACES TEXTURE n, SETENVMAPPING,
// SETNONENVMAPPING, SETCASTSHADOW, SETDONOTCASTSHADOW, SETGLASS, SETNONGLASS.
//
// Every keyword answers true. Main thread.
#pragma once

#include <vector>

class CObject3D;
class ZOR;

bool TagMappingKeywords(const char* const* words, int count);
bool FaceTagKeywords(const char* const* words, int count);

// The glow picture of an RGBA picture: each colour byte x as v = x / 255 raised by the glow
// mode (0 to the fourth power, 1 the cube, 2 the square, 3 times the channel's gain red, green or
// blue of 0 to 15, any other mode v), times 255, cut to a byte; alpha copied.
std::vector<unsigned char> GlowPicture(const unsigned char* rgba, int width, int height, int mode, int red, int green,
                                       int blue);
// Slot t of the edited scene decoded again from its stored image with `opacity` (the alpha of a
// picture without its own), its settings stored (opacity, glow mode, the glow gains) and its render
// texture and glow texture (TEXTURE_GLOW + t) made again. Nothing for another scene or a slot
// outside the table.
void GetTextureScene(ZOR* scene, int t, int opacity, int mode, int red, int green, int blue);
// The faces of o whose selection tag is 1 made transparent (their transparency byte 1); o marked
// changed ("FACES SETREF" and command 230).
void SetSelectedFacesTransparent(CObject3D* o);
