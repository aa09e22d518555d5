// Until the sandboxed worker exists, a run that asks for it is refused
// before anything is walked; the output file stays empty.
#include "brisol/inventory/run_sandboxed.h"

namespace brisol {

plim::Result<void> run_sandboxed(const std::string&, const std::string&, const tarvo::inventory::Options&,
                                 plim::UniqueFd, const std::shared_ptr<tarvo::inventory::SharedProgress>&) {
  return plim::failure("inventory: the sandbox process: the sandboxed worker is not built yet");
}

}  // namespace brisol
