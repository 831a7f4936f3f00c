#pragma once
// A read-only list that answers share instead of copying: the rows a book keeps are
// handed to every answer as they are. Written and described as a plain array.
//
// Nothing edits the shared rows: a pass that changes them makes its own vector and
// puts that in place (copy-on-write by hand).
#include <cstddef>
#include <initializer_list>
#include <memory>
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
    SharedList(std::vector<T> rows) : rows_(std::make_shared<const std::vector<T>>(std::move(rows))) {}
    SharedList(std::initializer_list<T> rows) : SharedList(std::vector<T>(rows)) {}
    explicit SharedList(std::shared_ptr<const std::vector<T>> rows) : rows_(std::move(rows)) {}

    const std::vector<T>& rows() const { return rows_ ? *rows_ : none(); }
    std::size_t size() const { return rows().size(); }
    bool empty() const { return rows().empty(); }
    const T& operator[](std::size_t i) const { return rows()[i]; }
    const_iterator begin() const { return rows().begin(); }
    const_iterator end() const { return rows().end(); }

private:
    static const std::vector<T>& none() {
        static const std::vector<T> none;
        return none;
    }

    std::shared_ptr<const std::vector<T>> rows_;
};

template <class T>
struct is_shared_list : std::false_type {};
template <class T>
struct is_shared_list<SharedList<T>> : std::true_type {};

}  // namespace korvelin::records
