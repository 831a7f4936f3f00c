#pragma once
// How the jobs of one run end as replies: a slot per job, filled by the run's callback,
// and what an empty slot answers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "records/bank_entry.hpp"
#include "records/import_reply.hpp"

namespace korvelin::bank {

// One run's replies, a slot per job in job order; empty until the job's result came.
using Slots = std::vector<std::optional<records::ImportReply>>;

// "{name} · {from} — {to}", the days as DD.MM.YYYY.
std::string job_title(const records::FetchJob& job);

}  // namespace korvelin::bank

namespace korvelin::bank::run {

// A "%Y-%m-%d" day as "%d.%m.%Y"; any other text as it is.
std::string ru_date(std::string_view text);

// One reply per job: its slot's, else a failure with the run's error, or "не получена"
// when the run ended normally.
std::vector<records::ImportReply> collect_outcomes(const std::vector<records::FetchJob>& jobs, Slots slots,
                                                   const Status& run);

// The message of a job left without a reply.
std::string missing_message(const Status& run);

}  // namespace korvelin::bank::run
