// The argument readers of every command, instantiated once here.
#include "records/command_args.hpp"

#include "records/profile_file.hpp"
#include "records/read_args.hpp"
#include "records/statement_deleted.hpp"

KRV_RECORDS_READ_ARGS(korvelin::records::PeriodArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::HistoryArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::StatementsArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::OperationsArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::MarkSuggestArgs);
// Shared by `mark_preview` and `untracked_preview`, so a field changed for one changes the other.
KRV_RECORDS_READ_ARGS(korvelin::records::LabelPatternArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::UntrackedSuggestArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::CategoryRulePreviewArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::RegistryEditArgs);
// TypedBalancesArgs has no line of its own here: it is read only as the nested `balances` of this
// record, AdoptPdfArgs and StatementCheckArgs. This record also has refusal(): `data` and `file`
// together, or neither, give a refusal text, and exactly one gives nullopt.
KRV_RECORDS_READ_ARGS(korvelin::records::ImportPdfArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::AdoptPdfArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::BankIdArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::BankFetchGapArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::BankFetchAccountArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::AccountArgs);
// The day's key is `dayIso`, not the member's name `day_iso`; DeleteSnapshotArgs uses the same
// key.
KRV_RECORDS_READ_ARGS(korvelin::records::SetSnapshotArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::DeleteSnapshotArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::InvestTokenArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::InvestBondArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::TaxYearArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::OpenLinkArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::BudgetEditArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::ExportBooksArgs);
// Its refusal() looks at `name` first: `data` and `file` sent without `name` are refused for the
// missing name, not for coming together. `file` alone passes.
KRV_RECORDS_READ_ARGS(korvelin::records::FilePreviewArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::FileProfileSaveArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::FileProfileDeleteArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::FileProfileExportArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::FileProfileLastFileArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::StatementCheckArgs);
KRV_RECORDS_READ_ARGS(korvelin::records::StatementIdArgs);
