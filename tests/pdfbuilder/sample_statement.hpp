#pragma once
// An invented statement in the shape banks print: header, a table row, totals, and
// every character class statements use. Names, accounts and amounts are made up.
#include "support/statement_pdf.hpp"

namespace korvelin::testing {

inline StatementPdf sample_statement() {
    StatementPdf doc;
    doc.pages.push_back(PdfPage{{
        text_at(56, 800, "Справка о движении средств", 12),
        text_at(56, 780, "Номер лицевого счета: 40817810000000000001"),
        text_at(56, 766, "Клиент: Тестова Анна Сергеевна", 9, -300),
        text_at(420, 780, "Дата: 05.03.2024"),
        text_at(56, 740, "Движение средств за период с 01.02.2024 по 29.02.2024"),
        text_at(56, 700.5, "03.02.2024", 8),
        text_at(126, 700.5, "04.02.2024", 8),
        text_at(193, 700.5, "\u22121\u00A0234,56\u00A0₽", 8),
        text_at(300, 700.5, "Оплата услуг № 17 — «Связь»", 8, -300),
        text_at(499, 700.5, "1234", 8),
    }});
    doc.pages.push_back(PdfPage{{
        text_at(56, 800, "Пополнения: 12 000,00 ₽"),
        text_at(56, 786, "Расходы: 1 234,56 ₽ – итого"),
        text_at(56, 760, "Latin & digits: ABC xyz 0123456789 !?@#$%*()+=/\\_;:'\"<>[]{}|~^`", 7.5),
        text_at(56, 740, "Ёё Йй Щщ Ъъ Ээ Юю Яя €¥£₸ ‘’“” ° ±"),
    }});
    doc.pages.push_back(PdfPage{});  // an empty last page keeps its place
    return doc;
}

}  // namespace korvelin::testing
