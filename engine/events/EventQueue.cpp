#include "engine/events/EventQueue.h"

#include <algorithm>

void CEventQueue::Post(int nCode) {
  Lock();
  if (std::find(m_dqPending.begin(), m_dqPending.end(), nCode) == m_dqPending.end()) {
    m_dqPending.push_back(nCode);
  }
  Unlock();
}

bool CEventQueue::DeliverNext() {
  bool bTaken = false;
  int nCode = 0;
  Lock();
  if (!m_dqPending.empty()) {
    nCode = m_dqPending.front();
    m_dqPending.pop_front();
    bTaken = true;
  }
  Unlock();
  // Delivered outside the lock, so the engine can go on posting while the owner reacts.
  if (bTaken && nCode != 0) Deliver(nCode);
  Lock();
  const bool bMore = !m_dqPending.empty();
  Unlock();
  return bMore;
}

void CEventQueue::Lock() { m_cs.Enter(); }

void CEventQueue::Unlock() { m_cs.Leave(); }

void CEventQueue::DeliverAll() {
  while (DeliverNext()) {
  }
}
