#pragma once
// A task that throws ends itself, never the process: the message goes to standard error.
#include <cstdio>
#include <exception>
#include <functional>

namespace korvelin::shell {

inline void run_guarded(const std::function<void()>& task, const char* where) {
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: задача прервана: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: задача прервана\n", where);
    }
}

}  // namespace korvelin::shell
