#pragma once
// The rows of each command module, gathered by command_list.cpp.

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
