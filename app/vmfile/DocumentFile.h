#pragma once
// A whole document file: the archive of the document made into a compound file, and read back from
// one. Every failure comes with a few plain words saying what is wrong, for the user's message.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/vmfile/DocumentContents.h"
#include "platform/files/FileIdentity.h"

// The bytes of the document's file; false with why when the archive cannot be made.
bool MakeDocumentFile(const tagDOCUMENTCONTENTS& contents, std::string& file, std::string& why);
// The document a file holds, read and checked whole; false with why (contents untouched) when the
// file cannot be read, is no compound file, has no "Contents" stream, or that stream is damaged.
// opened, when given, gets the identity of the file read (the file a save may take its look from).
bool ReadDocumentFile(const std::filesystem::path& path, tagDOCUMENTCONTENTS& contents, std::string& why,
                      plat::FileIdentity* opened = nullptr);
// The same for the bytes of a file.
bool ReadDocumentBytes(std::string_view file, tagDOCUMENTCONTENTS& contents, std::string& why);
