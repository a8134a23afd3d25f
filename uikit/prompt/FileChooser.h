#pragma once
// One way for the whole program to ask the user for a file to open or to save to. Like the prompt it
// is injectable: an interactive run shows the file dialog, while tests and hidden (automation) runs
// answer from a script, and with nothing scripted the choice is cancelled.

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace prompt {

struct FileChooserRequest {
  enum Mode { open, save };
  Mode mode = open;
  std::string caption;        // the dialog's title; empty: the dialog's own
  std::string filter;         // e.g. "Velmora Files (*.vm)"; further filters after ";;"
  std::string suggestedName;  // the name or path the dialog starts with; may be empty
  bool askToReplace = true;   // save: the dialog asks before a file that is there is chosen
};

class IFileChooser {
 public:
  virtual ~IFileChooser() = default;
  // The chosen file's path (UTF-8), or nothing when the user cancelled.
  virtual std::optional<std::string> Choose(const FileChooserRequest& request) = 0;
};

// The file dialog, owned by the active window.
class DialogFileChooser final : public IFileChooser {
 public:
  std::optional<std::string> Choose(const FileChooserRequest& request) override;
};

// Answers from a queue of paths (an empty string stands for cancelling); cancels once the queue is
// used up. Keeps every request.
class ScriptedFileChooser final : public IFileChooser {
 public:
  std::optional<std::string> Choose(const FileChooserRequest& request) override;

  void QueueAnswer(std::string path) { answers_.push_back(std::move(path)); }
  const std::vector<FileChooserRequest>& Requests() const { return requests_; }

 private:
  std::deque<std::string> answers_;
  std::vector<FileChooserRequest> requests_;
};

}  // namespace prompt
