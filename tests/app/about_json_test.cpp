// `about` after an ordinary start, as the interface reads it, whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/version.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "startup.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

// Compares the answer byte for byte, so key order, spacing and unescaped Cyrillic all count, not
// just the parsed values.
TEST(AboutJson, OrdinaryStartGolden) {
    testing::TempDir folder;
    context::Context ctx = testing::test_context(folder.path());
    // Keeps the temporary folder outside the home folder, so that data_dir comes back as the full
    // path and not shortened with "~".
    ctx.home = "/nonexistent-home";
    // Takes whatever start-up prints; the file disappears when closed, so it has to stay open
    // until start_up returns.
    std::FILE* diagnostics = std::tmpfile();
    main::start_up(ctx, testing::write_key(), diagnostics);
    std::fclose(diagnostics);

    // Built after start_up has run on the same context, in the order of an ordinary start.
    state::AppState state{ctx.data.database, ctx.opener};
    const commands::App app{.context = ctx, .state = state, .emit = {}};
    Result<std::string> answer = testing::call_command(app, "about");
    ASSERT_TRUE(answer) << answer.error();
    // The version and the folder are pasted in without JSON escaping, so the comparison holds only
    // while neither contains a quote or a backslash. The bank list is repeated in about_test.cpp,
    // and a change to the catalogue has to be made in both.
    EXPECT_EQ(*answer,
              std::string(R"({"version":")") + kVersion + R"(","dev":false,"data_dir":")" + folder.path().string() +
                  R"(","startup_error":null,"previous_version":null,"banks":[)"
                  R"({"id":"t-bank","name":"Т-Банк","document":"«Справка о движении средств» по счёту"},)"
                  R"({"id":"alfa","name":"Альфа-Банк","document":"«Выписка по счёту»"},)"
                  R"({"id":"dom-rf","name":"ДОМ.РФ","document":"«Выписка по счёту», отдельно по каждому договору"},)"
                  R"({"id":"yandex","name":"Яндекс Банк","document":"«Выписка по договору»"},)"
                  R"({"id":"ozon","name":"Озон Банк","document":"«Справка о движении средств»"},)"
                  R"({"id":"rshb","name":"РСХБ","document":"«Выписка по карточному счёту»"},)"
                  R"({"id":"cifra","name":"Цифра банк","document":"«Выписка по лицевому счёту»"},)"
                  R"({"id":"sber","name":"Сбербанк","document":"«Выписка по счёту дебетовой карты» в СберБанк Онлайн"},)"
                  R"({"id":"freedom","name":"Freedom Bank KZ","document":"«Выписка по счёту»"}]})");
}

}  // namespace
}  // namespace korvelin
