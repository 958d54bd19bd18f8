// Stand-ins of the raytracer until it lands: each says it is missing and writes nothing.
#include "softrender/raytrace.h"

#include "core/messages.h"

#include <string>

namespace {

bool Missing(const char* name) {
    POK_INFO(("Not implemented: " + std::string(name) + ".").c_str());
    return false;
}

}  // namespace

bool function_raytracing_rendering(const char*) { return Missing("function_raytracing_rendering"); }
bool function_raytracing_rendering_zbuffer(const char*) { return Missing("function_raytracing_rendering_zbuffer"); }
bool function_raytracing_rendering_normals(const char*) { return Missing("function_raytracing_rendering_normals"); }
bool function_raytracing_rendering_mapping(const char*) { return Missing("function_raytracing_rendering_mapping"); }
bool function_raytracing_rendering_color_single(const char*) {
    return Missing("function_raytracing_rendering_color_single");
}
bool function_raytracing_rendering2_3d(const char*) { return Missing("function_raytracing_rendering2_3d"); }
bool function_raytracing_rendering2_3d_blue(const char*) { return Missing("function_raytracing_rendering2_3d_blue"); }
