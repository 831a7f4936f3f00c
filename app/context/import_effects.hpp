#pragma once
// What an import takes of the program's context, taken when the import begins.
#include "context/context.hpp"
#include "import/pipeline.hpp"

namespace korvelin::context {

inline import::Effects import_effects(const Context& context) {
    return import::Effects{
        .data = context.data,
        .writer = context.writer,
        .opener = context.opener,
        .now = now_local(context),
        .read_pdf = context.read_pdf};
}

}  // namespace korvelin::context
