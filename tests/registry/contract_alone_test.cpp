// A contract number names its account only where it stands alone in a text: a letter or
// digit next to it makes it part of another word or a longer number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ledger/resolve.hpp"
#include "registry/registry.hpp"

namespace korvelin {
namespace {

using registry::Registry;

Registry broker_and_card() {
    auto built = Registry::from_value(nlohmann::json::parse(R"({"accounts": [
        {"bank": "broker", "number": "A", "folder": "broker/A", "name": "Брокерский"},
        {"bank": "t-bank", "number": "1234567890", "folder": "t-bank/1234567890", "name": "Карта"}
    ]})"));
    EXPECT_TRUE(built.ok()) << built.error();
    return built.ok() ? std::move(built).value() : Registry{};
}

struct Case {
    std::string text;
    std::string label;  // the account the text names, "" for none
};

std::string matched_label(const Registry& reg, const ledger::book::Resolution& resolution) {
    return resolution.matched.empty() ? std::string() : reg.aliases[resolution.matched.front()].label;
}

TEST(FiguresAgree, ContractNumberInsideAWordOrLongerNumberNamesNoAccount) {
    const Registry reg = broker_and_card();
    const std::vector<std::string> texts = {
        "STARBUCKS COFFEE",
        "Оплата в SHOP A1",
        "Оплата в Aшан",
        "Счёт 40817810001234567890",
        "Счёт 12345678900000000000",
        "Перевод сч1234567890",
        "Перевод 1234567890٣",  // an Arabic-Indic digit is a digit too
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const ledger::book::Resolution resolution = ledger::book::resolve_text(reg, text);
        EXPECT_EQ(matched_label(reg, resolution), "");
        EXPECT_EQ(resolution.text.find("Брокерский"), std::string::npos) << resolution.text;
        EXPECT_EQ(resolution.text.find("Карта"), std::string::npos) << resolution.text;
    }
    // The text a user reads (titles, the completeness list) keeps its letters.
    EXPECT_EQ(ledger::book::resolve_text(reg, "STARBUCKS COFFEE").text, "STARBUCKS COFFEE");
}

TEST(FiguresAgree, ContractNumberStandingAloneStillNamesItsAccount) {
    const Registry reg = broker_and_card();
    const std::vector<Case> cases = {
        {"A", "Брокерский"},
        {"Пополнение брокерского счёта A", "Брокерский"},
        {"Перевод на счёт (A).", "Брокерский"},
        {"1234567890", "Карта"},
        {"Перевод с 1234567890 на вклад", "Карта"},
        {"Договор №1234567890, перевод", "Карта"},
        {"Счёт:1234567890.", "Карта"},
        {"Счёт\u00a01234567890\u00a0", "Карта"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ledger::book::Resolution resolution = ledger::book::resolve_text(reg, c.text);
        EXPECT_EQ(matched_label(reg, resolution), c.label);
        EXPECT_NE(resolution.text.find(c.label), std::string::npos) << resolution.text;
    }
    EXPECT_EQ(ledger::book::resolve_text(reg, "Перевод на счёт (A).").text, "Перевод на счёт (Брокерский).");
    EXPECT_EQ(ledger::book::resolve_text(reg, "Договор №1234567890, перевод").text, "Договор №Карта, перевод");
}

TEST(FiguresAgree, OtherAliasesStillMatchInsideWords) {
    // Only the contract number stands alone; a written alias keeps matching anywhere.
    auto built = Registry::from_value(nlohmann::json::parse(R"({
        "accounts": [{"number": "77", "name": "Счёт", "aliases": ["shop"]}],
        "parties": [{"label": "Кофейня", "aliases": ["coffee"]}]})"));
    ASSERT_TRUE(built.ok()) << built.error();
    const Registry& reg = *built;
    EXPECT_EQ(ledger::book::resolve_text(reg, "STARBUCKSCOFFEE77").text, "STARBUCKSКофейня77");
    EXPECT_EQ(ledger::book::resolve_text(reg, "SHOP77X").text, "Счёт77X");
    EXPECT_EQ(ledger::book::resolve_text(reg, "SHOP 77").text, "Счёт Счёт");
}

}  // namespace
}  // namespace korvelin
