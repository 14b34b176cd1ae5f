#include "tests/support/SteppedTimers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QTimerEvent>

namespace orvella::test {
namespace {
// A repeating zero-interval timer would keep the clock where it is forever.
constexpr long kMaxFirings = 1000000;
}  // namespace

void SteppedTimers::Refresh() {
  std::map<QTimer*, Pending> now;
  for (QTimer* t : owner_.findChildren<QTimer*>()) {
    if (!t->isActive()) continue;
    const auto it = pending_.find(t);
    if (it != pending_.end() && it->second.timerId == t->timerId())
      now[t] = it->second;
    else
      now[t] = {t->timerId(), now_ + t->interval()};
  }
  pending_ = std::move(now);
}

QTimer* SteppedTimers::Next() const {
  QTimer* next = nullptr;
  qint64 due = 0;
  for (const auto& [t, p] : pending_)
    if (next == nullptr || p.due < due) {
      next = t;
      due = p.due;
    }
  return next;
}

void SteppedTimers::Fire(QTimer* timer) {
  if (++firings_ > kMaxFirings) qFatal("SteppedTimers: a timer keeps firing without time passing");
  const int id = timer->timerId();
  now_ = pending_[timer].due;
  // What the event loop sends when the interval has passed: a single-shot
  // timer stops itself, then it times out.
  QTimerEvent event(id);
  QCoreApplication::sendEvent(timer, &event);
  // A repeating timer that was neither stopped nor restarted runs on.
  Refresh();
  const auto it = pending_.find(timer);
  if (it != pending_.end() && it->second.timerId == id && it->second.due == now_)
    it->second.due = now_ + timer->interval();
  QCoreApplication::sendPostedEvents();
}

void SteppedTimers::Advance(qint64 ms) {
  const qint64 end = now_ + ms;
  for (;;) {
    Refresh();
    QTimer* t = Next();
    if (t == nullptr || pending_[t].due > end) break;
    Fire(t);
  }
  now_ = end;
}

bool SteppedTimers::AdvanceUntil(const std::function<bool()>& done, qint64 limitMs) {
  const qint64 end = now_ + limitMs;
  while (!done()) {
    Refresh();
    QTimer* t = Next();
    if (t == nullptr || pending_[t].due > end) return false;
    Fire(t);
  }
  return true;
}

void DeleteLaterNow() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace orvella::test
