// The command wrappers: arguments decoded in order with their framed refusals, answers
// encoded, and nothing a body throws ever leaving the wrapper.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "commands/table.hpp"
#include "records/write.hpp"
#include "state/app_state.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

class Wrapper : public ::testing::Test {
protected:
    Result<std::string> call(std::string_view name, std::string args) {
        return testing::call_command(app_, name, std::move(args));
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(Wrapper, RefusesArgumentsWithTheFramedTexts) {
    struct Case {
        std::string command;
        std::string args;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"tax_year", R"({"year":2025.0})",
         "команда tax_year: аргумент year — ожидалось целое число"},
        {"tax_year", R"({"year":3000000000})",
         "команда tax_year: аргумент year — ожидалось число от -2147483648 до 2147483647"},
        {"tax_year", R"({"year":"2025"})",
         "команда tax_year: аргумент year — ожидалось число"},
        {"delete_snapshot", R"({"account":"tbank/card","day_iso":"2025-01-31"})",
         "команда delete_snapshot: нет аргумента dayIso"},
        // The first missing parameter in order is the one told.
        {"set_snapshot", R"({"dayIso":"2025-01-31","note":""})",
         "команда set_snapshot: нет аргумента account"},
        {"import_pdf", R"({"name":"a.pdf","data":[37,80,256]})",
         "команда import_pdf: аргумент data — ожидалось число от 0 до 255"},
        {"import_pdf", R"({"name":"a.pdf"})",
         "команда import_pdf: нет аргумента data или file"},
        {"import_pdf", R"({"name":"a.pdf","data":[37],"file":"0f3a"})",
         "команда import_pdf: аргументы data и file вместе — нужен один из них"},
        {"untracked_suggest", R"({"ids":[1,"2"]})",
         "команда untracked_suggest: аргумент ids — ожидалось число"},
        {"mark_suggest", R"({"id":1.5})",
         "команда mark_suggest: аргумент id — ожидалось целое число"},
        {"open_link", R"({"key":null})", "команда open_link: аргумент key — ожидался текст"},
        {"adopt_pdf", R"({"inbox":"a.pdf","folder":5,"name":"Карта"})",
         "команда adopt_pdf: аргумент folder — ожидался текст"},
        {"operations", R"({"query":{"start":"2025-01-01"}})",
         "команда operations: аргумент query — нет поля end"},
        {"bank_fetch_account", R"({"id":"t-bank","account":{"id":"1"},"from":"2025-01-01"})",
         "команда bank_fetch_account: аргумент account — нет поля name"},
    };
    for (const Case& c : cases) {
        Result<std::string> answer = call(c.command, c.args);
        ASSERT_FALSE(answer) << c.command << " " << c.args << " answered " << *answer;
        EXPECT_EQ(answer.error(), c.refusal) << c.command << " " << c.args;
    }
}

TEST_F(Wrapper, KeysACommandDoesNotNameAreIgnored) {
    Result<std::string> about = call("about", R"({"unknown":[1,2,3]})");
    ASSERT_TRUE(about) << about.error();
    EXPECT_EQ(json::parse(*about)["version"], kVersion);
    // Decoding passes; the refusal is the body's own.
    Result<std::string> link = call("open_link", R"({"key":"нет такой","extra":{"a":1},"Key":"tinvest_tokens"})");
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), "неизвестная ссылка: нет такой");
    // An optional text may be absent or null; bodies then see none.
    for (const std::string args : {R"({})", R"({"token":null})", R"({"other":"t.secret"})"}) {
        Result<std::string> token = call("invest_token", args);
        ASSERT_FALSE(token);
        EXPECT_FALSE(token.error().starts_with("команда invest_token: ")) << args << ": " << token.error();
    }
    Result<std::string> adopt = call("adopt_pdf", R"({"inbox":"a.pdf","name":"Карта","x":1})");
    ASSERT_TRUE(adopt) << adopt.error();
    EXPECT_EQ(json::parse(*adopt)["message"], "файла нет во входящих");
}

