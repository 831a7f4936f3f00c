#include "bankfiles/pdf_statements.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bankfiles/cells.hpp"
#include "bankfiles/file_statements.hpp"
#include "bankfiles/file_texts.hpp"
#include "bankfiles/profile_rows.hpp"
#include "bankfiles/table.hpp"
#include "base/unicode.hpp"

namespace korvelin::bankfiles {
namespace {

// The most characters one operation's text may take, its wrapped lines joined.
constexpr std::size_t kMaxRowChars = 4096;
// A line continues the row above it when its top edge lies within this many of that
// line's tallest glyph boxes below the row line's top edge.
constexpr double kContinuationSpacing = 1.5;
// Header lines are matched on the file's first pages only.
constexpr unsigned kHeaderPages = 2;
// Digits of an account number.
constexpr std::size_t kAccountDigits = 20;

std::string folded(std::string_view text) { return unicode::to_lower(unicode::squeeze_spaces(text)); }

// One line of the file as the profile sees it.
struct CutLine {
    unsigned page = 0;
    double top = 0;
    double tallest = 0;
    std::string text;                // every word, bands ignored, joined by one blank
    std::vector<std::string> cells;  // each column's words joined by one blank
};

// The column a word's middle lies in; none left of the first or right of the last edge.
std::optional<std::size_t> column_of(const std::vector<double>& edges, const pdf::Word& word) {
    const double middle = (word.x0 + word.x1) / 2;
    if (!(middle >= edges.front() && middle <= edges.back())) return std::nullopt;
    const auto above = std::upper_bound(edges.begin(), edges.end(), middle);
    const auto column = static_cast<std::size_t>(above - edges.begin());
    return std::min(column, edges.size() - 1) - 1;
}

// The lines of the words [first, last) (one page's, or the first pages').
std::vector<CutLine> cut_lines(const std::vector<pdf::Word>& words, std::size_t first, std::size_t last,
                               const std::vector<double>& edges) {
    std::vector<CutLine> out;
    for (const pdf::WordLine& line : pdf::word_lines(words, first, last)) {
        CutLine& cut = out.emplace_back();
        cut.page = line.page;
        cut.top = line.top;
        cut.tallest = line.tallest;
        cut.text = unicode::squeeze_spaces(pdf::line_text(line, words));
        cut.cells.resize(edges.size() - 1);
        for (const std::size_t i : line.words) {
            const pdf::Word& word = words[i];
            const std::optional<std::size_t> column = column_of(edges, word);
            if (!column) continue;
            std::string& cell = cut.cells[*column];
            if (!cell.empty()) cell.push_back(' ');
            cell += word.text;
        }
    }
    return out;
}

// The header's cells as lines are compared with them.
std::vector<std::string> folded_header(const Profile& profile) {
    std::vector<std::string> cells;
    for (const std::string& cell : profile.header) cells.push_back(folded(cell));
    return cells;
}

// Whether `count` lines from `at`, on one page, cut into the header's cells.
bool header_at(const std::vector<CutLine>& lines, std::size_t at, std::size_t count,
               const std::vector<std::string>& header) {
    if (at + count > lines.size()) return false;
    for (std::size_t c = 0; c < header.size(); ++c) {
        std::string cell;
        for (std::size_t l = at; l < at + count; ++l) {
            if (lines[l].page != lines[at].page) return false;
            const std::string& part = lines[l].cells[c];
            if (part.empty()) continue;
            if (!cell.empty()) cell.push_back(' ');
            cell += part;
        }
        if (folded(cell) != header[c]) return false;
    }
    return true;
}

bool starts_with_any(const std::string& folded_text, const std::vector<std::string>& folded_starts) {
    return std::any_of(folded_starts.begin(), folded_starts.end(),
                       [&](const std::string& start) { return folded_text.starts_with(start); });
}

std::vector<std::string> folded_all(const std::optional<std::vector<std::string>>& texts) {
    std::vector<std::string> out;
    if (texts)
        for (const std::string& text : *texts) out.push_back(folded(text));
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of a blank a number's digits may be grouped by at `at` (a space, NBSP,
// thin or narrow NBSP, an apostrophe); 0 for none.
std::size_t group_blank(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with(" ") || rest.starts_with("'")) return 1;
    if (rest.starts_with("\u00A0")) return 2;
    if (rest.starts_with("\u2009") || rest.starts_with("\u202F")) return 3;
    return 0;
}

std::size_t digits_at(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && is_digit(text[at + n])) ++n;
    return n;
}

// The length of a sign ('-', '+', U+2212, an en dash) ending right at `end`; 0 for none.
std::size_t sign_before(std::string_view text, std::size_t end, bool& negative) {
    const std::string_view head = text.substr(0, end);
    for (const auto& [sign, minus] : {std::pair{std::string_view("-"), true}, std::pair{std::string_view("+"), false},
                                      std::pair{std::string_view("\u2212"), true},
                                      std::pair{std::string_view("\u2013"), true}}) {
        if (!head.ends_with(sign)) continue;
        // A sign stands alone: a dash inside a word or after a digit is no sign.
        const std::size_t at = end - sign.size();
        if (at > 0 && text[at - 1] != ' ' && text[at - 1] != ':') return 0;
        negative = minus;
        return sign.size();
    }
    return 0;
}

// The first amount in `text` from `from`: a sign right before it (one blank between
// allowed), its digits in groups of three where blanks part them, the decimal mark and
// one or two digits. Written plainly ("-1234.50") for the cell reader; none where the
// text holds no amount.
std::optional<std::string> first_amount(std::string_view text, std::size_t from, char mark) {
    std::size_t at = from;
    while (at < text.size()) {
        if (!is_digit(text[at]) || (at > 0 && is_digit(text[at - 1]))) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        std::string digits(text.substr(at, digits_at(text, at)));
        at += digits.size();
        // Groups of three after the first group of one to three digits.
        if (digits.size() <= 3) {
            for (;;) {
                const std::size_t blank = group_blank(text, at);
                if (blank == 0 || digits_at(text, at + blank) != 3) break;
                digits.append(text.substr(at + blank, 3));
                at += blank + 3;
            }
        }
        std::string decimals;
        if (at < text.size() && text[at] == mark) {
            const std::size_t n = digits_at(text, at + 1);
            if (n == 1 || n == 2) {
                decimals = std::string(text.substr(at + 1, n));
                at += 1 + n;
            }
        }
        // A date, a time or a number of other marks is no amount: it is passed over whole.
        const bool continued = at < text.size() && (is_digit(text[at]) || ((text[at] == '.' || text[at] == ',' ||
                                                                              text[at] == '/' || text[at] == ':') &&
                                                                             at + 1 < text.size() &&
                                                                             is_digit(text[at + 1])));
        if (continued) {
            while (at < text.size() && (is_digit(text[at]) || text[at] == '.' || text[at] == ',' || text[at] == '/' ||
                                        text[at] == ':' || text[at] == '-'))
                ++at;
            continue;
        }
        bool negative = false;
        std::size_t sign_end = start;
        if (start > 0 && text[start - 1] == ' ') sign_end = start - 1;
        if (sign_before(text, start, negative) == 0 && sign_end != start) sign_before(text, sign_end, negative);
        std::string plain = negative ? "-" : "";
        plain += digits;
        if (!decimals.empty()) plain += "." + decimals;
        return plain;
    }
    return std::nullopt;
}

// The length of a date in `format` written in a text.
std::size_t date_length(std::string_view format) { return format == "ДД.ММ.ГГ" ? 8 : 10; }

// The days in `text` from `from`, at most `most` of them.
std::vector<Day> days_in(std::string_view text, std::size_t from, std::string_view format, std::size_t most) {
    std::vector<Day> days;
    const std::size_t size = date_length(format);
    for (std::size_t at = from; at + size <= text.size() && days.size() < most; ++at) {
        if (!is_digit(text[at]) || (at > 0 && is_digit(text[at - 1]))) continue;
        if (at + size < text.size() && is_digit(text[at + size])) continue;
        if (Result<CellDay> day = parse_day(text.substr(at, size), format)) {
            days.push_back(day->day);
            at += size - 1;
        }
    }
    return days;
}

// The first twenty digits from `from`, blanks between them allowed, ended by any other sign.
std::optional<std::string> account_in(std::string_view text, std::size_t from) {
    std::size_t at = from;
    while (at < text.size() && !is_digit(text[at])) ++at;
    std::string digits;
    while (at < text.size() && digits.size() < kAccountDigits) {
        if (is_digit(text[at])) {
            digits.push_back(text[at++]);
            continue;
        }
        const std::size_t blank = text.substr(at).starts_with("\u00A0") ? 2 : text[at] == ' ' ? 1 : 0;
        if (blank == 0 || at + blank >= text.size() || !is_digit(text[at + blank])) break;
        at += blank;
    }
    if (digits.size() != kAccountDigits) return std::nullopt;
    return digits;
}

// Where a label ends in a line's text, case-folded; none where the line has no such label.
std::optional<std::size_t> label_end(const std::string& text, const std::string& folded_text,
                                     const std::string& folded_label) {
    // Case folding keeps a text's length but for a few letters: positions found in the
    // folded text are then sought in the text as it stands.
    if (folded_text.size() == text.size()) {
        const std::size_t at = folded_text.find(folded_label);
        if (at == std::string::npos) return std::nullopt;
        return at + folded_label.size();
    }
    const std::size_t at = text.find(folded_label);
    if (at == std::string::npos) return std::nullopt;
    return at + folded_label.size();
}

// A label's figure as the file prints it, where it was found.
template <class T>
struct Found {
    T value;
    unsigned page = 0;
};

struct Labelled {
    std::vector<Found<std::string>> accounts;
    std::optional<std::pair<Day, Day>> period;
    std::optional<Decimal> opening;
    std::optional<Decimal> closing;
    std::optional<Decimal> income;
    std::optional<Decimal> spending;
};

// One label of the profile as it is sought. A label that stands with no figure after it
// (in a sentence of the page's head, say) is passed over there.
struct Seek {
    std::optional<std::string> shown;   // as the profile gives it
    std::optional<std::string> folded;  // as it is compared
    std::string_view figure;            // what follows it, for the refusal
    std::optional<unsigned> bare_page;  // the first page it stood on with no figure
};

Seek seek(const std::optional<std::string>& label, std::string_view figure) {
    if (!label) return Seek{std::nullopt, std::nullopt, figure, std::nullopt};
    return Seek{label, folded(*label), figure, std::nullopt};
}

struct LabelReader {
    const Profile& profile;
    char mark;
    Seek account;
    Seek period;
    Seek opening;
    Seek closing;
    Seek income;
    Seek spending;
    Labelled found;
};

// Where the label ends on the line; none where it is not there.
std::optional<std::size_t> seek_on(const Seek& label, const CutLine& line, const std::string& folded_text) {
    if (!label.folded) return std::nullopt;
    return label_end(line.text, folded_text, *label.folded);
}

void bare(Seek& label, const CutLine& line) {
    if (!label.bare_page) label.bare_page = line.page;
}

Result<std::optional<Decimal>> amount_after(LabelReader& r, Seek& label, const CutLine& line,
                                            const std::string& folded_text) {
    const std::optional<std::size_t> end = seek_on(label, line, folded_text);
    if (!end) return std::optional<Decimal>();
    const std::optional<std::string> plain = first_amount(line.text, *end, r.mark);
    if (!plain) {
        bare(label, line);
        return std::optional<Decimal>();
    }
    Result<Decimal> amount = parse_amount(*plain, '.');
    if (!amount)
        return fail(::fmt::format("на странице {} после подписи «{}»: {}", line.page + 1, *label.shown, amount.error()));
    return std::optional<Decimal>(*amount);
}

// Seeks the labels on one line that is neither a row nor its continuation; whether a
// figure of one was found there.
Result<bool> read_labels(LabelReader& r, const CutLine& line) {
    const std::string folded_text = unicode::to_lower(line.text);
    bool any = false;
    if (const std::optional<std::size_t> end = seek_on(r.account, line, folded_text)) {
        if (const std::optional<std::string> number = account_in(line.text, *end)) {
            r.found.accounts.push_back({*number, line.page});
            any = true;
        } else {
            bare(r.account, line);
        }
    }
    if (const std::optional<std::size_t> end = seek_on(r.period, line, folded_text)) {
        const std::vector<Day> days = days_in(line.text, *end, r.profile.date_format, 2);
        if (days.size() == 2) {
            if (!r.found.period) r.found.period = std::pair{days[0], days[1]};
            any = true;
        } else {
            bare(r.period, line);
        }
    }
    // The opening is the file's first; the closing and the turnovers its last.
    const auto take = [&](Seek& label, std::optional<Decimal>& into, bool first) -> Status {
        KRV_TRY(const std::optional<Decimal> amount, amount_after(r, label, line, folded_text));
        if (!amount) return {};
        any = true;
        if (!first || !into) into = amount;
        return {};
    };
    KRV_CHECK(take(r.opening, r.found.opening, true));
    KRV_CHECK(take(r.closing, r.found.closing, false));
    KRV_CHECK(take(r.income, r.found.income, false));
    KRV_CHECK(take(r.spending, r.found.spending, false));
    return any;
}

// A label given but never found with its figure refuses the file.
Status all_found(const LabelReader& r) {
    const Labelled& f = r.found;
    for (const auto& [label, found] : {std::pair{&r.account, !f.accounts.empty()}, std::pair{&r.period, f.period.has_value()},
                                       std::pair{&r.opening, f.opening.has_value()},
                                       std::pair{&r.closing, f.closing.has_value()},
                                       std::pair{&r.income, f.income.has_value()},
                                       std::pair{&r.spending, f.spending.has_value()}}) {
        if (!label->shown || found) continue;
        if (label->bare_page)
            return fail(::fmt::format("на странице {} после подписи «{}» нет {}", *label->bare_page + 1, *label->shown,
                                      label->figure));
        return fail(::fmt::format("в файле нет подписи «{}»", *label->shown));
    }
    return {};
}

// The statement's account: the profile's, the label's, and they agree.
Result<std::string> account_of(const Profile& profile, const Labelled& found) {
    if (found.accounts.empty()) return *profile.account_number;
    const std::string& first = found.accounts.front().value;
    for (const Found<std::string>& other : found.accounts)
        if (other.value != first) return fail(::fmt::format("в файле несколько счетов: {}, {}", first, other.value));
    if (profile.account_number && unicode::strip_whitespace(*profile.account_number) != first)
        return fail(::fmt::format("в разметке счёт {}, а в файле {}", *profile.account_number, first));
    return first;
}

// A row of the table being read: its cells and where it starts, for messages.
struct PdfRow {
    std::vector<std::string> cells;
    std::size_t chars = 0;
    unsigned page = 0;
    std::string start;  // the first characters of its first line
};

constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

// The first characters of a line as messages quote it.
std::string quoted_start(const CutLine& line) { return std::string(unicode::first_chars(line.text, 40)); }

std::size_t chars_of(const std::vector<std::string>& cells) {
    std::size_t n = 0;
    for (const std::string& cell : cells) n += unicode::char_count(cell);
    return n;
}

Error stray(const CutLine& line) {
    return fail(::fmt::format("на странице {} строка не читается как операция: «{}»", line.page + 1,
                              unicode::first_chars(line.text, 80)));
}

Error too_long(unsigned page, std::string_view start) {
    return fail(::fmt::format("на странице {} текст операции длиннее {} знаков: «{}»", page + 1, kMaxRowChars, start));
}

bool has_text(const std::vector<std::string>& cells, ProfileColumns::Column column) {
    return column && *column < cells.size() && !cells[*column].empty();
}

}  // namespace

