#pragma once
// The base of objects passed through the document/view layer without their type being known there,
// such as the hint objects of a view update.

class CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
  virtual ~CObject() = default;
};
