#pragma once
// A running stand asked as the page asks it: a page's calls sent together, each answer
// stamped as it arrives (before this driver reads its JSON), the stand's processor time
// from the send to the last answer, and its memory as /proc tells it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/running_program.hpp"

namespace korvelin::bench {

inline constexpr auto kStandGuard = std::chrono::minutes(5);

inline double ms_since(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// The stand's processor time so far, every thread.
inline double process_cpu_ms(pid_t pid) {
    clockid_t clock{};
    timespec now{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A figure of the stand's /proc status, in MB ("VmRSS", "VmHWM"); 0 when unread.
inline double status_mb(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

// Waits until the stand's work behind its last answer is done: its processor time
// grows by under 2 ms over a quarter of a second (a guard of two minutes). What a
// later visit then costs is that visit's own work, not the start's still under way.
inline void settle(testing::RunningProgram& stand) {
    using namespace std::chrono_literals;
    const auto guard = std::chrono::steady_clock::now() + 2min;
    double before = process_cpu_ms(stand.pid());
    while (std::chrono::steady_clock::now() < guard) {
        std::this_thread::sleep_for(250ms);
        const double now = process_cpu_ms(stand.pid());
        if (now - before < 2.0) return;
        before = now;
    }
}

struct Call {
    std::string name;  // as reported: the command, and what sets it apart
    std::string cmd;
    nlohmann::json args;
};

struct Visit {
    std::map<std::string, double> wall_ms;  // by call
    double cpu_ms = 0;
    std::map<std::string, nlohmann::json> answers;
    std::map<std::string, std::size_t> bytes;  // each answer's line
};

// Sends the calls together and reads until each is answered; a failed call skips.
inline Visit visit(testing::RunningProgram& stand, const std::vector<Call>& calls, int& next_id,
                   benchmark::State& state) {
    using nlohmann::json;
    Visit v;
    std::map<int, const Call*> waiting;
    const double cpu_before = process_cpu_ms(stand.pid());
    const auto sent = std::chrono::steady_clock::now();
    for (const Call& call : calls) {
        const int id = next_id++;
        waiting[id] = &call;
        stand.send(json{{"id", id}, {"cmd", call.cmd}, {"args", call.args}}.dump());
    }
    while (!waiting.empty()) {
        std::optional<std::string> line = stand.next_line(kStandGuard);
        // Stamped as it arrives: reading a large answer's JSON here is this driver's work.
        const double arrived_ms = ms_since(sent);
        if (!line) {
            state.SkipWithError(("the stand gave no answer: " + stand.standard_error()).c_str());
            return v;
        }
        json answer = json::parse(*line, nullptr, false);
        if (!answer.is_object() || !answer.contains("id") || !answer["id"].is_number_integer()) continue;
        const auto it = waiting.find(answer["id"].get<int>());
        if (it == waiting.end()) continue;
        if (!answer.contains("ok")) {
            state.SkipWithError((it->second->name + ": " + answer.value("err", std::string("?"))).c_str());
            return v;
        }
        v.wall_ms[it->second->name] = arrived_ms;
        v.bytes[it->second->name] = line->size();
        v.answers[it->second->name] = std::move(answer["ok"]);
        waiting.erase(it);
    }
    v.cpu_ms = process_cpu_ms(stand.pid()) - cpu_before;
    return v;
}

}  // namespace korvelin::bench
