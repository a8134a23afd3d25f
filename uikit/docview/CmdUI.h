#pragma once
// The state of one command (menu item or toolbar button) while its update handler decides it: the
// handler enables, checks or renames it; what it leaves alone stays as it is.

#include <optional>
#include <string>

class CCmdUI {
 public:
  explicit CCmdUI(unsigned id) : m_nID(id) {}

  void Enable(bool bOn = true) { m_bEnabled = bOn; }
  void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }
  void SetText(std::string text) { m_text = std::move(text); }

  unsigned ID() const { return m_nID; }
  // Unset until a handler (or the route's default) decided it.
  std::optional<bool> Enabled() const { return m_bEnabled; }
  std::optional<int> Checked() const { return m_nCheck; }
  const std::optional<std::string>& Text() const { return m_text; }

 private:
  unsigned m_nID;
  std::optional<bool> m_bEnabled;
  std::optional<int> m_nCheck;
  std::optional<std::string> m_text;
};
