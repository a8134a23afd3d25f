#pragma once
// ICalcContinuousSink: the callback object of a continuous calculation, by which a chart sweeps one
// column over what-if values. Everything is called on the engine thread: Begin once, OnValue after
// every calculation of the column, End always last (also when Begin declined or when the symbol or
// the column does not exist). The object must stay alive until End has been called.

class CValueRecord;

class ICalcContinuousSink {
 public:
  // False to skip the calculation (End still follows).
  virtual bool Begin(int nOwnerKey) = 0;
  // One calculation's record (the engine's, valid only during the call) and whether it succeeded;
  // true to have the column calculated again, with whatever the sink changed under its key meanwhile.
  virtual bool OnValue(int nOwnerKey, CValueRecord* pRecord, bool bOk) = 0;
  virtual void End(int nOwnerKey) = 0;

 protected:
  ~ICalcContinuousSink() = default;
};
