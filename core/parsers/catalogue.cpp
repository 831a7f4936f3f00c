#include "parsers/catalogue.hpp"

#include <algorithm>
#include <iterator>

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

// Both orders are behaviour: a statement two detectors accept, or a text naming two
// banks, goes to the earlier place.
constexpr Bank kBanks[] = {
    {.identity = statement::bank_identity(tbank::kBankId), .document = "«Справка о движении средств» по счёту",
     .format_place = 2, .format = {tbank::detect, tbank::parse},
     .mention_place = 2, .mention = "Т-Банк|Тинькофф|Tinkoff"},
    {.identity = statement::bank_identity(alfa::kBankId), .document = "«Выписка по счёту»",
     .format_place = 4, .format = {alfa::detect, alfa::parse},
     .mention_place = 3, .mention = "Альфа|Alfa"},
    {.identity = statement::bank_identity(domrf::kBankId), .document = "«Выписка по счёту», отдельно по каждому договору",
     .format_place = 5, .format = {domrf::detect, domrf::parse},
     .mention_place = 1, .mention = R"(ДОМ\.?\s?РФ)"},
    {.identity = statement::bank_identity(yandex::kBankId), .document = "«Выписка по договору»",
     .format_place = 6, .format = {yandex::detect, yandex::parse},
     .mention_place = 6, .mention = "Яндекс|Yandex"},
    {.identity = statement::bank_identity(ozon::kBankId), .document = "«Справка о движении средств»",
     .format_place = 8, .format = {ozon::detect, ozon::parse},
     .mention_place = 5, .mention = "Озон|Ozon"},
    {.identity = statement::bank_identity(rshb::kBankId), .document = "«Выписка по карточному счёту»",
     .format_place = 7, .format = {rshb::detect, rshb::parse},
     .mention_place = 9, .mention = "Россельхоз|РСХБ"},
    {.identity = statement::bank_identity(cifra::kBankId), .document = "«Выписка по лицевому счёту»",
     .format_place = 3, .format = {cifra::detect, cifra::parse},
     .mention_place = 10, .mention = "Цифра"},
    {.identity = statement::bank_identity(sber::kBankId), .document = "«Выписка по счёту дебетовой карты» в СберБанк Онлайн",
     .format_place = 9, .format = {sber::detect, sber::parse},
     .mention_place = 7, .mention = "Сбер"},
    {.identity = statement::bank_identity(freedom::kBankId), .document = "«Выписка по счёту»",
     .format_place = 1, .format = {freedom::detect, freedom::parse},
     .mention_place = 11, .mention = "Freedom|Фридом"},
    // Statements built from the broker's operations.
    {.identity = statement::bank_identity(statement::bank_id::tinvest)},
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

constexpr bool rows_are_whole() {
    for (std::size_t i = 0; i < std::size(kBanks); ++i) {
        const Bank& bank = kBanks[i];
        if (bank.identity.name.empty()) return false;
        // A read bank needs its id and the document to order. Its layout is checked by the
        // catalogue's test: a function's address is no constant under the null sanitizers.
        if (bank.format_place > 0 && (bank.identity.id.empty() || bank.document.empty())) return false;
        if ((bank.mention_place > 0) != !bank.mention.empty()) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (!bank.identity.id.empty() && kBanks[j].identity.id == bank.identity.id) return false;
    }
    return true;
}

static_assert(places_run_from_one(&Bank::format_place));
static_assert(places_run_from_one(&Bank::mention_place));
static_assert(rows_are_whole());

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
