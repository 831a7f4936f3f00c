// The directory screen's record: reference rows in their screen order with usage
// counts, categories with rules, and pending agent proposals with their previews.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "category/category.hpp"
#include "ledger/book.hpp"
#include "records/edit.hpp"
#include "records/json.hpp"
#include "store/schema.hpp"
#include "store/undo.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/test_ledger.hpp"
#include "view/directory.hpp"

namespace korvelin {
namespace {

using testing::must;
using testing::TestLedger;

// The form of the number matters: the tests expect this one to be shown as a person's account, the
// next as a deposit, and the IBAN as a plain account.
constexpr const char* kCard = "40817810000000012345";
constexpr const char* kDeposit = "42305810000000000007";
constexpr const char* kKzIban = "KZ86125KZT5004100100";

using testing::january;

struct DirectoryFixture : ::testing::Test {
    TestLedger ledger;

    // Reads the book and opens a second connection on each call, so it can be called again after
    // an edit. Changes not yet committed on the ledger's own connection would not show here.
    records::Directory directory() {
        const ledger::Book book = ledger.book();
        store::Connection reader = must(store::schema::open(ledger.db_path()));
        return must(view::directory::build(reader, book));
    }

    // Keeps the order of the rows, so comparing the result checks their order too.
    static std::vector<std::string> patterns(const std::vector<records::AliasRow>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row.pattern);
        return out;
    }
    // Equal neighbours pass as well: is_sorted asks only that no id is less than the one before
    // it.
    static bool ascending_ids(const std::vector<records::AliasRow>& rows) {
        return std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    }
    // Returns a reference into d, so the directory has to be kept in a variable; passing the
    // result of directory() straight in would leave the reference dangling.
    static const records::CategoryEntry& category(const records::Directory& d, std::string_view name) {
        for (const auto& entry : d.categories)
            if (entry.name == name) return entry;
        throw std::runtime_error("нет категории " + std::string(name));
    }
};

using DirectoryAccounts = DirectoryFixture;
using DirectoryParties = DirectoryFixture;
using DirectoryCards = DirectoryFixture;
using DirectoryCategories = DirectoryFixture;
using DirectoryProposals = DirectoryFixture;

TEST_F(DirectoryAccounts, OnlyAccountsWithContractsEachOnceContractsInNumberOrder) {
    // The contracts are added as 3, 1, 2 to show that they are sorted by number. Having three of
    // them must not list the account three times.
    ledger.account("sber/main", "Сбер", "40817810000000000003");
    ledger.contract("sber/main", "40817810000000000001");
    ledger.contract("sber/main", "40817810000000000002");
    // Inserted by hand because the helper gives each account a contract, and this one must have
    // none to be left out.
    ledger.sql("INSERT INTO account(folder, bank, name, kind) VALUES ('alfa/empty', 'alfa', 'Без договора', 'card');");
    // Equal positions: folder order.
    ledger.account("ozon/b", "Озон Б", "40817810000000000009");
    ledger.account("freedom/kz", "Фридом", kKzIban, "KZT");
    // By folder alone freedom/kz would come first. Position 1 moves it behind the other two, which
    // share position 0.
    ledger.sql("UPDATE account SET position = 0; UPDATE account SET position = 1 WHERE folder = 'freedom/kz';");

    const records::Directory d = directory();
    std::vector<std::string> folders;
    for (const auto& account : d.accounts) folders.push_back(account.folder);
    EXPECT_EQ(folders, (std::vector<std::string>{"ozon/b", "sber/main", "freedom/kz"}));

    const auto& sber = d.accounts[1];
    ASSERT_EQ(sber.contracts.size(), 3u);
    EXPECT_EQ(sber.contracts[0].number, "40817810000000000001");
    EXPECT_EQ(sber.contracts[1].number, "40817810000000000002");
    EXPECT_EQ(sber.contracts[2].number, "40817810000000000003");
    EXPECT_EQ(sber.bank, "sber");
    EXPECT_EQ(sber.bank_name, "Сбербанк");
    EXPECT_EQ(sber.name, "Сбер");
    EXPECT_FALSE(sber.archived);
}

TEST_F(DirectoryAccounts, ContractKindsUsageAndAliases) {
    ledger.account("t-bank/card", "Карта", kCard);
    ledger.contract("t-bank/card", kDeposit);
    ledger.account("freedom/kz", "Фридом", kKzIban, "KZT");
    // Covers a bank id that has no display name and an archived account, which stays in the list
    // with its flag set.
    ledger.sql("INSERT INTO account(folder, bank, name, kind, archived) VALUES ('neobank/x', 'neobank', 'Необанк', 'card', 1);"
               "INSERT INTO contract(number, account) VALUES ('40817810000000000077', 'neobank/x');");
    ledger.op(kCard, january(3), -100, "кофе");
    ledger.op(kCard, january(9), -200, "такси").book_date = january(11);
    ledger.contract_alias(kCard, "re:карта\\s*12345");
    ledger.contract_alias(kCard, "основная карта");

    const records::Directory d = directory();
    ASSERT_EQ(d.accounts.size(), 3u);
    // No positions are set in this test, and the accounts come by folder: freedom/kz, neobank/x,
    // t-bank/card.
    const auto& card_account = d.accounts[2];
    ASSERT_EQ(card_account.folder, "t-bank/card");
    EXPECT_EQ(card_account.bank_name, "Т-Банк");
    const auto& card = card_account.contracts[0];
    EXPECT_EQ(card.number, kCard);
    EXPECT_EQ(card.kind, "счёт физлица");
    EXPECT_EQ(card.operations, 2u);
    EXPECT_EQ(card.last_day, "2024-01-11");  // the latest booking day, not the operation's own
    EXPECT_EQ(patterns(card.aliases), (std::vector<std::string>{"re:карта\\s*12345", "основная карта"}));
    EXPECT_TRUE(ascending_ids(card.aliases));

    const auto& deposit = card_account.contracts[1];
    EXPECT_EQ(deposit.kind, "вклад физлица");
    EXPECT_EQ(deposit.operations, 0u);
    // With no operations the last day is absent, not an empty string.
    EXPECT_EQ(deposit.last_day, std::nullopt);
    EXPECT_TRUE(deposit.aliases.empty());

    const auto& kz = d.accounts[0].contracts[0];
    EXPECT_EQ(kz.number, kKzIban);
    EXPECT_EQ(kz.kind, "счёт");

    EXPECT_EQ(d.accounts[1].bank_name, "neobank");  // no display name: the id itself
    EXPECT_TRUE(d.accounts[1].archived);
}

TEST_F(DirectoryParties, OwnerFirstWithNoOperationsOthersByLabelWithUsage) {
    ledger.account("t-bank/card", "Карта", kCard);
    // By label alone the owner would be third in the list below; being the owner is what puts it
    // first.
    ledger.owner("Я");
    ledger.owner_alias("перевод себе");
    ledger.party("Ярмарка");
    ledger.party("Аптека", {.incoming = "refund"});
    ledger.party("Вклад ВТБ", {.untracked = true, .bank = "ВТБ"});
    // The two aliases of this party are stored with another party's alias between them, so each
    // row has to find its own party. In text order the Latin one would come first; the expected
    // order is that of the ids.
    ledger.alias("Аптека", "аптека");
    ledger.alias("Вклад ВТБ", "втб вклад");
    ledger.alias("Аптека", "apteka");
    ledger.op(kCard, january(2), -100, "перевод себе на копилку");
    ledger.op(kCard, january(3), -150, "перевод себе снова");
    ledger.op(kCard, january(4), -200, "аптека на углу");
    // Incoming money counts as use too, which together with the line above makes two for this
    // party.
    ledger.op(kCard, january(5), 200, "возврат apteka");
    // Matches no alias, so it adds to no party's count.
    ledger.op(kCard, january(6), -300, "без стороны");
    ledger.sql("UPDATE party SET distribute = 1, pay_days = '5,20' WHERE label = 'Ярмарка';");

    const records::Directory d = directory();
    std::vector<std::string> labels;
    for (const auto& party : d.parties) labels.push_back(party.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Я", "Аптека", "Вклад ВТБ", "Ярмарка"}));

    const auto& owner = d.parties[0];
    EXPECT_TRUE(owner.owner);
    EXPECT_EQ(owner.operations, 0u);  // though two operations carry the owner's label
    EXPECT_EQ(patterns(owner.aliases), std::vector<std::string>{"перевод себе"});

    const auto& pharmacy = d.parties[1];
    EXPECT_EQ(pharmacy.incoming, "refund");
    EXPECT_EQ(pharmacy.operations, 2u);
    EXPECT_EQ(patterns(pharmacy.aliases), (std::vector<std::string>{"аптека", "apteka"}));
    EXPECT_TRUE(ascending_ids(pharmacy.aliases));

    const auto& deposit = d.parties[2];
    EXPECT_TRUE(deposit.untracked);
    EXPECT_EQ(deposit.bank, "ВТБ");
    EXPECT_EQ(patterns(deposit.aliases), std::vector<std::string>{"втб вклад"});

    const auto& fair = d.parties[3];
    EXPECT_EQ(fair.incoming, "income");  // NULL
    EXPECT_EQ(fair.pay_days, "5,20");
    EXPECT_TRUE(fair.distribute);
    EXPECT_EQ(fair.bank, "");
    EXPECT_EQ(fair.category, std::nullopt);
    EXPECT_EQ(fair.operations, 0u);
    EXPECT_TRUE(fair.aliases.empty());
    EXPECT_EQ(d.parties[1].pay_days, "");
}

TEST_F(DirectoryCards, DefaultAfterEveryTailOthersByTail) {
    // Added with default first and the tails out of order. 9999 ends up third, and its holder must
    // move with it.
    ledger.card("default", "Я").card("9999", "Анна").card("0001", "Я").card("5555", "Я");
    const records::Directory d = directory();
    std::vector<std::string> tails;
    for (const auto& card : d.cards) tails.push_back(card.tail);
    EXPECT_EQ(tails, (std::vector<std::string>{"0001", "5555", "9999", "default"}));
    EXPECT_EQ(d.cards[2].holder, "Анна");
}

TEST_F(DirectoryFixture, EmptyDatabaseHasTheOwnerAndTheBooksCategories) {
    const ledger::Book book = ledger.book();
    const records::Directory d = directory();
    EXPECT_TRUE(d.accounts.empty());
    EXPECT_TRUE(d.cards.empty());
    EXPECT_TRUE(d.proposals.empty());
    // The test added no owner, yet the directory lists one.
    ASSERT_EQ(d.parties.size(), 1u);
    EXPECT_TRUE(d.parties[0].owner);
    // Stops the test on a mismatch because the loop indexes both lists. The directory keeps the
    // order of the book's categories.
    ASSERT_EQ(d.categories.size(), book.categories.categories.size());
    for (std::size_t i = 0; i < d.categories.size(); ++i) EXPECT_EQ(d.categories[i].id, book.categories.categories[i].id);
}

TEST_F(DirectoryFixture, AColumnOfTheWrongTypeFailsTheWholeBuild) {
    // Loaded before the bad row is written, so that the error comes from building the directory
    // and not from reading the book.
    const ledger::Book book = ledger.book();
    // X'41' is a blob literal, and SQLite does not turn a blob into text on insert. The holder
    // then has the wrong type when read, and the build gives up instead of skipping the card.
    ledger.sql("INSERT INTO card(tail, holder) VALUES ('1234', X'41');");
    store::Connection reader = must(store::schema::open(ledger.db_path()));
    auto built = view::directory::build(reader, book);
    ASSERT_FALSE(built);
    EXPECT_TRUE(built.error().starts_with("база: ")) << built.error();
}

TEST_F(DirectoryCategories, RulesNewestFirstAndUsageCountsHandPickedTwice) {
    ledger.account("t-bank/card", "Карта", kCard);
    ledger.category("Кофейни", "spending");
    ledger.category("Пустая", "spending");
    ledger.rule("Кофейни", "кофе");
    ledger.rule("Кофейни", "латте");
    ledger.op(kCard, january(2), -100, "кофе у дома");
    ledger.op(kCard, january(3), -120, "латте на вокзале");
    ledger.op(kCard, january(4), -900, "ресторан");
    ledger.flush();
    ledger.manual("ресторан", "Кофейни");

    const records::Directory d = directory();
    const auto& coffee = category(d, "Кофейни");
    EXPECT_EQ(coffee.kind, "spending");
    // A category made through the ledger helper has no code; the salary category below, which the
    // test did not create, has one.
    EXPECT_EQ(coffee.code, std::nullopt);
    ASSERT_EQ(coffee.rules.size(), 2u);
    EXPECT_EQ(coffee.rules[0].pattern, "латте");
    EXPECT_EQ(coffee.rules[1].pattern, "кофе");
    EXPECT_GT(coffee.rules[0].id, coffee.rules[1].id);
    // Two by rule and one by hand make 3. The hand-picked one is counted again in manual, so the
    // two numbers overlap and must not be added up.
    EXPECT_EQ(coffee.operations, 3u);
    EXPECT_EQ(coffee.manual, 1u);

    const auto& empty = category(d, "Пустая");
    EXPECT_TRUE(empty.rules.empty());
    EXPECT_EQ(empty.operations, 0u);
    EXPECT_EQ(empty.manual, 0u);

    const auto& salary = category(d, "Зарплата");
    EXPECT_EQ(salary.code, "salary");
    EXPECT_EQ(salary.kind, "income");
}

TEST_F(DirectoryProposals, PendingInIdOrderWithPreviewsAndMissingOperations) {
    ledger.account("t-bank/card", "Карта", kCard);
    ledger.category("Поездки", "spending");
    ledger.op(kCard, january(2), -500, "Яндекс Такси +7 912 345-67-89");
    ledger.op(kCard, january(3), -700, "такси до аэропорта");
    ledger.op(kCard, january(4), -900, "ресторан");
    ledger.op(kCard, january(5), -50, "удалённая");
    ledger.flush();
    const auto rule = ledger.rule_proposal("Поездки", "такси", "две поездки");
    const auto op = ledger.op_proposal("Поездки", "ресторан", "это было такси");
    const auto gone = ledger.op_proposal("Поездки", "удалённая");
    const auto rejected = ledger.rule_proposal("Поездки", "uber");
    // Four proposals are written and three are expected, because a rejected one is no longer
    // listed.
    ledger.sql(::fmt::format("UPDATE proposal SET status = 'rejected' WHERE id = {};", rejected));
    // The proposal outlives its operation: it is still listed, marked as missing and with nothing
    // to move.
    ledger.sql("DELETE FROM operation WHERE description = 'удалённая';");

    const records::Directory d = directory();
    ASSERT_EQ(d.proposals.size(), 3u);
    const auto& by_rule = d.proposals[0];
    EXPECT_EQ(by_rule.id, rule);
    EXPECT_EQ(by_rule.created, "2024-01-01");
    EXPECT_EQ(by_rule.category, "Поездки");
    EXPECT_EQ(by_rule.pattern, "такси");
    EXPECT_EQ(by_rule.note, "две поездки");
    EXPECT_FALSE(by_rule.missing);
    // The match ignores case: the pattern in small letters also finds the text written with a
    // capital.
    EXPECT_EQ(by_rule.preview.affected, 2u);
    ASSERT_EQ(by_rule.preview.changes.size(), 2u);
    // The directory shows the statement's own text, latest first.
    EXPECT_EQ(by_rule.preview.changes[0].description, "такси до аэропорта");
    EXPECT_EQ(by_rule.preview.changes[1].description, "Яндекс Такси +7 912 345-67-89");

    const auto& by_op = d.proposals[1];
    EXPECT_EQ(by_op.id, op);
    // A proposal for one operation carries no pattern, and its preview moves just that operation.
    EXPECT_EQ(by_op.pattern, std::nullopt);
    EXPECT_FALSE(by_op.missing);
    EXPECT_EQ(by_op.preview.affected, 1u);

    EXPECT_EQ(d.proposals[2].id, gone);
    EXPECT_TRUE(d.proposals[2].missing);
    EXPECT_EQ(d.proposals[2].preview.affected, 0u);

    // The anonymised second call: cleaned texts.
    const ledger::Book book = ledger.book();
    store::Connection reader = must(store::schema::open(ledger.db_path()));
    // false asks for the cleaned texts. The order stays the same, so changes[1] is the operation
    // seen above with its phone number.
    const auto cleaned = must(view::directory::proposals(reader, book, false));
    ASSERT_EQ(cleaned.size(), 3u);
    EXPECT_EQ(cleaned[0].preview.changes[1].description, "Яндекс Такси <телефон>");
}

TEST_F(DirectoryProposals, ProposalOfACategoryNotInTheBookIsLeftOut) {
    ledger.category("Старая", "spending");
    ledger.category("Новая", "spending");
    ledger.rule_proposal("Старая", "что-то");
    const auto kept = ledger.rule_proposal("Новая", "другое");
    // The agent's row outlives its category when written with foreign keys off.
    ledger.sql("PRAGMA foreign_keys = OFF; DELETE FROM category WHERE name = 'Старая'; PRAGMA foreign_keys = ON;");
    // Both rows are still pending in the table, so the one that is absent below was left out by
    // the directory and not by the deletion.
    ASSERT_EQ(testing::query_int(ledger.db(), "SELECT COUNT(*) FROM proposal WHERE status = 'new'"), 2);

    const records::Directory d = directory();
    ASSERT_EQ(d.proposals.size(), 1u);
    EXPECT_EQ(d.proposals[0].id, kept);
    EXPECT_EQ(d.proposals[0].category, "Новая");
}

TEST_F(DirectoryProposals, PatternThatDoesNotCompileIsListedToBeRejected) {
    ledger.account("t-bank/card", "Карта", kCard);
    ledger.category("Поездки", "spending");
    ledger.op(kCard, january(2), -500, "такси");
    // An unclosed bracket here, and a letter among the digits of the code on the next line.
    // Neither can be parsed, yet both are stored as proposals.
    const auto broken = ledger.rule_proposal("Поездки", "re:(такси", "скобка");
    const auto bad_mcc = ledger.rule_proposal("Поездки", "mcc:41x1");
    // Stands after the two broken patterns to show that they do not stop later proposals from
    // being previewed.
    const auto fine = ledger.rule_proposal("Поездки", "такси");

    const records::Directory d = directory();
    ASSERT_EQ(d.proposals.size(), 3u);
    for (const auto& listed : {d.proposals[0], d.proposals[1]}) {
        EXPECT_EQ(listed.preview.affected, 0u);
        EXPECT_TRUE(listed.preview.changes.empty());
        EXPECT_EQ(listed.preview.manual, 0u);
        // missing is about an operation that is gone, so a pattern that cannot be parsed does not
        // set it.
        EXPECT_FALSE(listed.missing);
    }
    EXPECT_EQ(d.proposals[0].id, broken);
    EXPECT_EQ(d.proposals[0].pattern, "re:(такси");
    EXPECT_EQ(d.proposals[1].id, bad_mcc);
    EXPECT_EQ(d.proposals[2].id, fine);
    EXPECT_EQ(d.proposals[2].preview.affected, 1u);

    // Applying it fails with the pattern's own error; rejecting it works.
    auto applied = store::undo::apply(ledger.db(), records::Edit{records::edit::ApplyProposal{broken}});
    ASSERT_FALSE(applied);
    // The expected text comes from the parser itself, so the test does not repeat its wording.
    const auto compiled = category::parse_rule("re:(такси");
    ASSERT_FALSE(compiled);
    EXPECT_EQ(applied.error(), compiled.error());
    must(store::undo::apply(ledger.db(), records::Edit{records::edit::RejectProposal{broken}}));
    // Three were listed before: the failed apply removed none of them, and the rejection removed
    // one.
    EXPECT_EQ(directory().proposals.size(), 2u);
}

TEST_F(DirectoryProposals, ProposalIsWrittenFlatWithItsPreview) {
    ledger.category("Поездки", "spending");
    ledger.rule_proposal("Поездки", "такси", "заметка");
    const std::string json = records::to_json(directory());
    // The preview's affected, changes and manual stand directly in the proposal, between note and
    // missing, with no object of their own. The closing brackets also fix the proposals as the
    // last key of the directory.
    EXPECT_NE(json.find(R"("pattern":"такси","note":"заметка","affected":0,"changes":[],"manual":0,"missing":false}]})"),
              std::string::npos)
        << json;
}

}  // namespace
}  // namespace korvelin
