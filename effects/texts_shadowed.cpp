// The lighting texts that read shadow maps (one or four maps, hard or filtered), the spot-light
// texts and the projected light textures. Each family is built from its unshadowed base with the
// receiver pieces: the depth to "LIGHTPOS" scaled by MULTI.x less the bias MULTI.z travels with
// the colour coordinate, the map coordinates (world position by "REF") on their mapping slots.
#include "effects/filters.h"
#include "effects/textparts.h"
#include "effects/texts.h"

#include <string>

namespace {

using S = std::string;

// Both ends are included: Lin(0, 2) sets units 0, 1 and 2, and a last below first gives an empty
// text. Callers pass the highest unit they bind, so a text that gains a texture must raise that
// number or the new unit is left without these filter states.
S Lin(int first, int last) {
    S t;
    for (int k = first; k <= last; k++) {
        S n = std::to_string(k);
        t += "\t\tMip[" + n + "] Linear\n\t\tMag[" + n + "] Linear\n\t\tMin[" + n + "] Linear\n";
    }
    return t;
}

// The strings from here on are built at program start, in the order they are written. The script
// pointers further down are filled the same way by calls that read these strings, so a piece must
// stay above the first script that uses it.
const S ALPHA = FX_ALPHATEST;
const S ADD = FX_ADDITIVE;
// The receiver's inputs for one map: Shd is bound in the render state, REF gives posi, and
// LIGHTPOS and MULTI feed DEPTH and the depth outputs. A text that includes this must not declare
// REF again, which is why only the spm kinds declare their own.
const S ONE_MAP = "\tTEXTURE Shd;\n\tMATRIX REF;\n\tVECTOR LIGHTPOS;\n\tVECTOR MULTI;\n";
// The four maps have one matrix each but share LIGHTPOS and MULTI, so a single depth per vertex
// serves all four tests.
const S FOUR_MAPS = "\tTEXTURE Shd1;\n\tTEXTURE Shd2;\n\tTEXTURE Shd3;\n\tTEXTURE Shd4;\n\tMATRIX REF1;\n\tMATRIX REF2;\n"
                    "\tMATRIX REF3;\n\tMATRIX REF4;\n\tVECTOR LIGHTPOS;\n\tVECTOR MULTI;\n";
// Declared for the filtered texts, and also by AmbientShadowed, whose own functions compare
// against these two and which clears t.zw from pszero.
const S SOFT_CONSTS = "\tPSCONST pszero=0.0,0.0,0.0,0.0;\n\tPSCONST psone=1.0,1.0,1.0,1.0;\n";
// The fourth component of value_one is 0, so a full min with it also forces w to 0 or below. The
// texts therefore use only the rgb or x part of such a result and take the output alpha from the
// texture sample.
const S VALUES = "\tPSCONST value_zero=0.0,0.0,0.0,0.0;\n\tPSCONST value_one=1.0,1.0,1.0,0.0;\n";
// Needs pos already in world space, and leaves the distance in dist.x for DEPTH_OUT or
// SLOPE_DEPTH_OUT. It has to come before either of them in the vertex text.
const S DEPTH = "\t\tldir = pos - LIGHTPOS;\n\t\tdist.x = norme( ldir.xyz );\n";
// The depth goes in z so that xy stay free for the texture coordinate. With MULTI.x 0.01, a
// distance of 50 and MULTI.z 0.005, the pixel stage compares 0.5 - 0.005 = 0.495. It must follow
// the [MAPPING0] line, since it writes oTexture0.
const S DEPTH_OUT = "\t\toTexture0.z = (MULTI.x * dist.x) - MULTI.z;\n";
// The receiver's depth less the slope bias of a light's perspective maps (four or a spot's): the
// depth a map texel spans along a face that the light meets at a grazing angle (w.z the cosine
// to the light, at least 0.1) grows with the angle's tangent and the distance; a receiver held
// back by less than that shadows itself in stripes.
const S SLOPE_DEPTH_OUT = "\t\tsb.x = abs(w.z);\n\t\tsb.x = max(sb.x,0.1);\n\t\tsb.y = 1.0 - sb.x * sb.x;\n"
                          "\t\tsb.y = sqrt(sb.y);\n\t\tsb.y = sb.y / sb.x;\n\t\tsb.z = MULTI.x * dist.x;\n"
                          "\t\tsb.w = sb.z * sb.y;\n\t\tsb.w = 0.015 * sb.w;\n\t\tsb.z = sb.z - MULTI.z;\n"
                          "\t\tsb.z = sb.z - sb.w;\n\t\toTexture0.z = sb.z;\n";
// The names posi1 to posi4 are the ones MapSlots writes out for four maps; renaming them here
// means renaming them there.
const S MAPS4 = "\t\tposi1 = pos *4 REF1;\n\t\tposi2 = pos *4 REF2;\n\t\tposi3 = pos *4 REF3;\n\t\tposi4 = pos *4 REF4;\n";
const S SPREAD = "\t\tsp.x = 21.0 * FALLOFF.x;\n\t\tsp.y = ZV * ZV;\n\t\tsp.y = sp.y * 80.0;\n";
// A spot lights its map's view alone: a point outside it (beside or behind the light) is
// discarded. The map coordinates are already scaled to the map, 0 to 1.
const S SPOT_CONE = "\t\tb = value_zero;\n\t\tb.x = 1.0;\n\t\tb.x = BoundsViewAffect(posi);\n\t\tif (b.x<0.5) discard;\n";
// The projector's bounds, b.x 1 within its view and 0 beside or behind it, on the projected
// coordinates scaled to 0 to 1 (those of its shadow map as well).
const S PROJECTOR_VIEW =
    "\t\tposi.xy = ScaleToSecondary(posi.xy);\n\t\tb = value_zero;\n\t\tb.x = 1.0;\n\t\tb.x = BoundsViewAffect(posi);\n";

// Opens the text and leaves it inside [PASS0], so what the caller appends must begin with its
// [POSITION] section. Every register or constant used later has to be covered by the format or by
// decls.
S Head(const S& format, const S& decls) {
    return "[VERTEXFORMAT]\n\t" + format + "\n[DEFINES]\n" + decls + "[TECHNIQUE]\n\tModel3\n[PASS0]\n";
}

// The search resumes after the inserted text, so a replacement that contains the searched word is
// not expanded again. The searched word must not be empty: an empty one matches at every position
// and the loop would never end.
S Replace(S s, const S& from, const S& to) {
    for (size_t at = s.find(from); at != S::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

// Map coordinates on consecutive mapping slots from `slot`.
S MapSlots(int slot, int maps) {
    // One map uses the plain name posi, while any other count is treated as four and uses posi1 to
    // posi4. With slot 2 and four maps the sections are MAPPING2 to MAPPING5, so the caller must
    // keep those slots free.
    if (maps == 1) return "\t[MAPPING" + std::to_string(slot) + "]\n\t\toTexture" + std::to_string(slot) + " = posi;\n";
    S t;
    for (int k = 1; k <= 4; k++) {
        S n = std::to_string(slot + k - 1);
        t += "\t[MAPPING" + n + "]\n\t\toTexture" + n + " = posi" + std::to_string(k) + ";\n";
    }
    return t;
}

// The four hard tests from slot `slot` on units `unit`.., each followed by the discard, or summed
// with one discard (sum: discarded when any map shadows).
S FourTests(int slot, int unit, const S& depth, bool sum) {
    S t;
    for (int k = 1; k <= 4; k++) {
        S m = "m" + std::to_string(k);
        // Slot and unit are counted separately: the coordinate comes from interpolator slot + k -
        // 1, the map from texture unit + k - 1. Envmap passes 2 and 3, so its first map reads Tex2
        // and samples unit 3, and its last reads Tex5 and samples unit 6.
        t += "\t\t" + m + " = coord(Tex" + std::to_string(slot + k - 1) + ");\n\t\t" + m + " = ProcessShadowCoord(" + m +
             ");\n";
        S call = "CalculateShadowMapping(" + m + "," + depth + "," + std::to_string(unit + k - 1) + ")";
        // Without the sum, each test discards on its own, and d is simply overwritten by the next
        // one. With it, the first call sets d and the later ones go through s, because d must keep
        // the running total.
        if (!sum) t += "\t\td = " + call + ";\n\t\tif (d.x>0.5) discard;\n";
        else if (k == 1) t += "\t\td = " + call + ";\n";
        else t += "\t\ts = " + call + ";\n\t\td.x = d.x + s.x;\n";
    }
    if (sum) t += "\t\tif (d.x>0.5) discard;\n";
    return t;
}

// The four filtered tests: coef.r = the product of the four lit fractions.
S FourSoftTests(int slot, const S& depth) {
    // The width depends only on the depth, which is the same for the four maps, so sp is worked
    // out once ahead of the loop.
    S t = Replace(SPREAD, "ZV", depth);
    for (int k = 1; k <= 4; k++) {
        S m = "m" + std::to_string(k);
        // The width goes into w only after ProcessShadowCoord has had the coordinate; written
        // earlier it would replace the w that call receives.
        t += "\t\t" + m + " = coord(Tex" + std::to_string(slot + k - 1) + ");\n\t\t" + m + " = ProcessShadowCoord(" + m +
             ");\n\t\t" + m + ".w = sp.x + sp.y;\n";
    }
    // The first result starts the product and the others multiply into it, so 1, 0.5, 1, 1 gives
    // 0.5 and one fully shadowing map gives 0. The functions calcshadowsoft1 to 4 are named here,
    // so a text using this must append FourMapFilter in its [PSFUNCTIONS] section.
    t += "\t\tcoef.r = calcshadowsoft1(m1," + depth + ");\n";
    for (int k = 2; k <= 4; k++)
        t += "\t\tk.r = calcshadowsoft" + std::to_string(k) + "(m" + std::to_string(k) + "," + depth +
             ");\n\t\tcoef.r = coef.r * k.r;\n";
    return t;
}

// ------------------------------------------------------------------ world objects, point light

// kind: "sm1", "sm4", "sm1_soft", "sm4_soft", "spot", "spot_soft", "spotm", "spotm_soft", "spm".
S BumpWo(const S& kind, bool added) {
    bool sm4 = kind.compare(0, 3, "sm4") == 0, soft = kind.find("soft") != S::npos;
    // The flag spot is a prefix test and is also true for the spotm kinds; spm matches neither.
    // Where the two families differ, the code below either asks for the exact kind or tests spotm
    // as well, and a new branch must do the same.
    bool spotm = kind.compare(0, 5, "spotm") == 0, spm = kind == "spm", spot = kind.compare(0, 4, "spot") == 0;
    bool one = kind.compare(0, 3, "sm1") == 0;
    S d = "\tCONST med=0.5,0.5,0.5,0.0;\n\tTEXTURE Tex;\n\tTEXTURE Bump;\n\tMATRIX WORLD;\n\tMATRIX REFLEC;\n"
          "\tMATRIX VIEWPROJ;\n\tVECTOR Light;\n\tPSVECTOR Color;\n";
    // The stage that reads the value decides the declaration. The sm1 kinds pass Attenuation.x
    // through the vertex stage in oTexture1.w, whereas the four-map and plain spot kinds divide by
    // the distance in the pixel stage and need a PSVECTOR.
    d += (one || spm) ? "\tVECTOR Attenuation;\n" : "\tPSVECTOR Attenuation;\n";
    d += "\tPSVECTOR Range;\n\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n" + VALUES;
    // The spm kind projects a light texture without a shadow map. It still needs REF for the
    // projection but has neither LIGHTPOS nor MULTI, so every later depth step is skipped for it.
    if (spm) d += "\tTEXTURE Spot;\n\tMATRIX REF;\n\tPSVECTOR Radius;\n";
    else d += sm4 ? FOUR_MAPS : ONE_MAP;
    if (spotm) d += "\tTEXTURE Spot;\n\tPSVECTOR Radius;\n";
    if (soft) d += SOFT_CONSTS;
    // FALLOFF is read by SPREAD alone. The sm1_soft kind takes its width from MULTI.y instead,
    // carried in the w of the first coordinate.
    if (soft && (sm4 || spot)) d += "\tPSVECTOR FALLOFF;\n";

    S v = "\t[POSITION]\n\t\tpos = iPos *4 WORLD;\n\t\tN = iNorm *3 WORLD;\n\t\tN = normalize(N);\n\t\tu = Light - pos;\n";
    if (!spm) v += DEPTH;
    v += sm4 ? MAPS4 : "\t\tposi = pos *4 REF;\n";
    // Light, shadow and map coordinates are all taken from pos, before REFLEC; only the screen
    // position goes through it. Moving REFLEC earlier would shift the lighting and the shadows
    // along with the drawn shape.
    v += "\t\ttmp = pos *4 REFLEC;\n\t\toPos = tmp *4 VIEWPROJ;\n\t\tu = normalize(u);\n\t\tw = RelativeToNormal(u,N);\n";
    // The light direction relative to the surface is signed, so it is packed into 0 to 1 for the
    // colour output: -1 becomes 0, 0 becomes 0.5 and 1 becomes 1. The pixel stage passes Diffuse
    // to HalfScaleNorm before taking the dot product with the bump sample.
    v += "\t[DIFFUSE]\n\t\toDiffuse = med + med*w;\n\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n";
    // The slope form reads w.z, so it may only appear after w has been computed in the position
    // section. The sm1 kinds use the plain bias.
    if (!spm) v += sm4 || spot || spotm ? SLOPE_DEPTH_OUT : DEPTH_OUT;
    if (soft && !sm4 && !spot) v += "\t\toTexture0.w = MULTI.y;\n";
    // Slot 1 normally carries the vector from the light, used for the distance, and the map
    // coordinates follow on slot 2. The spm and spotm_soft kinds leave the vector out and start at
    // 1. The pixel part of the projected kinds reads the same variable, so both stages agree.
    int slot = 2;
    if (spm || kind == "spotm_soft") {
        slot = 1;
    } else {
        v += "\t[MAPPING1]\n\t\toTexture1 = pos - Light;\n";
        // This must follow the assignment of the whole of oTexture1, which would otherwise
        // overwrite w. The pixel stage copies the w out and zeroes it before measuring the length.
        if (one) v += "\t\toTexture1.w = Attenuation.x;\n";
    }
    v += MapSlots(slot, sm4 ? 4 : 1);

    S p = "\t[SHADER]\n";
    S lit;  // the light term's scale: Color, or Color by the lit fraction and the projection
    // CalculateShadowMappingIntegrate has the opposite sense to CalculateShadowMapping: here a
    // result below 0.5 is discarded, there a result above 0.5. Swapping one call for the other
    // without turning the comparison round would light the shadows.
    if (one && !soft) {
        p += "\t\tt = coord(Tex0);\n\t\tposi = coord(Tex2);\n";
        // The added form drops pixels whose map depth is negative, and does so before
        // ProcessShadowCoord changes the coordinate.
        if (added) p += "\t\tif (posi.z<0.0) discard;\n";
        p += "\t\tposi = ProcessShadowCoord(posi);\n\t\td = CalculateShadowMappingIntegrate(posi,t.z,2);\n"
             "\t\tif (d.x<0.5) discard;\n";
        p += added ? "\t\tt.xy = fractionnal( t.xy );\n" : "\t\tt.xy = fractionnal( t.xy );\n";
        lit = "Color";
    } else if (one && soft) {
        // The lit fraction scales the light colour. As the pass is additive, a pixel lit by less
        // than a hundredth would add almost nothing, so it is discarded before the textures are
        // sampled.
        p += "\t\tt = coord(Tex0);\n\t\tposi = coord(Tex2);\n\t\tposi = ProcessShadowCoord(posi);\n"
             "\t\tcoef.r = calcshadowsoft(posi,t.z,t.w);\n\t\tif (coef.r<0.01) discard;\n"
             "\t\tcl = Color;\n\t\tcl.rgb = Color.rgb * coef.rrr;\n";
        p += added ? "\t\tt.xy = fractionnal( t.xy );\n" : "\t\tv = coord(Tex0);\n\t\tt.xy = fractionnal( v.xy );\n";
        lit = "cl";
    } else if (sm4 || kind == "spot" || kind == "spot_soft") {
        // The distance test comes first so that pixels beyond Range.x are dropped ahead of the map
        // lookups. The length stays in r.z, which the attenuation further down divides by, so r
        // must not be reused in between.
        p += "\t\tt = coord(Tex0);\n\t\tu = coord(Tex1);\n\t\tu.w = 0.0;\n\t\tr = value_zero;\n\t\tr.z = norm( u.xyz );\n"
             "\t\tif (r.z>Range.x) discard;\n";
        if (sm4 && !soft) p += FourTests(2, 2, "t.z", false);
        if (sm4 && soft) p += FourSoftTests(2, "t.z") + "\t\td.r = coef.r;\n\t\tif (d.r<0.01) discard;\n";
        if (kind == "spot") {
            p += "\t\tposi = coord(Tex2);\n\t\tposi = ProcessShadowCoord(posi);\n" + SPOT_CONE +
                 "\t\td = CalculateShadowMapping(posi,t.z,2);\n\t\tif (d.x>0.5) discard;\n";
        }
        if (kind == "spot_soft") {
            // The bounds test reads posi as a whole, so the filter width is written into posi.w
            // only after SPOT_CONE.
            p += "\t\tposi = coord(Tex2);\n\t\tposi = ProcessShadowCoord(posi);\n" + SPOT_CONE + Replace(SPREAD, "ZV", "t.z") +
                 "\t\tposi.w = sp.x + sp.y;\n\t\tcoef.r = calcshadowsoft(posi,t.z);\n\t\td.r = coef.r;\n"
                 "\t\tif (d.r<0.01) discard;\n";
        }
        p += "\t\tt.xy = fractionnal( t.xy );\n";
        if (soft) p += "\t\tcl = Color;\n\t\tcl.rgb = Color.rgb * coef.rrr;\n";
        lit = soft ? "cl" : "Color";
    } else {  // projected textures: spotm, spotm_soft, spm
        S s = std::to_string(slot);
        // The light texture's coordinate is taken from the projected position before
        // PROJECTOR_VIEW rescales posi.xy for the shadow map. With Radius.x 0.5 and a projected x
        // of 0.4, lk.x is 0.5 + 0.2 = 0.7; the projection's centre falls at 0.5.
        p += "\t\tt = coord(Tex0);\n\t\tposi = coord(Tex" + s + ");\n\t\tdiv.w = reciprocal( posi );\n"
             "\t\tposi.xy = posi.xy * div.ww;\n\t\tlk.xy = Radius.xy * posi.xy;\n\t\tlk.x = 0.5 + lk.x;\n"
             "\t\tlk.y = 0.5 + lk.y;\n\t\tpj = sample(" + S(spm ? "2" : "3") + ",lk.xy);\n"
             + PROJECTOR_VIEW;
        if (!spm) {
            if (soft)
                p += Replace(SPREAD, "ZV", "t.z") + "\t\tposi.w = sp.x + sp.y;\n\t\tcoef.r = calcshadowsoft(posi,t.z);\n"
                     "\t\td.r = coef.r;\n\t\tif (d.r<0.01) discard;\n";
            else p += "\t\td = CalculateShadowMapping(posi,t.z,2);\n\t\tif (d.x>0.5) discard;\n";
        }
        // Outside the projector b.x is 0 and the light colour becomes black, which in an additive
        // pass leaves the surface as it was. This is why these kinds need no discard for the cone.
        p += "\t\tcl = Color;\n\t\tcl.rgb = pj.rgb * Color.rgb;\n\t\tcl.rgb = cl.rgb * b.xxx;\n";
        if (soft) p += "\t\tcl.rgb = cl.rgb * coef.rrr;\n";
        p += "\t\tt.xy = fractionnal( t.xy );\n";
        lit = "cl";
    }
    // From here the kinds share one path: texture times light colour, then the bump term in l.x.
    // The variable lit names the register holding the light's scale, Color itself or cl, so each
    // branch above must have set it and, for cl, written the register.
    p += "\t\tcol = sample(0,t.xy);\n\t\tbump = samplehalf(1,t.xy);\n\t\tcol.rgb = col.rgb * " + lit + ".rgb;\n"
         "\t\tl = HalfScaleNorm(Diffuse);\n\t\tl.x = dot(bump,l);\n";
    bool attenuated = !(spotm || spm);
    // The bump term is doubled in every non-added text and in the added sm1_soft one. For the
    // other added kinds a term of 0.15 stays 0.15, where the plain text would use 0.3. For the sm4
    // kinds this is the only effect of the added flag.
    bool twice = !added || (one && soft);
    if (attenuated) {
        // Attenuation falls with the inverse of the distance: with Attenuation.x 20 and a distance
        // of 40, a.x is 0.5. The register val is loaded with the distance directly before the
        // range call, whose arguments do not include it, so the two lines belong together.
        if (one) {
            p += "\t\tu = coord(Tex1);\n\t\ta = u.wwww;\n\t\tu.w = 0.0;\n\t\ta.y = norm( u.xyz );\n\t\ta.x = a.x / a.y;\n"
                 "\t\tval = a.yyyy;\n\t\tval = CompleteFallOffRange(Range,a.x);\n";
        } else if (soft) {
            p += "\t\ta = value_zero;\n\t\ta.x = Attenuation.x / r.z;\n\t\tval = CompleteFallOffRangeValue(r.z,Range,a.x);\n";
        } else {
            p += "\t\ta = value_zero;\n\t\ta.x = Attenuation.x / r.z;\n\t\tval = r.zzzz;\n"
                 "\t\tval = CompleteFallOffRange(Range,a.x);\n";
        }
        p += "\t\tl.x = l.x * a.x;\n";
        if (twice) p += "\t\tl.x = l.x + l.x;\n";
    }
    // The lower bound keeps surfaces turned away from the light from subtracting in the additive
    // blend; the upper one caps the light added by one pass at 1 per channel.
    p += "\t\tl = max(l.xxxx,value_zero);\n\t\tOut = col;\n\t\tOut.rgb = col.rgb * l.rgb;\n"
         "\t\tOut.rgb = min(Out.rgb,value_one.rgb);\n";
    // The filter functions sample the maps by unit, and 2 must match the first Shd binding in the
    // render state below. Here spot being true for spotm_soft is wanted, as it uses the spot
    // filter too.
    if (soft) p += "\t[PSFUNCTIONS]\n" + (sm4 ? FourMapFilter(2) : spot ? SpotFilter() : OneMapFilter(2, false));

    // The order of the units is a contract with the sample numbers above: 0 the texture, 1 the
    // bump map, then the shadow maps from 2. The projected texture comes last, on 3 after a shadow
    // map or on 2 when there is none.
    S rs = "\t[RENDER_STATE]\n" + ADD + "\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n";
    if (sm4) rs += "\t\tTexture[2] Shd1\n\t\tTexture[3] Shd2\n\t\tTexture[4] Shd3\n\t\tTexture[5] Shd4\n" + Lin(0, 5);
    else if (spm) rs += "\t\tTexture[2] Spot\n" + Lin(0, 2);
    else if (spotm) rs += "\t\tTexture[2] Shd\n\t\tTexture[3] Spot\n" + Lin(0, 3);
    else rs += "\t\tTexture[2] Shd\n" + Lin(0, 2);
    rs += "\t\tTextureCoordinate[0] TexCoo0\n" + ALPHA + "[END]\n";
    return Head("XYZ NORMAL TEX0", d) + v + p + rs;
}

}  // namespace

// The kind is both the symbol's suffix and, through #, the string given to the builder, so the two
// cannot drift apart. The morph form is derived from the finished text, so its line has to stay
// second.
#define WO(kind)                                                   \
    const char* script_bump_wo_##kind = KeepText(BumpWo(#kind, false)); \
    const char* script_bump_wo_morph_##kind = MorphForm(script_bump_wo_##kind);
// Only the four sm1 and sm4 kinds are made in this form, so BumpWo never sees a spot or projected
// kind with added set.
#define WO_ADDED(kind)                                                   \
    const char* script_bump_wo_added_##kind = KeepText(BumpWo(#kind, true)); \
    const char* script_bump_wo_added_morph_##kind = MorphForm(script_bump_wo_added_##kind);

WO(sm1)
WO(sm4)
WO(sm1_soft)
WO(sm4_soft)
WO(spot)
WO(spot_soft)
WO(spotm)
WO(spotm_soft)
WO(spm)
WO_ADDED(sm1)
WO_ADDED(sm4)
WO_ADDED(sm1_soft)
WO_ADDED(sm4_soft)

namespace {

// ------------------------------------------------------------------ world objects, directional light

// mix: opaque pass with the ambient term, never discards.
S BumpWoD(bool mix, bool soft) {
    S d = "\tTEXTURE Tex;\n\tTEXTURE Bump;\n\tMATRIX WORLD;\n\tMATRIX REFLEC;\n\tMATRIX VIEWPROJ;\n\tVECTOR LightDir;\n"
          "\tPSVECTOR Color;\n";
    // Only the opaque pass adds the ambient; if the additive one did too, the ambient would be
    // counted once more for each light.
    if (mix) d += "\tPSVECTOR Ambient;\n";
    d += "\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n" + VALUES + ONE_MAP;
    if (soft) d += SOFT_CONSTS;
    // The light direction is the same for every vertex, but the shadow depth is still a distance
    // from LIGHTPOS, so DEPTH is needed here as well.
    S v = "\t[POSITION]\n\t\tpos = iPos *4 WORLD;\n\t\tN = iNorm *3 WORLD;\n\t\tN = normalize(N);\n" + DEPTH +
          "\t\tposi = pos *4 REF;\n\t\tu = normalize(LightDir);\n\t\tw = RelativeToNormal(u,N);\n"
          "\t\ttmp = pos *4 REFLEC;\n\t\toPos = tmp *4 VIEWPROJ;\n"
          "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n" + DEPTH_OUT;
    if (soft) v += "\t\toTexture0.w = MULTI.y;\n";
    // The relative direction travels unpacked in a texture coordinate, which can hold negative
    // values. The pixel stage therefore uses it directly, without the HalfScaleNorm step of the
    // point-light texts.
    v += "\t[MAPPING1]\n\t\toTexture1 = w;\n" + MapSlots(2, 1);
    S p = "\t[SHADER]\n\t\tt = coord(Tex0);\n\t\tposi = coord(Tex2);\n\t\tposi = ProcessShadowCoord(posi);\n";
    p += soft ? "\t\tcoef.r = calcshadowsoft(posi,t.z,t.w);\n" : "\t\tcoef = CalculateShadowMappingIntegrate(posi,t.z,2);\n";
    // The mix pass has to draw every pixel, shadowed ones included, because they still show the
    // ambient light; only the additive pass may drop them.
    if (!mix) p += soft ? "\t\tif (coef.r<0.01) discard;\n" : "\t\tif (coef.x<0.5) discard;\n";
    p += "\t\tt.xy = fractionnal( t.xy );\n\t\tcol = sample(0,t.xy);\n\t\tbump = samplehalf(1,t.xy);\n"
         "\t\tl = coord(Tex1);\n\t\ttmp.x = dot(bump,l);\n\t\ttmp.x = tmp.x + tmp.x;\n";
    if (mix) {
        // Ambient is added after the light term has been clamped and scaled, so with a lit
        // fraction of 0 the light is exactly Ambient and the shadowed surface stays visible.
        p += "\t\tcl = Color;\n\t\tcl.rgb = Color.rgb * coef.rrr;\n\t\ttmp.x = coef.r * tmp.x;\n"
             "\t\ttmp = max(tmp.xxxx,value_zero);\n\t\ttmp = min(tmp,value_one);\n"
             "\t\tlight = cl;\n\t\tlight.rgb = cl.rgb * tmp.rgb + Ambient.rgb;\n"
             "\t\tOut = col;\n\t\tOut.rgb = col.rgb * light.rgb;\n\t\tOut.rgb = min(Out.rgb,value_one.rgb);\n";
    } else {
        p += soft ? "\t\tcl = Color;\n\t\tcl.rgb = Color.rgb * coef.rrr;\n\t\tcol.rgb = col.rgb * cl.rgb;\n"
                  : "\t\tcol.rgb = col.rgb * Color.rgb;\n";
        p += "\t\ttmp = max(tmp.xxxx,value_zero);\n\t\ttmp = min(tmp,value_one);\n"
             "\t\tOut = col;\n\t\tOut.rgb = col.rgb * tmp.rgb;\n";
    }
    // The second argument is true only for the additive directional text; every other use of
    // OneMapFilter in these builders passes false.
    if (soft) p += "\t[PSFUNCTIONS]\n" + OneMapFilter(2, !mix);
    S rs = "\t[RENDER_STATE]\n";
    // The mix form replaces what is on screen, so it must not receive the additive blend state.
    if (!mix) rs += ADD;
    rs += "\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n\t\tTexture[2] Shd\n";
    if (mix || !soft) rs += "\t\tZBuffer True\n\t\tZBufferWrite True\n";
    rs += Lin(0, 2) + "\t\tTextureCoordinate[0] TexCoo0\n" + ALPHA + "[END]\n";
    return Head("XYZ NORMAL TEX0", d) + v + p + rs;
}

// ------------------------------------------------------------------ morph objects, vertex-lit

// kind as BumpWo; the morph texts light per vertex and never discard in their filtered forms.
S Morph(const S& kind) {
    bool sm4 = kind.compare(0, 3, "sm4") == 0, soft = kind.find("soft") != S::npos;
    bool spotm = kind.compare(0, 5, "spotm") == 0, spm = kind == "spm", spot = kind.compare(0, 4, "spot") == 0;
    bool one = kind.compare(0, 3, "sm1") == 0;
    bool projected = spotm || spm;
    S d = "\tCONST zero;\n\tCONST one=1.0,1.0,1.0,1.0;\n\tCONST med=0.5,0.5,0.5,0.0;\n\tTEXTURE Tex;\n\tTEXTURE Bump;\n"
          "\tMATRIX WORLD;\n\tMATRIX REFLEC;\n\tMATRIX VIEWPROJ;\n\tVECTOR Light;\n";
    // Color is read where the lighting is done: in the pixel stage when a light texture is
    // projected, in the vertex stage otherwise.
    d += spm ? "\tPSVECTOR Color;\n" : projected ? "\tPSVECTOR Color;\n" : "\tVECTOR Color;\n";
    d += "\tVECTOR Attenuation;\n\tVECTOR Range;\n\tVECTOR Interpolant;\n\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n";
    if (spm) d += "\tTEXTURE Spot;\n\tMATRIX REF;\n\tPSVECTOR Radius;\n";
    else d += sm4 ? FOUR_MAPS : ONE_MAP;
    if (spotm) d += "\tTEXTURE Spot;\n\tPSVECTOR Radius;\n";
    if (soft) d += SOFT_CONSTS;
    if (soft && (sm4 || spot)) d += "\tPSVECTOR FALLOFF;\n";
    // Declared just for the kinds whose pixel text contains SPOT_CONE or PROJECTOR_VIEW, both of
    // which start b from value_zero.
    if (projected || spot) d += "\tPSCONST value_zero=0.0,0.0,0.0,0.0;\n";

    // The two key shapes are blended and taken to world space in one step, so everything below can
    // use pos as the other builders do. The second position and normal come from the MORPH vertex
    // format named at the end.
    S v = "\t[POSITION]\n\t\tpos = interpolate(iPos,iPos2,Interpolant,WORLD);\n"
          "\t\tN = normal_interpolate(iNorm,iNorm2,Interpolant,WORLD);\n\t\tN = normalize(N);\n"
          "\t\tu = Light - pos;\n\t\tu.w = 0.0;\n";
    if (!spm) v += DEPTH;
    v += sm4 ? MAPS4 : "\t\tposi = pos *4 REF;\n";
    v += "\t\ttmp = pos *4 REFLEC;\n\t\toPos = tmp *4 VIEWPROJ;\n";
    // The projected kinds cannot finish the light colour per vertex, since the light texture
    // varies per pixel, so they send only the packed direction, in Diffuse. The others send the
    // finished colour in Diffuse and the direction in Specular; the pixel stage picks the matching
    // one.
    if (projected) {
        v += "\t\tu = normalize(u);\n\t\tw = RelativeToNormal(u,N);\n\t[DIFFUSE]\n\t\toDiffuse = med + med * w;\n";
    } else {
        // With Attenuation.x 30 and a distance of 60, tmp.x is 0.5. The distance is kept in d
        // because the direction is divided by it later, which saves a second length.
        v += "\t\td = zero;\n\t\td.x = norm( u.xyz );\n\t\ttmp = zero;\n\t\ttmp.x = Attenuation.x / d.x;\n";
        if (one && !soft) v += "\t\tval = d.xxxx;\n\t\tval = FallOffRange(Range);\n\t\ttmp.x = tmp.x * val.z;\n";
        else v += "\t\tval = d.xxxx;\n\t\tval = CompleteFallOffRange(Range,tmp.x);\n";
        v += spot ? "\t\tu = normalize(u);\n" : "\t\tu.xyz = u.xyz / d.xxx;\n";
        // The light per vertex is the cosine w.z times the attenuation, held between 0 and 1
        // before it scales Color: 0.8 * 0.5 gives 0.4. A vertex facing away gets 0, not a negative
        // colour.
        v += "\t\tw = RelativeToNormal(u,N);\n\t[DIFFUSE]\n\t\tk = w.zzzz * tmp.xxxx;\n\t\tk = max(k,zero);\n"
             "\t\tk = min(k,one);\n\t\toDiffuse = Color * k;\n\t\toDiffuse.w = 1.0;\n"
             "\t[SPECULAR]\n\t\toSpecular = med + med * w;\n";
    }
    v += "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n";
    if (!spm) v += sm4 || spot || spotm ? SLOPE_DEPTH_OUT : DEPTH_OUT;
    if (soft && !sm4 && !spot) v += "\t\toTexture0.w = MULTI.y;\n";
    // No slot is spent on a light vector here, so the map coordinates start at 1, while the maps
    // themselves still start at unit 2. This is why the four-map test below is called with 1 and
    // 2.
    v += MapSlots(1, sm4 ? 4 : 1);

    S p = "\t[SHADER]\n\t\tt = coord(Tex0);\n";
    S lit = projected ? "cl" : "Diffuse";
    if (one && !soft) {
        p += "\t\tposi = coord(Tex1);\n\t\tposi = ProcessShadowCoord(posi);\n"
             "\t\td = CalculateShadowMappingIntegrate(posi,t.z,2);\n\t\tif (d.x<0.5) discard;\n";
    } else if (one && soft) {
        // Nothing is discarded: a fully shadowed pixel gets a black cl and so adds zero to the
        // picture.
        p += "\t\tposi = coord(Tex1);\n\t\tposi = ProcessShadowCoord(posi);\n\t\tcoef.x = calcshadowsoft(posi,t.z,t.w);\n"
             "\t\tcl = Diffuse;\n\t\tcl.rgb = Diffuse.rgb * coef.xxx;\n";
        lit = "cl";
    } else if (sm4 && !soft) {
        p += FourTests(1, 2, "t.z", true);
    } else if (sm4 && soft) {
        p += FourSoftTests(1, "t.z") + "\t\tcl = Diffuse;\n\t\tcl.rgb = Diffuse.rgb * coef.rrr;\n";
        lit = "cl";
    } else if (kind == "spot") {
        p += "\t\tposi = coord(Tex1);\n\t\tposi = ProcessShadowCoord(posi);\n" + SPOT_CONE +
             "\t\td = CalculateShadowMapping(posi,t.z,2);\n\t\tif (d.x>0.5) discard;\n";
    } else if (kind == "spot_soft") {
        p += "\t\tposi = coord(Tex1);\n\t\tposi = ProcessShadowCoord(posi);\n" + SPOT_CONE + Replace(SPREAD, "ZV", "t.z") +
             "\t\tposi.w = sp.x + sp.y;\n\t\tcoef.r = calcshadowsoft(posi,t.z);\n"
             "\t\tcl = Diffuse;\n\t\tcl.rgb = Diffuse.rgb * coef.rrr;\n";
        lit = "cl";
    } else {  // spotm, spotm_soft, spm
        p += "\t\tposi = coord(Tex1);\n\t\tdiv.w = reciprocal( posi );\n\t\tposi.xy = posi.xy * div.ww;\n"
             "\t\tlk.xy = Radius.xy * posi.xy;\n\t\tlk.x = 0.5 + lk.x;\n\t\tlk.y = 0.5 + lk.y;\n"
             "\t\tpj = sample(" + S(spm ? "2" : "3") + ",lk.xy);\n"
             + PROJECTOR_VIEW;
        if (!spm) {
            if (soft)
                p += Replace(SPREAD, "ZV", "t.z") + "\t\tposi.w = sp.x + sp.y;\n\t\tcoef.r = calcshadowsoft(posi,t.z);\n";
            else p += "\t\td = CalculateShadowMapping(posi,t.z,2);\n\t\tif (d.x>0.5) discard;\n";
        }
        p += "\t\tcl = Color;\n\t\tcl.rgb = pj.rgb * Color.rgb;\n\t\tcl.rgb = cl.rgb * b.xxx;\n";
        if (soft) p += "\t\tcl.rgb = cl.rgb * coef.rrr;\n";
    }
    p += "\t\tt.xy = fractionnal( t.xy );\n\t\tcol = sample(0,t.xy);\n\t\tbump = samplehalf(1,t.xy);\n"
         "\t\tcol.rgb = col.rgb * " + lit + ".rgb;\n";
    p += S("\t\ttmp = HalfScaleNorm(") + (projected ? "Diffuse" : "Specular") + ");\n";
    // The bump term varies the light around its vertex value and is not clamped: a dot product of
    // 0.25 gives 1.25 times the colour, -0.5 gives half of it, and a flat 0 leaves it alone.
    p += "\t\tk.x = dot(bump,tmp);\n\t\tOut = col;\n\t\tOut.rgb = col.rgb + k.xxx * col.rgb;\n";
    if (soft) p += "\t[PSFUNCTIONS]\n" + (sm4 ? FourMapFilter(2) : spot ? SpotFilter() : OneMapFilter(2, false));

    S rs = "\t[RENDER_STATE]\n" + ADD + "\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n";
    if (sm4) rs += "\t\tTexture[2] Shd1\n\t\tTexture[3] Shd2\n\t\tTexture[4] Shd3\n\t\tTexture[5] Shd4\n";
    else if (spm) rs += "\t\tTexture[2] Spot\n";
    else if (spotm) rs += "\t\tTexture[2] Shd\n\t\tTexture[3] Spot\n";
    else rs += "\t\tTexture[2] Shd\n";
    // Depth is tested but not written, as the pass only adds light over the surface. The upper
    // unit follows the bindings above: 5 with four maps, 3 with a map and a light texture, else 2.
    rs += "\t\tZBuffer True\n\t\tZBufferWrite False\n" + Lin(0, sm4 ? 5 : spotm ? 3 : 2) +
          "\t\tTextureCoordinate[0] TexCoo0\n" + ALPHA + "[END]\n";
    return Head("MORPH", d) + v + p + rs;
}

}  // namespace

// The arguments are mix, then soft. Each morph form reads the pointer defined just above it, so
// the pairs must keep this order.
const char* script_bump_wo_d_sm1 = KeepText(BumpWoD(false, false));
const char* script_bump_wo_d_morph_sm1 = MorphForm(script_bump_wo_d_sm1);
const char* script_bump_wo_d_mix_sm1 = KeepText(BumpWoD(true, false));
const char* script_bump_wo_d_mix_morph_sm1 = MorphForm(script_bump_wo_d_mix_sm1);
const char* script_bump_wo_d_sm1_soft = KeepText(BumpWoD(false, true));
const char* script_bump_wo_d_morph_sm1_soft = MorphForm(script_bump_wo_d_sm1_soft);
const char* script_bump_wo_d_mix_sm1_soft = KeepText(BumpWoD(true, true));
const char* script_bump_wo_d_mix_morph_sm1_soft = MorphForm(script_bump_wo_d_mix_sm1_soft);

// The plain form is derived from the kept morph text, so a change to Morph reaches both; its
// pointer must be defined after the first.
#define MORPHS(kind)                                             \
    const char* script_morph_##kind = KeepText(Morph(#kind)); \
    const char* script_morph_plain_##kind = PlainForm(script_morph_##kind);

MORPHS(sm1)
MORPHS(sm4)
MORPHS(sm1_soft)
MORPHS(sm4_soft)
MORPHS(spot)
MORPHS(spot_soft)
MORPHS(spotm)
MORPHS(spotm_soft)
MORPHS(spm)

namespace {

// ------------------------------------------------------------------ skinned meshes

const S SKIN4 =
    "\t\tpos = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + iWeights.yyyy*iPos*4PALETTE[iWIndices.y];\n"
    "\t\ttmp2 = iWeights.zzzz*iPos*4PALETTE[iWIndices.z] + iWeights.wwww*iPos*4PALETTE[iWIndices.w];\n"
    "\t\tpos+=tmp2;\n"
    "\t\tN = iWeights.xxxx*iNorm*3PALETTE[iWIndices.x] + iWeights.yyyy*iNorm*3PALETTE[iWIndices.y];\n"
    "\t\ttmp3 = iWeights.zzzz*iNorm*3PALETTE[iWIndices.z] + iWeights.wwww*iNorm*3PALETTE[iWIndices.w];\n"
    "\t\tN+=tmp3;\n";

// kind as BumpWo. Units: shadow maps from 2, then the reflection map ("Env") and the projector.
S Bump2(const S& kind) {
    bool sm4 = kind.compare(0, 3, "sm4") == 0, soft = kind.find("soft") != S::npos;
    bool spotm = kind.compare(0, 5, "spotm") == 0, spm = kind == "spm", spot = kind.compare(0, 4, "spot") == 0;
    bool projected = spotm || spm;
    S d = spm ? "" : "\tCONST zero;\n\tCONST one=1.0,1.0,1.0,1.0;\n";
    // The palette holds 192 matrices, so blend indices must lie between 0 and 191. The skinned
    // position is used as world space without any further transform; WORLD is declared but does
    // not enter the vertex text.
    d += "\tCONST med=0.5,0.5,0.5,0.0;\n\tTEXTURE Tex;\n\tTEXTURE Bump;\n\tTEXTURE Env;\n\tMATRIX WORLD;\n"
         "\tMATRIX REFLEC;\n\tMATRIX VIEWPROJ;\n\tMATRIX PALETTE[192];\n\tVECTOR Light;\n\tPSVECTOR Color;\n"
         "\tVECTOR Attenuation;\n\tVECTOR Range;\n\tVECTOR Factor;\n\tVECTOR Camera;\n\tVECTOR VSParams;\n"
         "\tPSVECTOR PSParams;\n\tPSCONST psenv=0.2,0.2,0.8,1.0;\n";
    if (spm) d += "\tTEXTURE Spot;\n\tMATRIX REF;\n\tPSVECTOR Radius;\n";
    else d += sm4 ? FOUR_MAPS : ONE_MAP;
    if (spotm) d += "\tTEXTURE Spot;\n\tPSVECTOR Radius;\n";
    if (soft) d += SOFT_CONSTS;
    if (soft && (sm4 || spot)) d += "\tPSVECTOR FALLOFF;\n";
    d += "\tPSCONST value_zero=0.0,0.0,0.0,0.0;\n\tPSCONST value_one=1.0,1.0,1.0,0.0;\n";
    // Slots and units are laid out per kind from here. For sm4 the map coordinates take slots 1 to
    // 4 and the sphere coordinate 5, with the maps on units 2 to 5 and Env on 6. For spotm the
    // sphere slot is 2, Env is on unit 3 and Spot on 4. With spm the sphere slot is 1, Env is on
    // unit 2 and Spot on 3.
    int mapSlot = spm ? 2 : 1;                       // first map coordinate slot
    int sphereSlot = spm ? 1 : sm4 ? 5 : 2;          // sphere-map coordinate slot
    int shadowUnits = sm4 ? 4 : spm ? 0 : 1;
    int envUnit = 2 + shadowUnits;                   // 3 (one map), 6 (four maps), 2 (no map)
    int spotUnit = envUnit + 1;

    S v = "\t[POSITION]\n" + SKIN4 + (spm ? "\t\tN = -N;\n" : "\t\tN = -N;\n\t\tN = normalize(N);\n");
    // Twice the normal plus the view direction, normalised, is the vector the sphere-map
    // coordinate is taken from. It relies on the negated N of the line above, so the sign there
    // and the signs in the sphere mapping below belong together.
    v += "\t\tv = pos - Camera;\n\t\tv = normalize(v);\n\t\tr = N + N + v;\n\t\tr = normalize(r);\n";
    // The register u first holds the vector from LIGHTPOS and is then reloaded with the direction
    // to Light. The distance has to be stored in dist.x before that happens.
    if (!spm) v += "\t\tu = pos - LIGHTPOS;\n\t\tdist.x = norme( u.xyz );\n";
    v += sm4 ? MAPS4 : "\t\tposi = pos *4 REF;\n";
    v += "\t\tu = Light - pos;\n\t\ttmp = pos *4 REFLEC;\n\t\toPos = tmp *4 VIEWPROJ;\n";
    if (projected) {
        v += "\t\tu = normalize(u);\n\t\tw = RelativeToNormal(u,N);\n";
    } else {
        v += "\t\td = zero;\n\t\td.x = norm( u.xyz );\n\t\ttmp = zero;\n\t\ttmp.x = Attenuation.x / d.x;\n"
             "\t\tval = d.xxxx;\n\t\tval = CompleteFallOffRange(Range,tmp.x);\n\t\tu.xyz = u.xyz / d.xxx;\n"
             "\t\tw = RelativeToNormal(u,N);\n";
    }
    v += "\t[DIFFUSE]\n\t\toDiffuse = med + med * w;\n\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n";
    if (!spm) v += sm4 || spot || spotm ? SLOPE_DEPTH_OUT : DEPTH_OUT;
    if (soft && !sm4 && !spot) v += "\t\toTexture0.w = MULTI.y;\n";
    v += MapSlots(mapSlot, sm4 ? 4 : 1);
    S ss = std::to_string(sphereSlot);
    // Maps r from -1..1 to 0..1 with x mirrored: an r.x of 0.6 gives 0.2 and an r.y of 0.6 gives
    // 0.8. The spare z carries the reflection's strength, Factor.x.
    v += "\t[MAPPING" + ss + "]\n\t\toTexture" + ss + ".x = med.x - med.x * r.x;\n\t\toTexture" + ss +
         ".y = med.x + med.x * r.y;\n\t\toTexture" + ss + ".z = Factor.x;\n";
    // The attenuation rides in the last free component. The projected kinds have none, so their
    // pixel text must not read e.w.
    if (!projected) v += S("\t\toTexture") + ss + (kind == "sm1" ? ".w = min(tmp.x,1.0);\n" : ".w = tmp.x;\n");

    S p = "\t[SHADER]\n\t\tt = coord(Tex0);\n";
    S lit = "Color";
    if (kind == "sm1") {
        p += "\t\tposi = coord(Tex1);\n\t\tposi = ProcessShadowCoord(posi);\n"
             "\t\td = CalculateShadowMappingIntegrate(posi,t.z,2);\n\t\tif (d.x<0.5) discard;\n";
    } else if (kind == "sm1_soft") {
        p += "\t\tposi = coord(Tex1);\n\t\tposi = ProcessShadowCoord(posi);\n\t\tcoef.r = calcshadowsoft(posi,t.z,t.w);\n"
             "\t\tif (coef.r<0.01) discard;\n";
    } else if (kind == "sm4") {
        p += FourTests(1, 2, "t.z", false);
    } else if (kind == "sm4_soft") {
        p += FourSoftTests(1, "t.z") + "\t\td.r = coef.r;\n\t\tif (d.r<0.01) discard;\n";
    } else if (kind == "spot") {
        p += "\t\tposi = coord(Tex1);\n\t\tposi = ProcessShadowCoord(posi);\n" + SPOT_CONE +
             "\t\td = CalculateShadowMapping(posi,t.z,2);\n\t\tif (d.x>0.5) discard;\n";
    } else if (kind == "spot_soft") {
        p += "\t\tposi = coord(Tex1);\n\t\tposi = ProcessShadowCoord(posi);\n" + SPOT_CONE + Replace(SPREAD, "ZV", "t.z") +
             "\t\tposi.w = sp.x + sp.y;\n\t\tcoef.r = calcshadowsoft(posi,t.z);\n\t\td.r = coef.r;\n"
             "\t\tif (d.r<0.01) discard;\n";
    } else {  // spotm, spotm_soft, spm
        S ms = std::to_string(mapSlot);
        p += "\t\tposi = coord(Tex" + ms + ");\n\t\tdiv.w = reciprocal( posi );\n\t\tposi.xy = posi.xy * div.ww;\n"
             "\t\tlk.xy = Radius.xy * posi.xy;\n\t\tlk.x = 0.5 + lk.x;\n\t\tlk.y = 0.5 + lk.y;\n"
             "\t\tpj = sample(" + std::to_string(spotUnit) + ",lk.xy);\n"
             + PROJECTOR_VIEW;
        if (!spm) {
            if (soft)
                p += Replace(SPREAD, "ZV", "t.z") + "\t\tposi.w = sp.x + sp.y;\n\t\tcoef.r = calcshadowsoft(posi,t.z);\n"
                     "\t\td.r = coef.r;\n\t\tif (d.r<0.01) discard;\n";
            else p += "\t\td = CalculateShadowMapping(posi,t.z,2);\n\t\tif (d.x>0.5) discard;\n";
        }
    }
    // Color is scaled by whichever factors apply: the lit fraction, then the light texture and the
    // projector's bounds. The copy into cl must come first, because the projected step multiplies
    // cl by itself.
    if (soft || projected) {
        p += "\t\tcl = Color;\n";
        if (soft) p += "\t\tcl.rgb = Color.rgb * coef.rrr;\n";
        if (projected) p += "\t\tcl.rgb = cl.rgb * pj.rgb;\n\t\tcl.rgb = cl.rgb * b.xxx;\n";
        lit = "cl";
    }
    S es = std::to_string(envUnit);
    // The bump sample shifts the reflection lookup by 0.2 of its x and y, so a bump x of 0.5 moves
    // the coordinate by 0.1. The reflection takes the light's colour too, since each light adds
    // its own share in this additive pass.
    p += "\t\tt.xy = fractionnal( t.xy );\n\t\tcol = sample(0,t.xy);\n\t\tbump = samplehalf(1,t.xy);\n"
         "\t\te = coord(Tex" + ss + ");\n\t\te.xy = e.xy + psenv.xy * bump.xy;\n\t\tspe = sample(" + es + ",e.xy);\n"
         "\t\tspe.rgb = spe.rgb * " + lit + ".rgb;\n";
    if (!projected) p += "\t\tspe.rgb = spe.rgb * e.www;\n\t\tcol.rgb = col.rgb * e.www;\n";
    if (soft && !projected) p += "\t\te.z = e.z * coef.r;\n";
    // The projector's red channel weighs the reflection of the filtered projected text.
    if (kind == "spotm_soft") p += "\t\td = pj;\n\t\td.r = d.r * b.x;\n\t\te.z = e.z * d.r;\n";
    p += "\t\tcol.rgb = col.rgb * " + lit + ".rgb;\n\t\ttmp = HalfScaleNorm(Diffuse);\n";
    // The spm kind follows the morph texts: the bump term varies around the full colour and is
    // neither doubled nor clamped. The other kinds scale the colour by a doubled bump term with a
    // floor of zero.
    if (spm) {
        p += "\t\tl.x = dot(bump,tmp);\n\t\tOut = col;\n\t\tOut.rgb = col.rgb + l.xxx * col.rgb;\n"
             "\t\tOut.rgb = Out.rgb + e.zzz * spe.rgb;\n";
    } else {
        p += "\t\tl = dot(bump,tmp);\n\t\tl.x = l.x + l.x;\n\t\tl = max(l.xxxx,value_zero);\n";
        if (kind == "sm1" || spotm) p += "\t\tl = min(l,value_one);\n";
        p += "\t\tOut = col;\n\t\tOut.rgb = col.rgb * l.xxx + e.zzz * spe.rgb;\n";
    }
    if (soft) p += "\t[PSFUNCTIONS]\n" + (sm4 ? FourMapFilter(2) : spot ? SpotFilter() : OneMapFilter(2, false));

    S rs = "\t[RENDER_STATE]\n" + ADD + "\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n";
    if (sm4) rs += "\t\tTexture[2] Shd1\n\t\tTexture[3] Shd2\n\t\tTexture[4] Shd3\n\t\tTexture[5] Shd4\n";
    else if (!spm) rs += "\t\tTexture[2] Shd\n";
    rs += "\t\tTexture[" + es + "] Env\n";
    if (projected) rs += "\t\tTexture[" + std::to_string(spotUnit) + "] Spot\n";
    // The highest bound unit is the projected texture's when there is one, otherwise the
    // reflection map's. Depth writing is off because this pass only adds light.
    rs += "\t\tZBuffer True\n\t\tZBufferWrite False\n" + Lin(0, projected ? spotUnit : envUnit) +
          "\t\tTextureCoordinate[0] TexCoo0\n" + ALPHA + "[END]\n";
    return Head("XYZ NORMAL BLEND TEX0", d) + v + p + rs;
}

}  // namespace

#define BUMP2(kind) const char* script_bump2_##kind = KeepText(Bump2(#kind));
BUMP2(sm1)
BUMP2(sm4)
BUMP2(sm1_soft)
BUMP2(sm4_soft)
BUMP2(spot)
BUMP2(spot_soft)
BUMP2(spotm)
BUMP2(spotm_soft)
BUMP2(spm)

namespace {

// ------------------------------------------------------------------ environment-mapped surfaces

S Envmap(bool four, bool soft) {
    S d = "\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tVECTOR VECLIGHT;\n\tVECTOR CAMERA;\n";
    // The one-map text is a complete pass: it holds the ambient term and never discards. The
    // four-map texts have no ambient and discard shadowed pixels.
    if (!four) d += "\tPSVECTOR Ambient;\n";
    d += "\tVECTOR Color;\n\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n";
    if (!four) d += "\tCONST one=1.0,1.0,1.0,1.0;\n";
    d += "\tCONST med=0.5,0.3;\n\tCONST zero;\n\tTEXTURE Tex;\n\tTEXTURE Env;\n\tTEXTURE Bump;\n"
         "\tPSCONST pss=0.2,0.2,0.8,1.0;\n";
    d += four ? FOUR_MAPS : ONE_MAP;
    if (soft) d += SOFT_CONSTS;
    if (soft && four) d += "\tPSVECTOR FALLOFF;\n";
    // The surface normal stays in tNorm for the light term, while N is reused for the vector the
    // sphere-map coordinate comes from. Below this point N is no longer the normal.
    S v = "\t[POSITION]\n\t\tpos = iPos *4 WORLD;\n\t\ttNorm = iNorm *3 WORLD;\n\t\ttNorm = normalize(tNorm);\n"
          "\t\te = pos - CAMERA;\n\t\te = normalize(e);\n\t\tN = tNorm + tNorm + e;\n\t\tN = normalize(N);\n"
          "\t\tripoux = zero;\n\t\tripoux.x = ( tNorm | VECLIGHT );\n" + DEPTH +
          (four ? MAPS4 : "\t\tposi = pos *4 REF;\n") + "\t\toPos = pos *4 VIEWPROJ;\n";
    // The hard four-map text does without the diffuse colour and sends the light through a texture
    // coordinate instead; the other three use [DIFFUSE].
    bool diffuse = !four || soft;
    if (diffuse) {
        v += "\t[DIFFUSE]\n\t\tripoux.x = max(ripoux.x,0.0);\n\t\toDiffuse.xyz = Color.xyz * ripoux.xxx;\n"
             "\t\toDiffuse.w = 1.0;\n";
    } else {
        v += "\t\tripoux.x = max(ripoux.x,0.0);\n";
    }
    if (four && !soft) {
        // Here the first coordinate holds the light colour in xyz and the depth in w, and the
        // second holds the texture coordinate in xy and the sphere coordinate in zw. The pixel
        // part unpacks the same layout through v and t, so the two must change together.
        v += "\t[MAPPING0]\n\t\toTexture0.xyz = Color.xyz * ripoux.xxx;\n"
             "\t\toTexture0.w = (MULTI.x * dist.x) - MULTI.z;\n"
             "\t[MAPPING1]\n\t\toTexture1.xy = iTexture0.xy;\n\t\toTexture1.z = med.x - med.x * N.x;\n"
             "\t\toTexture1.w = med.x + med.x * N.y;\n";
    } else {
        v += "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n" + DEPTH_OUT;
        if (!four) v += "\t\toTexture0.w = MULTI.y;\n";
        v += "\t[MAPPING1]\n\t\toTexture1.x = med.x - med.x * N.x;\n\t\toTexture1.y = med.x + med.x * N.y;\n";
    }
    v += MapSlots(2, four ? 4 : 1);

    S p = "\t[SHADER]\n";
    if (!four) {
        p += "\t\tt = coord(Tex0);\n\t\tposi = coord(Tex2);\n\t\tposi = ProcessShadowCoord(posi);\n";
        // The shadow map is on unit 3 in this family, because the reflection and bump maps occupy
        // 1 and 2. The filter functions and the render state use the same number.
        p += soft ? "\t\tcoef.r = calcshadowsoft(posi,t.z,t.w);\n" : "\t\tcoef = CalculateShadowMappingIntegrate(posi,t.z,3);\n";
        // Only the diffuse light is scaled by the lit fraction, so full shadow leaves the texture
        // and its reflection lit by Ambient alone.
        p += "\t\tcl = Ambient;\n\t\tcl.rgb = Ambient.rgb + Diffuse.rgb * coef.rrr;\n"
             "\t\tt.xy = fractionnal( t.xy );\n\t\tb = samplehalf(2,t.xy);\n\t\tlk = coord(Tex1);\n"
             "\t\tlk.xy = lk.xy + pss.xy * b.xy;\n\t\tOut = sample(0,t.xy);\n\t\tref = sample(1,lk.xy);\n"
             "\t\tOut.rgb = Out.rgb + ref.rgb;\n\t\tOut.rgb = Out.rgb * cl.rgb;\n";
    } else if (!soft) {
        p += "\t\tv = coord(Tex0);\n" + FourTests(2, 3, "v.w", false) +
             "\t\tt = coord(Tex1);\n\t\tt.xy = fractionnal( t.xy );\n\t\tOut = sample(0,t.xy);\n\t\tb = samplehalf(2,t.xy);\n"
             "\t\tlk.xy = t.zw + pss.xy * b.xy;\n\t\tref = sample(1,lk.xy);\n\t\tOut.rgb = Out.rgb + ref.rgb;\n"
             "\t\tOut.rgb = Out.rgb * v.rgb;\n";
    } else {
        // The depth sits in v.z here, not in v.w as in the hard form, since the colour has moved
        // to Diffuse. The wrap touches only v.xy, which leaves the depth alone.
        p += "\t\tv = coord(Tex0);\n" + FourSoftTests(2, "v.z") +
             "\t\td.r = coef.r;\n\t\tif (d.r<0.01) discard;\n\t\tv.xy = fractionnal( v.xy );\n"
             "\t\tcl = Diffuse;\n\t\tcl.rgb = Diffuse.rgb * coef.rrr;\n\t\tb = samplehalf(2,v.xy);\n\t\tlk = coord(Tex1);\n"
             "\t\tlk.xy = lk.xy + pss.xy * b.xy;\n\t\tOut = sample(0,v.xy);\n\t\tref = sample(1,lk.xy);\n"
             "\t\tOut.rgb = Out.rgb + ref.rgb;\n\t\tOut.rgb = Out.rgb * cl.rgb;\n";
    }
    if (soft) p += "\t[PSFUNCTIONS]\n" + (four ? FourMapFilter(3) : OneMapFilter(3, false));
    S rs = "\t[RENDER_STATE]\n\t\tShadeMode Smooth\n\t\tTexture[0] Tex\n\t\tTexture[1] Env\n\t\tTexture[2] Bump\n";
    if (four) rs += "\t\tTexture[3] Shd1\n\t\tTexture[4] Shd2\n\t\tTexture[5] Shd3\n\t\tTexture[6] Shd4\n";
    else rs += "\t\tTexture[3] Shd\n\t\tZBuffer True\n\t\tZBufferWrite True\n";
    rs += "\t\tTextureCoordinate[0] TexCoo0\n" + Lin(0, four ? 6 : 3) + ALPHA + "[END]\n";
    return Head("XYZ NORMAL TEX0", d) + v + p + rs;
}

// ------------------------------------------------------------------ ambient drawn in shadow

S AmbientShadowed(bool four) {
    S d = "\tTEXTURE Tex;\n\tTEXTURE Bump;\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tMATRIX REFLEC;\n\tPSVECTOR Ambient;\n"
          "\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n" + (four ? FOUR_MAPS : ONE_MAP) + SOFT_CONSTS;
    if (!four) d += "\tPSCONST value_zero;\n";
    S v = "\t[POSITION]\n\t\tpos = iPos *4 WORLD;\n" + DEPTH + (four ? MAPS4 : "\t\tposi = pos *4 REF;\n") +
          "\t\ttmp = pos *4 REFLEC;\n\t\toPos = tmp *4 VIEWPROJ;\n\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n" +
          DEPTH_OUT + MapSlots(1, four ? 4 : 1);
    S p = "\t[SHADER]\n\t\tt = coord(Tex0);\n";
    if (!four) {
        p += "\t\tposi = coord(Tex1);\n\t\tdiv.w = reciprocal( posi );\n\t\tposi.xy = posi.xy * div.ww;\n"
             "\t\tposi.xy = ScaleToSecondary(posi.xy);\n\t\td.x = calcshadow(posi,t.z);\n\t\tif (d.x>0.5) discard;\n";
    } else {
        // Each coordinate is divided by its w and scaled by hand, with the temporary div
        // overwritten on every turn; each map's coordinates must therefore be finished before the
        // next map begins.
        for (int k = 1; k <= 4; k++) {
            S m = "m" + std::to_string(k);
            p += "\t\t" + m + " = coord(Tex" + std::to_string(k) + ");\n\t\tdiv.w = reciprocal( " + m + " );\n\t\t" + m +
                 ".xy = " + m + ".xy * div.ww;\n\t\t" + m + ".xy = ScaleToSecondary(" + m + ".xy);\n";
        }
        p += "\t\td.x = calcshadow1(m1,t.z);\n";
        for (int k = 2; k <= 4; k++)
            p += "\t\ts.x = calcshadow" + std::to_string(k) + "(m" + std::to_string(k) + ",t.z);\n\t\td.x = d.x + s.x;\n";
        p += "\t\tif (d.x<0.5) discard;\n";
    }
    p += "\t\tt.zw = pszero.zw;\n\t\tt.xy = fractionnal( t.xy );\n\t\tOut = sample(0,t.xy);\n\t\tOut.rgb = Out.rgb * Ambient.rgb;\n";
    p += "\t[PSFUNCTIONS]\n";
    if (!four) {
        p += "\t\tfloat calcshadow(vec4 pos,float zval)\n\t\t{\n\t\t\ts = sample(2,pos.xy);\n\t\t\ts = RGBToValue(s);\n"
             "\t\t\ttmp.x = zval - s.x;\n\t\t\ttmp = cmp(tmp.r,pszero,psone);\n\t\t\ttmp.x = BoundsViewIntegrate(pos);\n"
             "\t\t\ttmp.x;\n\t\t};\n";
    } else {
        // Function k samples unit k + 1, so calcshadow1 reads unit 2 and calcshadow4 reads unit 5,
        // matching the Shd bindings below, which follow the texture and the bump map.
        for (int k = 1; k <= 4; k++)
            p += "\t\tfloat calcshadow" + std::to_string(k) + "(vec4 pos,float zval)\n\t\t{\n\t\t\ts = sample(" +
                 std::to_string(k + 1) + ",pos.xy);\n\t\t\ts = RGBToValue(s);\n\t\t\ttmp.x = zval - s.x;\n"
                 "\t\t\ttmp = cmp(tmp.r,psone,pszero);\n\t\t\ttmp.x = BoundsViewAffect(pos);\n\t\t\ttmp.x;\n\t\t};\n";
    }
    S rs = "\t[RENDER_STATE]\n\t\tTexture[0] Tex\n\t\tTexture[1] Bump\n";
    rs += four ? "\t\tTexture[2] Shd1\n\t\tTexture[3] Shd2\n\t\tTexture[4] Shd3\n\t\tTexture[5] Shd4\n" : "\t\tTexture[2] Shd\n";
    rs += Lin(0, four ? 5 : 2) + "\t\tTextureCoordinate[0] TexCoo0\n" + ALPHA + "[END]\n";
    return Head("XYZ NORMAL TEX0", d) + v + p + rs;
}

// ------------------------------------------------------------------ water under one shadowed light

S WaterShadowed(bool bump, bool soft) {
    S d = "\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tPSVECTOR SCALE;\n\tPSVECTOR PARAMS;\n\tPSVECTOR PARAMS2;\n"
          "\tPSVECTOR PARAMS3;\n\tPSVECTOR Color;\n\tPSVECTOR Ambient;\n\tTEXTURE Tex;\n\tTEXTURE Env;\n"
          "\tTEXTURE Bump;\n\tVECTOR VSParams;\n\tPSVECTOR PSParams;\n" + ONE_MAP +
          "\tPSCONST psmed=0.5,0.5,1.0,1.0;\n";
    if (soft) d += SOFT_CONSTS;
    // The clip-space position is kept in vPos because the pixel stage needs it as well: it travels
    // whole in the second coordinate and is divided by its w there to find the point on screen.
    S v = "\t[POSITION]\n\t\tpos = iPos *4 WORLD;\n" + DEPTH +
          "\t\tposi = pos *4 REF;\n\t\tvPos = pos *4 VIEWPROJ;\n\t\toPos = vPos;\n"
          "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n" + DEPTH_OUT;
    if (soft) v += "\t\toTexture0.w = MULTI.y;\n";
    v += "\t[MAPPING1]\n\t\toTexture1.xyzw = vPos.xyzw;\n" + MapSlots(2, 1);
    S p = "\t[SHADER]\n\t\tval = coord(Tex0);\n\t\tposi = coord(Tex2);\n\t\tposi = ProcessShadowCoord(posi);\n";
    // The filtered form scales the light by a fraction, the hard one by the single test result.
    // Neither discards, as water in shadow must still be drawn with its ambient light.
    p += soft ? "\t\tcoef.r = calcshadowsoft(posi,val.z,val.w);\n\t\tcoef.rgb = Color.rgb * coef.rrr;\n"
              : "\t\td = CalculateShadowMappingIntegrate(posi,val.z,2);\n\t\tcoef = Color;\n"
                "\t\tcoef.rgb = Color.rgb * d.xxx;\n";
    // Each offset is a sum of three sines whose phase moves with SCALE.z. The x sum lies between
    // -3 and 3 before PARAMS.z scales it; one term of the y sum is multiplied by q.z and has no
    // such bound. The offset bends the texture coordinate, which also scrolls along y by PARAMS.y
    // * SCALE.z.
    p += "\t\tq = coord(Tex1);\n\t\ts = SCALE.zzzz;\n"
         "\t\twx.x = sin(q.x + PARAMS2.x * s.x);\n\t\twx.y = sin(PARAMS2.w * q.y + PARAMS2.y * s.x);\n"
         "\t\twx.z = sin(q.z + PARAMS2.z * s.x);\n\t\twy.x = sin(q.x + PARAMS3.x * s.x);\n"
         "\t\twy.y = sin(0.1 + PARAMS3.w * q.y + PARAMS3.y * s.x);\n\t\twy.z = sin(q.z + PARAMS3.z * s.x);\n"
         "\t\twy.z = q.z * wy.z;\n\t\to.x = wx.x + wx.y + wx.z;\n\t\to.y = wy.x + wy.y + wy.z;\n"
         "\t\to.x = PARAMS.z * o.x;\n\t\to.y = PARAMS.w * o.y;\n"
         "\t\tt = val;\n\t\tt.xy = t.xy + PARAMS.xx * o.xy;\n\t\tt.y = t.y + PARAMS.y * s.x;\n\t\tt.xy = fractionnal( t.xy );\n"
         "\t\tr = q;\n";
    if (bump) {
        // The bump map is read twice, once at a coordinate shifted by the waves and once at the
        // texture's own, and both readings push the reflection. Subtracting 0.5 centres a sample
        // around zero, so 0.7 pushes by 0.2. Only xy are written, which keeps r.w from q for the
        // division that follows.
        p += "\t\tr.xy = o.xy + t.yx;\n\t\tm = sample(3,r.xy);\n\t\tm.x = m.x - 0.5;\n\t\tm.y = m.y - 0.5;\n"
             "\t\tr.xy = q.xy + m.xy;\n\t\tm = sample(3,t.xy);\n\t\tm.x = m.x - 0.5;\n\t\tm.y = m.y - 0.5;\n"
             "\t\tr.xy = r.xy + m.xy;\n";
    } else {
        p += "\t\tr.xy = r.xy + o.xy;\n";
    }
    // The perspective division comes after the offsets, so the ripples shrink with distance. With
    // SCALE.x 0.5, a screen x of -1 maps to 0 and 1 maps to 1; the clamp keeps displaced lookups
    // at the border inside the reflection image.
    p += "\t\tr.xy = r.xy / r.ww;\n\t\tr.xy = psmed.xy + SCALE.xy * r.xy;\n\t\tr.xy = clamp(r.xy,0.0,1.0);\n"
         "\t\tcol = sample(0,t.xy);\n\t\tref = sample(1,r.xy);\n\t\tlight = Ambient;\n"
         "\t\tlight.rgb = Ambient.rgb + coef.rgb;\n\t\tOut.rgb = ref.rgb + col.rgb;\n"
         "\t\tOut.rgb = Out.rgb * light.rgb;\n\t\tOut.a = col.a;\n";
    if (soft) p += "\t[PSFUNCTIONS]\n" + OneMapFilter(2, false);
    // This family has its own unit order: reflection on 1, shadow map on 2 and bump map on 3. The
    // bump map is bound even for the text that does not sample it. No alpha test is set, and the
    // alpha written is the water texture's.
    S rs = "\t[RENDER_STATE]\n\t\tShadeMode Smooth\n\t\tTexture[0] Tex\n\t\tTexture[1] Env\n\t\tTexture[2] Shd\n"
           "\t\tTexture[3] Bump\n\t\tZBuffer True\n\t\tZBufferWrite True\n\t\tTextureCoordinate[0] TexCoo0\n" +
           Lin(0, 3) + "[END]\n";
    return Head("XYZ NORMAL TEX0", d) + v + p + rs;
}

}  // namespace

// The arguments are four maps, then soft. Every morph form is made from the text on the line
// before it.
const char* script_envmap_bump_sm1 = KeepText(Envmap(false, false));
const char* script_envmap_bump_morph_sm1 = MorphForm(script_envmap_bump_sm1);
const char* script_envmap_bump_sm4 = KeepText(Envmap(true, false));
const char* script_envmap_bump_morph_sm4 = MorphForm(script_envmap_bump_sm4);
const char* script_envmap_bump_sm1_soft = KeepText(Envmap(false, true));
const char* script_envmap_bump_morph_sm1_soft = MorphForm(script_envmap_bump_sm1_soft);
const char* script_envmap_bump_sm4_soft = KeepText(Envmap(true, true));
const char* script_envmap_bump_morph_sm4_soft = MorphForm(script_envmap_bump_sm4_soft);
const char* script_ambient_sm1 = KeepText(AmbientShadowed(false));
const char* script_ambient_morph_sm1 = MorphForm(script_ambient_sm1);
const char* script_ambient_sm4 = KeepText(AmbientShadowed(true));
const char* script_ambient_morph_sm4 = MorphForm(script_ambient_sm4);
// The arguments are bump, then soft, the reverse of the order in the symbol names: sm1_bump is
// (true, false) and sm1_soft is (false, true). No morph forms are made for water.
const char* script_water_sm1 = KeepText(WaterShadowed(false, false));
const char* script_water_sm1_bump = KeepText(WaterShadowed(true, false));
const char* script_water_sm1_soft = KeepText(WaterShadowed(false, true));
const char* script_water_sm1_soft_bump = KeepText(WaterShadowed(true, true));
