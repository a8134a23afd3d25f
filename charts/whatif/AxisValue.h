#pragma once
// CAxisValue: the second field of a surface row, held at one value along the whole row: the
// field's column name, the value (double or int by variant) and the field's record as read under
// the row's key. The surface plotting reads the value as a double.

#include <string>

#include "engine/values/ValueRecord.h"

class CAxisValue {
 public:
  explicit CAxisValue(std::string columnName) : m_columnName(std::move(columnName)) {}
  virtual ~CAxisValue() = default;
  CAxisValue(const CAxisValue&) = delete;
  CAxisValue& operator=(const CAxisValue&) = delete;

  virtual double GetValue() const = 0;

  const std::string& ColumnName() const { return m_columnName; }
  CValueRecord& Record() { return m_record; }

 private:
  std::string m_columnName;
  CValueRecord m_record;
};

template <typename T>
class CAxisValueOf final : public CAxisValue {
 public:
  CAxisValueOf(std::string columnName, T value) : CAxisValue(std::move(columnName)), m_value(value) {}
  double GetValue() const override { return static_cast<double>(m_value); }
  T Value() const { return m_value; }

 private:
  T m_value;
};
