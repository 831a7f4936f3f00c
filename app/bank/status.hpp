#pragma once
// The answer of `banks`: every site with its window's state and its statement plan.
#include <span>
#include <vector>

#include "bank/agreement_numbers.hpp"
#include "bank/site.hpp"
#include "base/result.hpp"
#include "context/context.hpp"
#include "records/bank_entry.hpp"
#include "shell/web_windows.hpp"

namespace korvelin::bank {

// Over SITES, in table order, with the agreement numbers the program keeps.
Result<std::vector<records::BankEntry>> banks_task(const context::Context& context, const shell::Windows& windows,
                                                   agreement::KeptNumbers& kept);
// Over `sites`, in order; the first plan that fails fails the whole list.
Result<std::vector<records::BankEntry>> bank_entries(const context::Context& context, std::span<const BankSite> sites,
                                                     const shell::Windows& windows, agreement::KeptNumbers& kept);

}  // namespace korvelin::bank
