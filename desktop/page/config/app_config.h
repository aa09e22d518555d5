#pragma once
// The application configuration every window process starts with: who the
// program is, the page's content security policy, and (from the page build)
// the embedded page files. Built once at start-up on a thread of its own;
// the shell owns it for the life of the process.

#include <string>

namespace page {

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the per-user local data folder
  std::string description;
  std::string package_name;
  std::string csp;
};

// Fixed when the program is built; cannot fail on its own content.
AppConfig build_context();

}  // namespace page
