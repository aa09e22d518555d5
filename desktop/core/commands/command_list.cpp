// The whole command table, module by module, in the order of its areas:
// windows; log, opened files, exit files, menus; system services; pictures
// and playback; the scout and the inventory.
#include "desktop/core/commands/command_modules.h"

namespace desktop {

std::vector<CommandRow> all_command_rows() {
  std::vector<CommandRow> rows;
  for (auto module : {
           window_commands,
           window_frame_commands,
           video_surface_commands,
           held_file_commands,
           log_commands,
           paths_commands,
           menu_commands,
           folder_search_commands,
           disk_commands,
           opener_commands,
           registry_commands,
           machine_commands,
           dialog_commands,
           thumbnail_commands,
           media_commands,
           scout_commands,
           inventory_commands,
       }) {
    auto more = module();
    rows.insert(rows.end(), more.begin(), more.end());
  }
  return rows;
}

}  // namespace desktop
