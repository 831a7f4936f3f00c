/*
 * Builds statement files in memory, both well-formed ones and ones a reader has to refuse.
 * chain_xlsx and chain_xlsx_profile are a pair: sheet name, header texts and column order appear
 * in both and must change together. ofx_month returns a spec rather than bytes, so that a caller
 * can alter it before turning it into text, as the hostile OFX files do with the version and
 * charset.
 */
#include "support/sheet_files.hpp"

#include <fmt/format.h>

#include <chrono>

#include "base/decimal.hpp"
#include "support/bank_files.hpp"
#include "support/must.hpp"
#include "support/xlsx_builder.hpp"

namespace korvelin::testing {

std::string chain_xlsx(int break_at) {
    // Oldest first: 01.03 +1500 → 2500, 03.03 −500.50 → 1999.50, 05.03 −300 → 1699.50.
    struct Row {
        const char* day;
        const char* amount;
        const char* text;
        const char* balance;
    };
    const Row rows[] = {{"2024-03-05", "-300", "Аптека", "1699.5"},
                        {"2024-03-03", "-500.5", "Кафе «Ромашка»", "1999.5"},
                        {"2024-03-01", "1500", "Пополнение", "2500"}};
    SheetRows sheet{"Выписка", {{shared_cell("Дата"), shared_cell("Сумма"), shared_cell("Описание"), shared_cell("Остаток")}}};
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        std::string balance = r.balance;
        // Counts from the newest row: 1 turns 1699.5 into 1700.5, 2 changes the middle row, 3 the
        // oldest. Any other value leaves the chain whole.
        if (break_at == i + 1) balance = must(must(Decimal::parse(balance)).add(Decimal::from_kopecks(100))).to_string();
        // The newest balance is computed by the sheet from the row below it.
        const SheetCell balance_cell = i == 0 ? formula_cell("D3+B2", balance) : number_cell(balance);
        sheet.rows.push_back({date_cell(date_serial(r.day)), number_cell(r.amount), shared_cell(r.text), balance_cell});
    }
    // The second sheet gives the profile's sheet name something to choose between.
    return xlsx_bytes({sheet, {"Пояснения", {{inline_cell("Выписка по счёту")}}}});
}

bankfiles::Profile chain_xlsx_profile() {
    // Doubled braces are literal ones for fmt; the single {} takes the account number. Column
    // numbers count from zero in the order of the header.
    return profile_from_json(fmt::format(R"({{
        "name": "Банк таблиц счёт", "bank": "Банк таблиц", "format": "xlsx",
        "header": ["Дата", "Сумма", "Описание", "Остаток"],
        "encoding": null, "delimiter": null, "header_row": 0,
        "columns": {{"date": 0, "amount": 1, "description": [2], "balance": 3}},
        "date_format": "ДД.ММ.ГГГГ", "decimal_mark": ",", "amount_sign": "as_is",
        "outgoing": [], "skip": [], "pending": [], "account_number": "{}", "currency": null, "totals": {{}},
        "sheet": "Выписка"
    }})",
                                         kSheetAccount));
}

// The month must be 1 to 12. With an opening of 1000.00 and the defaults the closing is 1000.00 -
// 1500.00 + 4000.00 = 3500.00; a non-zero closing_off makes it disagree with the operations.
OfxSpec ofx_month(int month, std::string_view opening, std::string_view income, std::string_view closing_off) {
    OfxSpec spec;
    spec.account = std::string(kOfxAccount);
    const std::string ym = fmt::format("2024{:02}", month);
    const int next_year = month == 12 ? 2025 : 2024;
    const int next_month = month == 12 ? 1 : month + 1;
    spec.start = ym + "01";
    const unsigned last = static_cast<unsigned>(
        std::chrono::year_month_day_last(std::chrono::year(2024), std::chrono::month_day_last(std::chrono::month(month))).day());
    spec.end = fmt::format("{}{:02}", ym, last);
    // December rolls over: month 12 is stamped 20250101.
    spec.server_time = fmt::format("{}{:02}01093000.000[+3:MSK]", next_year, next_month);
    spec.operations = {{ym + "05120000.000[+3:MSK]", "-1500.00", fmt::format("M{}-1", month), "Кофейня «Зерно»", "оплата картой"},
                       {ym + "10", std::string(income), fmt::format("M{}-2", month), "Зарплата", ""}};
    Decimal closing = must(Decimal::parse(opening));
    closing = must(closing.add(must(Decimal::parse("-1500.00"))));
    closing = must(closing.add(must(Decimal::parse(income))));
    closing = must(closing.add(must(Decimal::parse(closing_off))));
    spec.closing = must(closing.rescale(2)).to_string();
    spec.closing_as_of = spec.end;
    return spec;
}

