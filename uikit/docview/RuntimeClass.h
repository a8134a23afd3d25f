#pragma once
// CRuntimeClass: a kind of view that can be made by name of its class rather than by its type, such
// as the view of a document tab restored from a file. It is a factory and an exact-type test; an
// empty one makes nothing and matches nothing.

#include <functional>
#include <string>
#include <typeinfo>
#include <utility>

class CView;

class CRuntimeClass {
 public:
  CRuntimeClass() = default;
  CRuntimeClass(std::string className, std::function<CView*()> create, std::function<bool(const CView*)> isExactly)
      : m_className(std::move(className)), m_create(std::move(create)), m_isExactly(std::move(isExactly)) {}

  // The class of views of exactly type TView, made with TView's default constructor.
  template <class TView>
  static CRuntimeClass Of(std::string className) {
    return CRuntimeClass(
        std::move(className), [] { return static_cast<CView*>(new TView); },
        [](const CView* pView) { return pView != nullptr && typeid(*pView) == typeid(TView); });
  }

  bool IsEmpty() const { return !m_create; }
  const std::string& ClassName() const { return m_className; }
  // A new view without parent or document; null when the class is empty.
  CView* CreateObject() const { return m_create ? m_create() : nullptr; }
  // True when pView is of exactly this class (not of a class derived from it).
  bool IsExactClassOf(const CView* pView) const { return m_isExactly && m_isExactly(pView); }

 private:
  std::string m_className;
  std::function<CView*()> m_create;
  std::function<bool(const CView*)> m_isExactly;
};
