#pragma once
// The one table of the commands, a row each:
//   row<"name", ArgumentsRecord, AnswerRecord, body>
// table.cpp builds the router's table from it; tests/tools/wire_schema prints the
// interface's command signatures from the same rows.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "commands/about.hpp"
#include "commands/bank_files.hpp"
#include "commands/banks.hpp"
#include "commands/broker.hpp"
#include "commands/budget.hpp"
#include "commands/edits.hpp"
#include "commands/exports.hpp"
#include "commands/links.hpp"
#include "commands/marks.hpp"
#include "commands/profile_file.hpp"
#include "commands/profile_last_file.hpp"
#include "commands/reading.hpp"
#include "commands/snapshots.hpp"
#include "commands/statement_delete.hpp"
#include "commands/statements.hpp"
#include "commands/tax.hpp"
#include "commands/update.hpp"
#include "commands/wrap.hpp"
#include "records/bank_account.hpp"
#include "records/bank_entry.hpp"
#include "records/bond_card.hpp"
#include "records/command_args.hpp"
#include "records/import_reply.hpp"
#include "records/invest_view.hpp"
#include "records/update.hpp"

namespace korvelin::commands {

namespace table_rows {

using namespace wrap;
using namespace records;

// In the order the interface documents them.
using Rows = std::tuple<
    row<"about", NoArgs, AboutInfo, about>,
    row<"update_check", NoArgs, std::optional<UpdateInfo>, update_check>,
    row<"update_install", NoArgs, Null, update_install>,
    row<"overview", PeriodArgs, Overview, overview>,
    row<"analytics", PeriodArgs, Analytics, analytics>,
    row<"completeness", NoArgs, Completeness, completeness>,
    row<"history", HistoryArgs, std::vector<BalanceDay>, history>,
    row<"operations", OperationsArgs, OpsPage, operations>,
    row<"statements", StatementsArgs, std::vector<AccountStatements>, statements>,
    row<"directory", NoArgs, Directory, directory>,
    row<"registry_edit", RegistryEditArgs, std::optional<Edit>, registry_edit>,
    row<"mark_suggest", MarkSuggestArgs, std::vector<PatternSuggestion>, mark_suggest>,
    row<"mark_preview", LabelPatternArgs, MarkPreview, mark_preview>,
    row<"untracked_suggest", UntrackedSuggestArgs, std::vector<PatternSuggestion>, untracked_suggest>,
    row<"untracked_preview", LabelPatternArgs, UntrackedPreview, untracked_preview>,
    row<"category_rule_preview", CategoryRulePreviewArgs, RulePreview, category_rule_preview>,
    row<"import_pdf", ImportPdfArgs, ImportReply, import_pdf, Runs::on_reading_queue>,
    row<"adopt_pdf", AdoptPdfArgs, ImportReply, adopt_pdf>,
    row<"file_preview", FilePreviewArgs, FilePreview, file_preview, Runs::on_reading_queue>,
    row<"file_profiles", NoArgs, std::vector<FileProfile>, file_profiles>,
    row<"file_profile_save", FileProfileSaveArgs, FileProfile, file_profile_save>,
    row<"file_profile_delete", FileProfileDeleteArgs, Null, file_profile_delete>,
    row<"file_profile_export", FileProfileExportArgs, std::optional<ProfileFile>, file_profile_export>,
    row<"file_profile_last_file", FileProfileLastFileArgs, std::optional<ProfileLastFile>, file_profile_last_file>,
    row<"statement_check", StatementCheckArgs, StatementRow, statement_check>,
    row<"statement_delete", StatementIdArgs, StatementDeleted, statement_delete, Runs::on_reading_queue>,
    row<"statement_restore", StatementIdArgs, Null, statement_restore>,
    row<"banks", NoArgs, std::vector<BankEntry>, banks>,
    row<"bank_open", BankIdArgs, Null, bank_open>,
    row<"bank_close", BankIdArgs, Null, bank_close>,
    row<"bank_fetch", BankIdArgs, std::vector<ImportReply>, bank_fetch>,
    row<"bank_fetch_gap", BankFetchGapArgs, ImportReply, bank_fetch_gap>,
    row<"bank_accounts", BankIdArgs, std::vector<BankAccount>, bank_accounts>,
    row<"bank_fetch_account", BankFetchAccountArgs, ImportReply, bank_fetch_account>,
    row<"snapshots", AccountArgs, std::vector<SnapshotRow>, snapshots>,
    row<"set_snapshot", SetSnapshotArgs, Null, set_snapshot>,
    row<"delete_snapshot", DeleteSnapshotArgs, Null, delete_snapshot>,
    row<"invest", NoArgs, InvestView, invest>,
    row<"invest_token", Secret<InvestTokenArgs>, Null, invest_token>,
    row<"invest_sync", NoArgs, std::string, invest_sync>,
    row<"invest_bond", InvestBondArgs, BondCard, invest_bond>,
    row<"tax_year", TaxYearArgs, TaxYearReport, tax_year>,
    row<"open_link", OpenLinkArgs, Null, open_link>,
    row<"distribution", NoArgs, Distribution, distribution>,
    row<"pay_periods", NoArgs, std::vector<PayPeriod>, pay_periods>,
    row<"budget_edit", BudgetEditArgs, Null, budget_edit>,
    row<"export_books", ExportBooksArgs, std::optional<ExportedBooks>, export_books>>;

}  // namespace table_rows

using CommandRows = table_rows::Rows;

}  // namespace korvelin::commands