std::vector<HostileFile> hostile_sheet_and_ofx_files() {
    std::vector<HostileFile> files;
    const std::string head = "<worksheet><sheetData>";
    const std::string tail = "</sheetData></worksheet>";
    const std::string blanks(1 << 20, ' ');
    std::vector<ZipPart> bomb = xlsx_parts_around("");
    // Index 5 is the first sheet's part and index 6 the shared strings in what xlsx_parts_around
    // returns; the replacements here depend on that order. Size and checksum are worked out for
    // the full 600 MiB, so they agree with the content and the compression ratio is what gets the
    // file refused.
    bomb[5] = predeflated_part("xl/worksheets/sheet1.xml", deflated_repeat(head, blanks, 600, tail),
                               static_cast<std::uint32_t>(head.size() + 600 * blanks.size() + tail.size()),
                               repeat_crc(head, blanks, 600, tail));
    files.push_back({"bomb.xlsx", zip_bytes(bomb), "bomb.xlsx: часть xl/worksheets/sheet1.xml архива сжата больше чем в 200 раз"});

    const std::string honest = "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>";
    std::vector<ZipPart> many = xlsx_parts_around(honest);
    // The sheet itself is ordinary and the added parts are empty, so only their number is over the
    // limit of 10,000.
    for (int i = 0; i < 20'000; ++i) many.push_back({fmt::format("xl/media/p{}.bin", i), "", false});
    files.push_back({"many.xlsx", zip_bytes(many), "many.xlsx: в архиве больше 10000 частей"});

    files.push_back({"index.xlsx",
                     zip_bytes(xlsx_parts_around("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"
                                                 "</sheetData></worksheet>",
                                                 {"Дата"})),
                     "index.xlsx: ячейка A1 ссылается на общую строку 7, а их в файле 1"});

    std::vector<ZipPart> lying = xlsx_parts_around(honest);
    lying[5].stated_size = 4'000'000'000U;
    files.push_back({"lie.xlsx", zip_bytes(lying), "lie.xlsx: часть xl/worksheets/sheet1.xml архива повреждена"});

    // Each level repeats the one before ten times: a is 10 characters, b 100, c 1,000 and d
    // 10,000, so three uses of d would expand to 30,000. The expected words name the DTD
    // declaration, not the expanded size.
    const std::string laughs =
        "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>";
    files.push_back({"laughs.xlsx",
                     zip_bytes(xlsx_parts_around(laughs + "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&d;&d;&d;</t>"
                                                          "</is></c></row></sheetData></worksheet>")),
                     "laughs.xlsx: в XML объявлен DTD"});
    std::vector<ZipPart> external = xlsx_parts_around(honest);
    external[6].data = "<!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><sst><si><t>&x;</t></si></sst>";
    files.push_back({"external.xlsx", zip_bytes(external), "external.xlsx: в XML объявлен DTD"});

    OfxSpec xml = ofx_month(1, "0.00");
    xml.version = 2;
    xml.charset = "UTF-8";
    const std::string text = ofx_text(xml);
    const std::size_t body = text.find("<OFX>");
    // The declaration goes between the OFX header and the root element. "Зарплата" is the name
    // ofx_month gives its second operation; if either text were not found, substr or replace would
    // throw.
    std::string ofx_laughs = text.substr(0, body) + laughs + text.substr(body);
    ofx_laughs.replace(ofx_laughs.find("Зарплата"), std::string("Зарплата").size(), "&d;&d;&d;");
    files.push_back({"laughs.ofx", ofx_laughs, "laughs.ofx: в XML объявлен DTD"});
    std::string ofx_external =
        text.substr(0, body) + "<!DOCTYPE OFX [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + text.substr(body);
    ofx_external.replace(ofx_external.find("Зарплата"), std::string("Зарплата").size(), "&x;");
    files.push_back({"external.ofx", ofx_external, "external.ofx: в XML объявлен DTD"});
    return files;
}

// The bytes are windows-1251 whatever charset the spec names, so a test can make the two disagree.
std::string ofx_month_bytes(const OfxSpec& spec) { return encoded(ofx_text(spec), FixtureEncoding::windows1251); }

}  // namespace korvelin::testing
