// Peak memory and time of one synchronisation against a broker whose answer is 64 MiB
// dense with small values: accounts of empty objects, of empty arrays, of zeros, and
// an operations page of empty objects; and, for the most a read answer can hold, a
// million values padded with white space to 64 MiB. The loopback broker runs here; each
// run is a fresh child process with the program's allocator settings, so its VmHWM is
// the client's alone.
//   bench_broker_dense_answers
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/memory.hpp"
#include "base/moment.hpp"
#include "base/secret_text.hpp"
#include "invest/api.hpp"
#include "invest/sync.hpp"
#include "store/schema.hpp"
#include "support/broker_scenario.hpp"
#include "support/fake_broker.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

constexpr const char* kBaseVar = "KORVELIN_BENCH_BROKER";
constexpr const char* kDbVar = "KORVELIN_BENCH_DB";
constexpr std::size_t kAnswerBytes = 64ull * 1024 * 1024;

long peak_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

// `head`, then `item` repeated with commas to fill 64 MiB, then `tail`.
std::string dense(const std::string& head, const std::string& item, const std::string& tail) {
    std::string body = head;
    body.reserve(kAnswerBytes);
    while (body.size() + 1 + item.size() + tail.size() <= kAnswerBytes) {
        if (body.size() > head.size()) body += ',';
        body += item;
    }
    return body + tail;
}

// `count` operations of account P (four values each), then white space up to 64 MiB.
testing::BrokerReply padded(const std::string& head, std::size_t count, const std::string& tail) {
    std::string body = head;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) body += ',';
        body += R"({"id":"op-)" + std::to_string(i) + R"(","brokerAccountId":"P","date":"2025-01-02T00:00:00Z"})";
    }
    body += tail;
    testing::BrokerReply reply(200, body);
    reply.filler = kAnswerBytes - body.size();
    return reply;
}

int child(const char* base, const char* db_path) {
    memory::tune_allocator();
    const long before = peak_kb();
    auto db = store::schema::open_rw(db_path, files::real_writer(), testing::write_key());
    if (!db) return 2;
    invest::api::Endpoint endpoint;
    endpoint.base = base;
    invest::api::ApiCall api(SecretText(std::string("t.BENCH-token-0123456789")), endpoint);
    const auto start = std::chrono::steady_clock::now();
    auto summary = invest::sync::run(*db, api, *moment::parse("2025-06-01T10:00:00Z"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld %ld %.2f %s\n", before, peak_kb(), seconds,
                summary ? "synced" : summary.error().c_str());
    return 0;
}

struct Case {
    const char* name;
    testing::BrokerReply accounts;
    testing::BrokerReply operations;
};

}  // namespace
}  // namespace korvelin

int main() {
    using namespace korvelin;
    if (const char* base = std::getenv(kBaseVar)) return child(base, std::getenv(kDbVar));

    const std::string one_account = R"({"accounts":[{"id":"P","openedDate":"2025-01-01T00:00:00Z"}]})";
    const std::string no_operations = R"({"items":[]})";
    std::vector<Case> cases;
    cases.push_back({"accounts of {}", {200, dense(R"({"accounts":[)", "{}", "]}")}, {200, no_operations}});
    cases.push_back({"accounts of []", {200, dense(R"({"accounts":[)", "[]", "]}")}, {200, no_operations}});
    cases.push_back({"accounts of 0", {200, dense(R"({"accounts":[)", "0", "]}")}, {200, no_operations}});
    cases.push_back({"operations of {}", {200, one_account}, {200, dense(R"({"items":[)", "{}", "]}")}});
    cases.push_back({"1M values, padded", {200, one_account}, padded(R"({"items":[)", 249'999, "]}")});

    testing::TempDir dir;
    std::printf("one synchronisation against a 64 MiB dense answer, a fresh process each\n");
    std::printf("%-20s %12s %12s %9s  %s\n", "answer", "start, MB", "VmHWM, MB", "time, s", "result");
    int n = 0;
    for (Case& c : cases) {
        testing::FakeBroker broker;
        broker.script(testing::kBrokerAccounts, std::move(c.accounts));
        broker.script(testing::kBrokerOperations, std::move(c.operations));
        broker.script(testing::kBrokerPortfolio, {200, "{}"});
        broker.script(testing::kBrokerCandles, {200, "{}"});
        std::vector<std::string> env = testing::environment_without({kBaseVar, kDbVar});
        env.push_back(std::string(kBaseVar) + "=" + broker.endpoint().base);
        env.push_back(std::string(kDbVar) + "=" + (dir / ("case" + std::to_string(++n) + ".db")).string());
        const testing::Finished done = testing::run_program("/proc/self/exe", env);
        if (done.exit_code != 0) {
            std::fprintf(stderr, "child failed: %s\n", done.standard_error.c_str());
            return 1;
        }
        long before = 0;
        long peak = 0;
        double seconds = 0;
        char result[512] = {};
        std::sscanf(done.standard_output.c_str(), "%ld %ld %lf %511[^\n]", &before, &peak, &seconds, result);
        std::printf("%-20s %12.1f %12.1f %9.2f  %s\n", c.name, before / 1024.0, peak / 1024.0, seconds, result);
    }
    return 0;
}
