#pragma once
// The command group Velmora_OLECMDID as other programs send it to a document: the view that gets it
// is the document window's active view, and inside it the active section where that view has
// sections; a value is supported when that view's class, or the class of a view around it, lists it.

class CDocument;
class CView;

// Null when the document has no view.
CView* CommandViewOf(const CDocument& document);

// The value's flags (OLECMDF_SUPPORTED, _ENABLED, _LATCHED) as the view's update handlers decide
// them; 0 for a value the view does not list or one outside 1-27.
unsigned QueryCommandStatus(const CDocument& document, unsigned nValue);

enum class CommandExecResult { done, notSupported, disabled };
// Runs the value's menu command through the view's command route once its update handler allowed it.
CommandExecResult ExecCommand(const CDocument& document, unsigned nValue);
