// Argument texts nested deeper than the readers walk: refused with the call's frame
// while parsing, before any tree of them is copied; shallower ones read as ever.
#include <gtest/gtest.h>

#include <string>

#include "records/command_args.hpp"
#include "records/edit.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

const std::string kTooDeep = "вложенность глубже 512 уровней";

// `levels` arrays one inside another around `inner`.
std::string nested(std::size_t levels, const std::string& inner = "1") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

// A rename with one more key that the edit does not name.
std::string rename_with(const std::string& extra) {
    return R"({"edit":{"op":"rename_account","folder":"t-bank/karta","name":"Основная","extra":)" + extra + "}}";
}

TEST(DeepArguments, AnEditNestedTooDeeplyIsRefusedWithItsFrame) {
    const std::string frame = "команда registry_edit: аргумент edit — ";
    const Result<Edit> plain = edit_from_json(rename_with("1"));
    ASSERT_TRUE(plain) << plain.error();

    // 100,000 levels: the parse stops at the limit; nothing is copied.
    const Result<Edit> deep = edit_from_json(rename_with(nested(100'000)));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), frame + kTooDeep);
    // The same with objects, and with the text cut off inside the deep part.
    std::string objects;
    for (int i = 0; i < 100'000; ++i) objects += R"({"a":)";
    EXPECT_EQ(edit_from_json(rename_with(objects)).error(), frame + kTooDeep);
    EXPECT_EQ(edit_from_json(R"({"edit":)" + std::string(100'000, '[')).error(), frame + kTooDeep);

    // The edit object is the value's first level: 511 more inside it is the most.
    const Result<Edit> deepest = edit_from_json(rename_with(nested(511)));
    ASSERT_TRUE(deepest) << deepest.error();
    EXPECT_EQ(*deepest, *plain);
    EXPECT_EQ(edit_from_json(rename_with(nested(512))).error(), frame + kTooDeep);
    // Brackets inside strings are text, not levels.
    const Result<Edit> bracketed =
        edit_from_json(R"({"edit":{"op":"rename_account","folder":"t-bank/karta","name":")" + nested(600) + "\"}}");
    ASSERT_TRUE(bracketed) << bracketed.error();

    // 100 levels read exactly as before: ignored under an unnamed key, a type
    // mismatch where a text is expected.
    const Result<Edit> hundred = edit_from_json(rename_with(nested(100)));
    ASSERT_TRUE(hundred) << hundred.error();
    EXPECT_EQ(*hundred, *plain);
    EXPECT_EQ(edit_from_json(R"({"edit":{"op":"rename_account","folder":"t-bank/karta","name":)" + nested(100) + "}}")
                  .error(),
              frame + "ожидался текст");
}

// Every argument shares the limit: a byte array, a list of ids, the budget's edit, and a
// text that is no object at all (no key to name, so the call's own frame).
TEST(DeepArguments, EveryArgumentKindSharesTheLimit) {
    EXPECT_EQ(read_args<ImportPdfArgs>("import_pdf", R"({"name":"a.pdf","data":)" + nested(100'000) + "}").error(),
              "команда import_pdf: аргумент data — " + kTooDeep);
    EXPECT_EQ(read_args<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":)" + nested(100'000) + "}").error(),
              "команда untracked_suggest: аргумент ids — " + kTooDeep);
    EXPECT_EQ(read_args<BudgetEditArgs>("budget_edit", R"({"edit":{"op":"x","a":)" + nested(100'000) + "}}").error(),
              "команда budget_edit: аргумент edit — " + kTooDeep);
    EXPECT_EQ(read_args<UntrackedSuggestArgs>("untracked_suggest", nested(100'000)).error(),
              "команда untracked_suggest: аргументы — " + kTooDeep);
    // A later key that is deep is named, whatever came before it.
    EXPECT_EQ(read_args<ImportPdfArgs>("import_pdf", R"({"data":[1,2],"name":)" + nested(600) + "}").error(),
              "команда import_pdf: аргумент name — " + kTooDeep);
    // Shallow enough: the readers' own answers.
    EXPECT_EQ(read_args<UntrackedSuggestArgs>("untracked_suggest", R"({"ids":)" + nested(100) + "}").error(),
              "команда untracked_suggest: аргумент ids — ожидалось число");
    EXPECT_EQ(read_args<ImportPdfArgs>("import_pdf", R"({"name":"a.pdf","data":)" + nested(100) + "}").error(),
              "команда import_pdf: аргумент data — ожидалось число от 0 до 255");
}

}  // namespace
}  // namespace korvelin::records
