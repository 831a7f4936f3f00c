/*
 * Answers the questions a registry edit asks before it writes, and works out the folder of a new
 * account. The checks return success when the edit may go on and otherwise a failure with the text
 * for the user; the lookups return an empty optional when there is no such row. Everything here
 * only reads, so an answer holds until another write: a caller that acts on it needs the check and
 * the write in one transaction.
 */
#include "store/registry_lookup.hpp"

#include <fmt/format.h>

#include "base/unicode.hpp"
#include "store/query.hpp"

namespace korvelin::store::registry {
namespace {

// The Latin spelling of one lower-case Russian letter; nullptr when `c` is none.
const char* transliterate(char32_t c) {
    // Indexed by the distance from "а", so the order must follow the code points: "ж" is 6 places
    // on and gives "zh". The hard and soft signs give an empty string, not nullptr, so they vanish
    // instead of counting as unknown characters.
    static constexpr const char* kLetters[32] = {
        "a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o",  "p",
        "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "", "y", "", "e", "yu", "ya",
    };
    if (c >= U'а' && c <= U'я') return kLetters[c - U'а'];
    // "ё" lies outside the run from "а" to "я" in Unicode and needs a case of its own.
    if (c == U'ё') return "e";
    return nullptr;
}

// Counted in characters, not bytes: 200 Russian letters pass although they take 400 bytes in
// UTF-8.
constexpr std::size_t kMaxLabelChars = 200;
constexpr std::string_view kRefusedChar = "в названии недопустимый символ";
constexpr std::size_t kMaxNameChars = 200;

// No control character but the blanks, no invisible format character: such a character
// would end a line of the journal, show the name in another order, or make two names
// that look alike differ.
bool every_char_fits(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const unicode::CodePoint c = unicode::code_point_at(text, at);
        if (!unicode::fits_typed_name(c.value)) return false;
        at += c.length;
    }
    return true;
}

// No row is an empty optional rather than a failure; of several rows the first is taken.
template <class T>
Result<std::optional<T>> first_value(Connection& db, std::string_view sql, const auto& key) {
    KRV_TRY(auto rows, query_rows<T>(db, sql, key));
    if (rows.empty()) return std::optional<T>();
    return std::optional<T>(std::get<0>(rows.front()));
}

}  // namespace

// Looks only in the other kind's table: a future account name among party labels, a future party
// label among account names. A repeat within the same kind passes here.
Status name_taken(Connection& db, std::string_view text, bool as_account_name) {
    const std::string name(text);
    KRV_TRY(bool taken, as_account_name ? query_flag(db, "SELECT EXISTS(SELECT 1 FROM party WHERE label = ?)", name)
                                        : query_flag(db, "SELECT EXISTS(SELECT 1 FROM account WHERE name = ?)", name));
    if (!taken) return {};
    return fail(::fmt::format("«{}» уже {} в справочнике — у счёта и стороны названия должны различаться", text,
                              as_account_name ? "сторона" : "счёт"));
}

Status label_fits(Connection& db, std::string_view label) {
    const bool typed_fits = every_char_fits(label);
    if (typed_fits && unicode::char_count(label) <= kMaxLabelChars) return {};
    // The database is asked only about a label that breaks a rule. One that a party already bears
    // passes; otherwise a label that is both too long and holds a refused character is refused for
    // the character.
    KRV_TRY(bool stored, query_flag(db, "SELECT EXISTS(SELECT 1 FROM party WHERE label = ?)", std::string(label)));
    if (stored) return {};
    if (!typed_fits) return fail(std::string(kRefusedChar));
    return fail(::fmt::format("метка длиннее {} знаков", kMaxLabelChars));
}

Status name_fits(std::string_view name, std::optional<std::string_view> stored) {
    if (stored && *stored == name) return {};
    if (!every_char_fits(name)) return fail(std::string(kRefusedChar));
    if (unicode::char_count(name) <= kMaxNameChars) return {};
    return fail(::fmt::format("название длиннее {} знаков", kMaxNameChars));
}

// Works in two passes: each character is mapped to Latin letters, a digit or a hyphen, then the
// pieces between hyphens are joined by single ones. "Мой счёт №1" becomes "moy-schet--1" and then
// "moy-schet-1".
std::string folder_slug(std::string_view name) {
    std::string mapped;
    for (char32_t c : unicode::decode(unicode::to_lower(name))) {
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
            mapped += static_cast<char>(c);
        } else if (const char* latin = transliterate(c)) {
            mapped += latin;
        } else {
            mapped += '-';
        }
    }
    std::string slug;
    std::size_t start = 0;
    // The bound includes the size itself, so an empty text or a trailing hyphen gives one last
    // empty piece, which is skipped; start then moves past the size and ends the loop.
    while (start <= mapped.size()) {
        std::size_t end = mapped.find('-', start);
        if (end == std::string::npos) end = mapped.size();
        if (end > start) {
            if (!slug.empty()) slug += '-';
            slug.append(mapped, start, end - start);
        }
        start = end + 1;
    }
    return slug.empty() ? std::string("account") : slug;
}

Result<std::string> new_account_folder(Connection& db, std::string_view bank, std::string_view name) {
    const std::string base = ::fmt::format("{}/{}", bank, folder_slug(name));
    std::string folder = base;
    // Each suffix is put on the base, not on the previous try: after "-2" comes "-3", not "-2-3".
    // The folder returned is free but not reserved, as no row is written.
    for (int n = 2;; ++n) {
        KRV_TRY(bool taken, query_flag(db, "SELECT EXISTS(SELECT 1 FROM account WHERE folder = ?)", folder));
        if (!taken) return folder;
        folder = ::fmt::format("{}-{}", base, n);
    }
}

Status account_known(Connection& db, std::string_view folder) {
    KRV_TRY(bool known, query_flag(db, "SELECT EXISTS(SELECT 1 FROM account WHERE folder = ?)", folder));
    if (known) return {};
    constexpr std::size_t kShownChars = 60;
    const std::string_view shown = unicode::first_chars(folder, kShownChars);
    // The ellipsis appears only when the cut dropped something, which the byte sizes of the two
    // views show.
    return fail(::fmt::format("нет такого счёта: {}{}", shown, shown.size() < folder.size() ? "…" : ""));
}

Result<std::optional<std::string>> contract_account(Connection& db, std::string_view number) {
    return first_value<std::string>(db, "SELECT account FROM contract WHERE number = ?", std::string(number));
}

Result<std::optional<std::string>> party_label(Connection& db, std::int64_t id) {
    return first_value<std::string>(db, "SELECT label FROM party WHERE id = ?", id);
}

// Has three outcomes: empty for an unknown id, otherwise true or false. Testing the optional
// itself tells only that the party exists.
Result<std::optional<bool>> party_owner(Connection& db, std::int64_t id) {
    return first_value<bool>(db, "SELECT owner FROM party WHERE id = ?", id);
}

}  // namespace korvelin::store::registry
