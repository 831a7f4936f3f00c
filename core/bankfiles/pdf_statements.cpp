#include "bankfiles/pdf_statements.hpp"

namespace korvelin::bankfiles {

bool pdf_header_matches(const pdf::PageWords&, const Profile&) { return false; }

std::vector<Profile> pdf_profiles_matching(const pdf::PageWords& words, const std::vector<Profile>& profiles) {
    std::vector<Profile> found;
    for (const Profile& profile : profiles)
        if (profile.format == "pdf" && pdf_header_matches(words, profile)) found.push_back(profile);
    return found;
}

Result<FileStatements> pdf_statements(const pdf::PageWords&, const Profile&, const ImportChoices&) {
    return fail("чтение PDF по разметке ещё не готово");
}

}  // namespace korvelin::bankfiles
