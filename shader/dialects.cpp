// HLSL and Metal statement lines: the statement translation writes GLSL forms; for these two
// dialects every body line is respelled by one table as it is appended.
//
//   GLSL                      HLSL                              Metal
//   vec2/vec3/vec4            float2/float3/float4              float2/float3/float4
//   ivec2/ivec3/ivec4         int2/int3/int4                    int2/int3/int4
//   mat3/mat4                 float3x3/float4x4                 float3x3/float4x4
//   mix( fract( mod(          lerp( frac( fmod(                 mix( fract( fmod(
//   inversesqrt( dFdx( dFdy(  rsqrt( ddx( ddy(                  rsqrt( dfdx( dfdy(
//   atan(y , x)               atan2(y , x)                      atan2(y , x)
//   greaterThanEqual(a , b)   step(b , a)                       step(b , a)
//   lessThan(a , b)           (1.0 - step(b , a))               (1.0 - step(b , a))
//   texture2D(T , c)          tex2D(sN , c) (SM3, pixel),       T.sample(smp , c)
//                             tex2Dlod(svsN , float4(c,0,0))
//                             (SM3, vertex), T.Sample(smp , c)
//                             (SM4, pixel), T.SampleLevel(smpvs
//                             , c , 0) (SM4, vertex)
//   M * v (M a matrix)        mul(M , v)                        M * v
#include <cctype>
#include <cstring>
#include <string>

#include "shader/vertexprogram.h"

