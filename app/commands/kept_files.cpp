/*
 * Keeps previewed files in a list, oldest first, beside the tables, parsed columns and PDF
 * readings made from them. The public methods take the mutex and look a key up through
 * `find_entry`, which expires old files first; the private helpers expect the lock to be held. An
 * entry's `held` and the total `held_` grow together under that lock, because dropping an entry
 * subtracts exactly what it recorded. Reading a table is done outside the lock: a caller that
 * finds none reads it and offers it back, and the offer is ignored when the file has gone
 * meanwhile.
 */
#include "commands/kept_files.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <random>

namespace korvelin::commands {
namespace {

// 128 random bits as hex: a key that names no path and cannot be guessed from another.
std::string new_key() {
    std::array<unsigned char, 16> random{};
    std::size_t got = 0;
    // One call may fill only part of the array or be interrupted by a signal, so the loop goes on
    // from `got` until all 16 bytes are there.
    while (got < random.size()) {
        const ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // No getrandom: the system's random device.
            std::random_device device;
            for (; got < random.size(); ++got) random[got] = static_cast<unsigned char>(device());
        }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (const unsigned char byte : random) {
        // High half first: 0x3f becomes "3f", and 16 bytes make a key of 32 characters.
        key += kHex[byte >> 4];
        key += kHex[byte & 0xf];
    }
    return key;
}

bool same_request(const bankfiles::TableRequest& a, const bankfiles::TableRequest& b) {
    return a.encoding == b.encoding && a.delimiter == b.delimiter && a.sheet == b.sheet;
}

}  // namespace

std::size_t held_by(const Result<bankfiles::Table>& read) {
    // A refusal is kept like a table, so its message counts too.
    if (!read) return sizeof(read) + read.error().capacity();
    const bankfiles::Table& table = *read;
    std::size_t held = sizeof(read);
    for (const std::string& row : table.rows) held += sizeof(row) + row.capacity();
    for (const std::string& sheet : table.sheets) held += sizeof(sheet) + sheet.capacity();
    return held;
}

std::size_t held_by(const parsers::PdfReading& reading) {
    std::size_t held = sizeof(reading) + reading.words.pages.size() * sizeof(pdf::PageBox);
    for (const pdf::Word& word : reading.words.words) held += sizeof(word) + word.text.capacity();
    // The first test asks whether there is a statement at all, the second whether it was read
    // without a refusal.
    if (reading.statement && *reading.statement) {
        for (const auto& op : (*reading.statement)->operations) held += sizeof(op) + op.description.capacity();
    }
    return held;
}

void KeptFiles::drop_old() {
    const Clock::time_point now = now_();
    for (auto it = kept_.begin(); it != kept_.end();) {
        // Age runs from `kept_at`, which lookups do not renew; a file exactly as old as the bound
        // goes.
        if (now - it->kept_at >= bounds_.age) {
            held_ -= it->held;
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
}

// May erase entries before searching, so an iterator or pointer to an expired entry is no longer
// valid after this call.
std::list<KeptFiles::Entry>::iterator KeptFiles::find_entry(const std::string& key) {
    drop_old();
    return std::find_if(kept_.begin(), kept_.end(), [&](const Entry& e) { return e.key == key; });
}

bool KeptFiles::make_room(std::list<Entry>::iterator entry, std::size_t more) {
    // Drops from the oldest end and stops at `entry`, so newer files stay. With a bound of 256,
    // 250 held and 20 more wanted, dropping an oldest file of 30 leaves 220, and 240 fits. When
    // `entry` is itself the oldest, nothing can be dropped and the answer may be false.
    while (held_ + more > bounds_.bytes && kept_.begin() != entry) {
        held_ -= kept_.front().held;
        kept_.pop_front();
    }
    return held_ + more <= bounds_.bytes;
}

std::string KeptFiles::keep(std::string name, std::vector<std::uint8_t> bytes) {
    auto file = std::make_shared<KeptFile>();
    file->name = std::move(name);
    file->bytes = std::move(bytes);
    std::lock_guard lock(mutex_);
    drop_old();
    Entry& entry = kept_.emplace_back();
    entry.key = new_key();
    entry.held = file->bytes.size();
    entry.file = std::move(file);
    entry.kept_at = now_();
    held_ += entry.held;
    // With two files allowed, a third pushes out the first. The byte bound alone never removes the
    // last entry, so a single file larger than it is still kept.
    while (kept_.size() > bounds_.files || (held_ > bounds_.bytes && kept_.size() > 1)) {
        held_ -= kept_.front().held;
        kept_.pop_front();
    }
    return entry.key;
}

std::shared_ptr<const KeptFile> KeptFiles::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto it = find_entry(key);
    return it == kept_.end() ? nullptr : it->file;
}

void KeptFiles::drop(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto it = find_entry(key);
    if (it == kept_.end()) return;
    held_ -= it->held;
    kept_.erase(it);
}

std::shared_ptr<const Result<bankfiles::Table>> KeptFiles::table(const std::string& key,
                                                         const bankfiles::TableRequest& request) {
    std::lock_guard lock(mutex_);
    const auto it = find_entry(key);
    if (it == kept_.end()) return nullptr;
    for (const TableRead& read : it->tables)
        if (same_request(read.request, request)) return read.table;
    return nullptr;
}

void KeptFiles::keep_table(const std::string& key, const bankfiles::TableRequest& request,
                           std::shared_ptr<const Result<bankfiles::Table>> table) {
    // Measured before locking, so walking the rows does not hold up other commands.
    const std::size_t more = held_by(*table);
    std::lock_guard lock(mutex_);
    const auto it = find_entry(key);
    if (it == kept_.end()) return;
    // Two commands may have read the same request at once: the first read stays, and no older file
    // is dropped for the second.
    for (const TableRead& read : it->tables)
        if (same_request(read.request, request)) return;
    if (!make_room(it, more)) return;
    it->tables.push_back({request, std::move(table), {}});
    it->held += more;
    held_ += more;
}

KeptFiles::TableRead* KeptFiles::find_read(const std::string& key, const bankfiles::Table& table) {
    const auto it = find_entry(key);
    if (it == kept_.end()) return nullptr;
    // Matches by the table's address, not its contents: an equal copy finds nothing. Kept refusals
    // are skipped, as they hold no table.
    for (TableRead& read : it->tables)
        if (*read.table && &**read.table == &table) return &read;
    return nullptr;
}

std::vector<std::shared_ptr<const bankfiles::ParsedColumn>> KeptFiles::columns(const std::string& key,
                                                                               const bankfiles::Table& table) {
    std::lock_guard lock(mutex_);
    const TableRead* read = find_read(key, table);
    return read ? read->columns : std::vector<std::shared_ptr<const bankfiles::ParsedColumn>>{};
}

void KeptFiles::keep_columns(const std::string& key, const bankfiles::Table& table,
                             std::vector<std::shared_ptr<bankfiles::ParsedColumn>> columns) {
    std::lock_guard lock(mutex_);
    for (std::shared_ptr<bankfiles::ParsedColumn>& column : columns) {
        // Looked for again each time: making room may drop older files, never this one.
        TableRead* read = find_read(key, table);
        if (!read) return;
        const bool known = std::any_of(read->columns.begin(), read->columns.end(),
                                       [&](const auto& kept) { return kept->read == column->read; });
        const std::size_t more = bankfiles::held_by(*column);
        const auto entry = find_entry(key);
        // A column that does not fit is skipped, and the loop goes on because a smaller one still
        // may.
        if (known || !make_room(entry, more)) continue;
        read->columns.push_back(std::move(column));
        entry->held += more;
        held_ += more;
    }
}

std::shared_ptr<const parsers::PdfReading> KeptFiles::pdf(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto it = find_entry(key);
    return it == kept_.end() ? nullptr : it->pdf;
}

void KeptFiles::keep_pdf(const std::string& key, std::shared_ptr<const parsers::PdfReading> reading) {
    const std::size_t more = held_by(*reading);
    std::lock_guard lock(mutex_);
    const auto it = find_entry(key);
    if (it == kept_.end() || it->pdf) return;
    if (!make_room(it, more)) return;
    it->pdf = std::move(reading);
    it->held += more;
    held_ += more;
}

std::size_t KeptFiles::size() {
    std::lock_guard lock(mutex_);
    drop_old();
    return kept_.size();
}

std::size_t KeptFiles::held_bytes() {
    std::lock_guard lock(mutex_);
    drop_old();
    return held_;
}

ReadSharedTable kept_table_reader(std::shared_ptr<KeptFiles> files, std::string key, bankfiles::ReadTable read) {
    return [files = std::move(files), key = std::move(key),
            read = std::move(read)](const bankfiles::TableFile& file) -> Result<SharedTable> {
        // Null means not read yet or no longer kept; a kept refusal comes back non-null and is
        // answered below without reading again.
        std::shared_ptr<const Result<bankfiles::Table>> table = files->table(key, file.request);
        if (!table) {
            table = std::make_shared<const Result<bankfiles::Table>>(read(file));
            files->keep_table(key, file.request, table);
        }
        if (!*table) return table->failure();
        // The table lives as long as the read that holds it.
        return SharedTable(table, &**table);
    };
}

}  // namespace korvelin::commands
