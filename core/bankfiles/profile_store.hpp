#pragma once
// Mapping profiles kept in the database, found by name or by a header's signature.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bankfiles/profile.hpp"
#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::bankfiles {

// Every saved profile, by name.
Result<std::vector<Profile>> load_profiles(store::Connection& db);
// The saved profiles of one signature, by name.
Result<std::vector<Profile>> profiles_with_signature(store::Connection& db, std::string_view signature);
Result<std::optional<Profile>> find_profile(store::Connection& db, std::string_view name);
// Every saved profile as it is stored, in one text: a file read and mapped under equal
// texts maps alike, whatever profile it was matched or named by.
Result<std::string> profiles_as_stored(store::Connection& db);

// Saves the profile (checked_profile) under its name, a profile of that name replaced:
// refused when another profile's name differs from it only in case or blanks, and when
// statements were stored under that name and the fingerprint inputs change
// («разметка уже использована: сохраните как новую»). Under the caller's write lock.
Result<Profile> save_profile(store::Connection& db, Profile profile);

// Deletes the profile; its statements stay. Refused when there is none of that name.
Status delete_profile(store::Connection& db, std::string_view name);

}  // namespace korvelin::bankfiles
