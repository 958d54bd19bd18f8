// Raytraced images of the current view, saved as PNG at the path: colours, depth, normals,
// mapping, one colour, a stereo pair and a blue stereo pair. False when nothing was written.
// The raytracer is not built yet: each answers "Not implemented: NAME." and writes nothing.
#pragma once

bool function_raytracing_rendering(const char* path);
bool function_raytracing_rendering_zbuffer(const char* path);
bool function_raytracing_rendering_normals(const char* path);
bool function_raytracing_rendering_mapping(const char* path);
bool function_raytracing_rendering_color_single(const char* path);
bool function_raytracing_rendering2_3d(const char* path);
bool function_raytracing_rendering2_3d_blue(const char* path);
