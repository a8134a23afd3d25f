#pragma once
// Reading every message that waits on one connection of the data library. The data buffer starts at
// a given size and grows to what the library says it needs; every text and size taken from the
// library is bounded by the buffer it was read into.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "marketdata/adapter/KvtLibrary.h"

struct tagKVTMESSAGE {
  std::int32_t nType = 0;
  std::int32_t nSubtype = 0;
  std::string strSymbol;                 // at most SYMBOL_BUFFER_SIZE characters
  const unsigned char* pData = nullptr;  // valid for the handler's call only
  std::int32_t nSize = 0;
};

class CMessageReader {
 public:
  static constexpr int SYMBOL_BUFFER_SIZE = 255;
  // A message larger than this ends the batch, as a buffer that cannot grow does.
  static constexpr std::size_t MAX_BUFFER_SIZE = 64u << 20;

  CMessageReader(CKvtLibrary& library, std::size_t nInitialSize) : m_library(library), m_nInitialSize(nInitialSize) {}

  // Reads messages of the connection until none is left (or the library reports an error, or a
  // message does not fit), calling handler for each in order. Answers the number of messages read.
  int ReadAll(KvtHandle hConnection, const std::function<void(const tagKVTMESSAGE&)>& handler);

 private:
  CKvtLibrary& m_library;
  std::size_t m_nInitialSize;
};
