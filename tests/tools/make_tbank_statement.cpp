// make-tbank-statement SPEC.json OUT.pdf: the builder's one-page T-Bank statement for
// browser tests. SPEC is {"account": "408…", "from": "YYYY-MM-DD", "to": …, "made": …,
// "rows": [{"day": …, "kopecks": -12000, "description": "…"}]}.
// make-tbank-statement --pages N [--dense] OUT.pdf: the long T-Bank statement of the
// benchmarks, twenty operations a page; with --dense, of the layout's densest rows (a
// one-word description, no card cell). Exit status 0 on success, 1 with a message on
// standard error.
#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "support/statement_layout.hpp"
#include "support/tbank_statement.hpp"

namespace {

using nlohmann::json;
using namespace korvelin;

// A value that is not an object, an absent key and a value of another type all give the same
// error. The order of the tests matters: at() throws on a non-object or an absent key, so it runs
// only after the first two have passed.
Result<std::string> text_at(const json& obj, const char* key) {
    if (!obj.is_object() || !obj.contains(key) || !obj.at(key).is_string())
        return fail(std::string("«") + key + "»: ожидается строка");
    return obj.at(key).get<std::string>();
}

// A failure of text_at is passed on as it is; text that is there but is no ISO date gets an error
// naming both the key and the text.
Result<Day> day_at(const json& obj, const char* key) {
    KRV_TRY(const std::string text, text_at(obj, key));
    auto day = day::parse(text, DayForm::Iso);
    if (!day) return fail(std::string("«") + key + "»: не дата " + text);
    return *day;
}

// Filled by read_spec; the rows keep the order of the JSON array.
struct Spec {
    std::string account;
    Day from;
    Day to;
    Day made;
    std::vector<testing::TBankRow> rows;
};

Result<Spec> read_spec(const std::string& text) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line turns into an ordinary error.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return fail("ожидается объект JSON");
    Spec spec;
    KRV_TRY(spec.account, text_at(root, "account"));
    KRV_TRY(spec.from, day_at(root, "from"));
    KRV_TRY(spec.to, day_at(root, "to"));
    KRV_TRY(spec.made, day_at(root, "made"));
    if (!root.contains("rows") || !root.at("rows").is_array()) return fail("«rows»: ожидается массив");
    for (const json& row : root.at("rows")) {
        testing::TBankRow r;
        KRV_TRY(r.day, day_at(row, "day"));
        KRV_TRY(r.description, text_at(row, "description"));
        // No object check is needed here, as day_at has already refused a row that is not one. The
        // amount must be a JSON integer: -12000 passes, 120.0 and "120" do not.
        if (!row.contains("kopecks") || !row.at("kopecks").is_number_integer())
            return fail("«kopecks»: ожидается целое число");
        r.kopecks = row.at("kopecks").get<std::int64_t>();
        spec.rows.push_back(std::move(r));
    }
    // The statement has one page, so 18 rows pass and 19 fail. A faulty row is reported before an
    // excess of rows, since the count is tested after the loop.
    if (spec.rows.size() > 18) return fail("«rows»: на странице не больше 18 строк");
    return spec;
}

// The long statement of `pages` pages (given as text) into `out`.
int long_statement(const std::string& pages_text, bool dense, const char* out) {
    int pages = 0;
    const auto [end, ec] = std::from_chars(pages_text.data(), pages_text.data() + pages_text.size(), pages);
    // The whole text must be the number: "12x" stops short of the end and "" yields an error code,
    // while "-5" parses and is refused by the range.
    if (ec != std::errc() || end != pages_text.data() + pages_text.size() || pages < 1 || pages > 20'000) {
        std::cerr << "число страниц от 1 до 20000: " << pages_text << "\n";
        return 2;
    }
    const testing::Layout layout = dense ? testing::dense_tbank_statement(pages) : testing::long_tbank_statement(pages);
    if (auto written = testing::write_statement_pdf(testing::layout_pdf(layout), out); !written) {
        std::cerr << written.error() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

// The --pages forms are recognised first, by argument count and flag position, so --dense counts
// only between N and OUT.pdf. What remains must be the two-argument SPEC form.
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--pages") return long_statement(argv[2], false, argv[3]);
    if (argc == 5 && std::string(argv[1]) == "--pages" && std::string(argv[3]) == "--dense")
        return long_statement(argv[2], true, argv[4]);
    if (argc != 3) {
        std::cerr << "использование: make-tbank-statement SPEC.json OUT.pdf | --pages N [--dense] OUT.pdf\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        std::cerr << "описание выписки не читается: " << argv[1] << "\n";
        return 1;
    }
    // Errors inside the spec carry no file name, so the path is put before them here.
    const auto spec = read_spec(text);
    if (!spec) {
        std::cerr << argv[1] << ": " << spec.error() << "\n";
        return 1;
    }
    const auto layout = testing::tbank_statement_of(spec->from, spec->to, spec->made, spec->rows, spec->account);
    if (auto written = testing::write_statement_pdf(testing::layout_pdf(layout), argv[2]); !written) {
        std::cerr << written.error() << "\n";
        return 1;
    }
    return 0;
}
