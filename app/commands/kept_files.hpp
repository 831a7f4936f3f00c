#pragma once
// The files the page previews, kept by an opaque key so that each change of a mapping
// sends the key and not the whole file again: a file's bytes and the reads asked of
// them (a table per reading request, a PDF's reading). Only the last few are kept,
// within a bound on their bytes and reads together, each for a while; a key no longer
// kept is answered «файл нужно выбрать снова», and the page sends the file again.
// Nothing is written anywhere. Safe to use from several commands at once.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bankfiles/column_reads.hpp"
#include "bankfiles/table.hpp"
#include "parsers/format.hpp"

namespace korvelin::commands {

// The words of a key no longer kept (or never given).
inline constexpr std::string_view kChooseFileAgain = "файл нужно выбрать снова";

struct KeptFileBounds {
    // The last files previewed; an older one is dropped first.
    std::size_t files = 2;
    // Their bytes and reads together.
    std::size_t bytes = std::size_t{256} << 20;
    // How long a file stays from when it was first sent.
    std::chrono::steady_clock::duration age = std::chrono::minutes(10);
};

// One kept file. Its bytes never change; its reads grow as they are asked (under the
// store's lock).
struct KeptFile {
    std::string name;
    std::vector<std::uint8_t> bytes;

    std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

class KeptFiles {
public:
    using Clock = std::chrono::steady_clock;

    explicit KeptFiles(KeptFileBounds bounds = {}, std::function<Clock::time_point()> now = Clock::now)
        : bounds_(bounds), now_(std::move(now)) {}

    // Keeps the file and answers its new key; the oldest files go past the bounds.
    std::string keep(std::string name, std::vector<std::uint8_t> bytes);
    // The file kept under `key`, null when it is not (any more). What is returned stays
    // readable while held, even once dropped.
    std::shared_ptr<const KeptFile> find(const std::string& key);
    // Forgets the file: it was imported.
    void drop(const std::string& key);

    // The file's table read before with the same request, or that read's refusal; null
    // when none.
    std::shared_ptr<const Result<bankfiles::Table>> table(const std::string& key, const bankfiles::TableRequest& request);
    // Keeps a read of the file, when the file is still kept and the bounds allow.
    void keep_table(const std::string& key, const bankfiles::TableRequest& request,
                    std::shared_ptr<const Result<bankfiles::Table>> table);
    // The columns parsed before on `table`, one of the file's kept reads: none when it is
    // not (any more).
    std::vector<std::shared_ptr<const bankfiles::ParsedColumn>> columns(const std::string& key,
                                                                        const bankfiles::Table& table);
    // Keeps columns parsed on `table` beside it, each one the bounds allow and not kept yet.
    void keep_columns(const std::string& key, const bankfiles::Table& table,
                      std::vector<std::shared_ptr<bankfiles::ParsedColumn>> columns);
    // The same for a PDF's reading (its statement or its pages' words).
    std::shared_ptr<const parsers::PdfReading> pdf(const std::string& key);
    void keep_pdf(const std::string& key, std::shared_ptr<const parsers::PdfReading> reading);

    // How many files are kept, and their bytes and reads together.
    std::size_t size();
    std::size_t held_bytes();

private:
    struct TableRead {
        bankfiles::TableRequest request;
        std::shared_ptr<const Result<bankfiles::Table>> table;
        // Its columns as mappings parsed them, each read of a column once.
        std::vector<std::shared_ptr<const bankfiles::ParsedColumn>> columns;
    };
    struct Entry {
        std::string key;
        std::shared_ptr<const KeptFile> file;
        Clock::time_point kept_at;
        std::vector<TableRead> tables;
        std::shared_ptr<const parsers::PdfReading> pdf;
        std::size_t held = 0;
    };

    // Drops the files kept too long; the caller holds the lock.
    void drop_old();
    std::list<Entry>::iterator find_entry(const std::string& key);
    // The kept read of the file under `key` that holds `table`; null when none.
    TableRead* find_read(const std::string& key, const bankfiles::Table& table);
    // Whether `more` bytes fit beside what is kept, dropping older files than `entry` for
    // them; the caller holds the lock.
    bool make_room(std::list<Entry>::iterator entry, std::size_t more);

    const KeptFileBounds bounds_;
    const std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::list<Entry> kept_;  // the oldest first
    std::size_t held_ = 0;
};

// How much memory a read holds, near enough for the bound.
std::size_t held_by(const Result<bankfiles::Table>& table);
std::size_t held_by(const parsers::PdfReading& reading);

// A table shared with the kept file's reads: each preview by key looks at it, none copies it.
using SharedTable = std::shared_ptr<const bankfiles::Table>;
using ReadSharedTable = std::function<Result<SharedTable>(const bankfiles::TableFile& file)>;

// A reader of the kept file's tables: a request met before answers what was read then
// (the same bytes read the same way, refused the same way), any other is read by `read`
// and kept. The table answered is the kept one itself, never a copy.
ReadSharedTable kept_table_reader(std::shared_ptr<KeptFiles> files, std::string key, bankfiles::ReadTable read);

}  // namespace korvelin::commands
