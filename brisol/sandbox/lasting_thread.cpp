#include "brisol/sandbox/lasting_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace brisol {
namespace {

struct LastingThread {
  std::mutex lock;
  std::condition_variable changed;
  const std::function<void()>* work = nullptr;  // the one piece of work waiting or running
  bool done = false;
  std::mutex callers;  // one caller at a time

  LastingThread() {
    std::thread([this] {
      std::unique_lock held(lock);
      for (;;) {
        changed.wait(held, [this] { return work != nullptr && !done; });
        (*work)();
        done = true;
        changed.notify_all();
      }
    }).detach();
  }
};

}  // namespace

void run_on_lasting_thread(const std::function<void()>& work) {
  // Made once and never destroyed: the thread outlives every caller.
  static LastingThread* const lasting = new LastingThread;
  std::lock_guard one(lasting->callers);
  std::unique_lock held(lasting->lock);
  lasting->work = &work;
  lasting->done = false;
  lasting->changed.notify_all();
  lasting->changed.wait(held, [] { return lasting->done; });
  lasting->work = nullptr;
}

}  // namespace brisol
