#pragma once
// A session bus of its own for one test, gone with the object. With no services it offers
// none at all, as a bare window manager's session has; each of `services` (a bus name and
// the command that provides it) is started on the first call to that name, as a desktop
// session's service files have it.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace korvelin::testing {

class SessionBus {
public:
    explicit SessionBus(const std::vector<std::pair<std::string, std::string>>& services = {});
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    const std::string& address() const { return address_; }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace korvelin::testing