namespace {

bool ident_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

// The arguments of a call whose "(" is at `open`: the pieces at top-level commas and the index
// after the closing ")"; false when it does not close.
bool call_args(const std::string& s, size_t open, std::string* a, std::string* b, size_t* end) {
    int depth = 0;
    size_t comma = std::string::npos;
    for (size_t i = open; i < s.size(); i++) {
        char c = s[i];
        if (c == '(' || c == '[') depth++;
        else if (c == ')' || c == ']') {
            if (--depth == 0) {
                if (comma == std::string::npos) return false;
                *a = s.substr(open + 1, comma - open - 1);
                *b = s.substr(comma + 1, i - comma - 1);
                *end = i + 1;
                return true;
            }
        } else if (c == ',' && depth == 1 && comma == std::string::npos) {
            comma = i;
        }
    }
    return false;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

// A name Metal reads from the entry's constant structure: in the vertex entry the constants the
// application sets (valued ones are program constants), in the fragment the pixel vectors and
// matrices.
bool CVertexProgram::structure_member(const std::string& word) const {
    if (pixel_mode) return is_psvector(word.c_str()) >= 0 || is_psmatrix(word.c_str()) >= 0;
    for (int i = 0; i < constant_slot_count && i < VP_CONSTANT_SLOTS; i++)
        if (constant_names[i] && !constant_values[i] && word == constant_names[i]) return true;
    return false;
}

bool CVertexProgram::is_matrix_name(const std::string& operand) const {
    std::string name = operand.substr(0, operand.find_first_of("[."));
    for (int i = 0; i < constant_slot_count && i < VP_CONSTANT_SLOTS; i++)
        if (constant_names[i] && (constant_kinds[i] & 0xFFFF) == 1 && name == constant_names[i]) return true;
    for (int i = 0; i < ps_matrix_count; i++)
        if (name == ps_matrix_names[i]) return true;
    return false;
}

std::string CVertexProgram::respell(const std::string& in) const {
    const bool metal = metal_target != 0;
    std::string s;
    // Words and calls.
    for (size_t i = 0; i < in.size();) {
        if (!ident_char(in[i]) || (i > 0 && (ident_char(in[i - 1]) || in[i - 1] == '.'))) {
            s += in[i++];
            continue;
        }
        size_t j = i;
        while (j < in.size() && ident_char(in[j])) j++;
        std::string w = in.substr(i, j - i);
        bool call = j < in.size() && in[j] == '(';
        std::string r = w;
        if (w == "vec2" || w == "vec3" || w == "vec4") r = "float" + w.substr(3);
        else if (w == "ivec2" || w == "ivec3" || w == "ivec4") r = "int" + w.substr(4);
        else if (w == "mat4") r = "float4x4";
        else if (w == "mat3") r = "float3x3";
        else if (call && w == "mix" && !metal) r = "lerp";
        else if (call && w == "fract" && !metal) r = "frac";
        else if (call && w == "mod") r = "fmod";
        else if (call && w == "inversesqrt") r = "rsqrt";
        else if (call && w == "dFdx") r = metal ? "dfdx" : "ddx";
        else if (call && w == "dFdy") r = metal ? "dfdy" : "ddy";
        else if (metal && metal_structure_names && !hlsl_function_mode && !call && structure_member(w)) r = (pixel_mode ? "cps." : "cst.") + w;
        // The fixed-function stage emulation reads the interpolated colours and coordinates.
        else if (w == "gl_Color") r = metal ? "pixel.v0" : "i.v0";
        else if (w == "gl_SecondaryColor") r = metal ? "pixel.v1" : "i.v1";
        else if (w == "gl_TexCoord" && j + 2 < in.size() && in[j] == '[' && isdigit((unsigned char)in[j + 1]) &&
                 in[j + 2] == ']') {
            s += std::string(metal ? "pixel.t" : "i.t") + in[j + 1];
            i = j + 3;
            continue;
        }
        std::string a, b;
        size_t end = 0;
        if (call && (w == "atan" || w == "greaterThanEqual" || w == "lessThan" || w == "texture2D") &&
            call_args(in, j, &a, &b, &end)) {
            a = respell(a);
            b = respell(b);
            if (w == "atan") {
                s += "atan2(" + a + "," + b + ")";
            } else if (w == "greaterThanEqual") {
                s += "step(" + b + "," + a + ")";
            } else if (w == "lessThan") {
                s += "(1.0 - step(" + b + "," + a + "))";
            } else {
                std::string t = trim(a), c = trim(b);
                if (metal) {
                    s += t + ".sample(smp, " + c + ")";
                } else if (d3d10_syntax) {
                    s += pixel_mode ? t + ".Sample(smp, " + c + ")" : t + ".SampleLevel(smpvs, " + c + ", 0)";
                } else {
                    int n = 0;
                    const char* const* names = pixel_mode ? texture_names : vertex_texture_names;
                    for (int k = 0; k < VP_TEXTURES; k++)
                        if (names[k] && t == names[k]) n = k;
                    if (pixel_mode) s += "tex2D(s" + std::to_string(n) + ", " + c + ")";
                    else s += "tex2Dlod(svs" + std::to_string(n) + ", float4(" + c + ",0.0,0.0))";
                }
            }
            i = end;
            continue;
        }
        s += r;
        i = j;
    }
    if (metal) return s;
    // Matrix products: "M * v" with M a matrix becomes mul(M, v).
    for (size_t at = s.find(" * "); at != std::string::npos; at = s.find(" * ", at + 1)) {
        size_t l = at;
        while (l > 0 && s[l - 1] == ' ') l--;
        size_t left_end = l;
        int depth = 0;
        while (l > 0 && (ident_char(s[l - 1]) || s[l - 1] == '.' || s[l - 1] == ']' || s[l - 1] == '[' || depth)) {
            if (s[l - 1] == ']') depth++;
            if (s[l - 1] == '[') depth--;
            l--;
        }
        std::string left = s.substr(l, left_end - l);
        if (left.empty() || !is_matrix_name(left)) continue;
        size_t r = at + 3;
        while (r < s.size() && s[r] == ' ') r++;
        size_t right_start = r;
        depth = 0;
        while (r < s.size() && (ident_char(s[r]) || s[r] == '.' || s[r] == '[' || s[r] == '(' || depth)) {
            if (s[r] == '[' || s[r] == '(') depth++;
            if (s[r] == ']' || s[r] == ')') depth--;
            r++;
        }
        std::string right = s.substr(right_start, r - right_start);
        std::string product = "mul(" + left + ", " + right + ")";
        s = s.substr(0, l) + product + s.substr(r);
        at = l + product.size() - 1;
    }
    return s;
}
