#pragma once
// The blocking pool: threads for work that may block for long (disk, pictures,
// media, dialogs). A thread is started whenever work arrives and none is idle,
// up to a cap; an idle thread ends after a while. Work runs in no particular
// order relative to other work and must not throw (the dispatcher catches
// panics inside the work it submits).
//
// Threads hold the pool's shared state, so work still running when the pool
// object is gone ends normally.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace desktop {

class BlockingPool {
 public:
  explicit BlockingPool(std::size_t max_threads = 512,
                        std::chrono::milliseconds idle = std::chrono::seconds(10));
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  void submit(std::function<void()> work);

  std::size_t threads() const;  // live threads now

  struct State;  // shared with the threads

 private:
  std::shared_ptr<State> state_;
};

}  // namespace desktop
