// Every command of the table answers a malformed call in Russian: a value of the wrong
// kind for any argument or any field of a record argument, a missing argument, a text
// that is no JSON, an argument nested too deep, a text that is no object, and a name no
// command has. No call is answered in the reader's English, and none runs its command.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "commands/table.hpp"
#include "records/write.hpp"
#include "shell/bridge.hpp"
#include "state/app_state.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

// A value of another kind than `value`: what no field taking `value`'s kind reads.
json other_kind(const json& value) {
    if (value.is_string()) return 5;
    if (value.is_number()) return "5";
    if (value.is_boolean()) return "да";
    if (value.is_array()) return json{{"x", 1}};
    if (value.is_object()) return 5;
    return json{{"x", json::array({1, 2})}};  // for a null, an absent optional value
}

// What the reader says in English, and the frame it once had: none of it may be heard.
const std::regex kEnglish(
    R"(\b(invalid|expected|missing|found|type|length|sequence|struct|variant|field|command|args|parse|syntax|nested|deeply|levels|string|integer|boolean|floating|literal|unexpected|input|not|while|error)\b)",
    std::regex::icase);

struct Call {
    std::string args;
    std::string what;
};

class ShapeFuzz : public ::testing::Test {
protected:
    // The call is answered with a refusal of the command, in Russian.
    void expect_russian_refusal(std::string_view name, const Call& call) {
        ++calls_;
        Result<std::string> answer = testing::call_command(app_, name, call.args);
        if (answer) {
            ADD_FAILURE() << name << " " << call.what << " " << call.args.substr(0, 200) << " answered " << *answer;
            return;
        }
        const std::string& refusal = answer.error();
        const std::string frame = "команда " + std::string(name) + ": ";
        EXPECT_TRUE(refusal.starts_with(frame)) << name << " " << call.what << ": " << refusal;
        // Past the frame, the reason itself is worded in Russian letters.
        EXPECT_TRUE(std::regex_search(refusal.substr(std::min(frame.size(), refusal.size())), std::regex("[а-я]")))
            << name << " " << call.what << ": " << refusal;
        EXPECT_FALSE(std::regex_search(refusal, kEnglish)) << name << " " << call.what << ": " << refusal;
    }

    // The calls malformed from the documented arguments `base` (each argument present)
    // that the arguments record `Record` cannot read.
    template <class Record>
    std::vector<Call> malformed(std::string_view name, const json& base) {
        std::vector<Call> out;
        const auto add = [&](const json& args, std::string what) {
            // A change the record still reads is no malformed call: it would run the command.
            if (!records::read_args<Record>(name, args.dump())) out.push_back({args.dump(), std::move(what)});
        };
        for (auto it = base.begin(); it != base.end(); ++it) {
            json wrong = base;
            wrong[it.key()] = other_kind(it.value());
            add(wrong, "wrong kind of " + it.key());
            json missing = base;
            missing.erase(it.key());
            add(missing, "without " + it.key());
            // One level into a record argument, in either of its forms.
            if (it.value().is_object())
                for (auto field = it.value().begin(); field != it.value().end(); ++field) {
                    json inner = base;
                    inner[it.key()][field.key()] = other_kind(field.value());
                    add(inner, "wrong kind of " + it.key() + "." + field.key());
                }
            if (it.value().is_array())
                for (std::size_t i = 0; i < it.value().size(); ++i) {
                    json inner = base;
                    inner[it.key()][i] = other_kind(it.value()[i]);
                    add(inner, "wrong kind of " + it.key() + "[" + std::to_string(i) + "]");
                }
            json deep = base;
            json nested = json::array();
            for (int level = 0; level < 600; ++level) nested = json::array({nested});
            deep[it.key()] = nested;
            add(deep, "too deep " + it.key());
        }
        const std::string text = base.dump();
        out.push_back({text.substr(0, text.size() / 2), "cut in half"});
        out.push_back({"{\"" + (base.empty() ? std::string("x") : base.begin().key()) + "\":\xff}", "no UTF-8"});
        add(json::array({1, 2}), "no object");
        add(json("текст"), "a text");
        return out;
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
    int calls_ = 0;
};

template <class... Rows, class Visit>
void each_row(std::tuple<Rows...>*, Visit&& visit) {
    (visit.template operator()<Rows>(), ...);
}

TEST_F(ShapeFuzz, EveryCommandRefusesEveryMalformedCallInRussian) {
    int rows = 0;
    each_row(static_cast<commands::CommandRows*>(nullptr), [&]<class Row>() {
        ++rows;
        const std::string name(Row::name);
        // A name no command has, as the bridge and the stand refuse it.
        const std::string unknown = name + "_x";
        EXPECT_FALSE(main::invoke_handler(app_, unknown, "{}", [](Result<std::string>) {})) << unknown;
        EXPECT_EQ(shell::command_not_found(unknown), "нет такой команды: " + unknown);
        // A command that takes no arguments reads none: nothing it is sent is malformed.
        if constexpr (!std::is_same_v<typename Row::Args, commands::wrap::NoArgs>) {
            std::string written = "{";
            bool first = true;
            records::write_fields(written, first, typename Row::Args{});
            const json base = json::parse(written + "}");
            const std::vector<Call> calls = malformed<typename Row::Args>(name, base);
            EXPECT_GE(calls.size(), 4u) << name;
            for (const Call& call : calls) expect_russian_refusal(name, call);
        }
    });
    EXPECT_EQ(static_cast<std::size_t>(rows), commands::command_table().size());
    std::printf("[ figure ] %d malformed calls over %d commands, each refused in Russian\n", calls_, rows);
}

}  // namespace
}  // namespace korvelin
