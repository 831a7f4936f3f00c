/*
 * Turns the result of an import into the reply the user reads. refusal builds the reply for
 * anything not stored, and tried_import_reply uses it for failed imports, passing the error
 * through by_file_name first; a success is filled in field by field from the outcome.
 */
#include "import/reply.hpp"

#include <fmt/format.h>

#include "notation/day.hpp"

namespace korvelin::import {

records::ImportReply refusal(std::string_view file, std::string message, std::optional<std::string> inbox) {
    records::ImportReply reply;
    reply.file = std::string(file);
    reply.message = std::move(message);
    reply.inbox = std::move(inbox);
    return reply;
}

std::string by_file_name(std::string message, const std::filesystem::path& path) {
    const std::string whole = path.string();
    const std::string name = path.filename().string();
    // An empty path would match at each position with a step of zero, and the loop below would not
    // end.
    if (whole.empty() || whole == name) return message;
    // The search goes on after the name just put in: "/d/in/a.pdf: busy" becomes "a.pdf: busy".
    for (std::size_t at = message.find(whole); at != std::string::npos; at = message.find(whole, at + name.size()))
        message.replace(at, whole.size(), name);
    return message;
}

records::ImportReply tried_import_reply(std::string_view name, const std::filesystem::path& path,
                                        const Result<ImportOutcome>& outcome,
                                        std::optional<records::UnknownContract> unknown) {
    const std::string inbox_name = path.filename().string();
    if (!outcome) {
        // An unknown contract has its own wording, and the error text of the outcome is dropped
        // for it.
        if (unknown) {
            records::ImportReply reply = refusal(name, "договора нет в справочнике", inbox_name);
            reply.unknown = std::move(unknown);
            return reply;
        }
        return refusal(name, ::fmt::format("оставлен во входящих: {}", by_file_name(outcome.error(), path)),
                       inbox_name);
    }
    records::ImportReply reply;
    reply.file = std::string(name);
    reply.ok = true;
    reply.message = outcome->known ? ::fmt::format("уже в базе → {}", outcome->target)
                                   : ::fmt::format("→ {}", outcome->target);
    // Statements that waited for this one as their base are checked now: the page says so.
    if (outcome->raised > 0) reply.message += ::fmt::format("; сверены по ней выписки, ждавшие её: {}", outcome->raised);
    reply.account = outcome->account;
    reply.added = outcome->added;
    reply.replaced = outcome->replaced;
    reply.level = std::string(statement::level_name(outcome->level));
    reply.folder = outcome->folder;
    reply.known = outcome->known;
    // With no snapshot in the outcome the reply's field stays as it was made.
    if (outcome->snapshot) reply.snapshot = notation::day_text(*outcome->snapshot);
    return reply;
}

}  // namespace korvelin::import
