#pragma once
// The chart control factory every chart view of one family makes its control with: one slot per
// factory type, empty until a test or the program sets it (empty: the real control).

template <typename Factory>
Factory& ControlFactorySlot() {
  static Factory factory;
  return factory;
}
