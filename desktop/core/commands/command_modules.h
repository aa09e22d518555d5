#pragma once
// The commands room (desktop/core/commands): one file per command module,
// each registering its own rows beside its handlers, with its tests, and
// command_list.cpp, which gathers the rows into the one table. A new command
// changes this room alone. Handlers reach the process through the Call
// (dispatch), its state objects (state) and the window model (windows).

#include <vector>

#include "desktop/core/dispatch/command_table.h"

namespace desktop {

std::vector<CommandRow> window_commands();
std::vector<CommandRow> window_frame_commands();
std::vector<CommandRow> held_file_commands();
std::vector<CommandRow> log_commands();
std::vector<CommandRow> paths_commands();
std::vector<CommandRow> menu_commands();
std::vector<CommandRow> folder_search_commands();
std::vector<CommandRow> disk_commands();
std::vector<CommandRow> opener_commands();
std::vector<CommandRow> registry_commands();
std::vector<CommandRow> machine_commands();
std::vector<CommandRow> dialog_commands();
std::vector<CommandRow> video_surface_commands();
std::vector<CommandRow> media_commands();
std::vector<CommandRow> scout_commands();
std::vector<CommandRow> thumbnail_commands();
std::vector<CommandRow> inventory_commands();

// Every command of the program, in the table's order.
std::vector<CommandRow> all_command_rows();

}  // namespace desktop
