#pragma once
// The tax arithmetic never fails: its sums and products saturate.
#include "base/saturating.hpp"

namespace korvelin::tax {

using saturating::minus;
using saturating::plus;
using saturating::times;

}  // namespace korvelin::tax
