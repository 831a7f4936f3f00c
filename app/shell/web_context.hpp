#pragma once
// A web context of its own per window kind: cookies, storage and cache in one folder.
#include <filesystem>

#include "base/result.hpp"
#include "base/writer.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace korvelin::shell {

// A new web context whose website data persists in `folder`, made by `writer` with mode
// 0700 when missing and narrowed to 0700 when found wider. Every download a page of it starts is cancelled before it has a file: no page
// saves files by itself. The caller owns the returned reference.
Result<WebKitWebContext*> make_web_context(const std::filesystem::path& folder, const files::Writer& writer);

}  // namespace korvelin::shell
