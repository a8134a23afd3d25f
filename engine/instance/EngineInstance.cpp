#include "engine/instance/EngineInstance.h"

#include "engine/protocol/EngineMessageDisposal.h"

CEngineInstance::CEngineInstance(plat::HWND hWnd) : m_hWnd(hWnd) {}

CEngineInstance::~CEngineInstance() = default;

plat::LRESULT CEngineInstance::OnMessage(plat::UINT nMessage, plat::WPARAM wParam, plat::LPARAM lParam) {
  // The handler of a message owns its payload; a message handled nowhere still has it freed.
  plat::HWND hWnd = m_hWnd;
  DiscardEngineMessage(nMessage, wParam, lParam);
  return plat::DefWindowProc(hWnd, nMessage, wParam, lParam);
}
