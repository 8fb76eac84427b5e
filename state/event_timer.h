#pragma once
// A timer as the editor's traffic guards need it: starting one that already
// runs keeps its time (QTimer::start would restart it), and a test can make
// it expire at once instead of waiting.

#include <functional>

#include <QObject>
#include <QString>
#include <QTimer>

namespace state {

class EventTimer final : public QObject {
  Q_OBJECT
 public:
  // `onTimer` runs at each expiry; a one-shot timer stops itself in it.
  EventTimer(const QString& name, int intervalMs, QObject* parent = nullptr);

  void setHandler(std::function<void()> onTimer) { onTimer_ = std::move(onTimer); }
  void start();
  void stop() { timer_.stop(); }
  bool isRunning() const { return timer_.isActive(); }
  int interval() const { return timer_.interval(); }

  // Runs the expiry now, as if the interval had passed; does nothing while
  // the timer is stopped.
  void elapse();

 private:
  QTimer timer_;
  std::function<void()> onTimer_;
};

}  // namespace state
