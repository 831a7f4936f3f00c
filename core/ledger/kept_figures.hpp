#pragma once
// What the start's first figures need of the whole history, kept in a file beside the
// database by the last whole book built on it, stamped with the database file as that
// book read it: the month's overview at the next start is worked out from the month's
// own operations and these, while the stamp still matches (see view/first_figures.hpp).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "base/writer.hpp"
#include "ledger/snapshots.hpp"
#include "store/file_stamp.hpp"

namespace korvelin::ledger {

// An account's hand-entered balances that do not agree, over the whole history: the
// pairs that do not add up and the balances the statements disagree with (by how much).
struct KeptSnapshotFindings {
    std::vector<SnapshotMismatch> pairs;
    std::vector<std::pair<Day, Decimal>> entries;
};

struct KeptFigures {
    store::FileStamp stamp;
    // The whole book's extent: every operation's own date and booking day within.
    Day first;
    Day last;
    std::vector<std::string> currencies;  // sorted
    std::vector<std::string> accounts;    // the folders with operations, sorted
    // Own transfers standing without a second side over the whole book.
    std::uint64_t unpaired = 0;
    // By folder, every account with a hand-entered balance.
    std::map<std::string, KeptSnapshotFindings, std::less<>> snapshots;
};

namespace kept_figures {

// The file beside the database: its name and "-figures".
std::filesystem::path path_for(const std::filesystem::path& database);

// Bounded, strict: anything else than what `write` of this version writes reads as none.
// Read as the data folder's files are (files::read_regular_file).
std::optional<KeptFigures> read(const std::filesystem::path& database);
// Through a file of its own renamed over the last one (`writer`'s replace); readable by
// the owner alone.
Status write(const files::Writer& writer, const std::filesystem::path& database, const KeptFigures& figures);

std::string to_text(const KeptFigures& figures);
std::optional<KeptFigures> from_text(std::string_view text);

// The account's findings as the whole book gives them.
Result<KeptSnapshotFindings> findings(store::Connection& db, const Book& book, std::string_view account);

// The most a kept file may hold.
inline constexpr std::size_t kMostBytes = 16u << 20;

}  // namespace kept_figures
}  // namespace korvelin::ledger
