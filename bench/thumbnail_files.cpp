// thumbnail_render through the dispatcher, one file after another, as the
// contact sheet asks for them: prints the seconds the whole run took and
// this process's peak memory.
//
// Usage: thumbnail_files BEAM FILE...
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/core/commands/command_modules.h"
#include "desktop/core/dispatch/blocking_pool.h"
#include "desktop/core/dispatch/command_table.h"
#include "desktop/core/dispatch/dispatcher.h"
#include "desktop/core/state/app.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: thumbnail_files BEAM FILE...\n", stderr);
    return 2;
  }
  desktop::App app;
  desktop::BlockingPool pool;
  const desktop::CommandTable table(desktop::all_command_rows());
  desktop::Dispatcher dispatcher(table, app, pool);
  const auto beam = std::stoul(argv[1]);

  const auto start = std::chrono::steady_clock::now();
  for (int i = 2; i < argc; ++i) {
    const nlohmann::json args = {{"path", argv[i]},       {"fit", "SquareFit"}, {"beam", beam},
                                 {"screenWidth", 1920},   {"screenHeight", 1080}, {"backingPerCss", 1},
                                 {"gamut", "srgb"}};
    std::promise<desktop::Answer> answered;
    auto future = answered.get_future();
    dispatcher.invoke({"thumbnail_render", args.dump(), "window-1",
                       [&](desktop::Answer a) { answered.set_value(std::move(a)); }});
    const desktop::Answer answer = future.get();
    if (answer.kind != desktop::Answer::Kind::Raw || answer.body.size() < 20) {
      std::fprintf(stderr, "thumbnail_files: %s: %s\n", argv[i], answer.body.c_str());
      return 1;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("%.6f %ld\n", took.count(), usage.ru_maxrss);
  return 0;
}
