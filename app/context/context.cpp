/*
 * Fills a context with its defaults and answers what its users ask of it: database connections,
 * the day and the time. A fixed `today` overrides the clock in all three time functions, so they
 * agree on the day; without it each call reads the system clock afresh.
 */
#include "context/context.hpp"

#include <ctime>

namespace korvelin::context {
namespace {

namespace ch = std::chrono;

std::tm local_tm(ch::system_clock::time_point tp) {
    const std::time_t t = ch::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

Day day_of(const std::tm& tm) {
    // `tm` counts years from 1900 and months from 0: 124, 0, 5 is 5 January 2024.
    return day::from_ymd(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
}

}  // namespace

Context over_folder(const std::filesystem::path& root, pdf::ReadPdf read_pdf, bankfiles::ReadTable read_table) {
    return Context{.data = store::data_folder(root),
                   .display = view::Display::plain,
                   .today = std::nullopt,
                   .writer = files::real_writer(),
                   .opener = store::real_opener(),
                   .home = {},
                   .read_pdf = std::move(read_pdf),
                   .read_table = std::move(read_table),
                   .seed = Context::kFixedSeed};
}

Result<store::Connection> open_read(const Context& context) { return context.opener.read(context.data.database); }

Result<store::Connection> open_write(const Context& context, const store::WriteKey& key) {
    return context.opener.write(context.data.database, context.writer, key);
}

Day today(const Context& context) {
    if (context.today) return *context.today;
    return day_of(local_tm(ch::system_clock::now()));
}

ch::system_clock::time_point now_utc(const Context& context) {
    // Midnight in UTC, while `now_local` gives midnight of the same day as local time; the two are
    // not converted into each other.
    if (context.today) return ch::sys_days{*context.today};
    return ch::system_clock::now();
}

ch::local_seconds now_local(const Context& context) {
    if (context.today) return ch::local_days{*context.today};
    // Date and time come from one clock reading, so a call at midnight cannot pair the old day
    // with the new hour.
    const std::tm tm = local_tm(ch::system_clock::now());
    return ch::local_days{day_of(tm)} + ch::hours{tm.tm_hour} + ch::minutes{tm.tm_min} + ch::seconds{tm.tm_sec};
}

}  // namespace korvelin::context
