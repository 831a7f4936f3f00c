#include "view/total_key.hpp"

namespace korvelin::view::overview {
namespace {

// The summary writes its sums with notation::money_text, which always reads back.
Decimal read_sum(const std::string& text) {
    auto sum = Decimal::parse(text);
    return sum ? *sum : Decimal();
}

}  // namespace

Decimal total_key(const records::UntrackedAccount& account) {
    auto total = read_sum(account.in_rub).add(read_sum(account.out_rub));
    return total ? *total : Decimal();
}

bool cmp_by_total(const records::UntrackedAccount& a, const records::UntrackedAccount& b) {
    return total_key(a) > total_key(b);
}

}  // namespace korvelin::view::overview
