/*
 * Checks which statement layout is chosen from the first lines of a document, and that the bank
 * catalogue and the format table agree on it. Short header samples become text lines, and the
 * detectors are asked in table order, where the first to accept wins. The DOM.RF archive layout
 * stands outside the table and is tried before it, so several tests check it separately. The
 * sample walk is itself tested with an invented bank, and the last tests cover the message for
 * unknown files and the display names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/catalogue.hpp"
#include "parsers/domrf.hpp"
#include "parsers/domrf_archive.hpp"
#include "parsers/format.hpp"
#include "parsers/sber.hpp"
#include "parsers/tbank.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers {
namespace {

using pdf::TextLine;

// Takes the texts by value, so moving out of them leaves the caller's samples intact. The lines go
// on one page, from 800 downwards in steps of 12, so a text's place in the list is also its place
// from the top.
std::vector<TextLine> lines_of(std::vector<std::string> texts) {
    std::vector<TextLine> lines;
    double y = 800;
    for (std::string& text : texts) {
        lines.push_back(TextLine{std::move(text), 0, y, 56});
        y -= 12;
    }
    return lines;
}

// Index of the first format table row that accepts the lines, or -1.
int chosen_row(Lines lines) {
    const auto table = format_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Table order is part of the contract: a document that two layouts accept goes to the
        // lower index. The archive layout is not among the rows, so its documents give -1.
        if (table[i].detect(lines)) return static_cast<int>(i);
    }
    return -1;
}

// The catalogue's row of a bank id, or none.
const Bank* catalogue_row(std::string_view id) {
    // The loop binds by reference, so the returned pointer leads into the catalogue's own storage
    // and not to a copy made here.
    for (const Bank& bank : bank_catalogue())
        if (bank.identity.id == id) return &bank;
    return nullptr;
}

struct BankHeader {
    const char* bank;
    // Index of the layout in the format table, counted from 0. Moving a layout in the table means
    // changing these numbers.
    int row;
    std::vector<std::string> lines;
};

// The first lines each bank prints, cut to what tells its layout apart.
const std::vector<BankHeader>& bank_headers() {
    // Built once, on the first call, and shared by reference. Tests that need other samples copy
    // the list first.
    static const std::vector<BankHeader> headers = {
        {.bank = "freedom", .row = 0,
         .lines = {"АО «Фридом Банк Казахстан»", "г. Алматы", "Выписка по текущему счету за период 01.03.2024 по 31.03.2024"}},
        {.bank = "t-bank", .row = 1,
         .lines = {"АО «ТБАНК»", "Москва, ул. Тестовая, д. 1", "Справка о движении средств"}},
        {.bank = "cifra", .row = 2,
         .lines = {"ООО «Цифра банк»", "Выписка по лицевому счёту", "Лицевой счёт № 40817810000000000001"}},
        {.bank = "alfa", .row = 3,
         .lines = {"Выписка по счету", "Клиент: Тестов Иван", "Счёт 40817810000000000002", "АО «АЛЬФА-БАНК», 2024"}},
        {.bank = "dom-rf", .row = 4,
         .lines = {"АО \"Банк ДОМ.РФ\"", "Выписка по счёту", "Счёт 40817810000000000003"}},
        {.bank = "yandex", .row = 5,
         .lines = {"Выписка по договору № 77 от 01.02.2020", "АО «Яндекс Банк»",
                   "Выписка по Договору за период с 01.03.2024 по 31.03.2024"}},
        {.bank = "rshb", .row = 6,
         .lines = {"АО «Россельхозбанк»", "Выписка по карточному счёту", "за период с 01.03.2024 по 31.03.2024"}},
        {.bank = "ozon", .row = 7,
         .lines = {"ООО «ОЗОН Банк»", "Справка о движении средств", "Клиент: Тестов Иван"}},
        {.bank = "sber", .row = 8,
         .lines = {"Выписка по счёту дебетовой карты", "Тестов Иван Иванович", "ПАО СберБанк. Генеральная лицензия"}},
    };
    return headers;
}

TEST(Recognition, EachBanksHeaderPicksItsRow) {
    for (const BankHeader& h : bank_headers()) {
        const auto lines = lines_of(h.lines);
        EXPECT_EQ(chosen_row(lines), h.row) << h.bank;
        // The archive layout is tried before the table, so a sample it accepted would never reach
        // its row. Cifra's sample has "Лицевой счёт " with the blank as well and must still be
        // refused.
        EXPECT_FALSE(domrf_archive::detect(lines)) << h.bank;
    }
}

TEST(BankCatalogue, EachBanksHeaderPicksTheLayoutOfItsOwnRow) {
    const auto table = format_table();
    std::size_t read = 0;
    // A positive format place marks a bank whose statements can be read. The table must have as
    // many rows as there are such banks, neither a layout without a bank nor the reverse.
    for (const Bank& bank : bank_catalogue()) read += bank.format_place > 0 ? 1 : 0;
    EXPECT_EQ(table.size(), read);
    for (const BankHeader& h : bank_headers()) {
        ASSERT_NE(std::string_view(h.bank), "");
        const Bank* bank = catalogue_row(h.bank);
        ASSERT_NE(bank, nullptr) << h.bank;
        const int row = chosen_row(lines_of(h.lines));
        // chosen_row gives -1 when nothing accepts, and the cast below would turn that into a huge
        // index, so the test has to stop here.
        ASSERT_GE(row, 0) << h.bank;
        // Comparing the function pointers shows that the table row and the catalogue row use the
        // same layout, not just two that accept the same sample.
        EXPECT_EQ(table[static_cast<std::size_t>(row)].detect, bank->format.detect) << h.bank;
        EXPECT_EQ(table[static_cast<std::size_t>(row)].parse, bank->format.parse) << h.bank;
    }
}

TEST(BankCatalogue, ARowHasItsLayoutExactlyWhenItIsRead) {
    for (const Bank& bank : bank_catalogue()) {
        const bool read = bank.format_place > 0;
        // Both pointers are set or null together with the format place. recognised_as relies on
        // this when it calls detect after looking only at the place.
        EXPECT_EQ(bank.format.detect != nullptr, read) << bank.identity.name;
        EXPECT_EQ(bank.format.parse != nullptr, read) << bank.identity.name;
    }
}

// The bank a statement's lines are recognised as: the first read bank by its format
// place whose layout accepts them, unless the DOM.RF archive layout, tried first, takes them.
std::string recognised_as(std::span<const Bank> catalogue, Lines lines) {
    // Must come first: the table's layouts never see a document that the archive layout takes.
    if (domrf_archive::detect(lines)) return "the DOM.RF archive layout";
    const Bank* found = nullptr;
    // The catalogue need not be sorted by format place, so the walk goes through all of it and
    // keeps the accepting bank with the lowest place. The place is tested before detect is called,
    // because a bank that is not read has a null detect.
    for (const Bank& bank : catalogue)
        if (bank.format_place > 0 && bank.format.detect(lines) && (!found || bank.format_place < found->format_place))
            found = &bank;
    return found ? std::string(found->identity.id) : "no bank";
}

// Every read bank of the catalogue carries the header sample its recogniser is tested
// against, and the sample is recognised as that bank: "<id>: ..." for each that does not.
std::vector<std::string> header_sample_faults(std::span<const Bank> catalogue, const std::vector<BankHeader>& headers) {
    std::vector<std::string> faults;
    for (const Bank& bank : catalogue) {
        // A bank whose statements are not read has no layout to recognise, so it needs no sample.
        if (bank.format_place == 0) continue;
        const std::string id(bank.identity.id);
        // The projection turns the C string into a std::string, so ids are compared by their
        // characters.
        const auto sample = std::ranges::find(headers, id, [](const BankHeader& h) { return std::string(h.bank); });
        if (sample == headers.end()) {
            faults.push_back(id + ": no header sample");
            // Without a sample there is nothing to recognise, so the bank gets one message and the
            // walk moves on to the next.
            continue;
        }
        // The whole catalogue is asked, not just this bank's detector, so a sample that another
        // layout takes first is also reported.
        const std::string recognised = recognised_as(catalogue, lines_of(sample->lines));
        if (recognised != id) faults.push_back(id + ": its header sample is recognised as " + recognised);
    }
    return faults;
}

TEST(BankCatalogue, EveryReadBankHasAHeaderSampleRecognisedAsItself) {
    const std::vector<std::string> faults = header_sample_faults(bank_catalogue(), bank_headers());
    // PrintToString lists the faults, so a failure names the banks concerned.
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST(BankCatalogue, TheSampleWalkNamesABankWithoutItsSampleOrRecognisedAsAnother) {
    // Lambdas without captures convert to the plain function pointer that a bank's format holds. A
    // capture would break the conversion.
    constexpr auto never = [](Lines) { return false; };
    constexpr auto always = [](Lines) { return true; };
    // Works on a copy of the catalogue. The new bank gets the highest place plus one, so it is
    // asked last and wins only what the existing layouts refuse. The parser is there to fill the
    // field, as the walk calls only detect.
    const auto with_bank = [](bool (*detect)(Lines)) {
        std::vector<Bank> catalogue(bank_catalogue().begin(), bank_catalogue().end());
        int last = 0;
        for (const Bank& bank : catalogue) last = std::max(last, bank.format_place);
        catalogue.push_back({.identity = {.id = "newbank", .name = "Новый банк"}, .document = "«Выписка»",
                             .format_place = last + 1, .format = {detect, sber::parse}});
        return catalogue;
    };
    std::vector<BankHeader> headers = bank_headers();
    // Copies the headers on each call, so a sample added for one case is not seen by the next. The
    // row of -1 is not used by the walk.
    const auto with_sample = [&headers](std::vector<std::string> lines) {
        std::vector<BankHeader> out = headers;
        out.push_back({.bank = "newbank", .row = -1, .lines = std::move(lines)});
        return out;
    };
    const auto sber = std::ranges::find(headers, std::string("sber"), [](const BankHeader& h) { return std::string(h.bank); });
    // The iterator is dereferenced next, so a missing Sberbank sample must end the test here.
    ASSERT_NE(sber, headers.end());
    const std::vector<std::string> sber_header = sber->lines;
    const std::vector<std::string> archive_header = {"АО \"Банк ДОМ.РФ\"", "Выписка", "Лицевой счёт 40817810000000000003"};
    struct Case {
        const char* what;
        std::vector<Bank> catalogue;
        std::vector<BankHeader> headers;
        std::vector<std::string> faults;
    };
    // The new bank with a detector that accepts anything still loses the Sberbank header, since
    // Sberbank has the lower place, and loses the archive header, since that layout is asked
    // before the catalogue. With the plain "Выписка", "Новый банк" no earlier layout accepts, so
    // the bank is recognised as itself and the list stays empty.
    const std::vector<Case> cases = {
        {"a new bank without a sample", with_bank(always), headers, {"newbank: no header sample"}},
        {"a sample an earlier bank's layout takes", with_bank(always), with_sample(sber_header),
         {"newbank: its header sample is recognised as sber"}},
        {"a sample no layout takes", with_bank(never), with_sample({"Выписка", "Новый банк"}),
         {"newbank: its header sample is recognised as no bank"}},
        {"a sample the archive layout takes", with_bank(always), with_sample(archive_header),
         {"newbank: its header sample is recognised as the DOM.RF archive layout"}},
        {"a sample only its own layout takes", with_bank(always), with_sample({"Выписка", "Новый банк"}), {}},
    };
    // The whole fault list is compared, so each case also shows that adding the new bank disturbs
    // no existing one.
    for (const Case& c : cases) EXPECT_EQ(header_sample_faults(c.catalogue, c.headers), c.faults) << c.what;
}

TEST(Recognition, DetectAndParseRunsTheChosenParserAndPassesItsErrorOn) {
    // The result has two levels: an empty optional means that no layout accepted the lines, while
    // a value holding an error means that one did and its parser failed. The second header,
    // T-Bank's, has a title but no period, so its parser must report exactly that.
    auto tbank = detect_and_parse(lines_of(bank_headers()[1].lines));
    ASSERT_TRUE(tbank.has_value());
    ASSERT_FALSE(*tbank);
    EXPECT_EQ(tbank->error(), "в выписке нет: период");
    EXPECT_FALSE(detect_and_parse({}).has_value());
    EXPECT_FALSE(detect_and_parse(lines_of({"Выписка", "Банк"})).has_value());
}

TEST(Recognition, TbankNeedsTheExactTitleLine) {
    // The title has a tail, so it is not the exact line that T-Bank needs.
    const auto not_titled = lines_of({"АО «ТБАНК»", "Москва", "Справка о движении средств за период"});
    EXPECT_FALSE(tbank::detect(not_titled));
    EXPECT_EQ(chosen_row(not_titled), -1);

    // The title is the ninth line here, one past the eight that are searched.
    const auto title_too_late = lines_of({"АО «ТБАНК»", "1", "2", "3", "4", "5", "6", "7", "Справка о движении средств"});
    EXPECT_FALSE(tbank::detect(title_too_late));

    // The bank's name is on the fourth line, which is already too far down, although the title
    // stands where it would be accepted.
    const auto bank_too_late = lines_of({"Москва", "Справка о движении средств", "1", "АО «ТБАНК»"});
    EXPECT_FALSE(tbank::detect(bank_too_late));

    // The name is compared with its quotation marks: straight ones do not match the angle ones.
    const auto straight_quotes = lines_of({"АО \"ТБАНК\"", "Справка о движении средств"});
    EXPECT_FALSE(tbank::detect(straight_quotes));

    // Without the T-Bank title the later rows are tried: an Ozon name takes it there.
    const auto both_titles = lines_of({"АО «ТБАНК»", "ООО «ОЗОН Банк»", "Справка о движении средств за период",
                                "Справка о движении средств"});
    EXPECT_EQ(chosen_row(both_titles), 1);  // the exact title within eight lines: T-Bank wins by order
    // The title is now the tenth line, too late for T-Bank, so its row refuses and the search goes
    // on to row 7, which accepts the Ozon name even on the ninth line.
    const auto ozon_only = lines_of({"АО «ТБАНК»", "1", "2", "3", "4", "5", "6", "7", "ООО «ОЗОН Банк»",
                                     "Справка о движении средств"});
    EXPECT_EQ(chosen_row(ozon_only), 7);
}

TEST(Recognition, TitleLinesMustStandAloneAndKeepTheirLetters) {
    // Each of these four differs from an accepted header in one detail: extra words after the
    // title, "счёт" where Alfa has "счет", the reverse for Sberbank, and a small "б" inside the
    // Sberbank name.
    EXPECT_EQ(chosen_row(lines_of({"Выписка по счету за март", "АО «АЛЬФА-БАНК»"})), -1);
    EXPECT_EQ(chosen_row(lines_of({"Выписка по счёту", "АО «АЛЬФА-БАНК»"})), -1);
    EXPECT_EQ(chosen_row(lines_of({"Выписка по счету дебетовой карты", "СберБанк"})), -1);
    EXPECT_EQ(chosen_row(lines_of({"Выписка по счёту дебетовой карты", "ПАО Сбербанк"})), -1);
    // The bank names may stand anywhere in the document, inside longer lines.
    std::vector<std::string> alfa = {"Выписка по счету"};
    for (int i = 0; i < 40; ++i) alfa.push_back("строка");
    alfa.push_back("Подпись АО «АЛЬФА-БАНК» и печать");
    EXPECT_EQ(chosen_row(lines_of(alfa)), 3);
}

TEST(Recognition, AnEarlierRowWinsWhenTwoAccept) {
    // A Sberbank document that also carries Cifra's name in its first lines.
    const auto both = lines_of({"Цифра банк", "Выписка по счёту дебетовой карты", "СберБанк"});
    // Shows that Sberbank's layout would accept the document, so the result of 2 below comes from
    // table order and not from a refusal by row 8.
    EXPECT_TRUE(sber::detect(both));
    EXPECT_EQ(chosen_row(both), 2);
}

TEST(Recognition, DomrfArchiveNeedsLicevoySchetAndASpace) {
    const auto archive = lines_of({"АО \"Банк ДОМ.РФ\"", "Выписка", "Лицевой счёт 40817810000000000003"});
    EXPECT_TRUE(domrf_archive::detect(archive));
    // The two DOM.RF detectors exclude each other on this document, so the table cannot take it
    // even if the archive check were passed over.
    EXPECT_FALSE(domrf::detect(archive));
    EXPECT_EQ(chosen_row(archive), -1);  // read by the archive parser before the table

    const auto colon = lines_of({"АО \"Банк ДОМ.РФ\"", "Лицевой счёт: 40817810000000000003"});
    EXPECT_FALSE(domrf_archive::detect(colon));
    // With a colon in place of the blank the archive layout refuses, and the document falls to the
    // current layout in row 4.
    EXPECT_EQ(chosen_row(colon), 4);

    std::vector<std::string> far = {"АО \"Банк ДОМ.РФ\""};
    // Eleven fillers push the account line to the thirteenth place, outside the lines the archive
    // layout searches, so row 4 reads the document.
    for (int i = 0; i < 11; ++i) far.push_back("строка");
    far.push_back("Лицевой счёт 40817810000000000003");
    EXPECT_FALSE(domrf_archive::detect(lines_of(far)));
    EXPECT_EQ(chosen_row(lines_of(far)), 4);
}

TEST(Recognition, UnknownFormatNamesTheFile) {
    // Just the last path component is shown, so the folder stays out of the message. A path ending
    // in a slash has an empty last component and leaves the name blank. The byte 0xFF cannot occur
    // in UTF-8 and is replaced by U+FFFD, which keeps the message valid text.
    EXPECT_EQ(unknown_format_message("/tmp/inbox/выписка (2).pdf"), "неизвестный формат выписки: выписка (2).pdf");
    EXPECT_EQ(unknown_format_message("/tmp/inbox/"), "неизвестный формат выписки: ");
    EXPECT_EQ(unknown_format_message("/tmp/inbox/a\xff.pdf"), "неизвестный формат выписки: a\uFFFD.pdf");
}

TEST(BankDisplayName, NamesEveryBankAndPassesOthersThrough) {
    // The lookup is exact: "T-Bank" in capitals is not the id "t-bank" and comes back unchanged,
    // as does the empty id. "t-invest" has a display name although it has no header sample above.
    const std::pair<const char*, const char*> names[] = {
        {"t-bank", "Т-Банк"}, {"alfa", "Альфа-Банк"},  {"dom-rf", "ДОМ.РФ"},     {"yandex", "Яндекс Банк"},
        {"ozon", "Озон Банк"}, {"rshb", "РСХБ"},        {"cifra", "Цифра банк"}, {"sber", "Сбербанк"},
        {"freedom", "Freedom"}, {"t-invest", "Т-Инвестиции"}, {"", ""},           {"T-Bank", "T-Bank"},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(statement::bank_display_name(id), name) << id;
}

}  // namespace
}  // namespace korvelin::parsers