bool pdf_header_matches(const pdf::PageWords& words, const Profile& profile) {
    if (profile.format != "pdf" || !profile.bands || profile.bands->size() < 2 ||
        profile.header.size() + 1 != profile.bands->size())
        return false;
    // Words come page by page: the first pages' are the first words.
    const auto past = std::find_if(words.words.begin(), words.words.end(),
                                   [](const pdf::Word& word) { return word.page >= kHeaderPages; });
    const auto shown = static_cast<std::size_t>(past - words.words.begin());
    const std::vector<CutLine> lines = cut_lines(words.words, 0, shown, *profile.bands);
    const std::vector<std::string> header = folded_header(profile);
    const std::size_t count = profile.header_lines.value_or(1);
    for (std::size_t at = 0; at < lines.size(); ++at)
        if (header_at(lines, at, count, header)) return true;
    return false;
}

std::vector<Profile> pdf_profiles_matching(const pdf::PageWords& words, const std::vector<Profile>& profiles) {
    std::vector<Profile> found;
    for (const Profile& profile : profiles)
        if (pdf_header_matches(words, profile)) found.push_back(profile);
    return found;
}

Result<FileStatements> pdf_statements(const pdf::PageWords& words, const Profile& profile, const ImportChoices& choices) {
    if (profile.format != "pdf" || !profile.bands || !profile.labels || profile.bands->size() < 3 ||
        profile.header.size() + 1 != profile.bands->size())
        return fail(::fmt::format("разметка «{}» не для PDF", profile.name));
    // A file that is not of the profile's layout is told so before any line of it is judged.
    if (!pdf_header_matches(words, profile))
        return fail(::fmt::format("в файле нет заголовка разметки «{}»", profile.name));
    const ProfileColumns& c = profile.columns;
    const std::vector<std::string> header = folded_header(profile);
    const std::size_t header_count = profile.header_lines.value_or(1);
    const std::vector<std::string> ends = folded_all(profile.end);
    const std::vector<std::string> skips = folded_all(profile.skip_lines);

    // The columns a wrapped line may hold text in, and those a line that is no row may not.
    std::vector<bool> wraps(profile.header.size(), false);
    for (const std::uint32_t column : c.description) wraps[column] = true;
    if (c.counterparty) wraps[*c.counterparty] = true;
    const std::vector<ProfileColumns::Column> figures = {c.amount, c.debit, c.credit, c.balance, c.op_amount};

    const ProfileLabels& l = *profile.labels;
    LabelReader labels{profile,
                       profile.decimal_mark == "." ? '.' : ',',
                       seek(l.account, "номера счёта из 20 цифр"),
                       seek(l.period, "двух дат"),
                       seek(l.opening, "суммы"),
                       seek(l.closing, "суммы"),
                       seek(l.income, "суммы"),
                       seek(l.spending, "суммы"),
                       {}};

    std::vector<PdfRow> rows;
    bool ended = false;
    // A page at a time: a row never continues onto the next page, and only the rows are
    // kept from page to page.
    for (std::size_t first = 0; first < words.words.size();) {
        std::size_t last = first;
        while (last < words.words.size() && words.words[last].page == words.words[first].page) ++last;
        const std::vector<CutLine> lines = cut_lines(words.words, first, last, *profile.bands);
        first = last;

        // The lines above the page's header are its head.
        std::size_t body = 0;
        for (std::size_t h = 0; h < lines.size(); ++h) {
            if (header_at(lines, h, header_count, header)) {
                body = h;
                break;
            }
        }
        // The row the next lines may continue (none: kNoRow), and the last line it holds.
        std::size_t open = kNoRow;
        std::size_t open_line = 0;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            const CutLine& line = lines[at];
            const bool head = at < body;
            if (!ended && header_at(lines, at, header_count, header)) {
                at += header_count - 1;
                open = kNoRow;
                continue;
            }
            const std::string text = folded(line.text);
            if (!ended && !head && starts_with_any(text, ends)) ended = true;
            if (!ended && !head && !starts_with_any(text, skips)) {
                if (c.date && parse_day(line.cells[*c.date], profile.date_format)) {
                    const std::size_t chars = chars_of(line.cells) + line.cells.size();
                    if (chars > kMaxRowChars) return too_long(line.page, quoted_start(line));
                    rows.push_back(PdfRow{line.cells, chars, line.page, quoted_start(line)});
                    open = rows.size() - 1;
                    open_line = at;
                    continue;
                }
                if (open != kNoRow) {
                    PdfRow& row = rows[open];
                    const CutLine& upper = lines[open_line];
                    bool only_wraps = true;
                    bool any = false;
                    for (std::size_t col = 0; col < line.cells.size(); ++col) {
                        if (line.cells[col].empty()) continue;
                        any = true;
                        only_wraps = only_wraps && wraps[col];
                    }
                    if (any && only_wraps && line.top - upper.top <= kContinuationSpacing * upper.tallest) {
                        for (std::size_t col = 0; col < line.cells.size(); ++col) {
                            if (line.cells[col].empty()) continue;
                            std::string& cell = row.cells[col];
                            if (!cell.empty()) cell.push_back(' ');
                            cell += line.cells[col];
                            row.chars += unicode::char_count(line.cells[col]) + 1;
                        }
                        if (row.chars > kMaxRowChars) return too_long(row.page, row.start);
                        open_line = at;
                        continue;
                    }
                }
            }
            open = kNoRow;
            KRV_TRY(const bool labelled, read_labels(labels, line));
            if (ended || head || labelled || starts_with_any(text, skips)) continue;
            for (const ProfileColumns::Column column : figures)
                if (has_text(line.cells, column)) return stray(line);
        }
    }
    KRV_CHECK(all_found(labels));
    Profile mapping = profile;
    KRV_TRY(mapping.account_number, account_of(profile, labels.found));

    Table table;
    table.rows.reserve(rows.size());
    for (const PdfRow& row : rows) {
        std::string joined;
        for (std::size_t col = 0; col < row.cells.size(); ++col) {
            if (col > 0) joined.push_back(kCellSeparator);
            joined += row.cells[col];
        }
        table.rows.push_back(std::move(joined));
    }
    const RowName where = [&](std::size_t index) {
        return ::fmt::format("на странице {} в строке «{}»", rows[index].page + 1, rows[index].start);
    };
    KRV_TRY(ProfileRows mapped, profile_rows(table, 0, mapping, where));

    FileFigures printed;
    const Labelled& found = labels.found;
    printed.printed.opening = found.opening;
    printed.printed.closing = found.closing;
    if (found.income) printed.printed.income = found.income->abs();
    if (found.spending) printed.printed.spending = found.spending->abs();
    printed.printed.picked = true;
    if (found.period) {
        printed.from = found.period->first;
        printed.to = found.period->second;
    }
    printed.named = found.opening || found.closing || found.income || found.spending || found.period;
    KRV_TRY(FileStatements file, climbed_statements(std::move(mapped), printed, choices));
    // Texts and amounts as every bank file's are stored: names cleaned, amounts at kopecks.
    KRV_CHECK(take_file_texts(file));
    KRV_CHECK(amounts_at_kopecks(file));
    return file;
}

}  // namespace korvelin::bankfiles
