#include "marketdata/contract/IDataVendorEvent.h"

// Out of line so the interface's virtual table has one home.
IDataVendorEvent::~IDataVendorEvent() = default;
