/*
 * Turns KeptFigures into tab-separated lines under a version head and back again. Writing checks
 * the names, builds the text with to_text, checks its size and replaces the file; reading applies
 * the same size limit and hands the text to parsed, which gives up at the first line it does not
 * accept instead of returning partial figures. The record names, field counts and order in to_text
 * and parsed have to change together. findings is separate: it collects one account's part from
 * the database and the book.
 */
#include "ledger/kept_figures.hpp"

#include <charconv>
#include <span>
#include <string_view>

#include "base/file_read.hpp"
#include "base/version.hpp"
#include "notation/day.hpp"

namespace korvelin::ledger::kept_figures {
namespace {

// The head names the version that wrote the file: another version's figures are
// another version's to read.
std::string head_line() { return std::string("korvelin kept figures ") + kVersion; }

// There is at least one field even for an empty line, so f[0] in parsed can be read unchecked.
// Neighbouring tabs give an empty field: "a\t\tb" splits into "a", "" and "b". The fields are
// views into the line, not copies.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

// The whole field has to be the number: "12x", an empty field, a value too large for the type and
// "-1" for an unsigned type all give none.
template <class Number>
std::optional<Number> number_of(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Only the text a day prints as.
std::optional<Day> day_of(std::string_view text) {
    Result<Day> day = notation::parse_day(text);
    if (!day || notation::day_text(*day) != text) return std::nullopt;
    return *day;
}

// The amount must print back to the very text it was read from, so another spelling of the same
// number is refused.
std::optional<Decimal> amount_of(std::string_view text) {
    Result<Decimal> amount = Decimal::parse(text);
    if (!amount || amount->to_string() != text) return std::nullopt;
    return *amount;
}

// A name that can stand in a line as a field of its own.
bool plain_name(std::string_view name) {
    // A tab would split the name into two fields and a newline would split its record into two
    // lines.
    return !name.empty() && name.find_first_of("\t\n\r") == std::string_view::npos;
}

// A record is taken only when its key, field count and, for single records, first appearance all
// hold; a second "stamp" or one with a value too few matches no branch and falls to the final
// refusal.
std::optional<KeptFigures> parsed(std::string_view text) {
    KeptFigures out;
    bool stamped = false, first = false, last = false, unpaired = false;
    std::size_t at = 0;
    bool head = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return std::nullopt;  // cut short
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (head) {
            // Compared whole, so a file of another version stops here before its records are
            // interpreted.
            if (line != head_line()) return std::nullopt;
            head = false;
            continue;
        }
        const std::vector<std::string_view> f = fields_of(line);
        const std::string_view key = f[0];
        if (key == "stamp" && f.size() == 7 && !stamped) {
            const auto device = number_of<std::uint64_t>(f[1]);
            const auto inode = number_of<std::uint64_t>(f[2]);
            const auto size = number_of<std::uint64_t>(f[3]);
            const auto changed = number_of<std::int64_t>(f[4]);
            const auto commits = number_of<std::uint32_t>(f[5]);
            const auto status_changed = number_of<std::int64_t>(f[6]);
            if (!device || !inode || !size || !changed || !commits || !status_changed) return std::nullopt;
            // Filled by position: the order of fields in the stamp line, here and in to_text has
            // to be the same.
            out.stamp = store::FileStamp{*device, *inode, *size, *changed, *commits, *status_changed};
            stamped = true;
        } else if ((key == "first" || key == "last") && f.size() == 2) {
            // `seen` refers to the flag of whichever key the line has, so one branch refuses a
            // repeated "first" and a repeated "last" separately.
            bool& seen = key == "first" ? first : last;
            const auto day = day_of(f[1]);
            if (seen || !day) return std::nullopt;
            (key == "first" ? out.first : out.last) = *day;
            seen = true;
        } else if (key == "unpaired" && f.size() == 2 && !unpaired) {
            const auto count = number_of<std::uint64_t>(f[1]);
            if (!count) return std::nullopt;
            out.unpaired = *count;
            unpaired = true;
        } else if (key == "unit" && f.size() == 2 && plain_name(f[1])) {
            // Names must rise strictly: "EUR" then "USD" passes, while "USD" then "EUR", or "USD"
            // twice, refuses the whole file. to_text writes the list in the order it is given, so
            // the caller has to supply it sorted and without duplicates.
            if (!out.currencies.empty() && !(out.currencies.back() < f[1])) return std::nullopt;
            out.currencies.emplace_back(f[1]);
        } else if (key == "account" && f.size() == 2 && plain_name(f[1])) {
            if (!out.accounts.empty() && !(out.accounts.back() < f[1])) return std::nullopt;
            out.accounts.emplace_back(f[1]);
        } else if (key == "balances" && f.size() == 2 && plain_name(f[1])) {
            // Creates the account with empty findings, so an account whose balances all agree is
            // still present after reading. A repeated account is refused.
            if (!out.snapshots.try_emplace(std::string(f[1])).second) return std::nullopt;
        } else if (key == "pair" && f.size() == 7 && (f[2] == "0" || f[2] == "1")) {
            // The account must already have its "balances" line; a pair or entry ahead of it
            // refuses the file.
            const auto account = out.snapshots.find(f[1]);
            const auto from = day_of(f[3]);
            const auto to = day_of(f[4]);
            const auto expected = amount_of(f[5]);
            const auto actual = amount_of(f[6]);
            if (account == out.snapshots.end() || !from || !to || !expected || !actual) return std::nullopt;
            account->second.pairs.push_back(SnapshotMismatch{*from, *to, *expected, *actual, f[2] == "1"});
        } else if (key == "entry" && f.size() == 4) {
            const auto account = out.snapshots.find(f[1]);
            const auto day = day_of(f[2]);
            const auto mismatch = amount_of(f[3]);
            if (account == out.snapshots.end() || !day || !mismatch) return std::nullopt;
            account->second.entries.emplace_back(*day, *mismatch);
        } else {
            return std::nullopt;
        }
    }
    // Empty text never enters the loop and is refused here because `head` is still true. The four
    // single records are required, while units, accounts and balances may be absent.
    if (head || !stamped || !first || !last || !unpaired) return std::nullopt;
    return out;
}

}  // namespace

Result<KeptSnapshotFindings> findings(store::Connection& db, const Book& book, std::string_view account) {
    KeptSnapshotFindings out;
    KRV_TRY(out.pairs, snapshots::mismatches(db, book, account));
    KRV_TRY(const auto entries, snapshots::list(db, book, account));
    // Only entries for which snapshots::mismatch gives a value are kept.
    for (const SnapshotEntry& entry : entries)
        if (const auto mismatch = snapshots::mismatch(entry)) out.entries.emplace_back(entry.day, *mismatch);
    return out;
}

// The suffix is appended to the full name, extension included: "book.db" becomes
// "book.db-figures".
std::filesystem::path path_for(const std::filesystem::path& database) {
    return std::filesystem::path(database.string() + "-figures");
}

// Does not check names or size itself; write does both around this call.
std::string to_text(const KeptFigures& figures) {
    std::string text = head_line();
    text += '\n';
    const auto line = [&](std::initializer_list<std::string_view> fields) {
        bool first = true;
        for (std::string_view field : fields) {
            if (!first) text += '\t';
            text += field;
            first = false;
        }
        text += '\n';
    };
    const store::FileStamp& s = figures.stamp;
    // The strings made here are temporaries that last until the call ends, which is long enough
    // because `line` copies them into `text`.
    line({"stamp", std::to_string(s.device), std::to_string(s.inode), std::to_string(s.size),
          std::to_string(s.changed_ns), std::to_string(s.commits), std::to_string(s.status_changed_ns)});
    line({"first", notation::day_text(figures.first)});
    line({"last", notation::day_text(figures.last)});
    line({"unpaired", std::to_string(figures.unpaired)});
    for (const std::string& currency : figures.currencies) line({"unit", currency});
    for (const std::string& account : figures.accounts) line({"account", account});
    for (const auto& [account, found] : figures.snapshots) {
        // Comes before the account's pairs and entries because parsed looks the account up when it
        // meets them.
        line({"balances", account});
        for (const SnapshotMismatch& p : found.pairs)
            line({"pair", account, p.covered ? "1" : "0", notation::day_text(p.from), notation::day_text(p.to),
                  p.expected.to_string(), p.actual.to_string()});
        for (const auto& [day, mismatch] : found.entries)
            line({"entry", account, notation::day_text(day), mismatch.to_string()});
    }
    return text;
}

std::optional<KeptFigures> from_text(std::string_view text) {
    if (text.size() > kMostBytes) return std::nullopt;
    return parsed(text);
}

// A failed read and a refused text both come back as none, so the caller cannot tell them apart.
std::optional<KeptFigures> read(const std::filesystem::path& database) {
    Result<std::string> text = files::read_regular_file(path_for(database), kMostBytes);
    if (!text) return std::nullopt;
    return from_text(*text);
}

// Names are checked before anything is written: a currency "A\tB" would make a "unit" line of
// three fields, which parsed refuses.
Status write(const files::Writer& writer, const std::filesystem::path& database, const KeptFigures& figures) {
    for (const std::string& name : figures.currencies)
        if (!plain_name(name)) return fail("итоги: валюта с переводом строки");
    for (const std::string& name : figures.accounts)
        if (!plain_name(name)) return fail("итоги: счёт с переводом строки");
    for (const auto& [name, found] : figures.snapshots)
        if (!plain_name(name)) return fail("итоги: счёт с переводом строки");
    const std::string text = to_text(figures);
    // The same limit as in read, so a file too large to be read back is not put in place of the
    // last one.
    if (text.size() > kMostBytes) return fail("итоги: слишком много строк");
    return writer.replace(path_for(database), std::as_bytes(std::span(text)));
}

}  // namespace korvelin::ledger::kept_figures
