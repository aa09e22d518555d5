#pragma once
// A stand-in for the media library in tests: it records every call in order,
// answers what the test scripted, and counts live handles. One per test
// process (the library's functions are plain function pointers); reset it at
// the start of each test.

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
  std::chrono::milliseconds create_delay{0};
  std::chrono::milliseconds command_delay{0};
  std::chrono::milliseconds destroy_delay{0};

  // Commands inside the library now, and the most there were at once.
  int in_command = 0;
  int most_in_command = 0;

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
    create_delay = command_delay = destroy_delay = std::chrono::milliseconds(0);
    in_command = most_in_command = 0;
  }

  std::vector<std::string> calls_now() {
    std::lock_guard guard(lock);
    return calls;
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
  std::this_thread::sleep_for(f.create_delay);
  std::lock_guard guard(f.lock);
  if (f.create_fails) {
    f.calls.push_back("create failed");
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
  f.record(fmt::format("command {}{}", of(handle)->id, joined(w)));
  std::chrono::milliseconds delay;
  {
    std::lock_guard guard(f.lock);
    f.most_in_command = std::max(f.most_in_command, ++f.in_command);
    delay = f.command_delay;
  }
  std::this_thread::sleep_for(delay);
  std::function<int(const std::vector<std::string>&)> result;
  {
    std::lock_guard guard(f.lock);
    --f.in_command;
    result = f.command_result;
  }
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
    case MPV_ERROR_UNKNOWN_FORMAT:
      return "unrecognized file format";
    default:
      return "unknown error";
  }
}

inline unsigned long client_api_version() { return (2ul << 16) | 5ul; }

inline void terminate_destroy(mpv_handle* handle) {
  auto& f = fake_mpv();
  std::this_thread::sleep_for(f.destroy_delay);
  Handle* h = of(handle);
  {
    std::lock_guard guard(f.lock);
    f.live.erase(h->id);
    f.calls.push_back(fmt::format("destroy {}", h->id));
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
