#include "pdf/native/budget.hpp"

#include <fmt/format.h>

namespace korvelin::pdf::native {

void start_page(Budget& budget) {
    budget.page_operations = 0;
    budget.page_glyphs = 0;
}

void spend_operations(Budget& budget, std::size_t count) {
    budget.page_operations += count;
    budget.document_operations += count;
    if (budget.page_operations > kPageOperations) {
        throw BudgetExceeded{::fmt::format("слишком много операций на одной странице (больше {})", kPageOperations)};
    }
    if (budget.document_operations > kDocumentOperations) {
        throw BudgetExceeded{::fmt::format("слишком много операций в документе (больше {})", kDocumentOperations)};
    }
}

void spend_decoded_bytes(Budget& budget, std::size_t bytes) {
    spend_operations(budget, bytes / kDecodedBytesPerOperation);
}

void spend_glyphs(Budget& budget, std::size_t count) {
    budget.page_glyphs += count;
    budget.document_glyphs += count;
    if (budget.page_glyphs > kPageGlyphs) {
        throw BudgetExceeded{::fmt::format("слишком много символов на одной странице (больше {})", kPageGlyphs)};
    }
    if (budget.document_glyphs > kDocumentGlyphs) {
        throw BudgetExceeded{::fmt::format("слишком много символов в документе (больше {})", kDocumentGlyphs)};
    }
}

std::string stream_too_large_reason() {
    return ::fmt::format("поток данных больше {} МиБ после распаковки", kMaxDecodedStream >> 20);
}

}  // namespace korvelin::pdf::native
