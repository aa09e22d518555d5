#pragma once
// A stand-in for the media library in tests: it records every call in order,
// answers what the test scripted, counts live handles and the calls inside
// it, and can hold calls there until the test or another call lets them go.
// One per test process (the library's functions are plain function
// pointers); reset it at the start of each test.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "brisol/media/mpv_api.h"

namespace brisol::testing {

struct FakeEvent {
  mpv_event_id id = MPV_EVENT_NONE;
  mpv_end_file_reason reason = MPV_END_FILE_REASON_EOF;
  int error = 0;
};

struct FakeMpv {
  std::mutex lock;
  std::condition_variable changed;

  // What happened, in order: "create 1", "option 1 vo=null", "initialize 1",
  // "command 1 loadfile a.mkv", "read 1 pause", "destroy 1".
  std::vector<std::string> calls;
  int made = 0;
  std::set<int> live;

  // Scripted answers.
  bool create_fails = false;
  std::map<std::string, int> option_results;  // "name=value" -> code
  int initialize_result = 0;
  std::function<int(const std::vector<std::string>&)> command_result;  // default 0
  std::function<int(const std::vector<std::string>&, mpv_node*)> command_ret_result;
  std::deque<FakeEvent> events;  // then waits time out with no event
  std::map<std::string, std::string> properties;

  // Calls inside the library now, by kind ("create", "command", "destroy"),
  // and the most there were at once.
  std::map<std::string, int> inside;
  std::map<std::string, int> most_inside;
  std::multiset<int> commanded;  // the handles commands run on now

  // A hold, to show what runs alongside what without timing it: each call of
  // the kind `held` waits inside the library until the hold opens, once
  // `together` such calls are inside at once (0: never) or when the test
  // calls `open_hold`. A call that waits out `hold_limit` opens it and sets
  // `hold_ran_out`, so that a fault fails the test instead of hanging it.
  std::string held;
  int together = 0;
  std::chrono::milliseconds hold_limit{0};
  bool hold_ran_out = false;

  void reset() {
    std::lock_guard guard(lock);
    calls.clear();
    made = 0;
    live.clear();
    create_fails = false;
    option_results.clear();
    initialize_result = 0;
    command_result = nullptr;
    command_ret_result = nullptr;
    events.clear();
    properties.clear();
    inside.clear();
    most_inside.clear();
    commanded.clear();
    held.clear();
    together = 0;
    hold_ran_out = false;
    changed.notify_all();
  }

  void hold(std::string kind, int calls_together = 0,
            std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::lock_guard guard(lock);
    held = std::move(kind);
    together = calls_together;
    hold_limit = limit;
    hold_ran_out = false;
  }
  void open_hold() {
    std::lock_guard guard(lock);
    held.clear();
    changed.notify_all();
  }
  // Whether `count` calls of `kind` have been inside at once, by `limit`.
  bool were_inside_together(const std::string& kind, int count, std::chrono::milliseconds limit) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, limit, [&] { return most_inside[kind] >= count; });
  }
  int most_inside_now(const std::string& kind) {
    std::lock_guard guard(lock);
    return most_inside[kind];
  }
  bool hold_ran_out_now() {
    std::lock_guard guard(lock);
    return hold_ran_out;
  }

  // A call of `kind` comes in, and stays while it is held.
  void enter(const std::string& kind) {
    std::unique_lock guard(lock);
    const int now = ++inside[kind];
    most_inside[kind] = std::max(most_inside[kind], now);
    if (held == kind && together > 0 && now >= together) held.clear();
    changed.notify_all();
    if (held != kind) return;
    if (!changed.wait_for(guard, hold_limit, [&] { return held != kind; })) {
      hold_ran_out = true;
      held.clear();
      changed.notify_all();
    }
  }
  void leave(const std::string& kind) {
    std::lock_guard guard(lock);
    --inside[kind];
    changed.notify_all();
  }

  std::vector<std::string> calls_now() {
    std::lock_guard guard(lock);
    return calls;
  }
  int made_now() {
    std::lock_guard guard(lock);
    return made;
  }
  std::size_t live_now() {
    std::lock_guard guard(lock);
    return live.size();
  }
  void record(std::string call) {
    std::lock_guard guard(lock);
    calls.push_back(std::move(call));
    changed.notify_all();
  }
};

inline FakeMpv& fake_mpv() {
  static FakeMpv fake;
  return fake;
}

namespace fake_detail {

struct Handle {
  int id;
  mpv_event event{};
  mpv_event_end_file end{};
};

inline Handle* of(mpv_handle* handle) { return reinterpret_cast<Handle*>(handle); }

inline std::vector<std::string> words(const char** args) {
  std::vector<std::string> out;
  for (; args != nullptr && *args != nullptr; ++args) out.emplace_back(*args);
  return out;
}

inline std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += " " + w;
  return out;
}

inline mpv_handle* create() {
  auto& f = fake_mpv();
  f.enter("create");
  std::lock_guard guard(f.lock);
  --f.inside["create"];
  if (f.create_fails) {
    f.calls.push_back("create failed");
    f.changed.notify_all();
    return nullptr;
  }
  auto* handle = new Handle{++f.made};
  f.live.insert(handle->id);
  f.calls.push_back(fmt::format("create {}", handle->id));
  f.changed.notify_all();
  return reinterpret_cast<mpv_handle*>(handle);
}

