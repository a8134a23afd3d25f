#pragma once
// The request blocks of the connection, subscription, option series and strike list operations:
// the head every block begins with, then the request's own fields.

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
