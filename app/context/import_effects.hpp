#pragma once
// What an import takes of the program's context, taken when the import begins, with the
// key its writing connections are opened with (the guard's, or the start's).
#include "context/context.hpp"
#include "import/pipeline.hpp"

namespace korvelin::context {

inline import::Effects import_effects(const Context& context, const store::WriteKey& key) {
    return import::Effects{.data = context.data,
                           .writer = context.writer,
                           .opener = context.opener,
                           .key = key,
                           .now = now_local(context),
                           .read_pdf = context.read_pdf,
                           .read_table = context.read_table};
}

}  // namespace korvelin::context
