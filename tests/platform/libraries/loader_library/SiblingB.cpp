// A library that uses a function of its sibling (SiblingC.cpp) without naming it as needed, as some
// vendors' libraries do: it loads only where the library needing both is loaded with them in scope.

extern "C" int VelmoraSiblingC();

extern "C" int VelmoraSiblingB() { return VelmoraSiblingC() + 2; }
