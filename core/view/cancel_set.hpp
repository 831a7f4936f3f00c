#pragma once
// The feed's names for the book's cancellations (ledger/cancel_set.hpp).
#include "ledger/cancel_set.hpp"

namespace korvelin::view::marks {

using ledger::cancel_pattern;

}  // namespace korvelin::view::marks

namespace korvelin::view::operations {

using ledger::CancelSet;
using ledger::cancelled_ops;

}  // namespace korvelin::view::operations
