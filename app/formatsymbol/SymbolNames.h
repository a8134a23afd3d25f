#pragma once
// Symbols are typed by hand: "ibm" names the same symbol as "IBM".

#include <QString>
#include <string>

inline bool SameSymbolName(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}
