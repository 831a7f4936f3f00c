#pragma once
// An answer already written as its JSON text, kept to be handed out again as it is: the
// command's row still names `Record`, so the interface's types stay what they were.
#include <memory>
#include <string>

namespace korvelin::records {

template <class Record>
struct Written {
    std::shared_ptr<const std::string> json;  // what to_json(Record) gave; never null
};

}  // namespace korvelin::records
