/*
 * Counts the work of an extraction against page and document bounds and throws BudgetExceeded,
 * with a reason in Russian, when a count goes past one. An amount is added before it is tested,
 * and a count equal to its bound still passes. start_page has to run between pages, since it alone
 * clears the page counts; the document counts carry on from page to page.
 */
#include "pdf/native/budget.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace korvelin::pdf::native {

namespace {

// `what` names the counted thing in the genitive plural: "операций", "символов".
void refuse_if_past(std::size_t page, std::size_t document, std::size_t page_limit, std::size_t document_limit,
                    const char* what) {
    // The page is tested first, so a count past both bounds is reported as the page's.
    if (page > page_limit) {
        throw BudgetExceeded{::fmt::format("слишком много {} на одной странице (больше {})", what, page_limit)};
    }
    if (document > document_limit) {
        throw BudgetExceeded{::fmt::format("слишком много {} в документе (больше {})", what, document_limit)};
    }
}

void spend(std::size_t& page, std::size_t& document, std::size_t count, std::size_t page_limit,
           std::size_t document_limit, const char* what) {
    page += count;
    document += count;
    refuse_if_past(page, document, page_limit, document_limit, what);
}

}  // namespace

void start_page(Budget& budget) {
    budget.page_operations = 0;
    budget.page_glyphs = 0;
}

void operations_exceeded(const Budget& budget) {
    refuse_if_past(budget.page_operations, budget.document_operations, kPageOperations, kDocumentOperations,
                   "операций");
    throw BudgetExceeded{};  // not reached: the caller found a bound passed
}

void spend_decoded_bytes(Budget& budget, std::size_t bytes) {
    spend_operations(budget, bytes / kDecodedBytesPerOperation);
}

// With 2 operations left this gives (2 + 1) * 64 - 1 = 191 bytes, which cost 191 / 64 = 2. With
// none left, 63 bytes still cost nothing.
std::size_t decoded_bytes_affordable(const Budget& budget) {
    // The min keeps the unsigned subtraction from wrapping once a count is past its bound.
    const std::size_t page_left = kPageOperations - std::min(kPageOperations, budget.page_operations);
    const std::size_t document_left = kDocumentOperations - std::min(kDocumentOperations, budget.document_operations);
    // n bytes cost n / kDecodedBytesPerOperation operations, rounded down.
    return (std::min(page_left, document_left) + 1) * kDecodedBytesPerOperation - 1;
}

void spend_glyphs(Budget& budget, std::size_t count) {
    spend(budget.page_glyphs, budget.document_glyphs, count, kPageGlyphs, kDocumentGlyphs, "символов");
}

void spend_elements(Budget& budget, std::size_t count) {
    budget.document_elements += count;
    if (budget.document_elements > kDocumentElements) {
        throw BudgetExceeded{::fmt::format("слишком много элементов массивов и словарей в документе (больше {})",
                                           kDocumentElements)};
    }
}

std::string stream_too_large_reason() {
    return ::fmt::format("поток данных больше {} МиБ после распаковки", kMaxDecodedStream >> 20);
}

}  // namespace korvelin::pdf::native
