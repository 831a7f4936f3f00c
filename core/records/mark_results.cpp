// The answers of the mark and untracked-account suggestions and previews.
#include "records/mark_preview.hpp"
#include "records/pattern_suggestion.hpp"
#include "records/untracked_preview.hpp"
#include "records/write.hpp"

KRV_RECORDS_WRITE(std::vector<korvelin::records::PatternSuggestion>);
KRV_RECORDS_WRITE(korvelin::records::MarkPreview);
KRV_RECORDS_WRITE(korvelin::records::UntrackedPreview);
