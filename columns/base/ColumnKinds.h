#pragma once
// The kind of a column: the group it belongs to, and the group whose symbols supply a dependency.
// Symbols use the same numbers for their own kind.

constexpr int COLUMN_KIND_ASSET = 1;     // the "Asset" group, the underlying
constexpr int COLUMN_KIND_OPTION = 2;    // the "Options" group
constexpr int COLUMN_KIND_POSITION = 3;  // the "Positions" group
