#pragma once
// Command routing. Every object that can handle commands is a CCmdTarget with a map of command
// handlers and a map of update handlers keyed by command id. A command travels along a route of
// targets (from the active view through its parent views and its document to its frame, the main
// frame and the application); the first target with a handler for the id runs it. An update asks the
// same route: the first target with an update handler for the id decides the command's state; when
// no target has one, the command is enabled exactly when some target of the route handles it, so a
// command nobody handles is disabled.

#include <functional>
#include <map>
#include <vector>

class CCmdUI;

class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  // Appends this target and the targets that follow it on the route, in routing order.
  virtual void AppendRoute(std::vector<CCmdTarget*>& route);

  // Runs the command through this target's route; true when some handler ran.
  bool RouteCommand(unsigned id);
  // Decides the command's state through this target's route (see above).
  void RouteUpdate(CCmdUI& ui);

  bool HasCommandHandler(unsigned id) const { return m_commands.count(id) != 0; }
  bool HasUpdateHandler(unsigned id) const { return m_updates.count(id) != 0; }

 protected:
  void OnCommand(unsigned id, std::function<void()> handler);
  void OnUpdateCommand(unsigned id, std::function<void(CCmdUI&)> handler);

 private:
  std::vector<CCmdTarget*> Route();

  std::map<unsigned, std::function<void()>> m_commands;
  std::map<unsigned, std::function<void(CCmdUI&)>> m_updates;
};
