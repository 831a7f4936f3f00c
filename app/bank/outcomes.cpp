/*
 * Turns the slots of a run into one reply per job, in job order, and words the titles and messages
 * of jobs that got none.
 */
#include "bank/outcomes.hpp"

#include <fmt/format.h>

#include "notation/day.hpp"
#include "import/reply.hpp"

namespace korvelin::bank {

std::string job_title(const records::FetchJob& job) {
    return ::fmt::format("{} · {} — {}", job.name, run::ru_date(job.from), run::ru_date(job.to));
}

}  // namespace korvelin::bank

namespace korvelin::bank::run {

std::string ru_date(std::string_view text) {
    Result<Day> day = notation::parse_day(text);
    // A day that can't be parsed still appears in the title as it was written, so making a title
    // never fails.
    return day ? day::dotted(*day) : std::string(text);
}

std::string missing_message(const Status& run) { return run ? std::string("не получена") : run.error(); }

std::vector<records::ImportReply> collect_outcomes(const std::vector<records::FetchJob>& jobs, Slots slots,
                                                   const Status& run) {
    std::vector<records::ImportReply> replies;
    replies.reserve(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // A slot list shorter than the jobs counts as having empty slots at its end.
        if (i < slots.size() && slots[i]) replies.push_back(std::move(*slots[i]));
        else replies.push_back(import::refusal(job_title(jobs[i]), missing_message(run)));
    }
    return replies;
}

}  // namespace korvelin::bank::run
