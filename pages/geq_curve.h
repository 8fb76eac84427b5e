#pragma once
// The graphic EQ's response model, as the GEQ page uses it (the model itself
// is pure C++ in the tables, shared with the room correction).

#include "state/tables/geq_response.h"

namespace pages {

using state::GeqGains;
using state::geqBellGains;
using state::geqCentreHz;
using state::geqResponse;
using state::kGeqBandCount;

}  // namespace pages
