#pragma once
// The engine's marks on a series of the selection, and the reduction of a fresh series list to the
// nearest expiration month after an option-chain request. A series entry carries the engine's two
// marks in the fields a data source leaves 0: whether the series is selected, and how far its
// strike list has come.

#include <cstdint>

#include "marketdata/contract/VendorRecords.h"

inline constexpr std::int32_t SERIES_SELECTED = 1;

// Strike-list states of a series: none requested, requested, received. A fresh entry from the data
// source has none requested.
inline constexpr std::int32_t STRIKES_NONE = 0;
inline constexpr std::int32_t STRIKES_REQUESTED = 1;
inline constexpr std::int32_t STRIKES_RECEIVED = 2;

inline std::int32_t StrikeListState(const tagSERIESSELECTION& series) { return series.nReserved2; }
inline void SetStrikeListState(tagSERIESSELECTION& series, std::int32_t nState) { series.nReserved2 = nState; }

// Keeps only the earliest expiration month of all series: every other month goes, a series left
// without months goes, and each remaining series is selected with the given strikes count.
void KeepNearestMonth(SeriesSelectionMap& mSeries, std::int32_t nStrikes);
