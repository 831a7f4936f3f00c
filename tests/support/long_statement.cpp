/*
 * Builds the pages from one running row number, carried over from page to page, and works out each
 * row's date, sign, amount and description from it by remainders, with no random source.
 */
#include "support/long_statement.hpp"

#include <fmt/format.h>

#include <array>

namespace korvelin::testing {

namespace {

constexpr std::array<const char*, 6> kDescriptions = {
    "Оплата услуг связи ООО «Тестовая связь»",
    "Перевод по номеру телефона +7 900 000-00-00",
    "Покупка в магазине «Пример» г. Москва",
    "Пополнение счёта через банкомат № 000123",
    "Комиссия за обслуживание счёта",
    "Возврат покупки — интернет-магазин «Образец»",
};

}  // namespace

StatementPdf long_statement(int pages) {
    StatementPdf doc;
    int row = 0;
    for (int p = 0; p < pages; ++p) {
        PdfPage page;
        page.texts.push_back(text_at(56, 806, "Выписка по счёту 40817810000000000001", 11));
        page.texts.push_back(text_at(420, 806, ::fmt::format("Страница {} из {}", p + 1, pages), 8));
        page.texts.push_back(text_at(56, 780, "Дата", 8));
        page.texts.push_back(text_at(120, 780, "Сумма", 8));
        page.texts.push_back(text_at(200, 780, "Описание операции", 8));
        // Going from 764 down to 74 in steps of 15 makes 47 rows a page, so the second page opens
        // with row 47.
        for (double top = 764; top > 60; top -= 15, ++row) {
            // Days stop at 28 to be valid in every month: row 27 is 28.01, row 28 is 01.02, and
            // row 336 is 01.01 again.
            const int day = row % 28 + 1;
            const int month = row / 28 % 12 + 1;
            page.texts.push_back(text_at(56, top, ::fmt::format("{:02}.{:02}.2024", day, month), 8));
            // Every third row is a credit, whatever its description says; row 1 gives −2 037,11 ₽.
            page.texts.push_back(text_at(120, top, ::fmt::format("{}{} {:03},{:02} ₽", row % 3 == 0 ? "+" : "−",
                                                                 row % 50 + 1, row * 37 % 1000, row * 11 % 100),
                                         8));
            page.texts.push_back(text_at(200, top, kDescriptions[row % kDescriptions.size()], 8, -300));
        }
        doc.pages.push_back(std::move(page));
    }
    return doc;
}

}  // namespace korvelin::testing
