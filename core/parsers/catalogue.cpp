#include "parsers/catalogue.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "parsers/alfa.hpp"
#include "parsers/cifra.hpp"
#include "parsers/domrf.hpp"
#include "parsers/freedom.hpp"
#include "parsers/ozon.hpp"
#include "parsers/rshb.hpp"
#include "parsers/sber.hpp"
#include "parsers/tbank.hpp"
#include "parsers/yandex.hpp"

namespace korvelin::parsers {
namespace {

// The identity row of a bank id. An id with no row in statement::kBankIdentities stops
// the build here, the message naming the id's constant and the row it is used in.
template <const std::string_view& Id>
consteval statement::BankIdentity identity_of() {
    static_assert(!statement::bank_identity(Id).id.empty(),
                  "a bank of the catalogue has no identity row in statement::kBankIdentities");
    return statement::bank_identity(Id);
}

// Both orders are behaviour: a statement two detectors accept, or a text naming two
// banks, goes to the earlier place.
constexpr Bank kBanks[] = {
    {.identity = identity_of<tbank::kBankId>(), .document = "«Справка о движении средств» по счёту",
     .format_place = 2, .format = {tbank::detect, tbank::parse},
     .mention_place = 2, .mention = "Т-Банк|Тинькофф|Tinkoff"},
    {.identity = identity_of<alfa::kBankId>(), .document = "«Выписка по счёту»",
     .format_place = 4, .format = {alfa::detect, alfa::parse},
     .mention_place = 3, .mention = "Альфа|Alfa"},
    {.identity = identity_of<domrf::kBankId>(), .document = "«Выписка по счёту», отдельно по каждому договору",
     .format_place = 5, .format = {domrf::detect, domrf::parse},
     .mention_place = 1, .mention = R"(ДОМ\.?\s?РФ)"},
    {.identity = identity_of<yandex::kBankId>(), .document = "«Выписка по договору»",
     .format_place = 6, .format = {yandex::detect, yandex::parse},
     .mention_place = 6, .mention = "Яндекс|Yandex"},
    {.identity = identity_of<ozon::kBankId>(), .document = "«Справка о движении средств»",
     .format_place = 8, .format = {ozon::detect, ozon::parse},
     .mention_place = 5, .mention = "Озон|Ozon"},
    {.identity = identity_of<rshb::kBankId>(), .document = "«Выписка по карточному счёту»",
     .format_place = 7, .format = {rshb::detect, rshb::parse},
     .mention_place = 9, .mention = "Россельхоз|РСХБ"},
    {.identity = identity_of<cifra::kBankId>(), .document = "«Выписка по лицевому счёту»",
     .format_place = 3, .format = {cifra::detect, cifra::parse},
     .mention_place = 10, .mention = "Цифра"},
    {.identity = identity_of<sber::kBankId>(), .document = "«Выписка по счёту дебетовой карты» в СберБанк Онлайн",
     .format_place = 9, .format = {sber::detect, sber::parse},
     .mention_place = 7, .mention = "Сбер"},
    {.identity = identity_of<freedom::kBankId>(), .document = "«Выписка по счёту»",
     .format_place = 1, .format = {freedom::detect, freedom::parse},
     .mention_place = 11, .mention = "Freedom|Фридом"},
    // Statements built from the broker's operations.
    {.identity = identity_of<statement::bank_id::tinvest>()},
    // Named in transfers, their statements not read.
    {.identity = {.name = "Wildberries Банк"}, .mention_place = 4, .mention = "Wildberries|Вайлдберриз"},
    {.identity = {.name = "ВТБ"}, .mention_place = 8, .mention = "ВТБ"},
};

// Places 1, 2 ... without a hole or a repeat.
constexpr bool places_run_from_one(int Bank::*place) {
    int count = 0;
    for (const Bank& bank : kBanks) count += bank.*place > 0 ? 1 : 0;
    for (int wanted = 1; wanted <= count; ++wanted) {
        int found = 0;
        for (const Bank& bank : kBanks) found += bank.*place == wanted ? 1 : 0;
        if (found != 1) return false;
    }
    return true;
}

// Whether no row before `row` has its bank id.
constexpr bool id_is_first(std::size_t row) {
    const std::string_view id = kBanks[row].identity.id;
    for (std::size_t j = 0; j < row; ++j)
        if (!id.empty() && kBanks[j].identity.id == id) return false;
    return true;
}

// One row's checks, each with its reason; a failure names the row by its index in
// kBanks ("Row = 10").
template <std::size_t Row>
consteval bool row_is_whole() {
    constexpr const Bank& bank = kBanks[Row];
    static_assert(!bank.identity.name.empty(),
                  "a catalogue row has no name: a read bank takes its identity by identity_of<its kBankId>()");
    // Its layout is checked by the catalogue's test: a function's address is no constant
    // under the null sanitizers.
    static_assert(bank.format_place == 0 || !bank.identity.id.empty(), "a read bank has no id");
    static_assert(bank.format_place == 0 || !bank.document.empty(), "a read bank names no statement to order");
    static_assert((bank.mention_place > 0) == !bank.mention.empty(),
                  "a row has a mention place without a mention, or a mention without a place");
    static_assert(id_is_first(Row), "a row repeats the bank id of an earlier row");
    return true;
}

template <std::size_t... Row>
consteval bool rows_are_whole(std::index_sequence<Row...>) {
    return (row_is_whole<Row>() && ...);
}

static_assert(places_run_from_one(&Bank::format_place), "the format places do not run 1, 2, ... without a hole or a repeat");
static_assert(places_run_from_one(&Bank::mention_place), "the mention places do not run 1, 2, ... without a hole or a repeat");
static_assert(rows_are_whole(std::make_index_sequence<std::size(kBanks)>()));

}  // namespace

std::span<const Bank> bank_catalogue() { return kBanks; }

std::vector<const Bank*> banks_by(int Bank::*place) {
    std::vector<const Bank*> banks;
    for (const Bank& bank : kBanks)
        if (bank.*place > 0) banks.push_back(&bank);
    std::ranges::sort(banks, {}, [place](const Bank* bank) { return bank->*place; });
    return banks;
}

}  // namespace korvelin::parsers
