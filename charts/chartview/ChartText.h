#pragma once
// The charts keep their captions, names and legends as the engine hands them over (UTF-8); Qt
// draws them from QString.

#include <QString>
#include <string>

inline QString QText(const std::string& text) { return QString::fromStdString(text); }
