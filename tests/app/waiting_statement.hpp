#pragma once
// A data folder whose inbox holds a statement of a contract no account has, and the
// program's commands on it in process, through a context the test may change first.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"

namespace korvelin::testing {

inline constexpr const char* kWaitingName = "выписка.pdf";

struct WaitingStatement {
    TempDir data;
    context::Context context = test_context(data.path());
    std::unique_ptr<state::AppState> state;
    std::string bytes;

    WaitingStatement() {
        Result<std::string> pdf = statement_pdf_bytes(layout_pdf(tbank_statement()));
        if (!pdf) throw std::runtime_error(pdf.error());
        bytes = std::move(*pdf);
        const nlohmann::json waiting =
            call("import_pdf", {{"name", kWaitingName}, {"data", std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
        if (waiting["message"] != "договора нет в справочнике") throw std::runtime_error(waiting.dump());
    }

    commands::App app() {
        if (!state) state = std::make_unique<state::AppState>(context.data.database, state::load_book, context.opener);
        return commands::App{.context = context, .state = *state, .emit = {}};
    }
    // The command's answer as JSON; a failed call as {"error": message}.
    nlohmann::json call(const char* command, const nlohmann::json& args) {
        Result<std::string> answer = call_command(app(), command, args.dump());
        if (!answer) return nlohmann::json{{"error", answer.error()}};
        return nlohmann::json::parse(*answer);
    }
    nlohmann::json adopt() { return call("adopt_pdf", {{"inbox", kWaitingName}, {"folder", nullptr}, {"name", "Карта"}}); }
    std::filesystem::path inbox_file() const { return context.data.inbox / kWaitingName; }
};

}  // namespace korvelin::testing
