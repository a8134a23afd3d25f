#pragma once
// Windows-1252, the single-byte code page of the document archive: the user interface's UTF-8 texts
// are stored in it and read back from it. Characters the code page lacks are stored as '?'.

#include <string>
#include <string_view>

namespace plat {

// UTF-8 -> Windows-1252, one byte per character; '?' for every character (also every malformed
// UTF-8 sequence) the code page cannot hold.
std::string Utf8ToWindows1252(std::string_view text);
// Windows-1252 -> UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the control characters of the same number, as the system's own conversion does, so
// every byte survives a round trip.
std::string Windows1252ToUtf8(std::string_view bytes);

}  // namespace plat
