#pragma once
// An open file descriptor, closed when its owner goes: for the readers and writers of
// the user's files.
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/result.hpp"

namespace korvelin::files {

class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closing can report a write that did not land: its failure counts (errno as its code).
    Status close() {
        if (::close(std::exchange(fd_, -1)) != 0) {
            const int err = errno;
            return Error{std::error_code(err, std::system_category()).message(), err};
        }
        return {};
    }

private:
    int fd_ = -1;
};

}  // namespace korvelin::files
