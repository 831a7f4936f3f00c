// The JSON writers of every answer and event, instantiated once here: a record is
// declared in its header and written by the one writer of records/write.hpp.
#include "records/about.hpp"
#include "records/analytics.hpp"
#include "records/bank_account.hpp"
#include "records/bank_entry.hpp"
#include "records/bond_card.hpp"
#include "records/capital_day.hpp"
#include "records/completeness.hpp"
#include "records/directory.hpp"
#include "records/distribution.hpp"
#include "records/edit.hpp"
#include "records/exported_books.hpp"
#include "records/file_preview.hpp"
#include "records/file_profile.hpp"
#include "records/history.hpp"
#include "records/import_reply.hpp"
#include "records/invest_results.hpp"
#include "records/invest_view.hpp"
#include "records/mark_preview.hpp"
#include "records/ops_page.hpp"
#include "records/overview.hpp"
#include "records/page_answer.hpp"
#include "records/pattern_suggestion.hpp"
#include "records/pay_period.hpp"
#include "records/profile_file.hpp"
#include "records/rule_preview.hpp"
#include "records/snapshot_row.hpp"
#include "records/statement_deleted.hpp"
#include "records/tax_year.hpp"
#include "records/untracked_preview.hpp"
#include "records/update.hpp"
#include "records/write.hpp"

KRV_RECORDS_WRITE(korvelin::records::AboutInfo);

KRV_RECORDS_WRITE(korvelin::records::Analytics);

KRV_RECORDS_WRITE(korvelin::records::BankAccount);
KRV_RECORDS_WRITE(std::vector<korvelin::records::BankAccount>);

KRV_RECORDS_WRITE(std::vector<korvelin::records::BankEntry>);
// The "bank-state" event and its `state`.
KRV_RECORDS_WRITE(korvelin::records::BankWindowState);
KRV_RECORDS_WRITE(korvelin::records::BankStateEvent);

KRV_RECORDS_WRITE(korvelin::records::BondCard);
KRV_RECORDS_WRITE(korvelin::records::BondMetrics);
KRV_RECORDS_WRITE(korvelin::records::BondFlow);
KRV_RECORDS_WRITE(korvelin::records::BondTrade);
KRV_RECORDS_WRITE(korvelin::records::PricePoint);

KRV_RECORDS_WRITE(std::vector<korvelin::records::CapitalDay>);

KRV_RECORDS_WRITE(korvelin::records::Completeness);

KRV_RECORDS_WRITE(korvelin::records::Directory);

KRV_RECORDS_WRITE(korvelin::records::Distribution);
// The line alone, as the interface's tests and the view's own tests read it.
KRV_RECORDS_WRITE(korvelin::records::BudgetLine);

KRV_RECORDS_WRITE(korvelin::records::Edit);
KRV_RECORDS_WRITE(std::optional<korvelin::records::Edit>);

KRV_RECORDS_WRITE(std::vector<korvelin::records::BalanceDay>);

KRV_RECORDS_WRITE(korvelin::records::ImportReply);
// `bank_fetch`: one reply per planned download.
KRV_RECORDS_WRITE(std::vector<korvelin::records::ImportReply>);

KRV_RECORDS_WRITE(std::vector<korvelin::records::InvestResult>);
KRV_RECORDS_WRITE(korvelin::records::HoldOutcome);
KRV_RECORDS_WRITE(std::optional<korvelin::records::HoldTotals>);
KRV_RECORDS_WRITE(std::vector<korvelin::records::InvestHistoryDay>);

KRV_RECORDS_WRITE(korvelin::records::InvestView);

KRV_RECORDS_WRITE(std::vector<korvelin::records::PatternSuggestion>);
KRV_RECORDS_WRITE(korvelin::records::MarkPreview);
KRV_RECORDS_WRITE(korvelin::records::UntrackedPreview);

KRV_RECORDS_WRITE(korvelin::records::OpsPage);

KRV_RECORDS_WRITE(korvelin::records::Overview);
// `statements`: the accounts' statements over a range wider than the overview's period.
KRV_RECORDS_WRITE(std::vector<korvelin::records::AccountStatements>);

KRV_RECORDS_WRITE(std::vector<korvelin::records::PageJob>);

KRV_RECORDS_WRITE(std::vector<korvelin::records::PayPeriod>);

KRV_RECORDS_WRITE(korvelin::records::RulePreview);

KRV_RECORDS_WRITE(std::vector<korvelin::records::SnapshotRow>);

KRV_RECORDS_WRITE(korvelin::records::TaxYearReport);

// `update_check` answers null when there is no newer release.
KRV_RECORDS_WRITE(std::optional<korvelin::records::UpdateInfo>);
KRV_RECORDS_WRITE(korvelin::records::UpdateProgress);

// A command answering plain text.
KRV_RECORDS_WRITE(std::string);

// `export_books` answers null when the save dialog was closed.
KRV_RECORDS_WRITE(std::optional<korvelin::records::ExportedBooks>);
KRV_RECORDS_WRITE(korvelin::records::ExportProgress);

KRV_RECORDS_WRITE(korvelin::records::FilePreview);
KRV_RECORDS_WRITE(korvelin::records::FileProfile);
KRV_RECORDS_WRITE(std::vector<korvelin::records::FileProfile>);
// `file_profile_export` answers null when the save dialog was closed.
KRV_RECORDS_WRITE(std::optional<korvelin::records::ProfileFile>);
// `file_profile_last_file` answers null when no statement of the mapping is kept.
KRV_RECORDS_WRITE(std::optional<korvelin::records::ProfileLastFile>);
KRV_RECORDS_WRITE(korvelin::records::StatementRow);
KRV_RECORDS_WRITE(korvelin::records::StatementDeleted);
