// The sibling whose function another sibling uses without naming it as needed (SiblingB.cpp).

extern "C" int VelmoraSiblingC() { return 40; }
