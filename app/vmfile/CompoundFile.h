#pragma once
// The container of a document file: a compound file (structured storage) whose root storage holds the
// document's archive as the stream "Contents". Writing makes the whole file in memory; reading takes
// the "Contents" stream of a file and ignores every other stream or storage in it.
//
// This file and its source include no Qt header: the container library's glib headers use names
// that Qt defines as keywords.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileIdentity.h"

namespace docfile {

inline constexpr char kContentsStreamName[] = "Contents";

// The largest file taken for a document, far above any real one (a document of 1,500 tabs is some
// 22 KB): what is larger is refused unread rather than held in memory whole.
inline constexpr std::uint64_t kLargestDocumentFile = std::uint64_t{64} << 20;

// The bytes of a compound file holding contents as its one stream "Contents"; false with error
// set when the container cannot be made.
bool MakeCompoundFile(std::string_view contents, std::string& file, std::string& error);

enum class ContentsRead {
  ok,
  unreadable,    // the file cannot be read from the disk
  notADocument,  // not a regular file (a FIFO, a device, a folder), or larger than a document can be
  notCompound,   // the bytes are no compound file
  noContents,    // no stream "Contents" in the root storage
  damaged,       // "Contents" is there but cannot be read whole
};

// The "Contents" stream of compound-file bytes; on anything but ok, contents is untouched and
// error says what is wrong in a few plain words.
ContentsRead ReadContentsStream(std::string_view file, std::vector<std::uint8_t>& contents, std::string& error);
// The same for a file on the disk, which is opened without blocking and refused unread unless it is a
// regular file of at most kLargestDocumentFile bytes. opened, when given, gets the identity of the
// file that was read.
ContentsRead ReadContentsFile(const std::filesystem::path& path, std::vector<std::uint8_t>& contents,
                              std::string& error, plat::FileIdentity* opened = nullptr);

}  // namespace docfile
