#include "support/stand_answers.hpp"

#include <optional>
#include <string>

#include "support/run_program.hpp"
#include "support/timing.hpp"

namespace korvelin::testing {

nlohmann::json stand_call(RunningProgram& stand, int id, const std::string& cmd, const nlohmann::json& args,
                          std::chrono::milliseconds guard) {
    using nlohmann::json;
    if (!stand.send(json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump())) return json();
    while (std::optional<std::string> line = stand.next_line(guard)) {
        json answer = json::parse(*line);
        if (answer.value("id", json()) == id) return answer;
    }
    return json();
}

std::vector<nlohmann::json> stand_answers(const std::filesystem::path& stand, const std::filesystem::path& data,
                                          const std::vector<nlohmann::json>& calls) {
    using nlohmann::json;
    RunningProgram program(stand, environment_without({"KORVELIN_DATA"}), {"--data", data.string()});
    std::vector<json> answers;
    for (const json& call : calls) {
        json answer = stand_call(program, call["id"].get<int>(), call["cmd"], call["args"], kHangGuard);
        if (answer.is_null()) {
            program.kill_now();
            answers.resize(calls.size());
            return answers;
        }
        answers.push_back(std::move(answer));
    }
    return answers;
}

}  // namespace korvelin::testing
