#pragma once
// Makes the calling thread obey file permissions even when the tests run as root: its
// capabilities to override them are set aside for the life of the value. Linux keeps
// capabilities per thread, so the rest of the process is untouched.
namespace korvelin::testing {

struct WithoutRootOverride {
    WithoutRootOverride();
    ~WithoutRootOverride();
    WithoutRootOverride(const WithoutRootOverride&) = delete;
    WithoutRootOverride& operator=(const WithoutRootOverride&) = delete;

private:
    unsigned effective_[2] = {0, 0};
    bool changed_ = false;
};

}  // namespace korvelin::testing
