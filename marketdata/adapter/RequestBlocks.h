#pragma once
// The request blocks of the connection, subscription, option series, strike list and history operations:
// the head every block begins with, then the request's own fields.

#include <cstdint>
#include <string>

#include "marketdata/adapter/ApcRequest.h"

struct tagCONNECTREQUEST : tagAPCHEAD {
  int nServerMask = 0;
};

struct tagADVISEREQUEST : tagAPCHEAD {
  std::u16string strSymbol;
  int nFlag = 0;
};

struct tagUNADVISEREQUEST : tagAPCHEAD {
  std::u16string strText;
  int nReserved = 0;
  int bRetry = 1;  // a refused cancellation is tried again after a pause
};

struct tagOPTIONSREQUEST : tagAPCHEAD {
  std::u16string strUnderlying;
};

struct tagSTRIKESREQUEST : tagAPCHEAD {
  std::u16string strSeries;
  double dLowStrike = 0.0;
  double dHighStrike = 0.0;
};

struct tagBARSREQUEST : tagAPCHEAD {
  std::u16string strSymbol;
  int eResolution = 0;  // enumResolution
  int nInterval = 0;    // minutes per intraday bar
  int nCount = 0;
  std::int32_t tFrom = 0;
  std::int32_t tTo = 0;
  int nMode = 0;  // 0 the last count bars, 1 a time range
};
