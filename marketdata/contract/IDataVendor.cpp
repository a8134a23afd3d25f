#include "marketdata/contract/IDataVendor.h"

// Out of line so the interface's virtual table has one home.
IDataVendor::~IDataVendor() = default;
