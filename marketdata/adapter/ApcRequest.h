#pragma once
// The head of every request block. A request operation allocates its block (a type derived from
// tagAPCHEAD with the request's own fields), the adapter fills the head and queues the block to the
// data thread, where its routine runs with the requesting object and takes the block over: the
// routine frees it when done, or keeps it (for a request that waits for an answer).

#include <memory>

class CKorvaneDV;
struct tagAPCHEAD;

// A request's procedure, run on the data thread under the access gate.
using APCROUTINE = void (*)(CKorvaneDV& dv, std::unique_ptr<tagAPCHEAD> pBlock);

struct tagAPCHEAD {
  int nVendorId = 0;              // the requesting object
  int nRequestId = 0;             // the number the request operation answered
  APCROUTINE pfnRoutine = nullptr;

  virtual ~tagAPCHEAD() = default;
};
