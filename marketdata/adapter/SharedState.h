#pragma once
// Everything the adapter objects share. Made on first use and never destroyed, so a data thread
// that is still running at exit never meets freed state.
//
// The registry and the subscription table are changed under the access gate. The category, strike
// and collection tables are used by the data thread alone (its request routines and its message
// parsing), so they need no lock.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "marketdata/adapter/KorvaneDV.h"

struct CKorvaneDV::tagSHAREDSTATE {
  std::mutex m_mtxDataVendorAccess;  // the access gate; not re-entrant
  std::map<int, CKorvaneDV*> m_mID2Korvane;
  int m_iIDCounter = 0;

  std::mutex m_mtxInitialize;  // Initialize and Uninitialize
  std::mutex m_mtxQueue;       // numbering and queueing a request are one step
  plat::Thread m_hThreadQueueUserAPC;
  std::unique_ptr<plat::Event> m_hEndQueueUserAPCEvent;  // set at shut-down, cleared by the next Initialize
  std::atomic<plat::ThreadId> m_idDataThread{0};
  std::atomic<int> m_bInitialize{0};
  int bBrisklaneRun = 0;  // data thread only
  // The gate as held by the routine running on the data thread, so its retry pause can give it up.
  std::unique_lock<std::mutex>* m_pRoutineGate = nullptr;

  std::map<std::u16string, std::set<int>> m_mAdviseSymbol2SetDV;  // under the gate
  std::map<std::u16string, tagSYMBOLCATEGORY> m_mSymbolCategory;
  // Option contracts being collected, by the request text whose answer they are: two strike lists
  // answered at the same time never mix.
  std::map<std::string, std::vector<tagOPTIONSYMBOL>> m_mOptionSymbols;
  std::map<std::string, std::string> m_mRequest2Options;  // futures strike request text -> series
  std::set<std::string> m_setGetStrikeFuture;             // futures series whose strike lists are awaited
  // A bar window was asked and may not have been answered yet, or a request waits to ask its first.
  bool m_bBarWindowsOpen = false;
  // List requests sent to the data manager, by their text: the text their answer comes under and the
  // login of the connection they were sent on.
  struct tagSENTLIST {
    std::string strPending;
    std::int32_t nLogins = 0;
  };
  std::map<std::string, tagSENTLIST> m_mSentLists;
};
