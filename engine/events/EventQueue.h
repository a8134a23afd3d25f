#pragma once
// CEventQueue: carries the engine's change codes from the engine thread to the thread of the
// queue's owner. The engine thread only posts; the owner drains the queue on its own thread, and
// each owner reacts to a code in its own Deliver. A code waits at most once: posting a code that
// is already waiting keeps it where it is, so a burst of changes reaches the owner as one code.

#include <deque>

#include "platform/threads/CriticalSection.h"

class CEventQueue {
 public:
  CEventQueue() = default;
  CEventQueue(const CEventQueue&) = delete;
  CEventQueue& operator=(const CEventQueue&) = delete;
  virtual ~CEventQueue() = default;

 protected:
  // The owner's reaction to one code; runs on the draining thread, never under the queue's lock.
  virtual void Deliver(int nCode) = 0;

 public:
  // Appends the code unless it is already waiting; returns at once. Any thread.
  virtual void Post(int nCode);
  // Takes the oldest waiting code out and delivers it (a 0 is dropped unseen); answers whether
  // codes are still waiting. An empty queue delivers nothing and answers false.
  virtual bool DeliverNext();
  virtual void Lock();
  virtual void Unlock();

  // Delivers until nothing is waiting, codes posted meanwhile included.
  void DeliverAll();

 private:
  plat::CriticalSection m_cs;
  std::deque<int> m_dqPending;  // oldest first, no code twice
};
