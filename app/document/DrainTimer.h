#pragma once
// The clock that drives an event proxy's drain: one first tick after a delay, then ticks at a fixed
// period, each on the Qt thread. The program uses a QTimer; tests tick by hand.

#include <QTimer>
#include <functional>

class IDrainTimer {
 public:
  virtual ~IDrainTimer() = default;
  // Arms the timer; a running timer starts over. Ticks stop when the timer is destroyed.
  virtual void Start(int nFirstMs, int nPeriodMs, std::function<void()> tick) = 0;
};

class CQtDrainTimer final : public IDrainTimer {
 public:
  CQtDrainTimer();
  void Start(int nFirstMs, int nPeriodMs, std::function<void()> tick) override;
  const QTimer& Timer() const { return m_timer; }

 private:
  void OnTimeout();

  QTimer m_timer;
  int m_nPeriodMs = 0;
  std::function<void()> m_tick;
};
