/*
 * Holds a fixed table of statement descriptions and hands it out as a read-only view. Each entry
 * pairs a text with the kind and direction of money that go with it, and a short note on the case
 * it stands for. Nothing is computed, so a caller sees the same entries in the same order on each
 * call.
 */
#include "support/sample_descriptions.hpp"

#include <array>

namespace korvelin::testing {
namespace {

// The size is written out, so it changes together with the rows: one too small does not compile,
// and one too large adds entries with empty text at the end. Four rows have an empty kind, such as
// the cash withdrawal, and for them the direction is the only hint.
constexpr std::array<SampleDescription, 24> kSamples{{
    {"Оплата в PYATEROCHKA 1234 MOSCOW RUS", "card_purchase", false, "правило: супермаркеты"},
    {"Оплата в YANDEX*5815*TAXI MOSCOW RUS", "card_purchase", false, "правило: такси"},
    {"Оплата в STARBUCKS COFFEE MOSCOW RUS", "card_purchase", false, "правило: кафе"},
    {"Оплата в APTEKA 36.6 MOSCOW RUS MCC5912", "card_purchase", false, "правило mcc: здоровье"},
    {"Оплата в LUKOIL AZS 77 MOSCOW RUS", "card_purchase", false, "правило: бензин"},
    {"Оплата в OZON.RU MOSCOW RUS", "card_purchase", false, "без правила: прочее"},
    {"Оплата в \\TUR\\ ISTANBUL GRAND BAZAAR", "card_purchase", false, "правило: путешествия"},
    {"Снятие наличных 220070******4411 ATM 0042", "", false, "маска карты и наличные"},
    {"Перевод по номеру телефона +7 (916) 123-45-67", "transfer_out", false, "телефон"},
    {"Перевод по СБП 79161234567 Анна Сергеевна П.", "sbp_in", true, "телефон и ФИО с инициалом"},
    {"Перевод Петров Пётр Петрович", "transfer_out", false, "ФИО"},
    {"ИВАНОВ ИВАН ИВАНОВИЧ перевод средств", "transfer_in", true, "ФИО заглавными"},
    {"Платёж B4123456789012345678901234 по СБП", "transfer_out", false, "идентификатор СБП"},
    {"Оплата по счёту 40702810900000054321 ООО Ромашка", "transfer_out", false, "счёт организации"},
    {"Оплата ИП Кузнецов 40802810400000054321", "transfer_out", false, "счёт ИП"},
    {"Налог УФК 03100643000000018500", "transfer_out", false, "казначейство"},
    {"Перевод на счёт 40817810400000054321", "transfer_out", false, "счёт физлица без стороны"},
    {"Перевод KZ86125KZT5004100100", "transfer_out", false, "IBAN KZ"},
    {"Платёж по договору 123456789012", "", false, "длинный номер"},
    {"Возврат покупки OZON.RU", "refund", true, "возврат"},
    {"Проценты на остаток", "interest", true, "проценты"},
    {"Кэшбэк за покупки", "", true, "кэшбэк"},
    {"Комиссия за обслуживание", "fee", false, "комиссия"},
    {"Внесение наличных через банкомат", "", true, "без стороны и категории"},
}};

}  // namespace

// The view points at static storage, so it stays valid for the whole run and may be kept.
std::span<const SampleDescription> sample_descriptions() { return kSamples; }

}  // namespace korvelin::testing
