#pragma once
// Restores PATH after a test that changes it.

#include <cstdlib>
#include <string>

#include "platform/system/SearchPath.h"

class SavedSearchPath {
 public:
  SavedSearchPath() : saved_(plat::GetSearchPath()) {}
  ~SavedSearchPath() { ::setenv("PATH", saved_.c_str(), 1); }
  SavedSearchPath(const SavedSearchPath&) = delete;
  SavedSearchPath& operator=(const SavedSearchPath&) = delete;

 private:
  std::string saved_;
};
