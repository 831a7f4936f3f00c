/*
 * Looks for a GPU render node the process can open and, finding none, turns the web processes to
 * processor painting through the environment.
 */
#include "shell/painting.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace korvelin::shell {

bool reaches_gpu(const std::filesystem::path& dri_dir) {
    std::error_code error;
    // A missing or unreadable folder sets `error`, which counts as no GPU.
    for (std::filesystem::directory_iterator it(dri_dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("renderD") && ::access(it->path().c_str(), R_OK | W_OK) == 0) return true;
    }
    return false;
}

void choose_painting(const std::filesystem::path& dri_dir) {
    if (!reaches_gpu(dri_dir)) ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
}

}  // namespace korvelin::shell
