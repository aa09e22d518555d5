// scout_tip from the real page, through the bridge: the Tip arrives as an
// object whose members keep the scout's order, and failures as the scout's
// texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "desktop/core/e2e/harness.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

TEST(ScoutTip, answers_the_page_through_the_bridge) {
  Desktop desktop;
  Session page(desktop, {});
  if (!page.ready()) GTEST_SKIP() << page.why_not();
  const fs::path program = desktop.home() / "program.exe";
  // The temporary stream closes at the end of this statement, so both bytes are on the disk before
  // the page asks. They are the two printable ones counted below.
  std::ofstream(program, std::ios::binary) << "MZ";

  const auto tip = page.invoke("scout_tip", {{"path", program.string()}});
  // Objects compare equal here whatever the order of their members, so this checks the values
  // alone.
  EXPECT_EQ(tip, nlohmann::json::parse(R"({"ok":true,"value":{"format":"exe","text":true,"reading":{)"
                                       R"("details":"signature only","reads":1,"depth":2,)"
                                       R"("counts":{"nul":0,"control":0,"printable":2,"high":0}}}})"));
  // The order is checked in the page, where Object.keys keeps it: the Tip's three names, then the
  // four of its reading. dump() turns the path into a quoted script literal.
  EXPECT_EQ(page.script("const v = await window.vamu.invoke('scout_tip', {path: " +
                        nlohmann::json(program.string()).dump() + "}); return Object.keys(v).concat(Object.keys(v.reading))"),
            nlohmann::json::parse(R"(["format","text","reading","details","reads","depth","counts"])"));

  const fs::path fifo = desktop.home() / "fifo";
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait; the answer
  // expected is an error naming the path.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(page.invoke("scout_tip", {{"path", fifo.string()}}),
            (nlohmann::json{{"ok", false}, {"error", "scout: not a regular file: " + fifo.string()}}));
  const std::string missing = (desktop.home() / "missing.jpg").string();
  EXPECT_EQ(page.invoke("scout_tip", {{"path", missing}}),
            (nlohmann::json{{"ok", false}, {"error", "scout: " + missing + ": No such file or directory (os error 2)"}}));
}

}  // namespace
}  // namespace e2e
