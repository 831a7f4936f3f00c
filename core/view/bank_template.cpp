#include "view/bank_template.hpp"

#include <array>
#include <string>
#include <vector>

namespace korvelin::view::completeness {
namespace {

struct BankSource {
    std::string_view pattern;
    std::string_view name;
    std::string_view bank;
};

// The order matters: "Сбер" before "ВТБ" for a text naming both.
constexpr std::array<BankSource, 11> kBanks{{
    {R"(ДОМ\.?\s?РФ)", "ДОМ.РФ", "dom-rf"},
    {"Т-Банк|Тинькофф|Tinkoff", "Т-Банк", "t-bank"},
    {"Альфа|Alfa", "Альфа-Банк", "alfa"},
    {"Wildberries|Вайлдберриз", "Wildberries Банк", ""},
    {"Озон|Ozon", "Озон Банк", "ozon"},
    {"Яндекс|Yandex", "Яндекс Банк", "yandex"},
    {"Сбер", "Сбербанк", "sber"},
    {"ВТБ", "ВТБ", ""},
    {"Россельхоз|РСХБ", "РСХБ", "rshb"},
    {"Цифра", "Цифра банк", "cifra"},
    {"Freedom|Фридом", "Freedom", "freedom"},
}};

std::vector<BankTemplate> compile_table() {
    std::vector<BankTemplate> table;
    table.reserve(kBanks.size());
    for (const BankSource& source : kBanks)
        table.push_back({regex::compile_static("(?i)" + std::string(source.pattern)), source.name, source.bank});
    return table;
}

}  // namespace

std::span<const BankTemplate> bank_template() {
    static const std::vector<BankTemplate> table = compile_table();
    return table;
}

std::optional<SourceGuess> guess_source(std::string_view text) {
    for (const BankTemplate& row : bank_template())
        if (regex::is_match(*row.pattern, text)) return SourceGuess{row.name, row.bank};
    return std::nullopt;
}

}  // namespace korvelin::view::completeness