TEST_F(Wrapper, TheBrokerTokenIsNeverRepeated) {
    const std::string secret = "t.SECRET-token-value-1234567890";
    for (const std::string& args : {R"({"token":")" + secret, R"({"token":[")" + secret + R"("]})",
                                   R"({"token":{"x":")" + secret + R"("}})", R"({"token":")" + secret + R"(",})"}) {
        Result<std::string> answer = call("invest_token", args);
        ASSERT_FALSE(answer) << args;
        EXPECT_EQ(answer.error().find("SECRET"), std::string::npos) << answer.error();
        EXPECT_TRUE(answer.error().starts_with("команда invest_token: аргумент")) << answer.error();
    }
}

void throws_runtime(const commands::App&, std::string, const commands::Respond&) {
    throw std::runtime_error("сломалось");
}
void throws_other(const commands::App&, std::string, const commands::Respond&) { throw 42; }
void answers_then_throws(const commands::App&, std::string, const commands::Respond& respond) {
    respond(std::string("null"));
    throw std::runtime_error("после ответа");
}

TEST_F(Wrapper, AnExceptionOutOfABodyBecomesItsOneAnswer) {
    const auto answers = [&](commands::Wrapper wrapper) {
        std::vector<commands::Answer> given;
        commands::run_wrapper({"broken", wrapper}, app_, "{}", [&](commands::Answer a) { given.push_back(std::move(a)); });
        return given;
    };
    std::vector<commands::Answer> first = answers(throws_runtime);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_FALSE(first[0]);
    EXPECT_EQ(first[0].error(), "внутренняя ошибка: сломалось");
    std::vector<commands::Answer> second = answers(throws_other);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_FALSE(second[0]);
    EXPECT_TRUE(second[0].error().starts_with("внутренняя ошибка: ")) << second[0].error();
    std::vector<commands::Answer> third = answers(answers_then_throws);
    ASSERT_EQ(third.size(), 1u);
    ASSERT_TRUE(third[0]);
    EXPECT_EQ(*third[0], "null");
}

// A file that is not a statement is an ImportReply with `ok` false, never a refusal.
TEST_F(Wrapper, ImportOfBytesThatAreNoPdfResolvesNotOk) {
    Result<std::string> answer = call("import_pdf", R"({"name":"a.pdf","data":[1,2,3]})");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(json::parse(*answer)["ok"], false);
}

// Each row's arguments as the records writer writes its record, every key present: what
// the interface's generated types let it send (a command taking none gets "{}").
template <class Row>
std::string written_args() {
    if constexpr (std::is_same_v<typename Row::Args, commands::wrap::NoArgs>) {
        return "{}";
    } else {
        // An arguments record has no name of its own: its fields are the call's object.
        std::string out = "{";
        bool first = true;
        records::write_fields(out, first, typename Row::Args{});
        return out + "}";
    }
}

template <class... Rows>
std::map<std::string, std::string> args_of_rows(std::tuple<Rows...>*) {
    return {{std::string(Rows::name), written_args<Rows>()}...};
}

// Every command reads the arguments the interface documents for it: whatever it answers,
// it is not a refusal of them.
TEST(WrapperArgs, EveryCommandReadsItsDocumentedArguments) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    state::AppState state{ctx.data.database, ctx.opener};
    commands::App app{.context = ctx, .state = state, .emit = {}};
    const std::map<std::string, std::string> args = args_of_rows(static_cast<commands::CommandRows*>(nullptr));
    ASSERT_EQ(args.size(), commands::command_table().size());
    for (const commands::Command& command : commands::command_table()) {
        const std::string name(command.name);
        if (name == "open_link") continue;  // starts a browser when it works
        const std::string& sent = args.at(name);
        Result<std::string> answer = testing::call_command(app, name, sent);
        // Every key null sends neither a file's bytes nor its key, one of which must go.
        if (!answer && answer.error() == "команда " + name + ": нет аргумента data или file") continue;
        if (!answer) {
            EXPECT_FALSE(answer.error().starts_with("команда " + name + ": ")) << sent << ": " << answer.error();
        }
    }
}

}  // namespace
}  // namespace korvelin
