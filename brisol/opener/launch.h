#pragma once
// The commands of a launch service, which this platform does not have: they
// fail at once with one fixed text and ask nothing of the system.

#include <string>
#include <string_view>
#include <vector>

#include "plim/result.h"

namespace brisol {

// One program that can open an extension, where a launch service exists.
struct LaunchEntry {
  std::string name;
  std::string executable;
  std::string kind;
};

inline constexpr std::string_view no_launch_service = "launch: there is no launch service on this platform";

plim::Result<std::vector<LaunchEntry>> launch_opens_work(std::string_view extension);
plim::Result<void> launch_set_work(std::string_view extension);

}  // namespace brisol
