#pragma once
// The program's effects as one record: where its data lies and how the database is
// opened, how screens are shown, what day and time it is, and how files are written.
// The program makes it once, at start, from its configuration; commands and views are
// handed it, and nothing below reads the environment or the wall clock. Tests make
// their own.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/day.hpp"
#include "base/result.hpp"
#include "base/writer.hpp"
#include "bankfiles/table.hpp"
#include "pdf/reader.hpp"
#include "store/opener.hpp"
#include "store/paths.hpp"
#include "store/sqlite.hpp"
#include "view/anon.hpp"

namespace korvelin::context {

struct Context {
    store::DataFolder data;
    view::Display display = view::Display::plain;
    // A day fixed for every command (the stand's --today, tests): today, and midnight of
    // it as now. None: the local calendar and the wall clock.
    std::optional<Day> today;
    files::Writer writer;
    store::Opener opener;
    // The home folder as the environment names it: paths under it are shown with "~".
    std::string home;
    // How statement PDFs are read. The program and the stand read each in a child process
    // under limits (shell::pdf_child_reader); tests read in their own process.
    pdf::ReadPdf read_pdf;
    // How bank files of the table kinds (CSV, 1C) are read: in the same child as a PDF
    // (shell::table_child_reader); tests read in their own process.
    bankfiles::ReadTable read_table;
    // The seed of what the program does in no fixed order (the order of the start's
    // sweep of stray statement files): drawn once at start by read_configuration, fixed
    // (over_folder's) in tests.
    std::uint64_t seed = kFixedSeed;

    static constexpr std::uint64_t kFixedSeed = 0x4b6f7276656c696e;
};

// A context over the data folder `root` as given, plain display, the wall clock, the
// real writer, the real opener, statement PDFs read by `read_pdf` and bank files by
// `read_table`, both required: none is read unbounded by default, and the fixed seed.
Context over_folder(const std::filesystem::path& root, pdf::ReadPdf read_pdf, bankfiles::ReadTable read_table);

// A new connection on the database for each call, read-only or for writing, through the
// context's opener (the writing one makes what it must through the context's writer, and
// only with a key: state::OwnWriteGuard::open_write is a command's way to it).
Result<store::Connection> open_read(const Context& context);
Result<store::Connection> open_write(const Context& context, const store::WriteKey& key);

// Today as the local calendar day (localtime_r), unless the context fixes it.
Day today(const Context& context);
// Now in UTC.
std::chrono::system_clock::time_point now_utc(const Context& context);
// Now as local wall-clock time (names of backups, stamps of imports).
std::chrono::local_seconds now_local(const Context& context);

}  // namespace korvelin::context
