// The Khronos glTF validator (the npm package scripts/install-deps puts in its folder) run on
// written glTF documents.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern const char* const kestomar_source_dir;

namespace gltfcheck {

// The folder of the validator's package, as scripts/install-deps chooses it.
inline std::string ValidatorFolder() {
    if (const char* own = std::getenv("KESTOMAR_NPM_DIR")) return std::string(own) + "/node_modules/gltf-validator";
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = cache && *cache ? cache : std::string(home && *home ? home : "/tmp") + "/.cache";
    return base + "/kestomar-npm/node_modules/gltf-validator";
}

// What the validator says is wrong with the documents: "" when nothing, else its error lines (or
// why it could not run).
inline std::string Errors(const std::vector<std::string>& documents) {
    const std::string folder = ValidatorFolder();
    if (FILE* f = std::fopen((folder + "/package.json").c_str(), "r")) {
        std::fclose(f);
    } else {
        return "the glTF validator is not installed in " + folder + " (scripts/install-deps)";
    }
    std::string cmd = "node '" + std::string(kestomar_source_dir) + "/io/tests/data/gltf_validate.js' '" + folder + "'";
    for (const std::string& d : documents) cmd += " '" + d + "'";
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "cannot run node";
    std::string out;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) out += line;
    const int status = pclose(p);
    if (status != 0 && out.empty()) out = "the validator failed (status " + std::to_string(status) + ")";
    return status == 0 ? "" : out;
}

}  // namespace gltfcheck
