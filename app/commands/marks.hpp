/*
 * Pairs a suggestion and a preview for marks with the same two for the untracked side; each
 * function takes the display mode and answers with a Result.
 */
#pragma once
// The bodies that name counterparties and own accounts without statements:
// suggestions and previews over the cached book.
#include <vector>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/command_args.hpp"
#include "records/mark_preview.hpp"
#include "records/pattern_suggestion.hpp"
#include "records/untracked_preview.hpp"
#include "view/anon.hpp"

namespace korvelin::commands {

Result<std::vector<records::PatternSuggestion>> mark_suggest(const App& app, view::Display display,
                                                             records::MarkSuggestArgs op);
// Asks by `ids`, where `mark_suggest` asks by a single `id`.
Result<std::vector<records::PatternSuggestion>> untracked_suggest(const App& app, view::Display display,
                                                                  records::UntrackedSuggestArgs ops);
Result<records::MarkPreview> mark_preview(const App& app, view::Display display, records::LabelPatternArgs mark);
// Takes the same label and pattern record as `mark_preview`, so only the function called tells the
// two apart.
Result<records::UntrackedPreview> untracked_preview(const App& app, view::Display display,
                                                    records::LabelPatternArgs mark);

}  // namespace korvelin::commands
