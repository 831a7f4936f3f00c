// One whole `invest_sync` after the keyring, over TLS against the loopback broker: three
// accounts holding 30 bonds and 20 other instruments, bought in 2024, each with working
// day closes since. Arg 0: into an empty data folder (its schema made untimed: every
// instrument described, every bond's schedule and all candles asked); arg 1: again over
// the same folder.
// Each iteration is a pair, in alternating order: the command, and the same requests
// sent over one connection of a fresh ApiCall with no store (`x_requests`: the median of
// the pairs' ratios, wall clock: the store's cost is waiting for the disk). Counters:
// "handshakes" (connections the broker saw per sync), "requests", "commits" (the whole
// command, by a commit hook on its connection; the benchmark fails when they are more
// than "commits_allowed", the accounts and three) and "sync_commits" (invest::sync::run
// alone, counted in one more untimed run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/day.hpp"
#include "base/moment.hpp"
#include "commands/broker.hpp"
#include "state/app_state.hpp"
#include "invest/sync.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/commit_counter.hpp"
#include "support/broker_scenario.hpp"
#include "support/fake_broker.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/write_key.hpp"
#include "timing.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace korvelin;

using korvelin::bench::median;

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

// Working-day closes from 2024 to the bench's day, the same for every instrument asked;
// the broker answers those of the window asked, as the real one does.
std::vector<json> closes_until_today() {
    std::vector<json> candles;
    const Day today = moment::moscow_day(Moment(std::chrono::system_clock::now()));
    int i = 0;
    for (Day d = day::from_ymd(2024, 1, 1); d <= today; d = day::add_days(d, 1)) {
        const auto weekday = std::chrono::weekday(std::chrono::sys_days(d)).c_encoding();
        if (weekday == 0 || weekday == 6) continue;
        candles.push_back({{"time", day::iso(d) + "T07:00:00Z"},
                           {"close", {{"units", std::to_string(95 + i++ % 10)}, {"nano", 500000000}}}});
    }
    return candles;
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
    broker.serve_candles(closes_until_today());
}

// Connections among the requests from `first` on.
std::size_t connections_since(const testing::FakeBroker& broker, std::size_t first) {
    const std::vector<testing::HttpHit> hits = broker.hits();
    std::set<int> ports;
    for (std::size_t i = first; i < hits.size(); ++i) ports.insert(hits[i].client_port);
    return ports.size();
}

struct Request {
    std::string method;
    json body;
};

// The requests from `first` on, as the sync sent them.
std::vector<Request> requests_since(const testing::FakeBroker& broker, std::size_t first) {
    const std::string prefix = testing::broker_path("");
    const std::vector<testing::HttpHit> hits = broker.hits();
    std::vector<Request> out;
    for (std::size_t i = first; i < hits.size(); ++i)
        out.push_back({hits[i].path.substr(prefix.size()), json::parse(hits[i].body)});
    return out;
}

template <class Run>
double wall_ms(Run&& run) {
    const auto started = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

const SecretText& bench_token() {
    static const SecretText token(std::string("t.BENCH-token-0123456789"));
    return token;
}

struct Bench {
    testing::TempDir files;
    testing::FakeBroker broker{testing::make_test_certificate(files.path(), "broker")};
    // Its data folder, and the program's state over it, are each run's own (fresh_data).
    std::unique_ptr<testing::TempDir> data;
    std::unique_ptr<state::AppState> held;
    std::optional<commands::App> app_on;
    commands::App& app = fresh_data();

    Bench() { script_world(broker); }

    // An empty data folder with its schema, as the program leaves it at start.
    commands::App& fresh_data() {
        app_on.reset();
        data = std::make_unique<testing::TempDir>();
        const context::Context context = testing::test_context(data->path());
        if (!store::schema::open_rw(context.data.database, files::real_writer(), testing::write_key()))
            throw std::runtime_error("schema not made");
        held = std::make_unique<state::AppState>(context.data.database, context.opener);
        app_on.emplace(commands::App{.context = context,
                                     .state = *held,
                                     .emit = {},
                                     .broker = broker.endpoint((files.path() / "broker.crt").string())});
        return *app_on;
    }
    std::string sync() {
        Result<std::string> answer = commands::invest_sync_with(app, SecretText(std::string(bench_token().view())));
        if (!answer) throw std::runtime_error(answer.error());
        return *answer;
    }
    // The same requests, one connection, no store.
    void send(const std::vector<Request>& requests) {
        invest::api::ApiCall api(SecretText(std::string(bench_token().view())), app.broker);
        for (const Request& request : requests)
            if (!api.exchange(request.method, request.body)) throw std::runtime_error("request failed: " + request.method);
    }
    // Commits of invest::sync::run alone: on an empty folder, or after one sync.
    std::uint64_t sync_commits(bool again) {
        fresh_data();
        if (again) sync();
        testing::CommitCounter counter;  // hooks the connections opened from here on
        auto db = store::schema::open_rw(app.context.data.database, files::real_writer(), testing::write_key());
        if (!db) throw std::runtime_error(db.error());
        invest::api::ApiCall api(SecretText(std::string(bench_token().view())), app.broker);
        if (!invest::sync::run(*db, api, Moment(std::chrono::system_clock::now())))
            throw std::runtime_error("sync failed");
        return counter.commits();
    }
};

void BM_InvestSync(benchmark::State& state) {
    const bool again = state.range(0) == 1;
    Bench bench;
    const double commits_alone = static_cast<double>(bench.sync_commits(again));
    bench.fresh_data();
    if (again) bench.sync();
    // A sync of the same kind, untimed: its requests are the ones sent bare.
    std::size_t first = bench.broker.hits().size();
    if (!again) bench.fresh_data();
    std::string summary = bench.sync();
    const std::vector<Request> requests = requests_since(bench.broker, first);
    const std::size_t connections = connections_since(bench.broker, first);
    bench.send(requests);

    std::vector<double> syncs;
    std::vector<double> bares;
    std::vector<double> ratios;
    std::uint64_t commits = 0;
    bool sync_first = true;
    for (auto _ : state) {
        if (!again) bench.fresh_data();
        double sync_ms = 0;
        double bare_ms = 0;
        auto timed_sync = [&] {
            testing::CommitCounter counter;
            sync_ms = wall_ms([&] { summary = bench.sync(); });
            commits += counter.commits();
        };
        auto timed_bare = [&] { bare_ms = wall_ms([&] { bench.send(requests); }); };
        if (sync_first) {
            timed_sync();
            timed_bare();
        } else {
            timed_bare();
            timed_sync();
        }
        sync_first = !sync_first;
        syncs.push_back(sync_ms);
        bares.push_back(bare_ms);
        ratios.push_back(sync_ms / bare_ms);
    }
    const double pairs = static_cast<double>(ratios.size());
    state.counters["pairs"] = pairs;
    state.counters["sync_ms"] = median(syncs);
    state.counters["requests_ms"] = median(bares);
    state.counters["x_requests"] = median(ratios);
    state.counters["requests"] = static_cast<double>(requests.size());
    state.counters["handshakes"] = static_cast<double>(connections);
    state.counters["commits"] = static_cast<double>(commits) / pairs;
    state.counters["sync_commits"] = commits_alone;
    state.counters["commits_allowed"] = kAccounts + 3;
    state.SetLabel(summary);
    if (static_cast<double>(commits) / pairs > kAccounts + 3) state.SkipWithError("more commits than the accounts and three");
}

}  // namespace

BENCHMARK(BM_InvestSync)->Arg(0)->Arg(1)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();
