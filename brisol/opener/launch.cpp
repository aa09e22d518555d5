#include "brisol/opener/launch.h"

namespace brisol {

plim::Result<std::vector<LaunchEntry>> launch_opens_work(std::string_view) {
  return plim::failure(std::string(no_launch_service));
}

plim::Result<void> launch_set_work(std::string_view) { return plim::failure(std::string(no_launch_service)); }

}  // namespace brisol
