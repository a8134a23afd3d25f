/*
 * Takes a descriptor's device, inode, owner, group and permissions from one fstat; a failed fstat
 * leaves it unknown, with every field zero.
 */
#include "platform/files/FileIdentity.h"

#include <sys/stat.h>

namespace plat {

FileIdentity IdentityOfOpenFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  FileIdentity identity;
  identity.known = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.owner = info.st_uid;
  identity.group = info.st_gid;
  identity.permissions = {static_cast<mode_t>(info.st_mode & 07777), AccessListCopyOf(fd)};
  return identity;
}

}  // namespace plat
