/*
 * Runs commands inside the test process over one temporary data folder. Requests go through call
 * as JSON text and come back parsed, and the helpers for saving, importing and adopting build on
 * it. The database queries bypass the commands and open the file themselves, so they show what was
 * really stored.
 */
#pragma once
// A fresh data folder and the commands that take statements of any bank, called as the
// interface calls them: profiles saved, files imported and adopted, the database asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bankfiles/profile.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "records/write.hpp"
#include "state/app_state.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/write_key.hpp"

namespace korvelin::testing {

// Gives an array of numbers, "AB" as [65,66], because a JSON string must be valid UTF-8 and a bank
// file may not be.
inline nlohmann::json bytes_of(const std::string& text) {
    return nlohmann::json(std::vector<std::uint8_t>(text.begin(), text.end()));
}

class BankFileCommands : public ::testing::Test {
protected:
    using json = nlohmann::json;

    // A refusal comes back as an object with the message under "refused" instead of throwing, so
    // tests can compare it like an answer.
    json call(const std::string& command, const json& args) {
        Result<std::string> answer = call_command(app_, command, args.dump());
        if (!answer) return json{{"refused", answer.error()}};
        return json::parse(*answer);
    }
    json save(const bankfiles::Profile& profile) { return call("file_profile_save", {{"profile", json::parse(records::to_json(profile))}}); }
    json import(const std::string& name, const std::string& bytes, json extra = json::object()) {
        extra["name"] = name;
        extra["data"] = bytes_of(bytes);
        return call("import_pdf", extra);
    }
    // Imported, and when its account is new, adopted as a new account named `account`.
    json bring(const std::string& name, const std::string& bytes, const std::string& account, json extra = json::object()) {
        // A reply without "unknown", such as a refusal, also returns here: indexing the missing
        // key adds it as null. Otherwise extra goes into the adoption too, together with the inbox
        // value from the import.
        json reply = import(name, bytes, extra);
        if (reply["unknown"].is_null()) return reply;
        json args = extra;
        args["inbox"] = reply["inbox"];
        args["folder"] = nullptr;
        args["name"] = account;
        return call("adopt_pdf", args);
    }
    // Opens a connection for each call; a failed open throws, which gtest reports as a failed
    // test.
    std::int64_t count(const std::string& sql) {
        auto db = store::schema::open_rw(context_.data.database, files::real_writer(), write_key());
        if (!db) throw std::runtime_error(db.error());
        return query_int(*db, sql);
    }
    std::string text(const std::string& sql) {
        auto db = store::schema::open_rw(context_.data.database, files::real_writer(), write_key());
        if (!db) throw std::runtime_error(db.error());
        return query_text(*db, sql);
    }
    std::set<std::string> inbox_files() {
        std::set<std::string> names;
        // directory_iterator throws on a missing folder, so an inbox not yet created counts as
        // empty.
        if (!std::filesystem::exists(context_.data.inbox)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(context_.data.inbox)) names.insert(entry.path().filename());
        return names;
    }

    // Order matters: each member below is initialised from those above it.
    TempDir data_;
    context::Context context_ = test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

}  // namespace korvelin::testing
