// `about`: the version, the data folder with the home folder written "~" only at its
// start, and the catalogue of the nine banks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "command_call.hpp"
#include "commands/about.hpp"
#include "state/app_state.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

// The match goes by whole path components and by exact case: /home/user does not cover
// /home/username. A trailing slash on the home folder makes no difference, and the home folder
// itself becomes a bare "~". With "/" as home nothing is shortened, though every absolute path
// starts with it.
TEST(About, DataFolderUnderTheHomeFolderIsWrittenWithATilde) {
    struct Case {
        const char* home;  // nullptr: unset
        std::string data;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {.home = "/home/user", .data = "/home/user/books", .shown = "~/books"},
        {.home = "/home/user/", .data = "/home/user/books", .shown = "~/books"},
        {.home = "/home/user", .data = "/home/user", .shown = "~"},
        {.home = "/home/user", .data = "/srv/home/user/books", .shown = "/srv/home/user/books"},
        {.home = "/home/user", .data = "/home/username/books", .shown = "/home/username/books"},
        {.home = "/home/User", .data = "/home/user/books", .shown = "/home/user/books"},
        {.home = "", .data = "/home/user/books", .shown = "/home/user/books"},
        {.home = nullptr, .data = "/home/user/books", .shown = "/home/user/books"},
        {.home = "/", .data = "/home/user/books", .shown = "/home/user/books"},
    };
    for (const Case& c : cases) {
        const context::Context context = testing::test_context(c.data);
        state::AppState state{context.data.database, context.opener};
        commands::App app{.context = context, .state = state, .emit = {}};
        // The app holds its own copy of the context, so home can be set here although the local
        // one is const. Null becomes an empty string, which means the unset and the empty case
        // take the same path.
        app.context.home = c.home ? c.home : "";
        EXPECT_EQ(commands::about(app).data_dir, c.shown) << "HOME=" << (c.home ? c.home : "(unset)") << " data " << c.data;
    }
}

// A second occurrence further along the path stays as it is, so the replacement happens once and
// only at position zero.
TEST(About, HomeRelativeReplacesOnlyALeadingHomeFolder) {
    EXPECT_EQ(commands::home_relative("/home/anna/x/home/anna", "/home/anna"), "~/x/home/anna");
    EXPECT_EQ(commands::home_relative("/data/home/anna", "/home/anna"), "/data/home/anna");
}

TEST(About, AnswersTheVersionAndTheNineBanksInOrder) {
    testing::TempDir folder;
    const context::Context ctx = testing::test_context(folder.path());
    state::AppState state{ctx.data.database, ctx.opener};
    Result<std::string> answer = testing::call_command(commands::App{.context = ctx, .state = state, .emit = {}}, "about");
    ASSERT_TRUE(answer) << answer.error();
    // Parsed for the bank list only. A json object sorts its keys, so the checks on key order
    // search the raw answer instead.
    const json about = json::parse(*answer);
    // Keys in the record's order.
    EXPECT_TRUE(answer->starts_with(std::string(R"({"version":")") + kVersion + R"(","dev":false,"data_dir":)")) << *answer;
    EXPECT_NE(answer->find(R"(,"startup_error":)"), std::string::npos);
    // A missing key gives npos, the largest position, so this line alone would pass without
    // "previous_version"; the next one would then fail, as npos is less than nothing.
    EXPECT_LT(answer->find(R"("startup_error")"), answer->find(R"("previous_version")"));
    EXPECT_LT(answer->find(R"("previous_version")"), answer->find(R"("banks")"));

    const json expected_banks = json::parse(R"([
        {"id":"t-bank","name":"Т-Банк","document":"«Справка о движении средств» по счёту"},
        {"id":"alfa","name":"Альфа-Банк","document":"«Выписка по счёту»"},
        {"id":"dom-rf","name":"ДОМ.РФ","document":"«Выписка по счёту», отдельно по каждому договору"},
        {"id":"yandex","name":"Яндекс Банк","document":"«Выписка по договору»"},
        {"id":"ozon","name":"Озон Банк","document":"«Справка о движении средств»"},
        {"id":"rshb","name":"РСХБ","document":"«Выписка по карточному счёту»"},
        {"id":"cifra","name":"Цифра банк","document":"«Выписка по лицевому счёту»"},
        {"id":"sber","name":"Сбербанк","document":"«Выписка по счёту дебетовой карты» в СберБанк Онлайн"},
        {"id":"freedom","name":"Freedom Bank KZ","document":"«Выписка по счёту»"}
    ])");
    // Array order counts here, so the banks must come in this sequence, but the order of keys
    // within a bank does not.
    EXPECT_EQ(about["banks"], expected_banks);
    // Covers what the parsed comparison cannot see: id, name and document are written in that
    // order, shown on the first bank.
    EXPECT_TRUE(answer->find(R"({"id":"t-bank","name":"Т-Банк","document":)") != std::string::npos);
}

}  // namespace
}  // namespace korvelin
