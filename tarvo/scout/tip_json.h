#pragma once
// The two JSON forms of a Tip.
//
// `tip_serialize` writes the scout_tip reply: members in the Tip's own order,
// each left out by its rule (false, empty, 0, orientation 1, a zero part),
// "reading" always there. `tip_to_value` makes the same members as a JSON
// value whose objects keep their keys sorted by bytes, as the inventory's
// records store them. Both share the omission rules below. Doubles that are
// not finite become null; a NaN is not 0, so it is never left out.

#include <nlohmann/json.hpp>

#include "plim/json_text.h"
#include "tarvo/scout/tip.h"

namespace tarvo::scout {

void tip_serialize(const Tip& tip, plim::JsonWriter& writer);
// The reply text of one Tip, compact.
std::string tip_json_text(const Tip& tip);

nlohmann::json tip_to_value(const Tip& tip);

}  // namespace tarvo::scout
