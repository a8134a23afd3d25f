#pragma once
// Icons and type names for the files a file dialog or a name field's completion lists, told by each
// entry's kind and name alone. Qt's own provider tells a file's type by reading its first bytes when
// the name does not settle it, on the interface thread as the list is drawn: a file whose read never
// ends (/proc/kmsg, say, typed as "/proc/k") would freeze every window of the program, and one that
// is read empties what it holds for others.

class QAbstractFileIconProvider;
class QLineEdit;

namespace prompt {

// The one provider of the process; it lives as long as the process, as a model that uses it may.
QAbstractFileIconProvider& NameOnlyIconProvider();

// Gives field a completion of file names that lists folders as Qt's does, with NameOnlyIconProvider,
// in place of whatever completion it had.
void CompleteFileNamesByNameOnly(QLineEdit& field);

}  // namespace prompt
