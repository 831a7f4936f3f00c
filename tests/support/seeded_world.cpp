/*
 * Generates a ledger of invented bank history in a data folder and hands out the path of its
 * database, building each shared world on first request and reusing it afterwards. build_world
 * first registers the accounts, parties, aliases, rules and cards, then walks the calendar day by
 * day, adding operations, rates and month-end snapshots inside one transaction. Operation texts
 * find their parties because the same small label functions produce both the aliases and the
 * texts. Choices come from a single Dice, so adding, removing or reordering a draw changes what is
 * drawn after it.
 */
#include "support/seeded_world.hpp"

#include <fmt/format.h>

#include <array>
#include <random>
#include <stdexcept>
#include <string>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/day.hpp"
#include "store/query.hpp"
#include "support/sample_descriptions.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"

namespace korvelin::testing {
namespace {

// One own account. The contract is what ties things together: operations are filed under it, and
// transfer texts quote the other account's contract.
struct WorldAccount {
    std::string folder;
    std::string name;
    std::string contract;
    std::string currency;
};

constexpr std::array<std::string_view, 6> kBanks{"t-bank", "alfa", "sber", "yandex", "ozon", "dom-rf"};
constexpr std::array<std::string_view, 3> kCurrencies{"RUB", "USD", "CNY"};
// Parallel to kCurrencies: the same index picks the currency's name and the digits that go into
// the contract number.
constexpr std::array<std::string_view, 3> kCurrencyCodes{"810", "840", "156"};
constexpr std::array<std::string_view, 8> kSpending{"Супермаркеты", "Кафе и рестораны", "Такси", "Транспорт",
                                                    "Здоровье",     "Маркетплейсы",     "Красота", "Фитнес"};

// Draws from the seed with plain arithmetic, so every library gives the same world.
struct Dice {
    std::mt19937_64 engine;
    // n must not be zero. The result runs from 0 to n - 1, so below(500'000) gives at most
    // 499,999.
    std::uint64_t below(std::uint64_t n) { return engine() % n; }
    // Takes one draw whatever the outcome, even for 0 (never true) or 100 (always true).
    bool chance(std::uint64_t percent) { return below(100) < percent; }
};

// The result depends on the count alone and takes nothing from the dice. Index 6 is the first
// dollar account and index 7 the first yuan one, and build_world relies on these positions.
std::vector<WorldAccount> make_accounts(int count) {
    std::vector<WorldAccount> out;
    for (int i = 0; i < count; ++i) {
        // The first six are roubles, one per bank; then dollars and yuan alternate.
        const std::size_t currency = i < 6 ? 0 : 1 + static_cast<std::size_t>(i % 2);
        const std::string_view bank = kBanks[static_cast<std::size_t>(i) % kBanks.size()];
        WorldAccount a;
        a.folder = ::fmt::format("{}/schet-{}", bank, i + 1);
        a.name = currency == 0 ? ::fmt::format("Счёт {} {}", bank, i + 1)
                               : ::fmt::format("Валютный {} {}", kCurrencies[currency], i + 1);
        // Twenty digits: 5 + 3 for the currency + 1 + 11 for the number. Index 0 gives
        // 40817810000000001000, and index 6 gives 40817840000000001006.
        a.contract = ::fmt::format("40817{}0{:011}", kCurrencyCodes[currency], 1000 + i);
        a.currency = std::string(kCurrencies[currency]);
        out.push_back(std::move(a));
    }
    return out;
}

std::string party_label(int i) { return ::fmt::format("Магазин {}", i + 1); }
// Padding to three digits keeps one shop's text from being the start of another's: SHOP001 is not
// contained in SHOP010. This holds up to 999 parties.
std::string shop_text(int i) { return ::fmt::format("SHOP{:03}", i + 1); }

}  // namespace

const std::filesystem::path& large_world_db() { return large_world_db(kLargeWorld.months); }

const std::filesystem::path& large_world_db(int months) {
    static std::mutex mutex;
    static std::map<int, std::pair<std::unique_ptr<TempDir>, std::filesystem::path>> worlds;
    // Held through the build as well, so a second caller waits for the finished world instead of
    // starting its own.
    std::lock_guard lock(mutex);
    // Map nodes stay where they are when other lengths are added, so the path reference returned
    // below remains valid after the lock is released.
    auto& [dir, db] = worlds[months];
    if (!dir) {
        dir = std::make_unique<TempDir>();
        WorldSize size = kLargeWorld;
        // Only the length differs. As neither the end date nor the late rows affect the dice,
        // worlds of different lengths draw the same values for the days they share.
        size.months = months;
        build_world(dir->path(), size);
        db = dir->path() / "data" / "korvelin.db";
    }
    return db;
}

const std::filesystem::path& small_world_db() {
    static std::mutex mutex;
    static std::unique_ptr<TempDir> dir;
    std::lock_guard lock(mutex);
    if (!dir) {
        dir = std::make_unique<TempDir>();
        build_world(dir->path(), kSmallWorld);
    }
    // Initialised on the first pass through here, so it has to stand after the block that sets
    // dir.
    static const std::filesystem::path db = dir->path() / "data" / "korvelin.db";
    return db;
}

const WorldSize& world_size(std::string_view name) {
    if (name == "small") return kSmallWorld;
    if (name == "large") return kLargeWorld;
    throw std::runtime_error(::fmt::format("нет мира {}", name));
}

// Needs at least two accounts, since index 1 is the savings account, and at least one party, since
// shops are drawn from their number. Give it two months or more if the pairs made by add_late_rows
// are to be complete.
WorldStats build_world(const std::filesystem::path& data_dir, const WorldSize& size, std::uint64_t seed) {
    // Checked before the TestLedger is made on the folder, so that a new world is not written over
    // existing rows.
    if (std::filesystem::exists(data_dir / "data" / "korvelin.db"))
        throw std::runtime_error("база уже есть: " + data_dir.string());
    TestLedger world(data_dir);
    Dice dice{std::mt19937_64(seed)};
    const auto accounts = make_accounts(size.accounts);
    const Day start = day::from_ymd(2024, 1, 1);
    // Exclusive: 16 months end at 2025-05-01, so the last day written is 30 April 2025.
    const Day end = day::add_months_clamped(start, size.months);

    // One transaction for the whole world: the writer joins the open one.
    world.sql("BEGIN IMMEDIATE");
    world.owner("Личный").owner_alias("ИВАНОВ ИВАН ИВАНОВИЧ");
    for (const auto& a : accounts) world.account(a.folder, a.name, a.contract, a.currency);
    world.contract_alias(accounts[1].contract, ::fmt::format("re:{}\\b", accounts[1].name));
    world.party("Работодатель", {.category = "Зарплата"}).alias("Работодатель", "ООО Работодатель");
    world.party("Возвраты OZON", {.incoming = "refund"}).alias("Возвраты OZON", "Возврат покупки OZON");
    world.party("Вклад в другом банке", {.untracked = true, .bank = "rshb"})
        .alias("Вклад в другом банке", "40817810999990000001");
    for (int i = 0; i < size.parties; ++i) {
        world.party(party_label(i)).alias(party_label(i), shop_text(i));
        // The word boundary keeps "МАГАЗИН 1" from also matching "МАГАЗИН 10".
        if (i < size.extra_aliases) world.alias(party_label(i), ::fmt::format("re:МАГАЗИН\\s+{}\\b", i + 1));
    }
    for (int i = 0; i < size.rules; ++i)
        world.rule(kSpending[static_cast<std::size_t>(i) % kSpending.size()], ::fmt::format("Магазин {}", i * 3 + 1));
    world.card("4411", "Анна").card("1234", "Личный");

    const auto samples = sample_descriptions();
    std::int64_t cash_kopecks = 0;
    // Amounts are signed kopecks, negative for money going out. The returned reference lets the
    // caller fill in kind, card or booking day, and callers here finish with it before adding
    // another row.
    auto add = [&](std::size_t account, Day d, std::int64_t kopecks, std::string text) -> statement::ParsedOperation& {
        return world.op(accounts[account].contract, d, kopecks, std::move(text));
    };
    const std::size_t rub_main = 0;
    const std::size_t rub_save = 1;
    // Zero stands for "no such account", which works because index 0 is the main rouble account.
    // The currency rows below are skipped in that case.
    const std::size_t usd = accounts.size() > 6 ? 6 : 0;
    const std::size_t cny = accounts.size() > 7 ? 7 : 0;
    const std::size_t rouble_accounts = std::min<std::size_t>(6, accounts.size());
    // What the daily rows never make, put late so that the history before it keeps its
    // ids: T-Bank cancellations without the refund kind (so on the income side), one
    // within the last month and one across the end of the month before, and an own
    // transfer and a conversion whose legs fall on either side of that month's end.
    const Day last_month = day::add_months_clamped(start, size.months - 1);
    // For 16 months last_month is 2025-04-01 and edge is 2025-03-31. With a single month edge
    // falls in 2023, the loop never reaches edge - 2, and the purchase and outgoing transfer of
    // that day are missing.
    const Day edge = day::add_days(last_month, -1);
    auto purchase = [&](Day d, std::int64_t kopecks, int shop) {
        auto& op = add(rub_main, d, -kopecks, ::fmt::format("Оплата в {} MOSCOW RUS", shop_text(shop)));
        op.kind = statement::OpKind::card_purchase;
        op.card = "1234";
    };
    auto cancellation = [&](Day d, std::int64_t kopecks, int shop) {
        add(rub_main, d, kopecks, ::fmt::format("Отмена операции {}", shop_text(shop))).card = "1234";
    };
    // Days on which the rows close no gap between the monthly statements: a statement
    // spans the booking days of its rows.
    auto add_late_rows = [&](Day d) {
        if (d == day::add_days(edge, -2)) {
            purchase(d, 286'232, 1);
            add(rub_main, d, -1'234'567, "Перевод на счёт " + accounts[rub_save].contract);
        }
        if (d == last_month) add(rub_save, d, 1'234'567, "Перевод со счёта " + accounts[rub_main].contract);
        if (d == day::add_days(last_month, 1)) {
            cancellation(d, 286'232, 1);
            if (usd != 0) {  // made on the month's last day, booked with its other leg
                auto& out = add(rub_main, edge, -915'000, "Покупка валюты USD");
                out.kind = statement::OpKind::conversion;
                // The operation keeps the date of edge but is booked in the new month, so it
                // belongs with that month's statement.
                out.book_date = d;
                out.op_amount = Decimal::from_kopecks(10'000);
                out.op_currency = "USD";
                add(usd, d, 10'000, "Покупка валюты USD").kind = statement::OpKind::conversion;
            }
        }
        if (d == day::add_days(last_month, 9)) purchase(d, 77'700, 2);
        if (d == day::add_days(last_month, 11)) cancellation(d, 77'700, 2);
    };

    for (Day d = start; d < end; d = day::add_days(d, 1)) {
        const unsigned dom = static_cast<unsigned>(d.day());
        if (dom == 5 || dom == 20) {
            // From 150,000.00 to 154,999.99. The text contains the employer party's alias.
            add(rub_main, d, 15'000'000 + static_cast<std::int64_t>(dice.below(500'000)),
                "Зарплата по реестру ООО Работодатель")
                .kind = statement::OpKind::transfer_in;
        }
        if (dom == 6) {  // to savings in another bank, both sides
            // As the banks print it: no kind, the text names the other own contract.
            const std::int64_t amount = 3'000'000;
            add(rub_main, d, -amount, "Перевод на счёт " + accounts[rub_save].contract);
            add(rub_save, d, amount, "Перевод со счёта " + accounts[rub_main].contract);
        }
        if (dom == 10 && usd != 0) {  // conversions
            // 9,200.00 roubles for 100.00 dollars: the rouble leg carries the foreign amount and
            // currency, while the other leg is in the account's own currency.
            auto& out = add(rub_main, d, -920'000, "Покупка валюты USD");
            out.kind = statement::OpKind::conversion;
            out.op_amount = Decimal::from_kopecks(10'000);
            out.op_currency = "USD";
            add(usd, d, 10'000, "Покупка валюты USD").kind = statement::OpKind::conversion;
        }
        if (dom == 12 && cny != 0) {
            auto& out = add(rub_main, d, -128'000, "Покупка валюты CNY");
            out.kind = statement::OpKind::conversion;
            out.op_amount = Decimal::from_kopecks(10'000);
            out.op_currency = "CNY";
            add(cny, d, 10'000, "Покупка валюты CNY").kind = statement::OpKind::conversion;
        }
        if (dom == 25) {
            add(rub_save, d, 2'000 + static_cast<std::int64_t>(dice.below(10'000)), "Проценты на остаток").kind =
                statement::OpKind::interest;
            // The number in the text is the alias of the untracked party registered above, not one
            // of the world's own contracts.
            add(rub_main, d, -9'900, "Перевод на счёт 40817810999990000001").kind = statement::OpKind::transfer_out;
        }
        // Evenly spread from 0 to twice the average: a setting of 5 gives 0 to 10 purchases a day.
        const int purchases = static_cast<int>(dice.below(static_cast<std::uint64_t>(size.daily_purchases) * 2 + 1));
        for (int p = 0; p < purchases; ++p) {
            const std::size_t account = dice.below(rouble_accounts);
            const std::int64_t kopecks = 5'000 + static_cast<std::int64_t>(dice.below(500'000));
            // A quarter of the rows take a ready sample with its own sign and kind. They skip the
            // shop, card and refund steps and do not count towards cash_kopecks.
            if (dice.chance(25)) {
                const auto& sample = samples[dice.below(samples.size())];
                auto& op = add(account, d, sample.income ? kopecks : -kopecks, std::string(sample.text));
                op.kind = statement::op_kind_of(sample.kind);
                continue;
            }
            const int shop = static_cast<int>(dice.below(static_cast<std::uint64_t>(size.parties)));
            // Only the first extra_aliases parties have the second alias, so only their shops may
            // be written as "МАГАЗИН 5" instead of SHOP005. The chance is not drawn for the
            // others.
            const bool spelled = shop < size.extra_aliases && dice.chance(30);
            const std::string where = spelled ? ::fmt::format("МАГАЗИН {}", shop + 1) : shop_text(shop);
            auto& op = add(account, d, -kopecks, ::fmt::format("Оплата в {} MOSCOW RUS", where));
            op.kind = statement::OpKind::card_purchase;
            op.card = dice.chance(70) ? "1234" : "4411";
            // Posted the next day at times, never past the month: statements are monthly.
            const bool last_day = d == day::month_end(d);
            op.book_date = day::add_days(d, last_day ? 0 : static_cast<long long>(dice.below(2)));
            if (dice.chance(3)) {  // cancelled on the same day
                add(account, d, kopecks, ::fmt::format("Отмена операции {}", where)).kind = statement::OpKind::refund;
            } else if (dice.chance(2) && static_cast<unsigned>(d.day()) + 3 <= static_cast<unsigned>(day::month_end(d).day())) {
                add(account, day::add_days(d, 3), kopecks, ::fmt::format("Возврат покупки {}", where)).kind =
                    statement::OpKind::refund;
            }
            cash_kopecks += kopecks;
        }
        if (usd != 0 && dice.chance(10)) add(usd, d, -(500 + static_cast<std::int64_t>(dice.below(9'000))),
                                             "Оплата в AMAZON SEATTLE USA").kind = statement::OpKind::card_purchase;
        add_late_rows(d);
        if (d == day::month_end(d)) {
            world.flush();
            // Between 1,000,000.00 and 1,009,999.99. The running sum of purchases only varies the
            // figure; it is not the account's computed balance.
            world.snapshot(accounts[rub_save].folder, d, 100'000'000 + cash_kopecks % 1'000'000, "вручную");
        }
        world.rate("USD", d, ::fmt::format("{}.{:04}", 88 + dice.below(8), dice.below(10000)));
        // Padded to four places, so a draw of 7 gives 12.0007 and not 12.7.
        world.rate("CNY", d, ::fmt::format("12.{:04}", dice.below(10000)));
    }
    // The last day's rates are added after its month-end flush, hence one more before the commit.
    world.flush();
    world.sql("COMMIT");

    WorldStats stats;
    // Two scalar subqueries give exactly one row even for empty tables, so at(0) is present once
    // the query has succeeded.
    auto count = store::query_rows<std::int64_t, std::int64_t>(
        world.db(), "SELECT (SELECT COUNT(*) FROM operation), (SELECT COUNT(*) FROM statement)");
    if (!count) throw std::runtime_error(count.error());
    stats.operations = std::get<0>(count->at(0));
    stats.statements = std::get<1>(count->at(0));
    return stats;
}

}  // namespace korvelin::testing
