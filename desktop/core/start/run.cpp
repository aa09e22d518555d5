#include "desktop/core/start/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "brisol/allocator.h"
#include "brisol/picture/drawing_child.h"
#include "brisol/picture/drawing_child_main.h"
#include "brisol/picture/vips_environment.h"
#include "brisol/sandbox/sandboxed_run.h"
#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/start/inspector_environment.h"
#include "desktop/core/start/process_roles.h"
#include "desktop/core/start/shell_module.h"
#include "desktop/core/state/app.h"
#include "desktop/core/state/log_buffer.h"
#include "desktop/core/state/start_time.h"
#include "desktop/core/workers/worker_roles.h"
#include "desktop/page/config/app_config.h"
#include "plim/panic.h"

namespace desktop {
void install_panic_hook() {
  plim::PanicHook previous = plim::set_panic_hook(nullptr);
  plim::set_panic_hook([previous](std::string_view location, std::string_view message) {
    process_log().line(std::string("panic at ").append(location).append(": ").append(message));
    if (previous) previous(location, message);
  });
}

namespace {

struct ConfigurationThread {
  std::optional<page::AppConfig> config;
};

void* configuration_body(void* data) {
  auto* thread = static_cast<ConfigurationThread*>(data);
  try {
    thread->config = page::build_context();
  } catch (...) {
    thread->config.reset();
  }
  return nullptr;
}

// The configuration is built on a thread with a stack of 8 MiB; the main
// thread only waits for it.
page::AppConfig build_configuration() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8u << 20);
  ConfigurationThread thread;
  pthread_t id{};
  const int started = pthread_create(&id, &attributes, configuration_body, &thread);
  pthread_attr_destroy(&attributes);
  if (started != 0) plim::panic("unable to create thread with 8MiB stack");
  pthread_join(id, nullptr);
  if (!thread.config) {
    std::fputs("vamu: building the application configuration failed\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }
  return std::move(*thread.config);
}

int run_window_process(int argc, char** argv) {
  brisol::allocator_map_big_blocks();
  install_panic_hook();
  record_start_time();

  App app;
  BlockingPool pool;
  app.pool = &pool;
  const CommandTable table(all_command_rows());
  Dispatcher dispatcher(table, app, pool);

  const page::AppConfig config = build_configuration();

  auto shell_run = load_shell_module();
  if (!shell_run) plim::panic("building the application failed: " + shell_run.error());
  ShellStart start{app, dispatcher, config, std::vector<std::string>(argv + 1, argv + argc)};
  return (*shell_run)(start);
}

}  // namespace

int run(int argc, char** argv) {
  brisol::vips_environment_prepare();
  brisol::this_program_runs_the_sandboxed_child();
  brisol::this_program_draws_in_its_child();
  switch (choose_role(argc, argv)) {
    case Role::Inventory: inventory_main();
    case Role::InventorySandbox: inventory_sandbox_main();
    case Role::SandboxCheck: sandbox_check_main(argc, argv);
    case Role::DrawingSandbox: brisol::drawing_child_main(argc, argv);
    case Role::Window: break;
  }
  // Before the web engine is loaded and before any thread starts.
  inspector_environment_prepare();
  try {
    return run_window_process(argc, argv);
  } catch (const plim::Panic&) {
    // The hook has reported it; a start-up or main-thread panic ends the process.
    std::fflush(stderr);
    std::_Exit(101);
  }
}

}  // namespace desktop
