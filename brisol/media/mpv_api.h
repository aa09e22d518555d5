#pragma once
// The media library's functions that Vamu calls, as one table, so that the
// players and the short-lived jobs can run against a stand-in in tests.
//
// The real library is loaded at its first use, not at start: it brings some
// two hundred shared libraries that take a good part of a second to load,
// which every process would pay (the worker roles and each test among them).
//
// Threads: the table is immutable; any thread may call through it. Each
// library handle is used by one thread at a time (the callers see to that:
// the jobs own their handle, a Player holds its lock across every call).
// Errors: the library's negative codes are turned into texts at the call
// site (mpv_error_text); nothing here keeps an error state.

#include <mpv/client.h>

#include "plim/result.h"

namespace brisol {

struct MpvApi {
  mpv_handle* (*create)();
  int (*set_option_string)(mpv_handle* handle, const char* name, const char* value);
  int (*initialize)(mpv_handle* handle);
  int (*command)(mpv_handle* handle, const char** args);
  int (*command_ret)(mpv_handle* handle, const char** args, mpv_node* result);
  mpv_event* (*wait_event)(mpv_handle* handle, double timeout);
  char* (*get_property_string)(mpv_handle* handle, const char* name);
  void (*free)(void* data);
  void (*free_node_contents)(mpv_node* node);
  const char* (*error_string)(int error);
  unsigned long (*client_api_version)();
  void (*terminate_destroy)(mpv_handle* handle);
};

// The real library (libmpv), loaded once per process on first call; every
// later call answers the same table or the same failure
// ("the media library could not be loaded: ..."). Its terminate_destroy
// also hands back to the system what the allocator keeps free once the
// handle's threads are gone (allocator_trim).
plim::Result<const MpvApi*> real_mpv();

}  // namespace brisol
