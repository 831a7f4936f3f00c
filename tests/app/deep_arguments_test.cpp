// An argument nested far deeper than any record is refused on the command pool's
// worker with the call's frame, and the program goes on answering.
#include <gtest/gtest.h>

#include <string>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "support/db_builder.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

std::string nested(std::size_t levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

class DeepArguments : public ::testing::Test {
protected:
    DeepArguments() { ledger_.account("t-bank/karta", "Карта", "40817810000000012345"); }

    // A rename of `folder` carrying one more key that the edit does not name.
    Result<std::string> rename(const std::string& folder, const std::string& extra) {
        return testing::call_command(app_, "registry_edit",
                                     R"({"edit":{"op":"rename_account","folder":")" + folder +
                                         R"(","name":"Основная","extra":)" + extra + "}}");
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(DeepArguments, RegistryEditRefusesAHundredThousandLevelsAndGoesOn) {
    const Result<std::string> deep = rename("t-bank/karta", nested(100'000));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(),
              "команда registry_edit: аргумент edit — вложенность глубже 512 уровней");

    // Alive, and nothing changed: 100 levels decode as before, to the body's own answers.
    const Result<std::string> unknown = rename("нет/такого", "1");
    ASSERT_FALSE(unknown);
    const Result<std::string> unknown_deep = rename("нет/такого", nested(100));
    ASSERT_FALSE(unknown_deep);
    EXPECT_EQ(unknown_deep.error(), unknown.error());
    const Result<std::string> renamed = rename("t-bank/karta", nested(100));
    ASSERT_TRUE(renamed) << renamed.error();
    EXPECT_EQ(testing::query_text(ledger_.db(), "SELECT name FROM account WHERE folder = 't-bank/karta'"), "Основная");
}

}  // namespace
}  // namespace korvelin
