// Recognition samples as C headers.
#include "ai/patternfiles.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

bool appendLine(const std::string& path, const std::string& line)
{
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    // A buffered write may fail only when flushed, so the close result counts too; fclose stands
    // first in the && so the file is closed even after a failed fputs.
    const bool ok = std::fputs(line.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int patternSaveShape(const char* folder, const RecgDrawing& d, int nb, int num, int aff)
{
    // Checked before the first append, so a refused call leaves the folder untouched.
    if (!folder || std::string(folder).size() > 4000 || num < 0 || num >= RECG_PATTERNS || nb < 0 ||
        nb > RECG_SEGMENTS || (nb > 0 && (!d.starts || !d.ends || nb > d.capacity)))
        return -1;
    const std::string dir(folder);
    char line[128];
    bool ok = true;
    std::snprintf(line, sizeof line, "\t\t#include \"numbs/file_%d.h\"\n", num);
    ok = appendLine(dir + "/fileheader.h", line) && ok;
    std::snprintf(line, sizeof line, "\t\tregisterkey(%d,basedata_%d,vects_%d);\n", num, num, num);
    // The call stands left of the &&, so this line is attempted even when the first append failed.
    ok = appendLine(dir + "/fileheaderproc.h", line) && ok;

    float minx, miny, maxx, maxy;
    RecgCopy(d.starts, d.ends, nb, &minx, &miny, &maxx, &maxy);
    // The longer side scales both axes, keeping proportions: a 200 by 100 box gives s = 0.005, so
    // x spans 0 to 1 and y 0 to 0.5.
    const float m = std::fmax(maxx - minx, maxy - miny);
    const float s = m > 0.0f ? 1.0f / m : 0.0f;  // a point: every coordinate at the origin

    const std::string path = dir + "/file_" + std::to_string(num) + ".h";
    // Written under a temporary name and renamed once complete, so a failed write leaves an
    // existing header as it was.
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return -1;
    std::fprintf(f, "int basedata_%d[2]={ %d, %d };\n", num, aff, nb);
    std::fprintf(f, "float vects_%d[%d][4]={\n", num, nb);
    for (int i = 0; i < nb; i++) {
        RecgLine& l = lines[i];
        for (CVector* p : {&l.start, &l.end}) {
            p->x = (p->x - minx) * s;
            p->y = (p->y - miny) * s;
        }
        std::fprintf(f, "{%3.3f,%3.3f,%3.3f,%3.3f}%s\n", l.start.x, l.start.y, l.end.x, l.end.y, i + 1 < nb ? "," : "");
    }
    std::fprintf(f, "};\n");
    const bool written = !std::ferror(f);
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return -1;
    }
    // A failed append still yields -1, though the shape's own header is in place.
    return ok ? 0 : -1;
}
