// The mapping screen's live preview of a CSV bank file of 200,000 rows, as the interface
// sends it: the first preview carries the file's bytes, every later one the key that
// preview answered. On a fresh stand each repetition (its data folder knowing the file's
// profile, prepared untimed): the first preview sent and answered, then one by key with
// the mapping changed as a user changes it on the screen: the first preview maps no
// description column, the one by key maps it, so the file is mapped again in full. Processor time of the stand over each call, its reading child's
// included (/proc: the stand's own and its waited-for children's). Figures are medians;
// `x_first_cpu` is the median of the repetitions' by-key over first ratios.
// Goal: `x_first_cpu` ≤ 0.25. The load average is printed before and after.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/app.hpp"
#include "commands/bank_files.hpp"
#include "records/write.hpp"
#include "state/app_state.hpp"
#include "support/bank_files.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "timing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;
using bench::median;
using nlohmann::json;

constexpr int kRepetitions = 7;
constexpr int kRows = 200'000;
constexpr auto kGuard = std::chrono::seconds(600);

// A data folder whose database knows the long file's profile: its failure, or nothing.
std::optional<std::string> prepare(const fs::path& data) {
    const context::Context context = testing::test_context(data);
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};
    if (auto saved = commands::file_profile_save(app, {.profile = testing::long_profile()}); !saved) return saved.error();
    return std::nullopt;
}

// Processor time of the process and of its children it waited for, in milliseconds.
double process_cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which may hold blanks, in parentheses.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // Fields 3 on: utime, stime, cutime and cstime are 14 to 17.
    for (int number = 3; number <= 17 && (fields >> field); ++number)
        if (number >= 14) ticks += std::stod(field);
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The machine's load over the last 1, 5 and 15 minutes.
std::string load_average() {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) != 3) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", load[0], load[1], load[2]);
    return text;
}

json answer_to(testing::RunningProgram& stand, int id) {
    while (std::optional<std::string> line = stand.next_line(kGuard)) {
        json answer = json::parse(*line);
        if (answer.value("id", json()) == id) return answer;
    }
    return json();
}

struct Timed {
    json answer;
    double cpu_ms = 0;
};

Timed timed_call(testing::RunningProgram& stand, const std::string& call, int id) {
    const double before = process_cpu_ms(stand.pid());
    json answer = stand.send(call) ? answer_to(stand, id) : json();
    return {std::move(answer), process_cpu_ms(stand.pid()) - before};
}

// A preview that read the whole file with the description column mapped or not: its
// statement holds every row, its first operation's description as that mapping makes it.
bool whole(const json& answer, std::string_view description) {
    const json preview = answer.value("ok", json());
    return preview.is_object() && preview["statement"].is_object() &&
           preview["statement"].value("operations", 0) == kRows && preview["problems"].empty() &&
           !preview["statement"]["first"].empty() &&
           preview["statement"]["first"][0].value("description", "?") == description;
}

void BM_PreviewByKeyAgainstFirst(benchmark::State& state) {
    const testing::TempDir dir;
    const fs::path prepared = dir / "prepared";
    if (const std::optional<std::string> failed = prepare(prepared)) {
        state.SkipWithError(("preparing: " + *failed).c_str());
        return;
    }
    const std::string bytes = testing::long_csv(kRows, day::from_ymd(2023, 1, 1));
    const json profile = json::parse(records::to_json(testing::long_profile()));
    json first_profile = profile;
    first_profile["columns"]["description"] = json::array();
    const std::string first_call = json{{"id", 2},
                                        {"cmd", "file_preview"},
                                        {"args",
                                         {{"name", "длинная.csv"},
                                          {"data", std::vector<std::uint8_t>(bytes.begin(), bytes.end())},
                                          {"profile", first_profile}}}}
                                       .dump();
    std::printf("\nload average before: %s\n", load_average().c_str());

    std::vector<double> first_ms, by_key_ms, ratios;
    for (auto _ : state) {
        testing::TempDir data;
        fs::copy(prepared, data.path(), fs::copy_options::recursive);
        testing::RunningProgram stand(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}),
                                      {"--data", data.path().string()});
        if (!stand.send(json{{"id", 1}, {"cmd", "about"}, {"args", json::object()}}.dump()) ||
            answer_to(stand, 1).is_null()) {
            state.SkipWithError("the stand did not answer");
            return;
        }
        const Timed first = timed_call(stand, first_call, 2);
        if (!whole(first.answer, "")) {
            state.SkipWithError(("the first preview: " + first.answer.dump().substr(0, 300)).c_str());
            return;
        }
        const std::string key = first.answer["ok"]["file"];
        const Timed by_key = timed_call(
            stand, json{{"id", 3}, {"cmd", "file_preview"}, {"args", {{"file", key}, {"profile", profile}}}}.dump(), 3);
        if (!whole(by_key.answer, "Пополнение 0")) {
            state.SkipWithError(("the preview by key: " + by_key.answer.dump().substr(0, 300)).c_str());
            return;
        }
        stand.finish();
        first_ms.push_back(first.cpu_ms);
        by_key_ms.push_back(by_key.cpu_ms);
        ratios.push_back(by_key.cpu_ms / first.cpu_ms);
    }
    std::printf("load average after: %s\n", load_average().c_str());
    state.counters["first_cpu_ms"] = median(first_ms);
    state.counters["by_key_cpu_ms"] = median(by_key_ms);
    state.counters["x_first_cpu"] = median(ratios);
    state.counters["rows"] = kRows;
    state.counters["csv_mb"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_PreviewByKeyAgainstFirst)->Iterations(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
