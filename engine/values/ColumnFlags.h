#pragma once
// Flags a column class fixes for itself. They live beside the value records because the record's
// store rule reads COLUMN_FLAG_CLEAR_ON_FAIL; the column interface includes this header.

constexpr unsigned COLUMN_FLAG_HIDDEN = 0x01;         // left out of the column names a group reports
constexpr unsigned COLUMN_FLAG_SELECTOR = 0x04;       // a model selector
constexpr unsigned COLUMN_FLAG_CLEAR_ON_FAIL = 0x10;  // a failed calculation drops the stored value
constexpr unsigned COLUMN_FLAG_AGGREGATE = 0x20;      // combines its values over a group's symbols
constexpr unsigned COLUMN_FLAG_ALL_SYMBOLS = 0x40;    // stores its result on every symbol of the group
