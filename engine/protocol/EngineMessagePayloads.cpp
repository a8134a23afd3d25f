#include "engine/protocol/EngineMessageDisposal.h"

// The engine messages that carry a heap payload, each with the disposer that frees it. No message
// of the protocol carries one yet; each such message registers its disposer here as it is added.
void RegisterEngineMessagePayloads() {}
