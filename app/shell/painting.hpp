#pragma once
// How the web processes paint. WebKit paints through the GPU; where the program reaches
// no GPU, Mesa stands in for one in software, and compiling its shaders holds the first
// frame of every start for about a tenth of a second, while the processor's own painting
// draws it at once. The choice is made before any other thread starts: the web processes
// take it from the environment they inherit, and setting a variable races other threads'
// reads of the environment.
#include <filesystem>

namespace korvelin::shell {

// Whether the process may open a GPU render node ("renderD…") in `dri_dir`.
bool reaches_gpu(const std::filesystem::path& dri_dir);

// Without a GPU, has the web processes paint on the processor
// (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1); a value the user set is left as it is.
void choose_painting(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace korvelin::shell
