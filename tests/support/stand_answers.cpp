#include "support/stand_answers.hpp"

#include <optional>
#include <string>

#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/timing.hpp"

namespace korvelin::testing {

std::vector<nlohmann::json> stand_answers(const std::filesystem::path& stand, const std::filesystem::path& data,
                                          const std::vector<nlohmann::json>& calls) {
    using nlohmann::json;
    RunningProgram program(stand, environment_without({"KORVELIN_DATA"}), {"--data", data.string()});
    std::vector<json> answers;
    for (const json& call : calls) {
        json answer;
        if (program.send(call.dump())) {
            while (std::optional<std::string> line = program.next_line(kHangGuard)) {
                answer = json::parse(*line);
                if (answer.value("id", json()) == call["id"]) break;
            }
        }
        if (answer.value("id", json()) != call["id"]) {
            program.kill_now();
            answers.resize(calls.size());
            return answers;
        }
        answers.push_back(std::move(answer));
    }
    return answers;
}

}  // namespace korvelin::testing
