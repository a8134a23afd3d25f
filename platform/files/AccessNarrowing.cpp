#include "platform/files/AccessNarrowing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace plat {
namespace {

using namespace acl;
constexpr mode_t kEverything = 7;

struct Entry {
  std::uint16_t tag;
  std::uint16_t permissions;  // what the entry lets do, its mask already applied
  std::uint32_t id = kNoId;
};

// Who may do what: the owner, the owning group and everyone else, and the users and groups a list names,
// each with what it lets do under the list's mask.
struct Classes {
  bool known = true;
  mode_t special = 0;  // the set-id and sticky bits
  std::uint16_t owner = 0, group = 0, others = 0;
  std::vector<Entry> named;  // kNamedUser and kNamedGroup entries
};

Classes NotKnown() {
  Classes classes;
  classes.known = false;
  return classes;
}

Classes ClassesOf(const FilePermissions& permissions) {
  Classes classes;
  classes.special = permissions.mode & 07000;
  if (permissions.list.errorNumber != 0) return NotKnown();
  const mode_t mode = permissions.mode;
  classes.owner = (mode >> 6) & 7;
  classes.group = (mode >> 3) & 7;
  classes.others = mode & 7;
  if (!permissions.list.present) return classes;
  const std::string& bytes = permissions.list.bytes;
  if (!WellFormed(bytes)) return NotKnown();
  std::uint16_t mask = kEverything;
  for (std::size_t at = kHeaderSize; at < bytes.size(); at += kEntrySize) {
    if (LittleEndianAt<std::uint16_t>(bytes, at) == kMask) mask = LittleEndianAt<std::uint16_t>(bytes, at + 2) & 7;
  }
  for (std::size_t at = kHeaderSize; at < bytes.size(); at += kEntrySize) {
    const auto tag = LittleEndianAt<std::uint16_t>(bytes, at);
    const auto permitted = static_cast<std::uint16_t>(LittleEndianAt<std::uint16_t>(bytes, at + 2) & 7);
    if (tag == kOwner) classes.owner = permitted;
    if (tag == kOwningGroup) classes.group = permitted & mask;
    if (tag == kOthers) classes.others = permitted;
    if (tag == kNamedUser || tag == kNamedGroup)
      classes.named.push_back({tag, static_cast<std::uint16_t>(permitted & mask), LittleEndianAt<std::uint32_t>(bytes, at + 4)});
  }
  return classes;
}

// The bits alone where no one is named, else the list (its mask the union of what the groups and the
// named users may) and the bits it shows.
FilePermissions PermissionsOf(Classes classes) {
  if (!classes.known) return {};
  FilePermissions permissions;
  if (classes.named.empty()) {
    permissions.mode = classes.special | classes.owner << 6 | classes.group << 3 | classes.others;
    return permissions;
  }
  std::sort(classes.named.begin(), classes.named.end(),
            [](const Entry& a, const Entry& b) { return a.tag != b.tag ? a.tag < b.tag : a.id < b.id; });
  std::uint16_t mask = classes.group;
  for (const Entry& entry : classes.named) mask |= entry.permissions;
  std::vector<Entry> entries{{kOwner, classes.owner}};
  for (const Entry& entry : classes.named) {
    if (entry.tag == kNamedUser) entries.push_back(entry);
  }
  entries.push_back({kOwningGroup, classes.group});
  for (const Entry& entry : classes.named) {
    if (entry.tag == kNamedGroup) entries.push_back(entry);
  }
  entries.push_back({kMask, mask});
  entries.push_back({kOthers, classes.others});
  std::string& bytes = permissions.list.bytes;
  const auto put = [&bytes](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  put(kVersion);
  for (const Entry& entry : entries) {
    put(entry.tag);
    put(entry.permissions);
    put(entry.id);
  }
  permissions.list.present = true;
  permissions.mode = classes.special | classes.owner << 6 | mask << 3 | classes.others;
  return permissions;
}

const Entry* Named(const Classes& classes, std::uint16_t tag, std::uint32_t id) {
  for (const Entry& entry : classes.named) {
    if (entry.tag == tag && entry.id == id) return &entry;
  }
  return nullptr;
}

// What every entry of tag the limit names, but wanted does not, lets do at least: such a user (or a
// member of such a group) may land in any class of the new file.
std::uint16_t LeastOfNamedOnlyIn(const Classes& limit, const Classes& wanted, std::uint16_t tag) {
  std::uint16_t least = kEverything;
  for (const Entry& entry : limit.named) {
    if (entry.tag == tag && Named(wanted, tag, entry.id) == nullptr) least &= entry.permissions;
  }
  return least;
}

Classes OwnerAlone(const Classes& classes) {
  Classes alone;
  alone.owner = classes.known ? classes.owner : 6;
  return alone;
}

}  // namespace

FilePermissions NewFilePermissions(const AccessListCopy& folderDefault, mode_t requested, mode_t umask) {
  const FilePermissions ownerAlone{requested & ~umask & S_IRWXU, {}};
  if (folderDefault.errorNumber != 0) return ownerAlone;
  if (!folderDefault.present) return {requested & ~umask & 0777, {}};
  std::string bytes = folderDefault.bytes;
  if (!WellFormed(bytes)) return ownerAlone;
  // As the system makes the file: the owner's entry, the mask (the owning group's where there is no
  // mask) and everyone else's cut to what was asked for; the named entries stay as they are, under
  // the mask. The bits show the owner's, the mask's and everyone else's entries.
  bool hasMask = false;
  for (std::size_t at = kHeaderSize; at < bytes.size(); at += kEntrySize) hasMask |= LittleEndianAt<std::uint16_t>(bytes, at) == kMask;
  mode_t mode = 0;
  for (std::size_t at = kHeaderSize; at < bytes.size(); at += kEntrySize) {
    const auto tag = LittleEndianAt<std::uint16_t>(bytes, at);
    const int shift = tag == kOwner ? 6 : tag == (hasMask ? kMask : kOwningGroup) ? 3 : tag == kOthers ? 0 : -1;
    if (shift < 0) continue;
    const auto permitted = static_cast<std::uint16_t>(LittleEndianAt<std::uint16_t>(bytes, at + 2) & (requested >> shift) & 7);
    std::memcpy(bytes.data() + at + 2, &permitted, sizeof permitted);
    mode |= static_cast<mode_t>(permitted) << shift;
  }
  // A list of the owner, the owning group and everyone else alone is the bits, and the system keeps none.
  const bool beyondTheBits = bytes.size() > kHeaderSize + 3 * kEntrySize;
  return {mode, {beyondTheBits, beyondTheBits ? bytes : std::string(), 0}};
}

FilePermissions NoMoreOpenThan(const FilePermissions& wanted, const FilePermissions& limit, bool sameGroup) {
  const Classes from = ClassesOf(wanted), most = ClassesOf(limit);
  if (!from.known || !most.known) return PermissionsOf(OwnerAlone(most.known ? most : from));
  // A user the limit names but wanted does not falls in wanted's groups or among everyone else; so do
  // the members of a group it names that wanted does not, and, where the group changes, its group's.
  const std::uint16_t namedUsersLeft = LeastOfNamedOnlyIn(most, from, kNamedUser);
  const std::uint16_t namedGroupsLeft = LeastOfNamedOnlyIn(most, from, kNamedGroup);
  // What anyone but the owner and the users it names may do with the limit, at least.
  const std::uint16_t anyone = most.group & most.others & LeastOfNamedOnlyIn(most, Classes{}, kNamedGroup);
  Classes cut = from;
  cut.special &= most.special;
  cut.owner &= most.owner;
  cut.group &= (sameGroup ? most.group : anyone) & namedUsersLeft;
  for (Entry& entry : cut.named) {
    const Entry* same = Named(most, entry.tag, entry.id);
    entry.permissions &= same != nullptr ? same->permissions : anyone;
    if (entry.tag == kNamedGroup) entry.permissions &= namedUsersLeft;
  }
  cut.others &= most.others & (sameGroup ? kEverything : most.group) & namedUsersLeft & namedGroupsLeft;
  return PermissionsOf(cut);
}

FilePermissions AsLimitForNewOwner(const FilePermissions& limit, uid_t formerOwner, uid_t newOwner) {
  Classes classes = ClassesOf(limit);
  if (formerOwner == newOwner || !classes.known) return limit;
  // An entry that names the former owner never counted for them (the owner's entry does).
  std::erase_if(classes.named, [&](const Entry& entry) {
    return entry.tag == kNamedUser && (entry.id == formerOwner || entry.id == newOwner);
  });
  classes.named.push_back({kNamedUser, classes.owner, formerOwner});
  classes.owner = kEverything;
  return PermissionsOf(classes);
}

}  // namespace plat
