// One whole `invest_sync` after the keyring, over TLS against the loopback broker: three
// accounts holding 30 bonds and 20 other instruments, bought in 2024, each with day
// candles since. Arg 0: into an empty data folder (every instrument described, every
// bond's schedule and all candles asked); arg 1: again over the same folder.
// Counter "handshakes": connections the broker saw per sync (one TLS handshake each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/day.hpp"
#include "commands/broker.hpp"
#include "support/broker_scenario.hpp"
#include "support/fake_broker.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace korvelin;

constexpr int kAccounts = 3;
constexpr int kBonds = 30;
constexpr int kOthers = 20;

std::string bond_uid(int n) { return fmt::format("bond-{:02}", n); }
std::string other_uid(int n) { return fmt::format("share-{:02}", n); }

json bond_answer(const std::string& uid) {
    return {{"instrument",
             {{"uid", uid},
              {"name", "Облигация " + uid},
              {"instrumentType", "bond"},
              {"currency", "rub"},
              {"nominal", {{"currency", "rub"}, {"units", "1000"}}},
              {"couponQuantityPerYear", 2},
              {"maturityDate", "2028-06-15T00:00:00Z"}}}};
}

// Half-yearly coupons from 2023 to maturity.
json coupons_answer() {
    json events = json::array();
    int number = 1;
    for (int year = 2023; year <= 2028; ++year)
        for (const char* month_day : {"-06-15", "-12-15"})
            events.push_back({{"couponNumber", number++},
                              {"couponDate", std::to_string(year) + month_day + "T00:00:00Z"},
                              {"payOneBond", {{"currency", "rub"}, {"units", "40"}, {"nano", 0}}},
                              {"couponType", "COUPON_TYPE_CONSTANT"},
                              {"couponPeriod", 183}});
    return {{"events", events}};
}

// A year of working-day closes, the same for every instrument asked.
json candles_answer() {
    json candles = json::array();
    for (int i = 0; i < 250; ++i) {
        const Day close_day = day::add_days(day::from_ymd(2024, 1, 1), i * 365 / 250);
        candles.push_back({{"time", day::iso(close_day) + "T07:00:00Z"},
                           {"close", {{"units", std::to_string(95 + i % 10)}, {"nano", 500000000}}}});
    }
    return {{"candles", candles}};
}

// The accounts, each with a deposit and the buys and holdings of its share of instruments.
void script_world(testing::FakeBroker& broker) {
    json accounts = json::array();
    std::vector<json> portfolios(kAccounts, json::array());
    std::vector<std::vector<json>> operations(kAccounts);
    for (int a = 0; a < kAccounts; ++a) {
        const std::string id = fmt::format("acc-{}", a);
        accounts.push_back({{"id", id}, {"name", "Счёт " + id}, {"type", "ACCOUNT_TYPE_TINKOFF"},
                            {"openedDate", "2024-01-10T00:00:00Z"}});
        operations[a].push_back(testing::broker_item(id + "-in", id, "INPUT", "1000000", "", 0, "EXECUTED",
                                                     "2024-01-15T09:00:00Z"));
    }
    auto hold = [&](int n, const std::string& uid, const char* kind) {
        const int a = n % kAccounts;
        const std::string id = fmt::format("acc-{}", a);
        const std::string date = fmt::format("2024-02-{:02}T10:00:00Z", 1 + n % 28);
        operations[a].push_back(testing::broker_item(id + "-buy-" + uid, id, "BUY", "-9500", uid, 10, "EXECUTED", date));
        portfolios[a].push_back({{"instrumentUid", uid}, {"instrumentType", kind}, {"quantity", {{"units", "10"}}}});
        broker.script(testing::kBrokerInstrumentBy, testing::instrument_by_uid(uid),
                      {200, std::string(kind) == "bond" ? bond_answer(uid).dump()
                                                        : testing::broker_instrument(uid, kind).dump()});
        if (std::string(kind) == "bond")
            broker.script(testing::kBrokerBondBy, testing::instrument_by_uid(uid), {200, bond_answer(uid).dump()});
    };
    for (int n = 0; n < kBonds; ++n) hold(n, bond_uid(n), "bond");
    for (int n = 0; n < kOthers; ++n) hold(n, other_uid(n), "share");
    broker.script(testing::kBrokerAccounts, {200, json{{"accounts", accounts}}.dump()});
    for (int a = 0; a < kAccounts; ++a) {
        const std::string id = fmt::format("acc-{}", a);
        broker.script_for_account(testing::kBrokerOperations, id, {200, testing::operations_page(operations[a])});
        broker.script_for_account(testing::kBrokerPortfolio, id,
                                  {200, json{{"positions", portfolios[a]}}.dump()});
    }
    broker.script(testing::kBrokerCoupons, {200, coupons_answer().dump()});
    broker.script(testing::kBrokerEvents, {200, "{}"});
    broker.script(testing::kBrokerCandles, {200, candles_answer().dump()});
}

// Connections among the requests from `first` on.
std::size_t connections_since(const testing::FakeBroker& broker, std::size_t first) {
    const std::vector<testing::HttpHit> hits = broker.hits();
    std::set<int> ports;
    for (std::size_t i = first; i < hits.size(); ++i) ports.insert(hits[i].client_port);
    return ports.size();
}

void BM_InvestSync(benchmark::State& state) {
    const bool again = state.range(0) == 1;
    testing::TempDir files;
    testing::FakeBroker broker(testing::make_test_certificate(files.path(), "broker"));
    script_world(broker);
    commands::App app;
    app.broker = broker.endpoint((files.path() / "broker.crt").string());
    std::unique_ptr<testing::TempDir> data;
    auto fresh_data = [&] {
        data = std::make_unique<testing::TempDir>();
        ::setenv("KORVELIN_DATA", data->path().c_str(), 1);
    };
    auto sync = [&] {
        Result<std::string> answer = commands::invest_sync_with(app, SecretText(std::string("t.BENCH-token-0123456789")));
        if (!answer) throw std::runtime_error(answer.error());
        return *answer;
    };
    fresh_data();
    if (again) sync();
    std::size_t connections = 0;
    std::size_t requests = 0;
    std::string summary;
    for (auto _ : state) {
        if (!again) {
            state.PauseTiming();
            fresh_data();
            state.ResumeTiming();
        }
        const std::size_t first = broker.hits().size();
        summary = sync();
        state.PauseTiming();
        connections += connections_since(broker, first);
        requests += broker.hits().size() - first;
        state.ResumeTiming();
    }
    state.counters["handshakes"] = benchmark::Counter(static_cast<double>(connections), benchmark::Counter::kAvgIterations);
    state.counters["requests"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
    state.SetLabel(summary);
    ::unsetenv("KORVELIN_DATA");
}

}  // namespace

BENCHMARK(BM_InvestSync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
