/*
 * Keeps each profile as one JSON text in file_profile, with its name and signature repeated in
 * columns so that queries can search by them. Reads that return profiles pass through profiles_of,
 * which parses body after body, so one unreadable body fails the whole list. Saving checks the
 * profile first, then compares names, then asks whether stored statements depend on the old
 * version, and writes last.
 */
#include "bankfiles/profile_store.hpp"

#include <fmt/format.h>

#include "base/unicode.hpp"
#include "records/read.hpp"
#include "records/write.hpp"
#include "store/query.hpp"

namespace korvelin::bankfiles {
namespace {

Result<Profile> stored_profile(const std::string& body) {
    const records::Json json = records::Json::parse(body, nullptr, false);
    // Parsing is told not to throw: broken JSON comes back as a discarded value and becomes an
    // ordinary refusal here.
    if (json.is_discarded()) return fail("разметка в базе не читается");
    Profile profile;
    if (Status read = records::read_value(json, profile, records::Source::Argument); !read)
        return fail(::fmt::format("разметка в базе не читается: {}", read.error()));
    return profile;
}

Result<std::vector<Profile>> profiles_of(store::Connection& db, std::string_view sql, std::string_view key) {
    using Rows = std::vector<std::tuple<std::string>>;
    // An empty key stands for a query without a placeholder, as load_profiles passes it.
    Result<Rows> rows = key.empty() ? store::query_rows<std::string>(db, sql) : store::query_rows<std::string>(db, sql, key);
    if (!rows) return rows.failure();
    std::vector<Profile> profiles;
    for (const auto& [body] : *rows) {
        KRV_TRY(Profile profile, stored_profile(body));
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

std::string name_key(std::string_view name) { return unicode::to_lower(unicode::squeeze_spaces(name)); }

}  // namespace

Result<std::vector<Profile>> load_profiles(store::Connection& db) {
    return profiles_of(db, "SELECT body FROM file_profile ORDER BY name", {});
}

Result<std::vector<Profile>> profiles_with_signature(store::Connection& db, std::string_view signature) {
    return profiles_of(db, "SELECT body FROM file_profile WHERE signature = ? ORDER BY name", signature);
}

Result<std::optional<Profile>> find_profile(store::Connection& db, std::string_view name) {
    KRV_TRY(std::vector<Profile> found, profiles_of(db, "SELECT body FROM file_profile WHERE name = ?", name));
    // No such name is a success holding an empty optional, not a failure. At most one row can
    // match, since the upsert in save_profile needs the name to be unique.
    if (found.empty()) return std::optional<Profile>();
    return std::optional<Profile>(std::move(found.front()));
}

// Bodies are joined as raw text and never parsed, so an unreadable one does not fail here. The
// order by name makes equal sets of profiles give equal texts.
Result<std::string> profiles_as_stored(store::Connection& db) {
    KRV_TRY(const auto rows, store::query_rows<std::string>(db, "SELECT body FROM file_profile ORDER BY name"));
    std::string stored;
    for (const auto& [body] : rows) {
        // Each body's length before it: two lists of other cuts never make one text.
        stored += std::to_string(body.size());
        // Bodies "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc".
        stored += ':';
        stored += body;
    }
    return stored;
}

// The checks and the write are separate statements; without the caller's lock another writer could
// add a clashing name or store a statement between them.
Result<Profile> save_profile(store::Connection& db, Profile profile) {
    // The checked profile replaces the argument, so the names compared below are the checked ones
    // and the signature dereferenced in the insert is set.
    KRV_TRY(profile, checked_profile(std::move(profile)));
    KRV_TRY(const std::vector<Profile> all, load_profiles(db));
    // A profile of exactly this name is passed over, being the one to replace.
    for (const Profile& other : all)
        if (other.name != profile.name && name_key(other.name) == name_key(profile.name))
            return fail(::fmt::format("название разметки занято: {}", other.name));
    KRV_TRY(const std::optional<Profile> before, find_profile(db, profile.name));
    // Changes outside the fingerprint inputs are let through even when statements already use the
    // profile.
    if (before && !same_fingerprint_inputs(*before, profile)) {
        KRV_TRY(const bool used, store::query_flag(db, "SELECT EXISTS(SELECT 1 FROM statement WHERE profile = ?)",
                                                   profile.name));
        if (used) return fail("разметка уже использована: сохраните как новую");
    }
    // Signature and body are replaced together; otherwise a search by signature would return a
    // profile made for another header.
    KRV_CHECK(db.execute("INSERT INTO file_profile(name, signature, body) VALUES (?, ?, ?) "
                         "ON CONFLICT(name) DO UPDATE SET signature = excluded.signature, body = excluded.body",
                         profile.name, *profile.signature, records::to_json(profile)));
    return profile;
}

Status delete_profile(store::Connection& db, std::string_view name) {
    // A DELETE that matches nothing still succeeds, so absence has to be asked about first.
    KRV_TRY(const bool found, store::query_flag(db, "SELECT EXISTS(SELECT 1 FROM file_profile WHERE name = ?)", name));
    if (!found) return fail(::fmt::format("разметки «{}» нет", name));
    return db.execute("DELETE FROM file_profile WHERE name = ?", name);
}

}  // namespace korvelin::bankfiles
