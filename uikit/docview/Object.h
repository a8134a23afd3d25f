#pragma once
// The base of objects passed through the document/view layer without their type being known there,
// such as the hint objects of a view update, and of objects that store themselves in an archive.

class CArchive;

class CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
  virtual ~CObject() = default;

  // Stores the object into, or loads it from, the archive; an object with nothing to keep does nothing.
  virtual void Serialize(CArchive&) {}
};
