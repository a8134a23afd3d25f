/*
 * Reads the reference CSV once into columns of doubles keyed by header name, then builds one
 * TestBar per row from the open, high, low, close and volume columns. Fixture() holds a single
 * instance created on first use, so every test shares one parse.
 */
#pragma once
// The committed reference fixture: deterministic OHLCV bars with reference indicator columns
// (data/reference_bars.csv, written by data/make_reference.js). Empty cells read as NaN.

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/indicators/BarFeeder.h"

class ReferenceBars {
 public:
  ReferenceBars() {
    std::ifstream file(std::string(VELMORA_INDICATOR_DATA) + "/reference_bars.csv");
    std::string line;
    std::getline(file, line);
    const std::vector<std::string> header = Split(line);
    while (std::getline(file, line)) {
      const std::vector<std::string> cells = Split(line);
      for (std::size_t i = 0; i < header.size(); ++i) {
        // A row shorter than the header gets empty, hence NaN, cells, so every column has one
        // entry per data row.
        const std::string cell = i < cells.size() ? cells[i] : std::string();
        m_columns[header[i]].push_back(cell.empty() ? std::numeric_limits<double>::quiet_NaN() : std::stod(cell));
      }
    }
    for (std::size_t i = 0; i < Size(); ++i) {
      m_bars.push_back(TestBar{Column("open")[i], Column("high")[i], Column("low")[i], Column("close")[i],
                               static_cast<int>(Column("volume")[i])});
    }
  }

  std::size_t Size() const { return Column("close").size(); }
  const std::vector<double>& Column(const std::string& name) const { return m_columns.at(name); }
  const std::vector<TestBar>& Bars() const { return m_bars; }

 private:
  static std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, ',')) cells.push_back(cell);
    // getline yields no field after a trailing comma, so "1,2," would give only two cells; the
    // empty third is added here.
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
  }

  std::map<std::string, std::vector<double>> m_columns;
  std::vector<TestBar> m_bars;
};

inline const ReferenceBars& Fixture() {
  static const ReferenceBars bars;
  return bars;
}

