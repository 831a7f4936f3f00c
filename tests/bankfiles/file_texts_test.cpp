// Names and texts a bank file brings: what shows nothing or turns the text around is
// dropped, any other control refuses the file naming the field, and an account number is
// digits, letters, blanks and dashes.
#include "bankfiles/file_texts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvelin::bankfiles {
namespace {

// Builds the smallest file that has all the texts under test: one statement with one operation.
// The account title is fixed and harmless, so a refusal points at one of the three arguments.
FileStatements one_statement(std::string bank, std::string contract, std::string description) {
    FileStatements file;
    statement::Statement& st = file.statements.emplace_back();
    st.bank_name = std::move(bank);
    st.contract = std::move(contract);
    st.account_title = "Карта";
    statement::ParsedOperation& op = st.operations.emplace_back();
    op.description = std::move(description);
    return file;
}

TEST(BankFileTexts, InvisibleCharactersAreDroppedAndControlsRefusedNamingTheField) {
    // Marks sit at the edges and in the middle of the texts. Dropping them joins the number's
    // pieces into twenty digits, while the tab in the description stays.
    FileStatements file = one_statement("Северный\u200B банк\u202E", "4081\u20607810\u200D500000012345",
                                        "\u2066Кофейня\u2069 «Зерно»\u00AD\tоплата");
    ASSERT_TRUE(take_file_texts(file));
    const statement::Statement& st = file.statements.front();
    EXPECT_EQ(st.bank_name, "Северный банк");
    EXPECT_EQ(st.contract, "40817810500000012345");
    EXPECT_EQ(st.operations.front().description, "Кофейня «Зерно»\tоплата");

    struct Case {
        std::string bank;
        std::string contract;
        std::string description;
        std::string refusal;
    };
    // The NUL case needs its length spelled out, or the string would end at the NUL: four Cyrillic
    // letters take 8 bytes, the NUL 1 and three more letters 6, making 15. The last number is a
    // lone zero-width space, so it is empty once that is dropped, and the refusal speaks of a
    // missing number, not of a bad character.
    const Case cases[] = {
        {"Банк\x1B[31m", "40817810500000012345", "", "в поле «банк» управляющий знак"},
        {"Банк", "40817810500000012345", std::string("Кофе\0йня", 15), "в поле «описание операции» управляющий знак"},
        {"Банк", "4081781\x7F", "", "в поле «номер счёта» управляющий знак"},
        {"Банк", "../../x/.", "",
         "номер счёта «../../x/.» недопустим: в нём могут быть только цифры, буквы, пробелы и дефисы"},
        {"Банк", "40817/810", "",
         "номер счёта «40817/810» недопустим: в нём могут быть только цифры, буквы, пробелы и дефисы"},
        {"Банк", "\u200B", "", "нет номера счёта"},
    };
    for (const Case& c : cases) {
        FileStatements bad = one_statement(c.bank, c.contract, c.description);
        const Status taken = take_file_texts(bad);
        ASSERT_FALSE(taken) << c.contract;
        EXPECT_EQ(taken.error(), c.refusal);
    }
    // Numbers as banks print them stay as they are.
    for (const std::string number : {"40817810500000012345", "КЗ-1234 5678", "GB29NWBK60161331926819"}) {
        // Cyrillic and Latin letters, a blank and a dash must all come through unchanged.
        FileStatements good = one_statement("Банк", number, "");
        ASSERT_TRUE(take_file_texts(good)) << number;
        EXPECT_EQ(good.statements.front().contract, number);
    }
}

}  // namespace
}  // namespace korvelin::bankfiles