inline int set_option_string(mpv_handle* handle, const char* name, const char* value) {
  auto& f = fake_mpv();
  const std::string pair = std::string(name) + "=" + value;
  f.record(fmt::format("option {} {}", of(handle)->id, pair));
  std::lock_guard guard(f.lock);
  auto found = f.option_results.find(pair);
  return found == f.option_results.end() ? 0 : found->second;
}

inline int initialize(mpv_handle* handle) {
  auto& f = fake_mpv();
  f.record(fmt::format("initialize {}", of(handle)->id));
  std::lock_guard guard(f.lock);
  return f.initialize_result;
}

inline int command(mpv_handle* handle, const char** args) {
  auto& f = fake_mpv();
  const auto w = words(args);
  const int id = of(handle)->id;
  f.record(fmt::format("command {}{}", id, joined(w)));
  {
    std::lock_guard guard(f.lock);
    f.commanded.insert(id);
  }
  f.enter("command");
  std::function<int(const std::vector<std::string>&)> result;
  {
    std::lock_guard guard(f.lock);
    result = f.command_result;
    f.commanded.erase(f.commanded.find(id));
  }
  f.leave("command");
  return result ? result(w) : 0;
}

inline int command_ret(mpv_handle* handle, const char** args, mpv_node* node) {
  auto& f = fake_mpv();
  const auto w = words(args);
  f.record(fmt::format("command_ret {}{}", of(handle)->id, joined(w)));
  std::function<int(const std::vector<std::string>&, mpv_node*)> result;
  {
    std::lock_guard guard(f.lock);
    result = f.command_ret_result;
  }
  return result ? result(w, node) : MPV_ERROR_COMMAND;
}

inline mpv_event* wait_event(mpv_handle* handle, double timeout) {
  auto& f = fake_mpv();
  Handle* h = of(handle);
  FakeEvent next;
  {
    std::lock_guard guard(f.lock);
    if (!f.events.empty()) {
      next = f.events.front();
      f.events.pop_front();
    }
  }
  if (next.id == MPV_EVENT_NONE) {
    std::this_thread::sleep_for(std::chrono::duration<double>(timeout));
  }
  h->event = mpv_event{};
  h->event.event_id = next.id;
  if (next.id == MPV_EVENT_END_FILE) {
    h->end = mpv_event_end_file{};
    h->end.reason = next.reason;
    h->end.error = next.error;
    h->event.data = &h->end;
  }
  return &h->event;
}

inline char* get_property_string(mpv_handle* handle, const char* name) {
  auto& f = fake_mpv();
  f.record(fmt::format("read {} {}", of(handle)->id, name));
  std::lock_guard guard(f.lock);
  auto found = f.properties.find(name);
  if (found == f.properties.end()) return nullptr;
  char* copy = new char[found->second.size() + 1];
  std::copy(found->second.begin(), found->second.end(), copy);
  copy[found->second.size()] = '\0';
  return copy;
}

inline void free_data(void* data) { delete[] static_cast<char*>(data); }

inline void free_node_contents(mpv_node* node) {
  fake_mpv().record("free node");
  *node = mpv_node{};
}

inline const char* error_string(int error) {
  switch (error) {
    case 0:
      return "success";
    case MPV_ERROR_INVALID_PARAMETER:
      return "invalid parameter";
    case MPV_ERROR_OPTION_NOT_FOUND:
      return "option not found";
    case MPV_ERROR_OPTION_FORMAT:
      return "unsupported format for accessing option";
    case MPV_ERROR_OPTION_ERROR:
      return "error setting option";
    case MPV_ERROR_COMMAND:
      return "error running command";
    case MPV_ERROR_LOADING_FAILED:
      return "loading failed";
    case MPV_ERROR_NOTHING_TO_PLAY:
      return "no audio or video data played";
    case MPV_ERROR_UNKNOWN_FORMAT:
      return "unrecognized file format";
    default:
      return "unknown error";
  }
}

inline unsigned long client_api_version() { return (2ul << 16) | 5ul; }

inline void terminate_destroy(mpv_handle* handle) {
  auto& f = fake_mpv();
  f.enter("destroy");
  Handle* h = of(handle);
  {
    std::lock_guard guard(f.lock);
    --f.inside["destroy"];
    f.live.erase(h->id);
    // The library's handle must never go while a command runs on it.
    f.calls.push_back(fmt::format("destroy {}", h->id) +
                      (f.commanded.contains(h->id) ? " while a command runs" : ""));
    f.changed.notify_all();
  }
  delete h;
}

}  // namespace fake_detail

inline const MpvApi& fake_api() {
  namespace d = fake_detail;
  static const MpvApi api{d::create,
                          d::set_option_string,
                          d::initialize,
                          d::command,
                          d::command_ret,
                          d::wait_event,
                          d::get_property_string,
                          d::free_data,
                          d::free_node_contents,
                          d::error_string,
                          d::client_api_version,
                          d::terminate_destroy};
  return api;
}

}  // namespace brisol::testing
