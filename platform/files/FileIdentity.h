#pragma once
// Which file a document was opened from or last saved to, and who could read it then: a save takes
// the look of what stands under the document's name only when it is that very file (the same device
// and inode). Anything else there (another file moved over the name meanwhile) says nothing of who
// should read the document.

#include <sys/types.h>

#include "platform/files/AccessNarrowing.h"

namespace plat {

struct FileIdentity {
  bool known = false;  // false: no file recorded (a new document), or it could not be examined
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  FilePermissions permissions;  // its bits and access list

  bool IsTheFile(dev_t otherDevice, ino_t otherInode) const {
    return known && device == otherDevice && inode == otherInode;
  }
};

// The identity of the file fd is open on (may be an O_PATH descriptor); not known when it cannot
// be examined.
FileIdentity IdentityOfOpenFile(int fd);

}  // namespace plat
