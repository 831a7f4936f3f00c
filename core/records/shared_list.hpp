#pragma once
// A read-only list that answers share instead of copying: the rows a book keeps are
// handed to every answer as they are. Written and described as a plain array.
//
// Nothing edits the shared rows: a pass that changes them makes its own vector and
// puts that in place (copy-on-write by hand). So their text is written once too, and
// every answer that shares the rows copies it.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvelin::records {

template <class T>
class SharedList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    SharedList() = default;
    SharedList(std::vector<T> rows) : shared_(std::make_shared<const Shared>(std::move(rows))) {}
    SharedList(std::initializer_list<T> rows) : SharedList(std::vector<T>(rows)) {}

    const std::vector<T>& rows() const { return shared_ ? shared_->rows : none(); }
    std::size_t size() const { return rows().size(); }
    bool empty() const { return rows().empty(); }
    const T& operator[](std::size_t i) const { return rows()[i]; }
    const_iterator begin() const { return rows().begin(); }
    const_iterator end() const { return rows().end(); }

    // Appends the rows as `write(text, rows)` writes them: written on the first call and
    // kept with the rows, so every later call, whichever copy it is made on, only copies it.
    template <class Write>
    void append_written(std::string& out, Write&& write) const {
        if (!shared_) {
            write(out, none());
            return;
        }
        std::call_once(shared_->written_once, [&] { write(shared_->written, shared_->rows); });
        out += shared_->written;
    }

private:
    struct Shared {
        explicit Shared(std::vector<T> list) : rows(std::move(list)) {}
        std::vector<T> rows;
        mutable std::once_flag written_once;
        mutable std::string written;
    };

    static const std::vector<T>& none() {
        static const std::vector<T> none;
        return none;
    }

    std::shared_ptr<const Shared> shared_;
};

template <class T>
struct is_shared_list : std::false_type {};
template <class T>
struct is_shared_list<SharedList<T>> : std::true_type {};

}  // namespace korvelin::records
