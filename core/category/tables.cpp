// The built-in category set, written into a new database and standing in for the
// directory of a database that has no category table yet. The texts are exact.
#include <algorithm>
#include <array>
#include <cstdio>

#include "category/category.hpp"

namespace korvelin::category {
namespace {

using K = CategoryKind;

// Наличные
constexpr std::string_view kRule7[] = {R"(re:^Снятие наличных|выдача наличных|\bMCC6011\b)"};
// Супермаркеты
constexpr std::string_view kRule14[] = {R"(re:PYATEROCHKA|ПЯТ[ЕЁ]РОЧКА|\bMAGNIT\b|\bМАГНИТ\b|PEREKRESTOK|ПЕРЕКР[ЕЁ]СТОК|\bLENTA\b|AUCHAN|\bАШАН|VKUSVILL|ВКУСВИЛЛ|\bDIXY\b|ДИКСИ|MONETKA|МОНЕТКА|KRASNOE ?& ?BELOE|\bSPAR\b|SAMOKAT|САМОКАТ|YANDEX ?LAVKA|\bMCC5411\b)"};
// Кафе и рестораны
constexpr std::string_view kRule15[] = {R"(re:\bKAFE\b|\bCAFE\b|COFFEE|\bKOFE|RESTORAN|RESTAURANT|BURGER|\bKFC\b|ROSTICS|VKUSNO|SHOKOLADNITSA|STARBUCKS|YANDEX\*\d+\*EDA|\bMCC58(?:12|13|14)\b)"};
// Такси
constexpr std::string_view kRule16[] = {R"(re:YANDEX\*\d+\*(?:TAXI|GO)\b|ЯНДЕКС ?ТАКСИ|\bUBER\b|CITYMOBIL|\bMCC4121\b)"};
// Транспорт
constexpr std::string_view kRule17[] = {R"(re:\bMETRO\b|\bМЕТРО\b|MOSGORTRANS|TROYKA|ТРОЙКА|AEROEXPRESS|\bRZD\b|\bРЖД\b|\bMCC41(?:11|31)\b)"};
// Бензин
constexpr std::string_view kRule18[] = {R"(re:LUKOIL|ЛУКОЙЛ|GAZPROM-?NEFT|ГАЗПРОМНЕФТЬ|ROSNEFT|РОСНЕФТЬ|TATNEFT|ТАТНЕФТЬ|BASHNEFT|\bSHELL\b|\bАЗС\b|\bAZS\b|\bMCC554[12]\b)"};
// Автотовары
constexpr std::string_view kRule19[] = {R"(re:AUTODOC|\bEMEX\b|EXIST\.RU|AVTO ?MIR|\bMCC5533\b)"};
// Фитнес
constexpr std::string_view kRule20[] = {R"(re:FITNESS|ФИТНЕС|WORLD CLASS|\bDDX\b|X-FIT|\bGYM\b|\bMCC7997\b)"};
// Красота
constexpr std::string_view kRule21[] = {R"(re:ZOLOTOE YABLOKO|ЗОЛОТОЕ ЯБЛОКО|LETUAL|Л[ЭЕ]ТУАЛЬ|RIVE GAUCHE|MAGNIT COSMETIC|САЛОН КРАСОТЫ|BARBER|\bMCC(?:7230|5977)\b)"};
// Здоровье
constexpr std::string_view kRule22[] = {R"(re:APTEKA|АПТЕКА|ZDRAVCITY|ЗДРАВСИТИ|ГОРЗДРАВ|GORZDRAV|STOLICHKI|INVITRO|ИНВИТРО|\bMCC(?:5912|80\d\d)\b)"};
// Маркетплейсы
constexpr std::string_view kRule23[] = {R"(re:WILDBERRIES|ВАЙЛДБЕРРИЗ|\bOZON\b|\bОЗОН\b|YANDEX(?:\*\d+\*|\.)MARKET|ЯНДЕКС ?МАРКЕТ|MAGNITMARKET|AVITO|АВИТО|ALIEXPRESS|LAMODA)"};
// Связь и подписки
constexpr std::string_view kRule24[] = {R"(re:\bMTS\b|\bМТС\b|BEELINE|БИЛАЙН|MEGAFON|МЕГАФОН|TELE2|ТЕЛЕ2|ROSTELECOM|РОСТЕЛЕКОМ|APPLE\.COM/BILL|YANDEX\.PLUS|GOOGLE \*|SPOTIFY|NETFLIX|\bMCC(?:4814|4899|5815|5818)\b)"};
// Путешествия
constexpr std::string_view kRule25[] = {R"(re:TRIP\.COM|AVIASALES|AVIAKASSA|OSTROVOK|BOOKING\.COM|T-TRAVEL|T-BANKAIR|AEROFLOT|АЭРОФЛОТ|POBEDA|S7 AIRLINES|UTAIR|\bHOTEL|\bMCC(?:3\d{3}|4511|7011)\b)"};
// Дом и ремонт
constexpr std::string_view kRule26[] = {R"(re:LEMANA|ЛЕМАНА|LEROY|ЛЕРУА|ЛЕ МОНЛИД|\bOBI\b|IKEA|ИКЕА|\bHOFF\b|DIVAN\.RU|ORMATEK|ОРМАТЕК|\bMCC(?:5200|5211|5712)\b)"};
// Налоги и штрафы
constexpr std::string_view kRule27[] = {R"(<казначейство>)"};
// Инвестиции
constexpr std::string_view kRule30[] = {R"(re:брокерск)"};
// ЖКХ
constexpr std::string_view kRuleS1[] = {R"(re:ЖКУ|ЖКХ|квартплат|кап\.? ?ремонт|коммунал|комунал|\bЕРЦ\b|\bMCC4900\b)"};
// Сервисы и софт
constexpr std::string_view kRuleS2[] = {R"(re:CURSOR|ANTHROPIC|OPENAI|CHATGPT|ADOBE|SPEECHIFY|TELEGRAM|WEBDOCK|NETANGELS|GITHUB|JETBRAINS|MIDJOURNEY|NOTION|FIGMA)"};
// Техника
constexpr std::string_view kRuleS3[] = {R"(re:MVIDEO|М\.?ВИДЕО|ELDORADO|ЭЛЬДОРАДО|\bDNS\b|CITILINK|СИТИЛИНК|BIGGEEK|\bMCC5732\b)"};
// Одежда
constexpr std::string_view kRuleS4[] = {R"(re:STOCKMANN|СТОКМАНН|UNIQLO|\bZARA\b|GLORIA JEANS|\bLIME\b|BEFREE|LOVE REPUBLIC|\bMCC(?:5651|5661|5691|5699)\b)"};
// Развлечения
constexpr std::string_view kRuleS5[] = {R"(re:CINEMA|\bKINO|\bКИНО|TEATR|ТЕАТР|THEATRE|KASSIR|TICKETLAND|AFISHA|АФИША|\bMCC(?:7832|7922|7996|7999)\b)"};
// Связь и подписки
constexpr std::string_view kRuleS6[] = {R"(re:YANDEX\*\d+\*PLUS)"};
// Супермаркеты
constexpr std::string_view kRuleS7[] = {R"(re:YANDEX\*\d+\*LAVKA|DOSTAVKA IZ PYATEROCHK|MAGNUM|FIX ?PRICE|ФИКС ?ПРАЙС|ZHIZN ?MART|ЖИЗНЬМАРТ)"};
// Кафе и рестораны
constexpr std::string_view kRuleS8[] = {R"(re:BREADWAY|BUKOWSKI|ENGELS|FRANK BY BASTA|YAMIYAMI|ASADO|GRUZINSKIJ|Большой Ресторан|DONNA OLIVIA|SYROVARNYA|PERVYJ RYBNYJ|PTICHKA|TROEKUROV|\bKLET\b|PIZZA|PICCA|ПИЦЦ|\bDODO\b|BREAKFAST ?UNIT|PEKAR|BEJKERI|KHINKALI|ХИНКАЛ|KPEVETKI|Креветки и бургеры|RAMEN|KHOCHU PURI|КОСМОС КАФЕ|СберЧаевые|NETMONET|SUBJOY|DZHOJ PAB|ITALYANCY|DIVERSO CRAFT|RESTOPAY)"};
// Такси
constexpr std::string_view kRuleS9[] = {R"(re:YANDEX\.TAXI)"};
// Здоровье
constexpr std::string_view kRuleS10[] = {R"(re:ZHIVIKA|ЖИВИКА|OCHKI DLYA VAS|SCHASTLIVYJ VZGLYAD|APTECHNOE|ZDOROVE)"};
// Красота
constexpr std::string_view kRuleS11[] = {R"(re:GOLD ?APPLE|MUZHIKI ?PRO|МУЖИКИ ?ПРО|MASSAGE|МАССАЖ|SANDUNY|\bБАН[ИЯ]\b|\bBANI\b|ESTEL)"};
// Фитнес
constexpr std::string_view kRuleS12[] = {R"(re:GYM\b|PLAVANIE|ПЛАВАНИЕ)"};
// Дом и ремонт
constexpr std::string_view kRuleS13[] = {R"(re:\bDIVAN\b|STROITELNYY DVOR|СТРОИТЕЛЬНЫЙ ДВОР|KREPIKA|LYUBIMAYA KUKHNYA)"};
// Автотовары
constexpr std::string_view kRuleS14[] = {R"(re:AVTOLIGA|\bSHINA|\bШИН[АЫ]\b|\bWASH\b|АВТОМОЙК)"};
// Инвестиции
constexpr std::string_view kRuleS15[] = {R"(re:Инвесткопилк)"};
// Путешествия
constexpr std::string_view kRuleS16[] = {R"(re:\\(?:CHN|KOR|VNM|THA|TUR|ARE|EGY|GEO|ARM|IDN|MYS|LKA|MDV|JPN|IND|UZB|SRB|MNE|GRC|ITA|ESP|FRA)\\|^(?:Оплата в |Оплата товаров и услуг )?(?:CHN|KOR|VNM|THA|TUR|ARE|EGY|GEO|ARM|IDN|MYS|LKA|MDV|JPN|IND|UZB|SRB|MNE|GRC|ITA|ESP|FRA), |K-ETA)"};

}  // namespace

// Row order carries meaning: builtin() numbers a row by its place, so "Зарплата" gets id 1 and
// "Инвестиции" id 30, and the rule of a later row is tried before that of an earlier one. A row
// inserted in the middle shifts the ids of all rows below it. The first 13 rows have a code for
// find_by_code; the other 17 can be found by name only. An empty rules span means the row claims
// nothing by text. Names and rule spans view static storage, so they stay valid while the program
// runs.
constinit const std::array<InitialEntry, 30> INITIAL = {{
    {"salary", "Зарплата", K::income, {}},
    {"interest", "Проценты", K::income, {}},
    {"cashback", "Кэшбэк", K::income, {}},
    {"other_income", "Прочие поступления", K::income, {}},
    {"refund", "Возврат", K::refund, {}},
    {"fee", "Комиссия", K::spending, {}},
    {"cash", "Наличные", K::spending, kRule7},
    {"other", "Прочее", K::spending, {}},
    {"people", "Переводы людям", K::spending, {}},
    {"own", "Свой перевод", K::outside, {}},
    {"coupons", "Купоны", K::income, {}},
    {"dividends", "Дивиденды", K::income, {}},
    {"securities", "Покупка и продажа бумаг", K::outside, {}},
    {std::nullopt, "Супермаркеты", K::spending, kRule14},
    {std::nullopt, "Кафе и рестораны", K::spending, kRule15},
    {std::nullopt, "Такси", K::spending, kRule16},
    {std::nullopt, "Транспорт", K::spending, kRule17},
    {std::nullopt, "Бензин", K::spending, kRule18},
    {std::nullopt, "Автотовары", K::spending, kRule19},
    {std::nullopt, "Фитнес", K::spending, kRule20},
    {std::nullopt, "Красота", K::spending, kRule21},
    {std::nullopt, "Здоровье", K::spending, kRule22},
    {std::nullopt, "Маркетплейсы", K::spending, kRule23},
    {std::nullopt, "Связь и подписки", K::spending, kRule24},
    {std::nullopt, "Путешествия", K::spending, kRule25},
    {std::nullopt, "Дом и ремонт", K::spending, kRule26},
    {std::nullopt, "Налоги и штрафы", K::spending, kRule27},
    {std::nullopt, "Продажа имущества", K::outside, {}},
    {std::nullopt, "Покупка имущества", K::outside, {}},
    {std::nullopt, "Инвестиции", K::outside, kRule30},
}};

// The first five rows name categories that INITIAL lacks, and builtin() appends them with ids 31
// to 35. The other eleven repeat an INITIAL name and only add a rule to it: the "Такси" row brings
// YANDEX.TAXI to a category that already has a rule. Names are compared byte for byte, so renaming
// such a category in INITIAL alone would make builtin() append a second one. For a name already
// present, the kind given in INITIAL stands and the one here is not applied.
constinit const std::array<SupplementEntry, 16> SUPPLEMENT = {{
    {"ЖКХ", K::spending, true, kRuleS1},
    {"Сервисы и софт", K::spending, true, kRuleS2},
    {"Техника", K::spending, true, kRuleS3},
    {"Одежда", K::spending, true, kRuleS4},
    {"Развлечения", K::spending, true, kRuleS5},
    {"Связь и подписки", K::spending, false, kRuleS6},
    {"Супермаркеты", K::spending, false, kRuleS7},
    {"Кафе и рестораны", K::spending, false, kRuleS8},
    {"Такси", K::spending, false, kRuleS9},
    {"Здоровье", K::spending, false, kRuleS10},
    {"Красота", K::spending, false, kRuleS11},
    {"Фитнес", K::spending, false, kRuleS12},
    {"Дом и ремонт", K::spending, false, kRuleS13},
    {"Автотовары", K::spending, false, kRuleS14},
    {"Инвестиции", K::outside, false, kRuleS15},
    {"Путешествия", K::spending, false, kRuleS16},
}};

namespace {

// Rules of the program's own tables always compile; one that does not is a fault of
// the program, reported on standard error and left out.
void add_builtin_rules(Categories& out, std::span<const std::string_view> texts, std::size_t index,
                       const char* table_name) {
    for (std::string_view text : texts) {
        // Read with parse_rule, not parse_user_rule, so the bounds on user patterns do not apply
        // to these texts.
        auto pattern = parse_rule(text);
        if (!pattern) {
            std::fprintf(stderr, "%s не разобрано: %s\n", table_name, pattern.error().c_str());
            // Only this rule is dropped: its category stays and the remaining texts are still
            // read.
            continue;
        }
        // The needle must come from the same text as the pattern: match_rules passes over a text
        // that lacks the needle without running the pattern, so a needle from another rule would
        // hide real matches. The category is stored as an index, not a pointer, because
        // out.categories may still grow and move its elements.
        out.rules.push_back(CategoryRule{*pattern, index, rule_needle(text)});
    }
}

}  // namespace

// Works in two passes, INITIAL and then SUPPLEMENT, collecting rules oldest first and turning them
// round at the end. The party and manual maps stay empty, so party_category and manual_category
// find nothing in this directory. The counts add up as 30 + 5 categories and 16 + 16 rules.
Categories builtin() {
    Categories out;
    for (std::size_t i = 0; i < INITIAL.size(); ++i) {
        const InitialEntry& entry = INITIAL[i];
        std::optional<std::string> code;
        // A row without a code keeps nullopt, which find_by_code passes over even when asked for
        // an empty code.
        if (entry.code) code = std::string(*entry.code);
        // The category goes in before its rules, so i is already its index when they store it. The
        // id is one more than the index: "Наличные" at index 6 gets id 7.
        out.categories.push_back(Category{static_cast<std::int64_t>(i + 1), std::move(code),
                                          std::string(entry.name), entry.kind});
        add_builtin_rules(out, entry.rules, i, "правило начального набора");
    }
    for (const SupplementEntry& entry : SUPPLEMENT) {
        // One past the last category stands for "not found". If the search leaves it unchanged, it
        // is also the index the appended category takes. For "ЖКХ" it stays 30 and the new id is
        // 31; "Такси" is found at index 15 and nothing is appended.
        std::size_t index = out.categories.size();
        for (std::size_t i = 0; i < out.categories.size(); ++i) {
            // Categories appended by earlier supplement rows are searched too, so a new name
            // listed twice would share one category.
            if (out.categories[i].name == entry.name) {
                index = i;
                break;
            }
        }
        if (index == out.categories.size())
            out.categories.push_back(Category{static_cast<std::int64_t>(index + 1), std::nullopt,
                                              std::string(entry.name), entry.kind});
        add_builtin_rules(out, entry.rules, index, "правило дополнения");
    }
    // Newest first, as a seeded database loads them.
    std::reverse(out.rules.begin(), out.rules.end());
    // The rule of the last SUPPLEMENT row now comes first and that of "Наличные" last, which
    // settles overlaps: "MAGNIT COSMETIC" fits both the "Супермаркеты" and the "Красота" rule of
    // INITIAL, and "Красота", the later row, wins. Only the rules were reversed; categories kept
    // their places, so the stored indices still point at the right ones.
    return out;
}

}  // namespace korvelin::category
