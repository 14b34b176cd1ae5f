// Stepped time for window tests. The QTimers of a window fire when the test
// moves a virtual clock past their expiry, in the order the event loop would
// fire them, and never while a test waits in real time: a test of "starts
// half a second later" runs in microseconds and cannot fail on a slow
// machine. Posted events (queued calls, zero-time single shots) are
// delivered after each firing, as the event loop would deliver them.
#pragma once

#include <QtGlobal>
#include <functional>
#include <map>

class QObject;
class QTimer;

namespace orvella::test {

class SteppedTimers {
 public:
  // Drives the timers that are children (at any depth) of owner.
  explicit SteppedTimers(QObject& owner) : owner_(owner) {}

  // Moves the clock on by ms, firing every timer that expires meanwhile.
  void Advance(qint64 ms);
  // Moves the clock from expiry to expiry until done() holds; false when it
  // still does not after limitMs.
  bool AdvanceUntil(const std::function<bool()>& done, qint64 limitMs);
  qint64 Now() const { return now_; }

 private:
  struct Pending {
    int timerId = 0;
    qint64 due = 0;
  };
  // Notes timers started or restarted since the last look (they run from
  // now) and forgets stopped ones.
  void Refresh();
  // The timer that expires first, or nullptr.
  QTimer* Next() const;
  void Fire(QTimer* timer);

  QObject& owner_;
  qint64 now_ = 0;
  long firings_ = 0;
  std::map<QTimer*, Pending> pending_;
};

// Delivers the deleteLater calls made so far, as the event loop's next turn
// would.
void DeleteLaterNow();

}  // namespace orvella::test
