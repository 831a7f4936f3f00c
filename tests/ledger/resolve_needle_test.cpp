#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "ledger/resolve.hpp"
#include "registry/registry.hpp"

namespace korvelin {
namespace {

// The needles only skip the engine: every description resolves as the patterns alone
// resolve it, lookalike letters, capitals, expressions and replacements included.
TEST(ResolveNeedles, SkippingByNeedleResolvesAsTheEngineAlone) {
    auto built = registry::Registry::from_value(nlohmann::json::parse(R"({
        "accounts": [{"number": "40817810000000000001", "name": "Карта"}],
        "owner": {"label": "Я", "aliases": ["ИВАНОВ ИВАН"]},
        "parties": [
            {"label": "Ромашка", "aliases": ["ООО Ромашка", "re:МАГАЗИН\\s+1\\b", "re:^Ёлка"]},
            {"label": "Кафе", "aliases": ["SHOP017", "Kafe", "phone:79161234567"]},
            {"label": "Озон", "aliases": ["Возврат покупки OZON", "re:ozon|wb"]},
            {"label": "Кафе Café", "aliases": ["Café Ромашка"]},
            {"label": "Лютик", "aliases": ["re:ООО Лютики?\\s", "re:a\\.b\\ c+d\\d{2}"]}
        ]})"));
    ASSERT_TRUE(built.ok()) << built.error();
    const registry::Registry& with_needles = *built;
    registry::Registry engine_alone = with_needles;
    int needles = 0;
    for (registry::RegistryAlias& alias : engine_alone.aliases) {
        needles += alias.needle.pieces.empty() ? 0 : 1;
        alias.needle = {};
    }
    EXPECT_GE(needles, 8);

    const std::vector<std::string> descriptions = {
        "Оплата в SHOP017 MOSCOW RUS",
        "оплата в shop017",
        "Оплата в ſHOP017",            // ſ is s ignoring case
        "\u212Aafe на углу",          // the Kelvin sign is k ignoring case
        "\u1C80озврат покупки OZON",  // an old form of в
        "ВОЗВРАТ ПОКУПКИ ozon",
        "ооо ромашка и ИВАНОВ иван",
        "МАГАЗИН  1 у дома",
        "магазин 12",
        "ЁЛКА на Новый год",
        "Ёлка",
        "Перевод +7 (916) 123-45-67",
        "Перевод на 40817810000000000001",
        "CAFÉ РОМАШКА",
        "кафе ромашка",
        "wb заказ",
        "ООО ЛЮТИК и ооо лютики ",
        "ооо лютикИ",
        "A.B CCD12",
        "a.b d12",
        "",
        "\xff\xfe не текст",
    };
    for (const std::string& description : descriptions) {
        SCOPED_TRACE(description);
        const ledger::book::Resolution fast = ledger::book::resolve_text(with_needles, description);
        const ledger::book::Resolution slow = ledger::book::resolve_text(engine_alone, description);
        EXPECT_EQ(fast.text, slow.text);
        EXPECT_EQ(fast.matched, slow.matched);
        EXPECT_EQ(fast.number_party, slow.number_party);
    }
    // The lookalikes did match, so the cases above test the refusal to fold them.
    EXPECT_FALSE(ledger::book::resolve_text(with_needles, "Оплата в ſHOP017").matched.empty());
    EXPECT_FALSE(ledger::book::resolve_text(with_needles, "\u212Aafe").matched.empty());
    EXPECT_FALSE(ledger::book::resolve_text(with_needles, "\u1C80озврат покупки OZON").matched.empty());
}

}  // namespace
}  // namespace korvelin
