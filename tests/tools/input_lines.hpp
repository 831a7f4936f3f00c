#pragma once
// Standard input's lines for the test stand, read a large block at a time. A call that
// carries a statement file is one line of many megabytes: it costs a few reads and its
// line's own pages, asked for on huge pages, not a stream's work for every character.
#include <cstddef>
#include <memory>
#include <string>

namespace korvelin::stand {

class InputLines {
public:
    explicit InputLines(int fd);

    // The next line without its '\n' (a last line without one too); false at the end of
    // the input, or when it can no longer be read.
    bool next(std::string& line);

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    int fd_;
    std::unique_ptr<char[]> block_;
    std::size_t begin_ = 0;  // the block's bytes not yet handed out
    std::size_t end_ = 0;
    bool ended_ = false;
};

}  // namespace korvelin::stand
