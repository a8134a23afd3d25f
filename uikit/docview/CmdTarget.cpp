// Command routing: the command and update handler maps, and a command sent along its route.

#include "uikit/docview/CmdTarget.h"

#include <algorithm>

#include "uikit/docview/CmdUI.h"

void CCmdTarget::AppendRoute(std::vector<CCmdTarget*>& route) { route.push_back(this); }

std::vector<CCmdTarget*> CCmdTarget::Route() {
  std::vector<CCmdTarget*> route;
  AppendRoute(route);
  // A target reached twice (two views of one document) is asked once, at its first place.
  std::vector<CCmdTarget*> unique;
  for (CCmdTarget* target : route)
    if (target && std::find(unique.begin(), unique.end(), target) == unique.end()) unique.push_back(target);
  return unique;
}

bool CCmdTarget::RouteCommand(unsigned id) {
  for (CCmdTarget* target : Route()) {
    const auto found = target->m_commands.find(id);
    if (found == target->m_commands.end()) continue;
    // A copy: the handler may replace its own entry or end the target's life.
    const auto handler = found->second;
    handler();
    return true;
  }
  return false;
}

void CCmdTarget::RouteUpdate(CCmdUI& ui) {
  const std::vector<CCmdTarget*> route = Route();
  for (CCmdTarget* target : route) {
    const auto found = target->m_updates.find(ui.ID());
    if (found == target->m_updates.end()) continue;
    const auto handler = found->second;
    handler(ui);
    if (!ui.Enabled()) ui.Enable(true);  // a handler that only checks or renames leaves it usable
    return;
  }
  const bool handled =
      std::any_of(route.begin(), route.end(), [&ui](CCmdTarget* target) { return target->HasCommandHandler(ui.ID()); });
  ui.Enable(handled);
}

void CCmdTarget::OnCommand(unsigned id, std::function<void()> handler) { m_commands[id] = std::move(handler); }

void CCmdTarget::OnUpdateCommand(unsigned id, std::function<void(CCmdUI&)> handler) {
  m_updates[id] = std::move(handler);
}
